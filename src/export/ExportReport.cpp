#include "export/ExportReport.h"

#include "base/Text.h"
#include "export/SourceCheck.h"
#include "export/TextReportText.h"
#include "platform/Platform.h"

#include <string_view>

namespace kv {

namespace {

std::string tableRow(const std::string& table, const std::string& records, const std::string& statements)
{
    return "  " + padRight(table, 12) + padLeft(records, 10) + padLeft(statements, 12);
}

void addTables(std::vector<std::string>& lines, const std::vector<TableResult>& tables)
{
    lines.push_back(tableRow("table", "records", "statements"));
    std::uint64_t records = 0;
    std::uint64_t statements = 0;
    for (const TableResult& result : tables) {
        lines.push_back(
            tableRow(result.table, std::to_string(result.figures.records), std::to_string(result.figures.statements)));
        records += result.figures.records;
        statements += result.figures.statements;
    }
    lines.push_back(tableRow("total", std::to_string(records), std::to_string(statements)));
}

void addCleaning(std::vector<std::string>& lines, const std::vector<TableResult>& tables)
{
    const std::vector<std::string> text = runTextLines(tables);
    if (text.empty()) {
        lines.emplace_back("The cleaning changed nothing in the text beyond trimming.");
        return;
    }
    lines.insert(lines.end(), text.begin(), text.end());
}

void addSalvage(std::vector<std::string>& lines, const std::vector<TableResult>& tables)
{
    std::vector<std::string> losses;
    for (const TableResult& result : tables) {
        for (std::string& loss : lossTexts(result.table, result.figures))
            losses.push_back("  " + std::move(loss));
    }
    if (losses.empty())
        return;
    lines.emplace_back("");
    lines.emplace_back("Left out by --salvage (the script is not whole):");
    lines.insert(lines.end(), losses.begin(), losses.end());
}

void addLockFiles(std::vector<std::string>& lines, const std::vector<std::string>& lockFiles)
{
    lines.emplace_back("");
    if (lockFiles.empty()) {
        lines.emplace_back("No Paradox lock files were in the source folder.");
        return;
    }
    lines.emplace_back("Paradox lock files were in the source folder:");
    for (const std::string& path : lockFiles)
        lines.push_back("  " + path);
    lines.push_back("A program may have had the tables open: " + std::string(LockFileAdvice) + ".");
}

void addSqlcmd(std::vector<std::string>& lines, const SqlcmdAdvice& advice, const std::string& scriptName)
{
    lines.emplace_back("");
    lines.emplace_back("Run the script on the version-5 server with sqlcmd, SERVER being the server's name:");
    lines.push_back("  " + sqlcmdLine(advice, scriptName));
    lines.emplace_back("  -E signs in as you (-U NAME for a SQL Server login: sqlcmd asks for its password);");
    lines.emplace_back("  -b makes sqlcmd end with an error code at the first error.");
    std::string x = "  -x keeps sqlcmd from reading \"$(\" in the data as the start of a scripting variable";
    if (advice.substitution) {
        lines.push_back(x + ": the script holds one,");
        lines.push_back("  first in table " + *advice.substitutionTable + ", " + placeText(*advice.substitution) + ".");
    } else {
        lines.push_back(x + ".");
    }
    if (advice.nameBeyondAsciiField) {
        lines.emplace_back("  -f 65001 has sqlcmd read the script as UTF-8: column names in it are beyond ASCII");
        lines.push_back("  (first in table " + *advice.nameBeyondAsciiTable + ", field " + *advice.nameBeyondAsciiField
            + "), and read in the system's code page they would not match their columns.");
    }
    if (advice.largeBatch) {
        lines.push_back("  -a 32767 sends the script in larger packets: a batch of it is longer than "
            + std::to_string(ScriptLimits {}.largeBatchBytes) + " bytes");
        lines.push_back("  (first at table " + advice.largeBatch->table + ", record "
            + std::to_string(advice.largeBatch->record) + "), more than packets of the default size carry.");
    }
    lines.emplace_back("In SQL Server Management Studio, open the script and execute it, not in SQLCMD mode.");
}

} // namespace

std::string reportPathFor(const std::string& scriptPath)
{
    const std::string name = platform::fileNameOf(scriptPath);
    if (name.size() > 4 && equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".sql"))
        return scriptPath.substr(0, scriptPath.size() - 4) + ".txt";
    return scriptPath + ".txt";
}

std::string sqlcmdLine(const SqlcmdAdvice& advice, const std::string& scriptName)
{
    std::string line = "sqlcmd -S SERVER -E -b -x";
    if (advice.nameBeyondAsciiField)
        line += " -f 65001";
    if (advice.largeBatch)
        line += " -a 32767";
    // A name with a blank is one argument only in quotes.
    const bool quoted = scriptName.find(' ') != std::string::npos;
    return line + " -i " + (quoted ? "\"" + scriptName + "\"" : scriptName);
}

std::vector<std::string> exportReportLines(const ExportReportFacts& facts)
{
    std::vector<std::string> lines {
        "Kelvatrope V4 data export",
        "",
        "Exported: " + facts.when,
        "From:     " + facts.sourceFolder,
        "Script:   " + facts.scriptPath,
        "",
    };
    addTables(lines, facts.tables);
    lines.emplace_back("");
    addCleaning(lines, facts.tables);
    addSalvage(lines, facts.tables);
    addLockFiles(lines, facts.lockFiles);
    addSqlcmd(lines, sqlcmdAdvice(facts.tables), platform::fileNameOf(facts.scriptPath));
    return lines;
}

std::string exportReportText(const ExportReportFacts& facts)
{
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : exportReportLines(facts))
        text += line + "\r\n";
    return text;
}

} // namespace kv
