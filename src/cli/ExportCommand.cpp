#include "cli/ExportCommand.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "export/ExportRun.h"
#include "export/ExportWindow.h"
#include "export/SourceCheck.h"
#include "export/TextReportText.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kv::cli {

namespace {

std::string percentText(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = total == 0 ? 100 : std::min<std::uint64_t>(100, done * 100 / total);
    return std::to_string(percent) + "%";
}

std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The export window of the terminal: the table being exported with its records and percentage on stderr,
// on one line rewritten in place on a terminal and as plain lines otherwise, and a summary at the end.
class TerminalWindow final : public ExportWindow {
public:
    TerminalWindow(bool terminal, bool quiet)
        : m_terminal(terminal)
        , m_quiet(quiet)
    {
    }

    void setCursor(TCursor /*cursor*/) override { }
    void setProgressBarVisible(bool /*visible*/) override { }
    void setProgressPosition(int /*position*/) override { }
    void setConvertButtonVisible(bool /*visible*/) override { }
    // The end message's first line: its second names the script and the report, as the summary's last lines do.
    void showMessage(const std::string& text) override { m_messages.push_back(text.substr(0, text.find('\n'))); }

    void tableStarted(const std::string& table, std::uint64_t total) override
    {
        m_table = table;
        m_total = total;
        if (m_terminal)
            showLine(progressText(0));
    }
    void recordsWritten(std::uint64_t done) override { showLine(progressText(done)); }
    void tableFinished(const std::string& table, std::uint64_t records, std::uint64_t statements) override
    {
        m_rows.push_back({ table, records, statements });
        showLine(progressText(records) + ", " + countText(statements, "statement"));
        endLine();
    }

    // Ends a progress line left open by a run that failed.
    void endLine()
    {
        if (m_open)
            std::cerr << '\n';
        m_open = false;
        m_width = 0;
    }

    void printSummary() const
    {
        std::cerr << '\n' << padRight("table", 12) << padLeft("records", 9) << padLeft("statements", 12) << '\n';
        std::uint64_t records = 0;
        std::uint64_t statements = 0;
        for (const auto& row : m_rows) {
            std::cerr << padRight(row.table, 12) << padLeft(std::to_string(row.records), 9)
                      << padLeft(std::to_string(row.statements), 12) << '\n';
            records += row.records;
            statements += row.statements;
        }
        std::cerr << padRight("total", 12) << padLeft(std::to_string(records), 9)
                  << padLeft(std::to_string(statements), 12) << '\n';
    }
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    struct Row {
        std::string table;
        std::uint64_t records;
        std::uint64_t statements;
    };

    std::string progressText(std::uint64_t done) const
    {
        if (m_total == 0 && done == 0)
            return m_table + ": 0 records";
        return m_table + ": " + std::to_string(done) + " of " + countText(m_total, "record") + " ("
            + percentText(done, m_total) + ")";
    }
    void showLine(const std::string& text)
    {
        if (m_quiet)
            return;
        if (!m_terminal) {
            std::cerr << text << '\n';
            return;
        }
        // Blanks over what is left of a longer earlier line.
        std::cerr << '\r' << text << std::string(m_width > text.size() ? m_width - text.size() : 0, ' ') << std::flush;
        m_width = text.size();
        m_open = true;
    }

    bool m_terminal;
    bool m_quiet;
    std::string m_table;
    std::uint64_t m_total = 0;
    std::size_t m_width = 0;
    bool m_open = false;
    std::vector<Row> m_rows;
    std::vector<std::string> m_messages;
};

} // namespace

bool stderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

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
    case platform::PathKind::Missing:
        return "the source folder " + shownName(sourceFolder) + " does not exist";
    case platform::PathKind::File:
    case platform::PathKind::Other:
        break;
    }
    return "the source " + shownName(sourceFolder)
        + " is not a folder; --source names the folder that holds the tables";
}

int runExport(const ExportOptions& options)
{
    // The script goes through a temporary file beside it and a rename: it must be a file of its own.
    if (options.output == "-" || options.output.empty()) {
        std::cerr << "kelvatrope: error: --output must name the script's file (it cannot be standard output: the "
                     "script is written beside itself and put in place once whole)\n";
        return kExitFailed;
    }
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
    TerminalWindow window(stderrIsTerminal(), options.quiet);
    try {
        session.ConvertData(window);
    } catch (const ExportFailure& error) {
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
    if (!options.quiet) {
        window.printSummary();
        const std::vector<std::string> textLines = runTextLines(session.LastRun());
        if (!textLines.empty())
            std::cerr << '\n';
        for (const std::string& line : textLines)
            std::cerr << line << '\n';
        for (const auto& message : window.messages())
            std::cerr << message << '\n';
        std::cerr << "Script written: " << shownName(session.ScriptPath()) << '\n';
        if (session.WritesReport())
            std::cerr << "Report written: " << shownName(session.ReportPath()) << '\n';
    }
    if (!session.ReportNotice().empty())
        std::cerr << "kelvatrope: warning: " << session.ReportNotice() << '\n';
    // The sqlcmd advice even when quiet: without -x the script does not run as it was written.
    if (const auto notice = runSubstitutionNotice(session.LastRun(), platform::fileNameOf(session.ScriptPath())))
        std::cerr << *notice << '\n';
    if (const auto notice = runLargeBatchNotice(session.LastRun()))
        std::cerr << *notice << '\n';
    if (const auto notice = runNameBeyondAsciiNotice(session.LastRun()))
        std::cerr << *notice << '\n';
    // What salvage left out is reported even when quiet: the script is not whole.
    if (!session.salvageReport().empty()) {
        std::cerr << "Left out by --salvage:\n";
        for (const std::string& line : session.salvageReport())
            std::cerr << "  " << line << '\n';
        return kExitSalvaged;
    }
    return kExitSuccess;
}

void addExportCommand(CLI::App& app, Run& run)
{
    auto options = std::make_shared<ExportOptions>();
    options->source = SourceFolderName;
    options->output = ScriptFileName;
    CLI::App* command = app.add_subcommand("export", "Write the T-SQL script of a folder's eight tables");
    command->add_option("--source", options->source, "The folder of the version-4 tables")->capture_default_str();
    command->add_option("--output", options->output, "The script (replaced only once whole)")->capture_default_str();
    CLI::Option* report
        = command->add_option("--report", options->report, "The report (default: the script's name, .txt for .sql)");
    command->add_flag("--no-report", options->noReport, "Write no report; remove the one beside the script")
        ->excludes(report);
    command->add_flag("--salvage", options->salvage, "Write what damaged tables hold; report losses; exit 3");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->callback([options, &run] { run = [options] { return runExport(*options); }; });
}

} // namespace kv::cli
