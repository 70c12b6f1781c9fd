#include "cli/CheckCommand.h"

#include "cli/ExportCommand.h"
#include "cli/TextReportJson.h"

#include "base/Text.h"
#include "data/Database.h"
#include "export/ExportRun.h"
#include "export/SourceCheck.h"
#include "export/TextReportText.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kv::cli {

namespace {

using Json = nlohmann::ordered_json;

void printFields(const TableCheck& check, std::ostream& out)
{
    for (std::size_t i = 0; i < check.fields.size(); ++i) {
        const FieldDescription& field = check.fields[i];
        out << "  field " << i + 1 << ": " << field.name << ' ' << fieldTypeName(field.type);
        if (field.size != 0)
            out << '(' << field.size << ')';
        out << '\n';
    }
}

// The table's line, then a line for each problem, loss and change of its text; with --fields its fields.
void printTable(const TableCheck& check, bool withFields, std::ostream& out)
{
    if (check.files.empty()) {
        out << check.table << ": missing\n  problem: " << check.problem.value_or("") << '\n';
        return;
    }
    if (check.files.size() > 1) {
        out << check.table << ": " << check.files[0] << " and " << check.files[1]
            << "\n  problem: " << check.problem.value_or("") << '\n';
        return;
    }
    const TableFigures& figures = check.figures;
    if (check.problem) {
        out << check.table << ": " << check.files[0] << "\n  problem: " << *check.problem << '\n';
        if (withFields)
            printFields(check, out);
        return;
    }
    out << check.table << ": " << check.files[0] << ", " << groupedCountText(figures.records, "record") << ", "
        << groupedCountText(figures.statements, "statement") << '\n';
    const std::vector<std::string> losses = lossTexts(check.table, figures);
    for (const std::string& loss : losses)
        out << "  salvage leaves out: " << loss << '\n';
    if (figures.records != check.headerRecords && losses.empty())
        out << "  note: the table's header gives " << groupedCountText(check.headerRecords, "record") << '\n';
    for (const std::string& line : textReportLines(figures.text))
        out << "  text: " << line << '\n';
    if (withFields)
        printFields(check, out);
}

bool isLossy(const TableCheck& check)
{
    return !check.problem && !lossTexts(check.table, check.figures).empty();
}

// What salvage leaves out of one table, as objects: the records its header counts that are not in the
// file, and for each field the values written as null, with the first records they are in.
Json lossJson(const TableCheck& check)
{
    Json losses = Json::array();
    const TQuery::SalvageLosses& loss = check.figures.losses;
    if (check.problem)
        return losses;
    if (loss.missingRecords != 0) {
        losses.push_back({ { "table", check.table }, { "field", nullptr }, { "kind", "missingRecords" },
            { "count", loss.missingRecords }, { "records", nullptr } });
    }
    for (const TQuery::SalvageLosses::FieldLoss& field : loss.fields) {
        const bool known = field.field < check.fields.size();
        const TFieldType type = known ? check.fields[field.field].type : ftBlob;
        const char* kind = type == ftMemo || type == ftFmtMemo ? "nullMemo"
            : type == ftGraphic                                ? "nullGraphic"
                                                               : "nullBlob";
        losses.push_back(
            { { "table", check.table }, { "field", known ? Json(check.fields[field.field].name) : Json(nullptr) },
                { "kind", kind }, { "count", field.values }, { "records", field.firstRecords } });
    }
    return losses;
}

Json checkJson(const std::string& sourceFolder, const std::vector<TableCheck>& checks)
{
    Json tables = Json::array();
    Json losses = Json::array();
    std::uint64_t records = 0;
    std::uint64_t statements = 0;
    int problems = 0;
    for (const TableCheck& check : checks) {
        Json fields = Json::array();
        for (const FieldDescription& field : check.fields)
            fields.push_back({ { "name", field.name }, { "type", fieldTypeName(field.type) }, { "size", field.size } });
        const bool missing = check.files.empty();
        Json tableLosses = lossJson(check);
        tables.push_back({
            { "table", check.table },
            { "files", check.files },
            { "headerRecords", missing ? Json(nullptr) : Json(check.headerRecords) },
            { "records", missing ? Json(nullptr) : Json(check.figures.records) },
            { "statements", missing ? Json(nullptr) : Json(check.figures.statements) },
            { "fields", std::move(fields) },
            { "text", textReportJson(check.figures.text) },
            { "largeBatchRecord",
                check.figures.largeBatchRecord ? Json(*check.figures.largeBatchRecord) : Json(nullptr) },
            { "nameBeyondAscii", check.figures.nameBeyondAscii ? Json(*check.figures.nameBeyondAscii) : Json(nullptr) },
            { "salvageLosses", tableLosses },
            { "problem", check.problem ? Json(*check.problem) : Json(nullptr) },
        });
        for (Json& loss : tableLosses)
            losses.push_back(std::move(loss));
        records += check.figures.records;
        statements += check.figures.statements;
        problems += check.problem ? 1 : 0;
    }
    const std::vector<std::string> lockFiles = lockFilesIn(sourceFolder);
    return Json {
        { "schemaVersion", kCheckSchemaVersion },
        { "program", { { "name", "kelvatrope" }, { "version", KV_VERSION } } },
        { "source", platform::absolutePath(sourceFolder) },
        { "lockFiles", lockFiles },
        { "tables", std::move(tables) },
        { "salvageLosses", std::move(losses) },
        { "totals",
            { { "tables", checks.size() }, { "records", records }, { "statements", statements },
                { "problems", problems }, { "lockFiles", lockFiles.size() } } },
        { "problems", problems },
        { "exportable", problems == 0 },
    };
}

// The sqlcmd options the script will need, each for the first table that needs it.
void printSqlcmdAdvice(const std::vector<TableCheck>& checks)
{
    for (const std::string& notice : sqlcmdNotices(sqlcmdAdvice(checks), ScriptFileName))
        std::cout << notice << '\n';
}

// Messages may quote a table's bytes as they stand: what is not UTF-8 becomes U+FFFD.
void printJson(const Json& json)
{
    std::cout << json.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace

int runCheck(const std::string& sourceOption, const CheckOptions& options)
{
    if (const std::string error = sourceFolderError(sourceOption); !error.empty()) {
        // A script that reads the JSON gets an object all the same.
        if (options.json)
            printJson({ { "schemaVersion", kCheckSchemaVersion }, { "error", error } });
        std::cerr << "kelvatrope: error: " << error << '\n';
        return kExitFailed;
    }
    // As the export names it: ending in a separator.
    const std::string sourceFolder = platform::joinPath(sourceOption, "");
    if (!options.quiet && !options.json)
        warnOfLockFiles(sourceFolder);

    std::vector<TableCheck> checks;
    try {
        checks = checkSourceFolder(sourceFolder, options.salvage);
    } catch (const std::exception& error) {
        if (options.json)
            printJson({ { "schemaVersion", kCheckSchemaVersion }, { "error", error.what() } });
        std::cerr << "kelvatrope: error: " << error.what() << '\n';
        return kExitFailed;
    }

    std::size_t problems = 0;
    bool salvaged = false;
    for (const TableCheck& check : checks) {
        problems += check.problem ? 1 : 0;
        salvaged = salvaged || isLossy(check);
    }
    if (options.json) {
        printJson(checkJson(sourceFolder, checks));
    } else {
        for (const TableCheck& check : checks) {
            // Quiet: only the tables with a problem or a loss.
            if (!options.quiet || check.problem || isLossy(check))
                printTable(check, options.fields, std::cout);
        }
        // Advice, not problems: not with -q.
        if (!options.quiet)
            printSqlcmdAdvice(checks);
    }
    if (problems != 0) {
        std::cerr << "kelvatrope: " << problems << " of " << checks.size()
                  << " tables cannot be exported; see the problems above\n";
        return kExitFailed;
    }
    if (options.quiet || options.json)
        return salvaged ? kExitSalvaged : kExitSuccess;
    const std::string tables = "All " + std::to_string(checks.size()) + " tables can be exported";
    const std::string withSalvage = salvaged ? " with --salvage, leaving out what is listed above" : "";
    if (const std::size_t locks = lockFilesIn(sourceFolder).size(); locks != 0) {
        // The tables read well now, but a copy taken while V4 had them open may lack its last changes.
        std::cout << "Warning: " << tables << withSalvage << ", but the folder holds "
                  << countText(locks, "Paradox lock file")
                  << ": close the V4 program, copy the tables again and delete the lock files of the copy.\n";
    } else {
        std::cout << tables << withSalvage << ".\n";
    }
    return salvaged ? kExitSalvaged : kExitSuccess;
}

void addCheckCommand(CLI::App& app, Run& run)
{
    struct Options {
        std::string source = SourceFolderName;
        CheckOptions check;
    };
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand("check", "Read the eight tables as export does, write no script");
    command->add_option("-s,--source", options->source, "The folder of the version-4 tables")
        ->type_name("DIR")
        ->capture_default_str();
    command->add_flag("--salvage", options->check.salvage, "Show what export --salvage would leave out; exit 3");
    command->add_flag("--fields", options->check.fields, "List each table's fields too");
    command->add_flag("-q,--quiet", options->check.quiet, "Print nothing but the tables with problems");
    command->add_flag("--json", options->check.json, "Print the whole check as one JSON object");
    command->callback([options, &run] { run = [options] { return runCheck(options->source, options->check); }; });
}

} // namespace kv::cli
