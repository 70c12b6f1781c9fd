// kelvatrope: the command-line twin of the window, over the same core.

#include "base/Exceptions.h"
#include "cli/CheckCommand.h"
#include "cli/Command.h"
#include "cli/DumpCommand.h"
#include "cli/ExportCommand.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

namespace {

// Every subcommand, one line each.
constexpr kv::cli::Register kCommands[] = {
    kv::cli::addDumpCommand,
    kv::cli::addExportCommand,
    kv::cli::addCheckCommand,
};

constexpr int kUsageError = 2;

// The message of a usage error: the program's name first, then what was wrong, naming the word.
std::string usageError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv)
{
    // CLI11 says only that a subcommand is required; the user may have typed a word that is none.
    if (app.get_subcommands().empty()) {
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (!word.empty() && word[0] != '-')
                return "unknown command '" + word + "' (the commands are export, check and dump)";
            if (word != "-h" && word != "--help" && word != "--version")
                return "unknown option '" + word + "'";
        }
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
            return "a command is required: export, check or dump";
    }
    // CLI11's sentences start with a capital, which goes after "kelvatrope: "; a name in capitals
    // ("TABLE is required") keeps its case.
    std::string what = error.what();
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!what.empty() && upper(what[0]) && !(what.size() > 1 && upper(what[1])))
        what[0] = static_cast<char>(what[0] - 'A' + 'a');
    return what;
}

// A report that did not reach standard output (a full disk, a closed pipe) is a failure, help too.
int reported(int code)
{
    if (!std::cout.flush()) {
        std::cerr << "kelvatrope: error: cannot write to standard output\n";
        return 1;
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // Progress into a pipe whose reader is gone ("| head -1") must not end an export: the write fails
    // instead, std::cerr stops taking more, and the script is finished all the same.
    kv::platform::ignoreClosedPipes();
    CLI::App app { "Kelvatrope Convert Data V4 to V5: writes the Transact-SQL script of\n"
                   "the data of the eight version-4 Paradox tables.",
        "kelvatrope" };
    app.set_version_flag("--version", std::string("kelvatrope ") + KV_VERSION);
    app.require_subcommand(1);
    app.get_formatter()->column_width(26);
    kv::cli::Run run;
    for (const kv::cli::Register add : kCommands)
        add(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return reported(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return reported(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return reported(app.exit(e));
    } catch (const CLI::ParseError& e) {
        std::cerr << "kelvatrope: " << usageError(app, e, argc, argv) << "\nRun 'kelvatrope --help' for more.\n";
        return kUsageError;
    }
    int code = 1;
    try {
        code = run ? run() : kUsageError;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "kelvatrope: " << e.what() << '\n';
        return 1;
    }
    return reported(code);
}
