// The source folder check that runs as the window opens (and before a command-line export): the folders
// of the process, the eight table files, the connection of Database1. Then the export run: the eight
// tables into a temporary script that takes the place of KelvatropeV4Data.sql only once it is whole, with
// its report beside it.

#include "export/ExportRun.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "export/Destination.h"
#include "export/ExportReport.h"
#include "export/ScriptFile.h"
#include "export/ScriptFrame.h"
#include "export/SourceCheck.h"
#include "platform/Platform.h"

#include <exception>
#include <optional>
#include <utility>

namespace kv {

namespace {

// The export core's script file, its frame and the tables' statements.
class CoreScriptWriter final : public ScriptWriter {
public:
    void create(const std::string& path) override
    {
        m_file.create(path, ScriptFile::Mode::CreateNew);
        m_frame.emplace(m_file);
        m_frame->writeOpening();
    }
    TableFigures writeTable(TQuery& query, const std::string& table, ExportWindow& window) override
    {
        return SQLFileCreate(query, m_file, table, &window, &*m_frame);
    }
    void writeClosing() override { m_frame->writeClosing(); }
    void close() override { m_file.close(); }
    void abandon() noexcept override
    {
        try {
            m_file.abandon();
        } catch (...) {
            // The script is thrown away; the failure that led here is the one to report.
        }
    }

private:
    ScriptFile m_file;
    std::optional<ScriptFrame> m_frame;
};

// The report of an earlier run, to be put back when the new script cannot take the place of the one it
// describes. A report is small; a file at its path larger than this is no report of ours and is not kept.
constexpr std::uint64_t kLongestKeptReport = std::uint64_t { 16 } * 1024 * 1024;

std::optional<std::string> readEarlierReport(const std::string& path)
{
    if (platform::pathKind(path) != platform::PathKind::File)
        return std::nullopt;
    platform::InputFile file;
    if (file.open(path) != 0 || file.size() > kLongestKeptReport)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    if (file.readAt(0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;
    return bytes;
}

} // namespace

bool FileOperations::createDirectory(const std::string& path)
{
    return platform::createDirectory(path);
}

void FileOperations::writeNewFile(const std::string& path, const std::string& bytes)
{
    platform::OutputFile file;
    if (const int code = file.create(path, platform::OutputFile::Mode::CreateNew); code != 0)
        throw EInOutError(code);
    int code = file.write(bytes.data(), bytes.size());
    const int closeCode = file.close();
    if (code == 0)
        code = closeCode;
    if (code != 0) {
        static_cast<void>(platform::removeFile(path));
        throw EInOutError(code);
    }
}

int FileOperations::replaceFile(const std::string& from, const std::string& to)
{
    return platform::replaceFile(from, to);
}

std::string GetExePath(const std::string& executablePath)
{
    // A path with no separator at all does not name a folder: "" (the current folder), so the source
    // folder is looked for where the program was started.
    return platform::folderOf(executablePath);
}

ExportSession::ExportSession()
    : m_query(m_database)
{
}

bool insideOpenedZip(const std::string& folder)
{
    // Explorer's folder is "Temp", a number, "_" and the zip's name, whatever the zip was renamed to.
    const std::string_view path = folder;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = path.substr(start, end - start);
        std::size_t digits = 4;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9')
            ++digits;
        if (part.size() > digits + 5 && digits > 4 && equalsIgnoringAsciiCase(part.substr(0, 4), "temp")
            && part[digits] == '_' && equalsIgnoringAsciiCase(part.substr(part.size() - 4), ".zip"))
            return true;
        start = end + 1;
    }
    return false;
}

FormCreateResult ExportSession::FormCreate(const std::string& exePath)
{
    m_insideZip = insideOpenedZip(exePath);
    if (m_insideZip) {
        m_database.Close();
        m_sourceFolder = exePath + SourceFolderName + platform::kPathSeparator;
        m_scriptPath = exePath + ScriptFileName;
        return openedZipResult();
    }
    return check(exePath + SourceFolderName + platform::kPathSeparator, exePath + ScriptFileName);
}

FormCreateResult ExportSession::openedZipResult()
{
    FormCreateResult result;
    result.message = std::string(OpenedZipMessage);
    result.insideZip = true;
    return result;
}

FormCreateResult ExportSession::FormCreate(const std::string& sourceFolder, const std::string& scriptPath)
{
    std::string folder = sourceFolder;
    if (!platform::endsInSeparator(folder))
        folder += platform::kPathSeparator;
    return check(folder, scriptPath);
}

FormCreateResult ExportSession::check(const std::string& sourceFolder, const std::string& scriptPath)
{
    m_database.Close();
    m_sourceFolder = sourceFolder;
    m_scriptPath = scriptPath;
    FormCreateResult result;
    // A folder that could not be made fails every file test below; the result says so, for a window
    // whose user must then move the program before any file can be put in place.
    if (platform::pathKind(m_sourceFolder) != platform::PathKind::Directory)
        result.sourceFolderNotCreated = !m_files->createDirectory(m_sourceFolder);

    for (const auto name : RequiredSourceFiles) {
        const std::vector<std::string> files = platform::findFiles(m_sourceFolder, std::string(name));
        // A folder, a device or a pipe in the table's place (or a link to one) is no table, and no missing
        // one either: copying the tables again would not mend it.
        if (const auto other
            = files.empty() ? platform::somethingElseNamed(m_sourceFolder, std::string(name)) : std::nullopt)
            throw EDatabaseError(platform::notARegularFile(platform::joinPath(m_sourceFolder, *other)));
        if (files.empty()) {
            result.missingFiles.emplace_back(name);
            continue;
        }
        // The queries find their table without regard to case too, and could not tell which of two files
        // is meant; neither can we, so nothing is exported until one of them is removed.
        if (files.size() > 1)
            throw EDatabaseError(platform::caseTwinsMessage(m_sourceFolder, files));
    }
    if (!result.missingFiles.empty()) {
        result.message = "Not all the data files are at " + shownName(m_sourceFolder);
        result.missingFile = result.missingFiles.front();
        return result;
    }

    m_database.Close();
    m_database.Params.clear();
    m_database.Params.push_back("path=" + m_sourceFolder);
    m_database.Open();
    result.exportEnabled = m_database.Connected();
    return result;
}

FormCreateResult ExportSession::ConvertBtnClick(ExportWindow& window)
{
    FormCreateResult result = CheckAgain();
    if (result.exportEnabled)
        ConvertData(window);
    return result;
}

FormCreateResult ExportSession::CheckAgain()
{
    // Each press looks again: tables copied in since the start, or a program closed that held one. Inside
    // its zip there is nothing to look at (nor a folder to make).
    if (m_insideZip)
        return openedZipResult();
    return check(m_sourceFolder, m_scriptPath);
}

std::string ExportSession::FinishedMessage() const
{
    if (!m_writeReport)
        return "Finished converting.\nThe script is " + shownName(m_scriptPath) + ".";
    return "Finished converting.\nThe script is " + shownName(m_scriptPath) + ", its report " + shownName(ReportPath())
        + ".";
}

std::string ExportSession::ReportPath() const
{
    return m_reportPath.value_or(reportPathFor(m_scriptPath));
}

void ExportSession::ConvertData(ExportWindow& window)
{
    if (!BeginExport(window))
        return;
    WriteTables(window);
    EndExport(window);
}

FailureRecord ExportSession::runFailure(std::exception_ptr error, const ExportRunUnderWay& run) const
{
    FailureRecord record = failureRecord(std::move(error), run.step, run.table, {});
    record.script = m_scriptPath;
    record.report = run.reportPath;
    record.reportRestored = run.reportRestored;
    record.temporaryPath = run.temporaryPath;
    return record;
}

bool ExportSession::BeginExport(ExportWindow& window)
{
    if (!m_database.Connected()) {
        window.showMessage("database1 not connected");
        return false;
    }
    if (!m_writer)
        m_writer = makeScriptWriter();
    ScriptWriter& writer = *m_writer;
    m_salvageReport.clear();
    m_lastRun.clear();
    m_reportNotice.clear();
    m_runStarted = platform::localTimeText();
    ExportRunUnderWay& run = m_run.emplace();
    run.temporaryPath = TemporaryScriptPath();
    run.reportPath = m_writeReport ? ReportPath() : std::string();

    // Before any table is read: can the script and its report be put in their places at the end? Nothing
    // has changed when this or the creation fails: the window, the connection and an earlier script and
    // report are as they were, and a later press tries again.
    try {
        run.script = checkDestination(m_scriptPath, m_sourceFolder);
        run.temporaryPath = run.script.temporaryPath;
        if (m_writeReport) {
            run.step = ExportStep::CheckingReport;
            run.report = checkDestination(run.reportPath, m_sourceFolder);
            if (run.report.landing == run.script.landing || platform::sameFile(run.report.landing, run.script.landing))
                throw Exception("it is the script's own path");
        }
        // Armed before the file exists, so no moment is left in which it would stay behind. (The report's
        // temporary lives only for the two renames; one that a killed export left is removed by the next.)
        run.removal.emplace(run.temporaryPath);
        removeStaleTemporaries(run.script);
        if (m_writeReport)
            removeStaleTemporaries(run.report);
        run.step = ExportStep::CreatingScript;
        writer.create(run.temporaryPath);
        // The new script may be read by no one the earlier one kept out.
        if (const int code = platform::copyPermissions(run.script.landing, run.temporaryPath); code != 0) {
            writer.abandon();
            static_cast<void>(platform::removeFile(run.temporaryPath));
            throw EInOutError(code);
        }
    } catch (...) {
        FailureRecord record = runFailure(std::current_exception(), run);
        m_run.reset();
        throw ExportFailure(std::move(record));
    }
    run.step = ExportStep::ExportingTable;
    window.setCursor(TCursor::crHourGlass);
    window.setProgressBarVisible(true);
    window.setConvertButtonVisible(false);
    window.setProgressPosition(0);
    return true;
}

void ExportSession::WriteTables(ExportWindow& progress) noexcept
{
    ExportRunUnderWay& run = *m_run;
    try {
        for (const auto& exported : ExportTables) {
            run.table = std::string(exported.name);
            const TableFigures figures = m_writer->writeTable(m_query, run.table, progress);
            for (std::string& text : lossTexts(run.table, figures))
                m_salvageReport.push_back(std::move(text));
            m_lastRun.push_back({ run.table, figures });
            progress.setProgressPosition(exported.progress);
        }
    } catch (...) {
        run.failure = std::current_exception();
    }
}

void ExportSession::EndExport(ExportWindow& window)
{
    ExportRunUnderWay& run = *m_run;
    ScriptWriter& writer = *m_writer;
    try {
        if (run.failure)
            std::rethrow_exception(run.failure);
        run.step = ExportStep::ClosingScript;
        run.table.clear();
        writer.writeClosing();
        writer.close();
        // The two renames are not one atomic step, so their order is chosen: the report first, the script
        // last. The script's arrival is then what says that the export is done, and a new script never
        // stands beside an earlier run's report, which would read as its own (a run killed between the two
        // leaves a new report beside the earlier script, which its time and counts give away). When the
        // script's rename fails, the earlier report is put back (or, where there was none, the new one is
        // removed), so that a script and the report beside it stay a pair.
        std::optional<std::string> earlierReport;
        if (m_writeReport) {
            run.step = ExportStep::WritingReport;
            writeReport(run.report);
            run.step = ExportStep::ReplacingReport;
            earlierReport = readEarlierReport(run.report.landing);
            if (const int code = m_files->replaceFile(run.report.temporaryPath, run.report.landing); code != 0)
                throw EInOutError(code);
        }
        // Only a script that is whole and closed takes the place of the earlier one; until this rename
        // the earlier script is untouched, so an interrupted run never leaves a partial script that ends
        // like a complete one.
        run.step = ExportStep::ReplacingScript;
        if (const int code = m_files->replaceFile(run.temporaryPath, run.script.landing); code != 0) {
            if (m_writeReport)
                run.reportRestored = restoreReport(run.report, earlierReport);
            throw EInOutError(code);
        }
    } catch (...) {
        FailureRecord record = runFailure(std::current_exception(), run);
        writer.abandon();
        if (platform::removeFile(run.temporaryPath) != 0
            && platform::pathKind(run.temporaryPath) != platform::PathKind::Missing)
            record.temporaryLeftBehind = true;
        if (m_writeReport && platform::pathKind(run.report.temporaryPath) == platform::PathKind::File)
            static_cast<void>(platform::removeFile(run.report.temporaryPath));
        m_run.reset();
        window.setCursor(TCursor::crDefault);
        m_database.Close();
        window.setConvertButtonVisible(true);
        throw ExportFailure(std::move(record));
    }

    const std::string landing = run.script.landing;
    m_run.reset();
    // An earlier report beside the script describes another script: with no new report it goes.
    if (!m_writeReport) {
        const std::string beside = reportPathFor(landing);
        if (platform::pathKind(beside) == platform::PathKind::File) {
            if (const int code = platform::removeFile(beside); code != 0)
                m_reportNotice = "could not remove the earlier report " + shownName(beside)
                    + ", which describes another script: " + EInOutError::explained(code) + "; delete it";
        }
    }
    window.setCursor(TCursor::crDefault);
    window.setProgressBarVisible(false);
    m_database.Close();
    window.setConvertButtonVisible(true);
    window.showMessage(FinishedMessage());
}

void ExportSession::writeReport(const Destination& report) const
{
    ExportReportFacts facts;
    facts.when = m_runStarted;
    facts.sourceFolder = m_sourceFolder;
    facts.scriptPath = m_scriptPath;
    facts.tables = m_lastRun;
    facts.lockFiles = lockFilesIn(m_sourceFolder);
    m_files->writeNewFile(report.temporaryPath, exportReportText(facts));
    // As the script's: read by no one the earlier report kept out.
    if (const int code = platform::copyPermissions(report.landing, report.temporaryPath); code != 0)
        throw EInOutError(code);
}

std::string ExportSession::restoreReport(const Destination& report, const std::optional<std::string>& earlier) const
{
    if (earlier) {
        try {
            m_files->writeNewFile(report.temporaryPath, *earlier);
            // The new report in its place was given the earlier one's permissions: the earlier comes back
            // with them, not with a new file's, which anyone may read.
            if (platform::copyPermissions(report.landing, report.temporaryPath) == 0
                && m_files->replaceFile(report.temporaryPath, report.landing) == 0)
                return "the earlier report is put back";
        } catch (const EInOutError&) {
            // Then at least no report of a script that is not there stays.
        }
        static_cast<void>(platform::removeFile(report.temporaryPath));
    }
    if (platform::removeFile(report.landing) == 0)
        return earlier ? "the earlier report could not be put back, and the new one is removed"
                       : "the new report is removed";
    return "the new report " + shownName(report.landing) + " describes a script that was not written: delete it";
}

std::unique_ptr<ScriptWriter> makeScriptWriter()
{
    return std::make_unique<CoreScriptWriter>();
}

std::string ExportSession::TemporaryScriptPath() const
{
    return temporaryPathFor(platform::landingPath(m_scriptPath).value_or(m_scriptPath));
}

} // namespace kv
