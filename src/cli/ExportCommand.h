#pragma once
// The command line's "export": the source folder check and the export run of the window, with the
// terminal for a window.

#include "cli/Command.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::cli {

// Adds "export [-s DIR] [-o FILE]" to `app`.
void addExportCommand(CLI::App& app, Run& run);

struct ExportOptions {
    std::string source; // the folder of the tables
    std::string output; // the script
    std::string report; // the report; empty: beside the script
    bool noReport = false; // no report, and an earlier one beside the script removed
    bool salvage = false; // what cannot be read is left out and reported
    bool quiet = false; // nothing but errors
};

// Runs one export, telling the terminal (stderr) how it goes. Returns the exit code.
int runExport(const ExportOptions& options);

// The error to show for a --source that names no folder, or "" for a folder. A missing folder is named
// with its full path; when the program's own folder holds V4SourceFiles, the error suggests it.
std::string sourceFolderError(const std::string& sourceFolder);

// Warns on stderr of each Paradox lock file in `sourceFolder` (lockFilesIn).
void warnOfLockFiles(const std::string& sourceFolder);

} // namespace kv::cli
