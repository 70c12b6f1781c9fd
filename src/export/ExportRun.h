#pragma once
// The source folder check and the export run, shared by the window and the command line.
//
// Contract for the front ends (the implementation may add to it, not change it):
//
//   kv::ExportSession session;              // holds Database1, Query1, SourceFolder, ExportFolder
//   kv::FormCreateResult r = session.FormCreate(kv::GetExePath(platform::executablePath()));
//   // r.message: the plain message to show ("Not all the data files are at ..."), if any;
//   // an exception that leaves FormCreate is the connection's error, for the error box.
//   // r.exportEnabled: whether Database1 is connected; r.missingFiles: the files the check lacks.
//   r = session.ConvertBtnClick(window);    // the check again, and when it passes one whole export run;
//                                           // a failure leaves as ExportFailure, whose message
//                                           // (failureText) is the error box's text.
//
// What one run does on the window, in order (a front end may rely on it):
//   ConvertBtnClick repeats the start check (FormCreate's, with the same folders) and exports only when it
//   passes: with files missing it returns the check's result, calls nothing on the window and changes no
//   file.
//   The script or its report cannot be put in place (each checked before any table by checkDestination: a
//   missing folder, a folder or device at its path, a table the export reads, a read-only or held earlier
//   file...) or the script cannot be created: the failure, and no call on the window at all; Database1
//   stays connected for another try.
//   Otherwise: setCursor(crHourGlass), setProgressBarVisible(true), setConvertButtonVisible(false),
//   setProgressPosition(0), then per table tableStarted / recordsWritten... / tableFinished and
//   setProgressPosition(5, 10, 40, 60, 65, 85, 90, 100); the script is completed and closed, its report
//   written, and both put in place (the report first); then setCursor(crDefault),
//   setProgressBarVisible(false), Database1 disconnected, setConvertButtonVisible(true), and last
//   showMessage(FinishedMessage()), so that the message is shown only once the script and its report are
//   whole and in place, and nothing is left to fail after it.
//   On a failure after the script was created: the temporary files are removed (an earlier script and
//   report stay as they were), setCursor(crDefault), Database1 disconnected, setConvertButtonVisible(true)
//   over the bar left at its last value, and the failure leaves ConvertBtnClick as ExportFailure. While the
//   temporary script exists, a signal or console event that ends the process removes it first.

#include "data/Database.h"
#include "export/Destination.h"
#include "export/ExportFailure.h"
#include "export/ExportWindow.h"
#include "export/SQLFileCreate.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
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

struct ExportTable {
    std::string_view name; // passed to the query and the statements exactly as spelled
    std::string_view file; // the table's file that must be in SourceFolder (any letter case)
    int progress; // ProgressBar1's position once the table's block is written
};

// The eight tables of an export in export order: the one list of them.
inline constexpr std::array<ExportTable, 8> ExportTables = { {
    { "Appitems", "appitems.db", 5 },
    { "Appclose", "appclose.db", 10 },
    { "Appacc", "appacc.db", 40 },
    { "AppChg", "appchg.db", 60 },
    { "Appchgst", "appchgst.db", 65 },
    { "Appres", "appres.db", 85 },
    { "Appbldgadd", "appbldgadd.db", 90 },
    { "Approoms", "approoms.db", 100 },
} };

// The eight table files that must be in SourceFolder, in the order they are tested: by name.
inline constexpr std::array<std::string_view, 8> RequiredSourceFiles = [] {
    std::array<std::string_view, 8> files {};
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i] = ExportTables[i].file;
    std::sort(files.begin(), files.end());
    return files;
}();

// Each table's file is its name in small letters and ".db", as the query looks it up.
static_assert([] {
    for (const ExportTable& table : ExportTables) {
        if (table.file.size() != table.name.size() + 3 || !table.file.ends_with(".db"))
            return false;
        for (std::size_t i = 0; i < table.name.size(); ++i) {
            const char c = table.name[i];
            if (table.file[i] != ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c))
                return false;
        }
    }
    return true;
}());

// The folder of the running executable, ending in its separator: the path cut after its last "/" or "\"
// (on Windows also after a ":"). "" for a path that holds none of them (then the current folder is meant).
std::string GetExePath(const std::string& executablePath);

// Whether `folder` lies in the temporary folder that Windows' Explorer extracts a program into when it is
// started from inside a zip ("Temp1_kelvatrope-1.0.0-windows-x64.zip" in %TEMP%): that folder is removed
// as the program ends, and a V4SourceFiles made in it would vanish with the data copied there.
bool insideOpenedZip(const std::string& folder);
// What the window says there instead of looking for the tables.
inline constexpr std::string_view OpenedZipMessage
    = "This program is running inside its zip file. Extract all the files of the zip first (right-click the "
      "zip, Extract All), then start the program from the folder they are extracted to.";

struct FormCreateResult {
    std::optional<std::string> message; // for the plain message box
    bool exportEnabled = false;
    // Started from inside its zip (insideOpenedZip): no folder was made or looked at.
    bool insideZip = false;
    // The first required file that was missing, and all of them in the order they are tested.
    std::optional<std::string> missingFile;
    std::vector<std::string> missingFiles;
    // The source folder was missing and could not be created (a folder that may not be written, a file of
    // its name in the way): the files can be put nowhere until the program is somewhere else.
    bool sourceFolderNotCreated = false;
};

// The file operations of a run that tests make fail where a real system seldom does on cue (a folder that
// cannot be created, a rename refused, a disk full under the report); the platform's by default.
class FileOperations {
public:
    virtual ~FileOperations() = default;
    // Creates one folder; true when it was created.
    virtual bool createDirectory(const std::string& path);
    // Creates the file at `path`, which must not exist yet, with `bytes` in it. Throws EInOutError.
    virtual void writeNewFile(const std::string& path, const std::string& bytes);
    // As platform::replaceFile: 0 or an input/output code.
    virtual int replaceFile(const std::string& from, const std::string& to);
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

// What ExportSession keeps of a run between BeginExport and EndExport.
struct ExportRunUnderWay {
    std::string temporaryPath;
    Destination script;
    std::string reportPath; // "" without a report
    Destination report;
    ExportStep step = ExportStep::CheckingScript;
    std::string table;
    std::string reportRestored;
    std::exception_ptr failure; // of the tables, for EndExport
    // Ctrl-C, a closed terminal or console, a killed pipe: the unfinished script goes with the process.
    std::optional<platform::RemoveOnInterrupt> removal;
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

    // The start check again (files copied in since, a program closed that held a table) and, when it
    // passes, ConvertData. Returns the check's result; throws what FormCreate and ConvertData throw.
    FormCreateResult ConvertBtnClick(ExportWindow& window);
    // The start check again, as a press of the export button makes it (ConvertBtnClick's first part).
    FormCreateResult CheckAgain();
    // One whole export run; throws ExportFailure once the window is back in its state. It is BeginExport,
    // WriteTables and EndExport in turn.
    void ConvertData(ExportWindow& window);
    // The end message: "Finished converting.", then a line naming the script and its report.
    std::string FinishedMessage() const;

    // The run in three parts, for a window that keeps answering while the tables are written: begun and
    // ended on the window's thread, the tables on another, with the same calls of the window in the same
    // order as ConvertData makes them.
    // "database1 not connected" (false), or the destinations checked and the temporary script created,
    // then the hourglass, the bar in the button's place at 0 (true). Throws ExportFailure when the script
    // cannot be put in place or created: then nothing has changed and no run is under way.
    bool BeginExport(ExportWindow& window);
    // The eight tables into the script, moving the bar through `progress` (on the thread that runs this).
    // Never throws: a failure is kept for EndExport.
    void WriteTables(ExportWindow& progress) noexcept;
    // The closing lines, the report and the script put in place, the window back in its state and the
    // end's box; after a failed table, the script thrown away and ExportFailure thrown once the window is
    // back.
    void EndExport(ExportWindow& window);
    // Whether a run has begun and not yet ended.
    bool Exporting() const { return m_run.has_value(); }

    const std::string& SourceFolder() const { return m_sourceFolder; }
    // The script's folder, ending in its separator.
    std::string ExportFolder() const { return GetExePath(m_scriptPath); }
    const std::string& ScriptPath() const { return m_scriptPath; }
    // The temporary file a run writes before it puts it in place of ScriptPath (same folder, so the
    // replacement is one rename): ScriptPath, or where its symbolic link leads, + "." + process id + ".tmp".
    std::string TemporaryScriptPath() const;

    // The report of a run: beside the script (reportPathFor) unless another path is given (the command
    // line's --report); none with setNoReport (--no-report), which then removes an earlier report beside
    // the script, since it would describe another script.
    void setReportPath(const std::string& path) { m_reportPath = path; }
    void setNoReport() { m_writeReport = false; }
    bool WritesReport() const { return m_writeReport; }
    std::string ReportPath() const;
    // What went wrong with a run that wrote its script, which the user should hear of: an earlier report that
    // --no-report could not remove. Empty when nothing did.
    const std::string& ReportNotice() const { return m_reportNotice; }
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
    // Replaces the file operations (tests). The session owns them.
    void setFileOperations(std::unique_ptr<FileOperations> files) { m_files = std::move(files); }

private:
    FormCreateResult check(const std::string& sourceFolder, const std::string& scriptPath);
    // What the window is told when it was started from inside its zip.
    static FormCreateResult openedZipResult();
    // Writes the report of the run whose script has just been closed into the report's temporary. Throws
    // EInOutError.
    void writeReport(const Destination& report) const;
    // After the new report took the place of `earlier` (none: there was no report) and the script then
    // could not take its place: the earlier report back, or the new one removed, so that the report
    // describes the script beside it. Returns what was done, for the failure's message.
    std::string restoreReport(const Destination& report, const std::optional<std::string>& earlier) const;

    TDatabase m_database;
    TQuery m_query;
    std::string m_sourceFolder;
    // The script's path, fixed by FormCreate: ExportFolder + "KelvatropeV4Data.sql" for the window, the
    // given path for the command line.
    std::string m_scriptPath;
    // The failure of the run `run` as the error box and the command line tell it.
    FailureRecord runFailure(std::exception_ptr error, const ExportRunUnderWay& run) const;

    std::optional<ExportRunUnderWay> m_run; // between BeginExport and EndExport
    bool m_insideZip = false; // started from inside its zip (insideOpenedZip of the executable's folder)
    std::unique_ptr<ScriptWriter> m_writer;
    std::unique_ptr<FileOperations> m_files = std::make_unique<FileOperations>();
    std::optional<std::string> m_reportPath; // given instead of the one beside the script
    bool m_writeReport = true;
    std::string m_reportNotice;
    std::string m_runStarted; // the local time the last run started
    std::vector<std::string> m_salvageReport;
    std::vector<TableResult> m_lastRun;
};

} // namespace kv
