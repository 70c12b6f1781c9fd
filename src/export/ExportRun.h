#pragma once
// The source folder check and the export run, shared by the window and the command line.
//
// Contract for the front ends (the implementation may add to it, not change it):
//
//   kv::ExportSession session;              // holds Database1, Query1, SourceFolder, ExportFolder
//   kv::FormCreateResult r = session.FormCreate(kv::GetExePath(platform::executablePath()));
//   // r.message: the plain message to show ("Not all the data files are at ..."), if any;
//   // an exception that leaves FormCreate is the connection's error, for the error box.
//   // r.exportEnabled: ConvertBtn's enabled state.
//   session.ConvertBtnClick(window);        // "database1 not connected", or one whole export run;
//                                           // a failure leaves as ExportFailure, whose message
//                                           // (failureText) is the error box's text.
//
// What one run does on the window, in order (a front end may rely on it):
//   ConvertBtnClick while Database1 is not connected: showMessage("database1 not connected"), nothing else;
//   no file is created or changed.
//   The script cannot be put in place (checked before any table by checkDestination: a missing folder, a
//   folder or device at its path, a table the export reads, a read-only or held earlier script...) or
//   cannot be created:
//   the failure, and no call on the window at all; Database1 stays connected for another try.
//   Otherwise: setCursor(crHourGlass), setProgressBarVisible(true), setConvertButtonVisible(false),
//   setProgressPosition(0), then per table tableStarted / recordsWritten... / tableFinished and
//   setProgressPosition(5, 10, 40, 60, 65, 85, 90, 100); the script is completed, closed and put in place;
//   then setCursor(crDefault), setProgressBarVisible(false), Database1 disconnected,
//   setConvertButtonVisible(true), and last showMessage("Finished converting."), so that the message is
//   shown only once the script is whole and in place, and nothing is left to fail after it.
//   On a failure after the script was created: the temporary script is removed (an earlier script stays
//   as it was), setCursor(crDefault), Database1 disconnected, setConvertButtonVisible(true) over the bar
//   left at its last value, and the failure leaves ConvertBtnClick as ExportFailure. While the temporary
//   script exists, a signal or console event that ends the process removes it first.

#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/ExportWindow.h"
#include "export/SQLFileCreate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr char SourceFolderName[] = "V4SourceFiles";
inline constexpr char ScriptFileName[] = "KelvatropeV4Data.sql";
// The longest name of a file in a folder that the file systems of both systems take.
inline constexpr std::size_t kLongestFileName = 255;

// The eight table files that must be in SourceFolder, in the order they are tested.
inline constexpr std::array<std::string_view, 8> RequiredSourceFiles = {
    "appacc.db",
    "appbldgadd.db",
    "appchg.db",
    "appchgst.db",
    "appclose.db",
    "appitems.db",
    "appres.db",
    "approoms.db",
};

struct ExportTable {
    std::string_view name; // passed to the query and the statements exactly as spelled
    int progress; // ProgressBar1's position once the table's block is written
};

// The eight tables of an export in export order.
inline constexpr std::array<ExportTable, 8> ExportTables = { {
    { "Appitems", 5 },
    { "Appclose", 10 },
    { "Appacc", 40 },
    { "AppChg", 60 },
    { "Appchgst", 65 },
    { "Appres", 85 },
    { "Appbldgadd", 90 },
    { "Approoms", 100 },
} };

// The folder of the running executable, ending in its separator: the path cut after its last "/" or "\"
// (on Windows also after a ":"). "" for a path that holds none of them (then the current folder is meant).
std::string GetExePath(const std::string& executablePath);

struct FormCreateResult {
    std::optional<std::string> message; // for the plain message box
    bool exportEnabled = false;
    // The first required file that was missing (the window's message does not name it; the CLI does).
    std::optional<std::string> missingFile;
};

// What the run writes the script with. The export core's ScriptFile and SQLFileCreate in a normal run
// (makeScriptWriter); tests put a writer in its place that fails where they want.
class ScriptWriter {
public:
    virtual ~ScriptWriter() = default;
    // Creates the file at `path`, which must not exist yet, and writes the script's opening lines. Throws
    // EInOutError.
    virtual void create(const std::string& path) = 0;
    // Appends the block of one table (SQLFileCreate), telling `window` of the records. Throws the failure
    // (SQLFileCreate's ExportFailure names its place).
    virtual TableFigures writeTable(TQuery& query, const std::string& table, ExportWindow& window) = 0;
    // Appends what follows the last table: the closing break and the closing lines. Throws EInOutError.
    virtual void writeClosing() = 0;
    // Writes out what is buffered and closes the file. Throws EInOutError.
    virtual void close() = 0;
    // Closes the file after a failure, ignoring any error. Never throws.
    virtual void abandon() noexcept = 0;
};

std::unique_ptr<ScriptWriter> makeScriptWriter();

// What a run wrote of one table.
struct TableResult {
    std::string table;
    TableFigures figures;
};

class ExportSession {
public:
    ExportSession();

    // Fixes SourceFolder and ExportFolder from the executable's folder `exePath` (as GetExePath gives it),
    // creates the source folder when missing, tests the eight files, connects Database1.
    // Throws the data layer's EDatabaseError when connecting fails, and EDatabaseError naming both files
    // when two files of the folder differ only in letter case (the queries could not tell which is meant).
    FormCreateResult FormCreate(const std::string& exePath);
    // The same with the source folder and the script path given directly (the command line's options);
    // ExportFolder is the script's folder.
    FormCreateResult FormCreate(const std::string& sourceFolder, const std::string& scriptPath);

    // "database1 not connected", or ConvertData.
    void ConvertBtnClick(ExportWindow& window);
    // One whole export run; throws ExportFailure once the window is back in its state.
    void ConvertData(ExportWindow& window);

    const std::string& SourceFolder() const { return m_sourceFolder; }
    // The script's folder, ending in its separator.
    std::string ExportFolder() const { return GetExePath(m_scriptPath); }
    const std::string& ScriptPath() const { return m_scriptPath; }
    // The temporary file a run writes before it puts it in place of ScriptPath (same folder, so the
    // replacement is one rename): ScriptPath, or where its symbolic link leads, + "." + process id + ".tmp".
    std::string TemporaryScriptPath() const;
    TDatabase& Database1() { return m_database; }
    TQuery& Query1() { return m_query; }

    // Salvage (the command line's --salvage; the window never asks for it): tables cut short and blob
    // values that cannot be read are written as far as they go, and salvageReport() says what was left out
    // by the last run, one line per table and kind of loss.
    void setSalvage(bool salvage) { m_query.Salvage = salvage; }
    const std::vector<std::string>& salvageReport() const { return m_salvageReport; }
    // What the last run wrote of each table, in export order: of every table after a run that completed
    // (with what the cleaning changed in their text), of those before the failure after one that failed.
    const std::vector<TableResult>& LastRun() const { return m_lastRun; }

    // Replaces the script writer (tests). The session owns it.
    void setScriptWriter(std::unique_ptr<ScriptWriter> writer) { m_writer = std::move(writer); }

private:
    FormCreateResult check(const std::string& sourceFolder, const std::string& scriptPath);

    TDatabase m_database;
    TQuery m_query;
    std::string m_sourceFolder;
    // The script's path, fixed by FormCreate: ExportFolder + "KelvatropeV4Data.sql" for the window, the
    // given path for the command line.
    std::string m_scriptPath;
    std::unique_ptr<ScriptWriter> m_writer;
    std::vector<std::string> m_salvageReport;
    std::vector<TableResult> m_lastRun;
};

} // namespace kv
