#include "cli/ExportCommand.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "cli/Progress.h"
#include "export/ExportRun.h"
#include "export/ExportWindow.h"
#include "export/SourceCheck.h"
#include "export/TextReportText.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kv::cli {

void warnOfLockFiles(const std::string& sourceFolder)
{
    for (const std::string& path : lockFilesIn(sourceFolder))
        std::cerr << "kelvatrope: warning: " << shownName(path) << " is a Paradox lock file: " << LockFileAdvice
                  << '\n';
}

std::string sourceFolderError(const std::string& sourceFolder)
{
    // The window creates a missing source folder beside itself; here a missing one is a mistyped option.
    switch (platform::pathKind(sourceFolder)) {
    case platform::PathKind::Directory:
        return {};
    case platform::PathKind::Missing: {
        std::string error = "the source folder " + shownName(platform::absolutePath(sourceFolder)) + " does not exist";
        // Run from another folder, the program finds no tables; those beside it may be the ones meant.
        const std::string programFolder = platform::folderOf(platform::executablePath());
        const std::string besideProgram = platform::joinPath(programFolder, SourceFolderName);
        if (!programFolder.empty() && platform::pathKind(besideProgram) == platform::PathKind::Directory)
            error += "; the folder beside the program is " + shownName(besideProgram) + ": give it with --source \""
                + shownName(besideProgram) + "\"";
        return error;
    }
    case platform::PathKind::File:
    case platform::PathKind::Other:
        break;
    }
    return "the source " + shownName(sourceFolder)
        + " is not a folder; --source names the folder that holds the tables";
}

int runExport(const ExportOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    if (const std::string error = sourceFolderError(options.source); !error.empty()) {
        std::cerr << "kelvatrope: error: " << error << '\n';
        return kExitFailed;
    }
    if (!options.quiet)
        warnOfLockFiles(options.source);

    ExportSession session;
    session.setSalvage(options.salvage);
    if (options.noReport)
        session.setNoReport();
    try {
        const FormCreateResult check = session.FormCreate(options.source, options.output);
        if (!options.report.empty())
            session.setReportPath(options.report);
        if (check.missingFile) {
            std::cerr << "kelvatrope: error: "
                      << shownName(platform::joinPath(session.SourceFolder(), *check.missingFile)) << " is missing ("
                      << shownName(check.message.value_or("")) << ")\n";
            return kExitFailed;
        }
        if (!check.exportEnabled) {
            std::cerr << "kelvatrope: error: cannot connect to " << shownName(session.SourceFolder()) << '\n';
            return kExitFailed;
        }
    } catch (const std::exception& error) {
        std::cerr << "kelvatrope: error: " << error.what() << '\n';
        return kExitFailed;
    }

    // Only a file there is an earlier script: a folder or a device at the path is not one to reassure about.
    const bool hadScript = platform::pathKind(session.ScriptPath()) == platform::PathKind::File;
    if (!options.quiet)
        std::cerr << "Exporting " << shownName(session.SourceFolder()) << " to " << shownName(session.ScriptPath())
                  << '\n';
    ProgressStyle style;
    style.terminal = stderrIsTerminal();
    style.width = style.terminal ? stderrWidth() : 0;
    style.quiet = options.quiet;
    ProgressWindow window(std::cerr, style, [] { return std::chrono::steady_clock::now(); });
    // Ctrl-C removes the unfinished script; the user is told what that leaves.
    platform::setInterruptNotice(hadScript ? "interrupted: no script written; the earlier script is unchanged"
                                           : "interrupted: no script written",
        style.terminal && !options.quiet);
    try {
        session.ConvertData(window);
    } catch (const ExportFailure& error) {
        platform::setInterruptNotice("", false);
        window.endLine();
        std::cerr << "kelvatrope: error: " << error.what() << '\n';
        if (error.record().temporaryLeftBehind)
            std::cerr << "kelvatrope: warning: could not remove the unfinished "
                      << shownName(error.record().temporaryPath) << "; delete it\n";
        std::cerr << "No script was written"
                  << (hadScript ? "; the earlier " + shownName(session.ScriptPath()) + " is as it was" : std::string())
                  << ".\n";
        return kExitFailed;
    }
    platform::setInterruptNotice("", false);
    if (!options.quiet) {
        std::cerr << '\n';
        for (const std::string& line : window.summaryLines())
            std::cerr << line << '\n';
        const std::vector<std::string> textLines = runTextLines(session.LastRun());
        if (!textLines.empty())
            std::cerr << '\n';
        for (const std::string& line : textLines)
            std::cerr << line << '\n';
        for (const auto& message : window.messages())
            std::cerr << message << '\n';
    }
    if (!session.ReportNotice().empty())
        std::cerr << "kelvatrope: warning: " << session.ReportNotice() << '\n';
    // The sqlcmd advice even when quiet: without -x the script does not run as it was written.
    for (const std::string& notice :
        sqlcmdNotices(sqlcmdAdvice(session.LastRun()), platform::fileNameOf(session.ScriptPath())))
        std::cerr << notice << '\n';
    // What salvage left out is reported even when quiet: the script is not whole.
    if (!session.salvageReport().empty()) {
        std::cerr << "Left out by --salvage:\n";
        for (const std::string& line : session.salvageReport())
            std::cerr << "  " << line << '\n';
    }
    if (!options.quiet) {
        platform::InputFile script;
        const std::string size = script.open(session.ScriptPath()) == 0 ? ", " + sizeText(script.size()) : "";
        if (session.WritesReport())
            std::cerr << "Report written: " << shownName(session.ReportPath()) << '\n';
        std::cerr << "Script written in " << durationText(std::chrono::steady_clock::now() - started) << ": "
                  << shownName(session.ScriptPath()) << size << '\n';
    }
    return session.salvageReport().empty() ? kExitSuccess : kExitSalvaged;
}

void addExportCommand(CLI::App& app, Run& run)
{
    auto options = std::make_shared<ExportOptions>();
    options->source = SourceFolderName;
    options->output = ScriptFileName;
    CLI::App* command = app.add_subcommand("export", "Write the T-SQL script of a folder's eight tables");
    command->add_option("-s,--source", options->source, "The folder of the version-4 tables")
        ->type_name("DIR")
        ->capture_default_str();
    // The script goes through a temporary file beside it and a rename: it must be a file of its own.
    command->add_option("-o,--output", options->output, "The script (replaced only once whole)")
        ->type_name("FILE")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](const std::string& value) {
                return value == "-" || value.empty()
                    ? std::string("must name the script's file (it cannot be standard output: the script is "
                                  "written beside itself and put in place once whole)")
                    : std::string();
            },
            ""));
    CLI::Option* report
        = command->add_option("--report", options->report, "The report (default: the script's name, .txt for .sql)");
    report->type_name("FILE");
    command->add_flag("--no-report", options->noReport, "Write no report; remove the one beside the script")
        ->excludes(report);
    command->add_flag("--salvage", options->salvage, "Write what damaged tables hold; report losses; exit 3");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors and what the script needs");
    command->callback([options, &run] { run = [options] { return runExport(*options); }; });
}

} // namespace kv::cli
