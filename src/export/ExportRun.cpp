// The source folder check that runs as the window opens (and before a command-line export): the folders
// of the process, the eight table files, the connection of Database1. Then the export run: the eight
// tables into a temporary script that takes the place of KelvatropeV4Data.sql only once it is whole.

#include "export/ExportRun.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "export/Destination.h"
#include "export/ScriptFile.h"
#include "export/ScriptFrame.h"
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

} // namespace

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

FormCreateResult ExportSession::FormCreate(const std::string& exePath)
{
    return check(exePath + SourceFolderName + platform::kPathSeparator, exePath + ScriptFileName);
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
    // The result of the creation is not looked at: a folder that could not be made fails the first file
    // test below, and the message names the folder.
    if (platform::pathKind(m_sourceFolder) != platform::PathKind::Directory)
        platform::createDirectory(m_sourceFolder);

    FormCreateResult result;
    for (const auto name : RequiredSourceFiles) {
        const std::vector<std::string> files = platform::findFiles(m_sourceFolder, std::string(name));
        // A folder, a device or a pipe in the table's place (or a link to one) is no table, and no missing
        // one either: copying the tables again would not mend it.
        if (const auto other
            = files.empty() ? platform::somethingElseNamed(m_sourceFolder, std::string(name)) : std::nullopt)
            throw EDatabaseError(platform::notARegularFile(platform::joinPath(m_sourceFolder, *other)));
        if (files.empty()) {
            result.message = "Not all the data files are at " + shownName(m_sourceFolder);
            result.missingFile = std::string(name);
            return result;
        }
        // The queries find their table without regard to case too, and could not tell which of two files
        // is meant; neither can we, so nothing is exported until one of them is removed.
        if (files.size() > 1)
            throw EDatabaseError(platform::caseTwinsMessage(m_sourceFolder, files));
    }

    m_database.Close();
    m_database.Params.clear();
    m_database.Params.push_back("path=" + m_sourceFolder);
    m_database.Open();
    result.exportEnabled = m_database.Connected();
    return result;
}

void ExportSession::ConvertBtnClick(ExportWindow& window)
{
    if (m_database.Connected())
        ConvertData(window);
    else
        window.showMessage("database1 not connected");
}

void ExportSession::ConvertData(ExportWindow& window)
{
    if (!m_writer)
        m_writer = makeScriptWriter();
    ScriptWriter& writer = *m_writer;
    m_salvageReport.clear();
    m_lastRun.clear();
    std::string temporaryPath = TemporaryScriptPath();
    ExportStep step = ExportStep::CreatingScript;
    std::string table;
    auto failure = [&](std::exception_ptr error) {
        FailureRecord record = failureRecord(std::move(error), step, table, {});
        record.script = m_scriptPath;
        record.temporaryPath = temporaryPath;
        return record;
    };

    // Before any table is read: can the script be put in its place at the end? Nothing has changed when
    // this or the creation fails: the window, the connection and an earlier script are as they were, and
    // a later press tries again.
    step = ExportStep::CheckingScript;
    std::optional<platform::RemoveOnInterrupt> removal;
    Destination script;
    try {
        script = checkDestination(m_scriptPath, m_sourceFolder);
        temporaryPath = script.temporaryPath;
        // Ctrl-C, a closed terminal or console, a killed pipe: the unfinished script goes with the process.
        // Armed before the file exists, so no moment is left in which it would stay behind.
        removal.emplace(temporaryPath);
        removeStaleTemporaries(script);
        step = ExportStep::CreatingScript;
        writer.create(temporaryPath);
        // The new script may be read by no one the earlier one kept out.
        if (const int code = platform::copyPermissions(script.landing, temporaryPath); code != 0) {
            writer.abandon();
            static_cast<void>(platform::removeFile(temporaryPath));
            throw EInOutError(code);
        }
    } catch (...) {
        throw ExportFailure(failure(std::current_exception()));
    }
    try {
        window.setCursor(TCursor::crHourGlass);
        window.setProgressBarVisible(true);
        window.setConvertButtonVisible(false);
        window.setProgressPosition(0);
        step = ExportStep::ExportingTable;
        for (const auto& exported : ExportTables) {
            table = std::string(exported.name);
            const TableFigures figures = writer.writeTable(m_query, table, window);
            for (std::string& text : lossTexts(table, figures))
                m_salvageReport.push_back(std::move(text));
            m_lastRun.push_back({ table, figures });
            window.setProgressPosition(exported.progress);
        }
        step = ExportStep::ClosingScript;
        table.clear();
        writer.writeClosing();
        writer.close();
        // Only a script that is whole and closed takes the place of the earlier one; until this rename
        // the earlier script is untouched, so an interrupted run never leaves a partial script that ends
        // like a complete one.
        step = ExportStep::ReplacingScript;
        if (const int code = platform::replaceFile(temporaryPath, script.landing); code != 0)
            throw EInOutError(code);
    } catch (...) {
        FailureRecord record = failure(std::current_exception());
        writer.abandon();
        if (platform::removeFile(temporaryPath) != 0
            && platform::pathKind(temporaryPath) != platform::PathKind::Missing)
            record.temporaryLeftBehind = true;
        removal.reset();
        window.setCursor(TCursor::crDefault);
        // The run created its file, so this process has had its export, failed or not.
        m_database.Close();
        window.setConvertButtonVisible(true);
        throw ExportFailure(std::move(record));
    }

    removal.reset();
    window.setCursor(TCursor::crDefault);
    window.setProgressBarVisible(false);
    m_database.Close();
    window.setConvertButtonVisible(true);
    window.showMessage("Finished converting.");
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
