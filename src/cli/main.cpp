// kelvatrope: the command-line twin of the window, over the same core.

#include "base/Exceptions.h"
#include "cli/CheckCommand.h"
#include "cli/Command.h"
#include "cli/DumpCommand.h"
#include "cli/ExportCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

// Every subcommand, one line each.
constexpr kv::cli::Register kCommands[] = {
    kv::cli::addDumpCommand,
    kv::cli::addExportCommand,
    kv::cli::addCheckCommand,
};

constexpr int kUsageError = 2;

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Kelvatrope Convert Data V4 to V5: reads the V4 Paradox tables and writes the Transact-SQL "
                   "script of their data." };
    app.set_version_flag("--version", std::string("kelvatrope ") + KV_VERSION);
    app.require_subcommand(1);
    kv::cli::Run run;
    for (const kv::cli::Register add : kCommands)
        add(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kUsageError;
    }
    try {
        return run ? run() : kUsageError;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "kelvatrope: " << e.what() << '\n';
        return 1;
    }
}
