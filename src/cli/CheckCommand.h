#pragma once
// The command line's "check": reads the eight tables as an export would, writes no script, and reports
// per table one line of its records, then its problems, losses and what the cleaning changed in its text
// (with --fields its fields too); with --json all of it as one JSON object.

#include "cli/Command.h"

#include <string>

namespace kv::cli {

struct CheckOptions {
    bool salvage = false; // read the tables as export --salvage would
    bool fields = false; // list each table's fields
    bool quiet = false; // print only the tables with a problem or a loss
    bool json = false; // print the whole check as one JSON object
};

// The version of check --json's schema (README.md describes it): raised when a member changes its meaning or
// goes, not when one is added.
inline constexpr int kCheckSchemaVersion = 1;

// Adds "check [-s DIR] [--salvage] [--fields] [--quiet] [--json]" to `app`.
void addCheckCommand(CLI::App& app, Run& run);

// Checks the tables of the folder `sourceOption` (as --source gives it), reporting on stdout; returns the
// exit code.
int runCheck(const std::string& sourceOption, const CheckOptions& options = {});

} // namespace kv::cli
