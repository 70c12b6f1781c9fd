#include "cli/CheckCommand.h"

#include "cli/ExportCommand.h"

#include "base/Exceptions.h"
#include "data/CodePage.h"
#include "data/Database.h"
#include "data/FieldType.h"
#include "export/ExportRun.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "paradox/Table.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kv::cli {

namespace {

// The statements are written where nothing is kept, so the check runs every step of an export but the
// script's.
#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void printFields(TQuery& query, std::ostream& out)
{
    if (!query.Active())
        return;
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField& field = query.Fields(i);
        // Names are 8-bit text in the table's code page.
        out << "  field " << i + 1 << ": " << query.CodePage().toUtf8(field.FieldName()) << ' '
            << fieldTypeName(field.DataType());
        if (field.Size() != 0)
            out << '(' << field.Size() << ')';
        out << '\n';
    }
}

// Checks one table, its report into `out`; returns whether it has no problem.
bool checkTable(const std::string& folder, TQuery& query, ScriptFile& nowhere, const std::string& table, bool& lossy,
    std::ostream& out)
{
    const std::string fileName = lowerCase(table) + ".db";
    const std::vector<std::string> files = platform::findFiles(folder, fileName);
    if (files.empty()) {
        out << table << ": missing\n  problem: no file " << fileName << " (in any letter case) in " << folder << '\n';
        return false;
    }
    if (files.size() > 1) {
        out << table << ": " << files[0] << " and " << files[1] << "\n  problem: " << files[0] << " and " << files[1]
            << " differ only in letter case; keep one of them in the folder\n";
        return false;
    }

    try {
        const TableFigures figures = SQLFileCreate(query, nowhere, table);
        out << table << ": " << files[0] << ", " << countText(figures.records, "record") << ", "
            << countText(figures.statements, "statement") << '\n';
        const std::vector<std::string> losses = lossTexts(table, figures);
        if (figures.records != query.RecordCount() && losses.empty())
            out << "  note: the table's header gives " << countText(query.RecordCount(), "record") << '\n';
        printFields(query, out);
        for (const std::string& loss : losses)
            out << "  salvage leaves out: " << loss << '\n';
        if (losses.empty())
            out << "  ok\n";
        lossy = !losses.empty();
        return true;
    } catch (const std::exception& error) {
        out << table << ": " << files[0] << '\n';
        printFields(query, out);
        out << "  problem: " << error.what() << '\n';
        return false;
    }
}

} // namespace

int runCheck(const std::string& sourceOption, bool salvage, bool quiet)
{
    if (const std::string error = sourceFolderError(sourceOption); !error.empty()) {
        std::cerr << "kelvatrope: error: " << error << '\n';
        return kExitFailed;
    }
    // As the export names it: ending in a separator.
    const std::string sourceFolder = platform::joinPath(sourceOption, "");
    if (!quiet)
        warnOfLockFiles(sourceFolder);

    TDatabase database;
    TQuery query(database);
    query.Salvage = salvage;
    ScriptFile nowhere;
    try {
        database.Params = { "path=" + sourceFolder };
        database.Open();
        nowhere.create(kNullDevice);
    } catch (const std::exception& error) {
        std::cerr << "kelvatrope: error: " << error.what() << '\n';
        return kExitFailed;
    }

    int problems = 0;
    bool salvaged = false;
    for (const auto& table : ExportTables) {
        std::ostringstream report;
        bool lossy = false;
        const bool ok = checkTable(sourceFolder, query, nowhere, std::string(table.name), lossy, report);
        if (!ok)
            ++problems;
        salvaged = salvaged || lossy;
        // Quiet: only the tables with a problem or a loss.
        if (!quiet || !ok || lossy)
            std::cout << report.str();
    }
    nowhere.abandon();
    if (problems != 0) {
        std::cerr << "kelvatrope: " << problems << " of " << ExportTables.size()
                  << " tables cannot be exported; see the problems above\n";
        return kExitFailed;
    }
    if (salvaged) {
        if (!quiet)
            std::cout << "All " << ExportTables.size()
                      << " tables can be exported with --salvage, leaving out what is "
                         "listed above.\n";
        return kExitSalvaged;
    }
    if (!quiet)
        std::cout << "All " << ExportTables.size() << " tables can be exported.\n";
    return kExitSuccess;
}

void addCheckCommand(CLI::App& app, Run& run)
{
    auto source = std::make_shared<std::string>(SourceFolderName);
    auto salvage = std::make_shared<bool>(false);
    auto quiet = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("check", "Read the eight tables as export does, write no script");
    command->add_option("--source", *source, "The folder of the version-4 tables")->capture_default_str();
    command->add_flag("--salvage", *salvage, "Show what export --salvage would leave out; exit 3");
    command->add_flag("-q,--quiet", *quiet, "Print nothing but problems");
    command->callback([source, salvage, quiet, &run] {
        run = [source, salvage, quiet] { return runCheck(*source, *salvage, *quiet); };
    });
}

} // namespace kv::cli
