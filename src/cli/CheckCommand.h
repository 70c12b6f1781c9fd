#pragma once
// The command line's "check": reads the eight tables as an export would, writes no script, and reports
// per table its records, its fields and any problem.

#include "cli/Command.h"

#include <string>

namespace kv::cli {

// Adds "check [--source DIR]" to `app`.
void addCheckCommand(CLI::App& app, Run& run);

// Checks the tables of the folder `sourceOption` (as --source gives it), reporting on stdout; returns the exit code.
int runCheck(const std::string& sourceOption, bool salvage = false, bool quiet = false);

} // namespace kv::cli
