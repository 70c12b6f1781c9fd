#pragma once
// The command line's "export": the source folder check and the export run of the window, with the
// terminal for a window.

#include "cli/Command.h"

#include <string>

namespace kv::cli {

// Exit codes of the commands.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1; // the export or the check failed, the message says why
inline constexpr int kExitSalvaged = 3; // --salvage: the script is written with losses, each reported

// Adds "export [--source DIR] [--output FILE]" to `app`.
void addExportCommand(CLI::App& app, Run& run);

// Runs one export from `sourceFolder` to `scriptPath`, telling the terminal (stderr) how it goes;
// `salvage`: what cannot be read is left out and reported. Returns the exit code.
int runExport(const std::string& sourceFolder, const std::string& scriptPath, bool salvage = false);

// Warns on stderr of each Paradox lock file in `sourceFolder` (a program may still have the tables open).
void warnOfLockFiles(const std::string& sourceFolder);

// Whether stderr is a terminal (a progress line is then rewritten in place).
bool stderrIsTerminal();

} // namespace kv::cli
