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
//                                           // a failure leaves as an exception, for the error box.

#include "data/Database.h"
#include "export/ExportWindow.h"

#include <optional>
#include <string>

namespace kv {

// The folder of the running executable, ending in its separator: the path cut after its last separator
// (on Windows also after a ":").
std::string GetExePath(const std::string& executablePath);

struct FormCreateResult {
    std::optional<std::string> message; // for the plain message box
    bool exportEnabled = false;
    // The first required file that was missing (the window's message does not name it; the CLI does).
    std::optional<std::string> missingFile;
};

class ExportSession {
public:
    ExportSession();

    // Fixes SourceFolder and ExportFolder from the executable's folder `exePath` (as GetExePath gives it),
    // creates the source folder when missing, tests the eight files, connects Database1.
    // Throws the data layer's EDatabaseError when connecting fails.
    FormCreateResult FormCreate(const std::string& exePath);
    // The same with the source folder and the script path given directly (the command line's options).
    FormCreateResult FormCreate(const std::string& sourceFolder, const std::string& scriptPath);

    // "database1 not connected", or ConvertData.
    void ConvertBtnClick(ExportWindow& window);
    // One whole export run; throws the failure once the window is back in its state.
    void ConvertData(ExportWindow& window);

    const std::string& SourceFolder() const { return m_sourceFolder; }
    const std::string& ExportFolder() const { return m_exportFolder; }
    std::string ScriptPath() const;
    TDatabase& Database1() { return m_database; }
    TQuery& Query1() { return m_query; }

private:
    TDatabase m_database;
    TQuery m_query;
    std::string m_sourceFolder;
    std::string m_exportFolder;
    std::string m_scriptPath; // empty: ExportFolder + "KelvatropeV4Data.sql"
};

} // namespace kv
