#include "cli/CheckCommand.h"

#include "cli/ExportCommand.h"
#include "cli/TextReportJson.h"

#include "base/Text.h"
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

void printTable(const TableCheck& check, std::ostream& out)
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
        out << check.table << ": " << check.files[0] << '\n';
        printFields(check, out);
        out << "  problem: " << *check.problem << '\n';
        return;
    }
    out << check.table << ": " << check.files[0] << ", " << countText(figures.records, "record") << ", "
        << countText(figures.statements, "statement") << '\n';
    const std::vector<std::string> losses = lossTexts(check.table, figures);
    if (figures.records != check.headerRecords && losses.empty())
        out << "  note: the table's header gives " << countText(check.headerRecords, "record") << '\n';
    printFields(check, out);
    for (const std::string& line : textReportLines(figures.text))
        out << "  text: " << line << '\n';
    for (const std::string& loss : losses)
        out << "  salvage leaves out: " << loss << '\n';
    if (losses.empty())
        out << "  ok\n";
}

bool isLossy(const TableCheck& check)
{
    return !check.problem && !lossTexts(check.table, check.figures).empty();
}

Json checkJson(const std::string& sourceFolder, const std::vector<TableCheck>& checks)
{
    Json tables = Json::array();
    int problems = 0;
    for (const TableCheck& check : checks) {
        Json fields = Json::array();
        for (const FieldDescription& field : check.fields)
            fields.push_back({ { "name", field.name }, { "type", fieldTypeName(field.type) }, { "size", field.size } });
        tables.push_back({
            { "table", check.table },
            { "files", check.files },
            { "headerRecords", check.headerRecords },
            { "records", check.figures.records },
            { "statements", check.figures.statements },
            { "fields", std::move(fields) },
            { "text", textReportJson(check.figures.text) },
            { "largeBatchRecord",
                check.figures.largeBatchRecord ? Json(*check.figures.largeBatchRecord) : Json(nullptr) },
            { "nameBeyondAscii", check.figures.nameBeyondAscii ? Json(*check.figures.nameBeyondAscii) : Json(nullptr) },
            { "salvageLeavesOut", lossTexts(check.table, check.figures) },
            { "problem", check.problem ? Json(*check.problem) : Json(nullptr) },
        });
        problems += check.problem ? 1 : 0;
    }
    return Json {
        { "source", sourceFolder },
        { "lockFiles", lockFilesIn(sourceFolder) },
        { "tables", std::move(tables) },
        { "problems", problems },
        { "exportable", problems == 0 },
    };
}

} // namespace

int runCheck(const std::string& sourceOption, const CheckOptions& options)
{
    if (const std::string error = sourceFolderError(sourceOption); !error.empty()) {
        std::cerr << "kelvatrope: error: " << error << '\n';
        return kExitFailed;
    }
    // As the export names it: ending in a separator.
    const std::string sourceFolder = platform::joinPath(sourceOption, "");
    if (!options.quiet)
        warnOfLockFiles(sourceFolder);

    std::vector<TableCheck> checks;
    try {
        checks = checkSourceFolder(sourceFolder, options.salvage);
    } catch (const std::exception& error) {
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
        // Messages may quote a table's bytes as they stand: what is not UTF-8 becomes U+FFFD.
        std::cout << checkJson(sourceFolder, checks).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    } else {
        for (const TableCheck& check : checks) {
            // Quiet: only the tables with a problem or a loss.
            if (!options.quiet || check.problem || isLossy(check))
                printTable(check, std::cout);
        }
        for (const TableCheck& check : checks) {
            if (check.figures.text.substitution) {
                std::cout << substitutionNotice(check.table, *check.figures.text.substitution, ScriptFileName) << '\n';
                break;
            }
        }
        for (const TableCheck& check : checks) {
            if (check.figures.largeBatchRecord) {
                std::cout << largeBatchNotice(check.table, *check.figures.largeBatchRecord) << '\n';
                break;
            }
        }
        for (const TableCheck& check : checks) {
            if (check.figures.nameBeyondAscii) {
                std::cout << nameBeyondAsciiNotice(check.table, *check.figures.nameBeyondAscii) << '\n';
                break;
            }
        }
    }
    if (problems != 0) {
        std::cerr << "kelvatrope: " << problems << " of " << checks.size()
                  << " tables cannot be exported; see the problems above\n";
        return kExitFailed;
    }
    const bool summary = !options.quiet && !options.json;
    if (salvaged) {
        if (summary)
            std::cout << "All " << checks.size()
                      << " tables can be exported with --salvage, leaving out what is listed above.\n";
        return kExitSalvaged;
    }
    if (summary)
        std::cout << "All " << checks.size() << " tables can be exported.\n";
    return kExitSuccess;
}

void addCheckCommand(CLI::App& app, Run& run)
{
    struct Options {
        std::string source = SourceFolderName;
        CheckOptions check;
    };
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand("check", "Read the eight tables as export does, write no script");
    command->add_option("--source", options->source, "The folder of the version-4 tables")->capture_default_str();
    command->add_flag("--salvage", options->check.salvage, "Show what export --salvage would leave out; exit 3");
    command->add_flag("-q,--quiet", options->check.quiet, "Print nothing but problems");
    command->add_flag("--json", options->check.json, "Print the whole check as one JSON object");
    command->callback([options, &run] { run = [options] { return runCheck(options->source, options->check); }; });
}

} // namespace kv::cli
