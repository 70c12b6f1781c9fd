#pragma once
// The command line's "check": reads the eight tables as an export would, writes no script, and reports
// per table its records, its fields and any problem.

#include <string>

namespace CLI {
class App;
}

namespace kv::cli {

// Adds "check [--source DIR]" to `app`; when it runs, its exit code is put in `exitCode`.
void addCheckCommand(CLI::App& app, int& exitCode);

// Checks the tables of `sourceFolder`, reporting on stdout; returns the exit code.
int runCheck(const std::string& sourceFolder);

} // namespace kv::cli
