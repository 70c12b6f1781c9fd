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
#include <vector>

#ifdef _WIN32
#include "cli/WindowsConsole.h"
#endif

namespace {

// Every subcommand, one line each.
constexpr kv::cli::Register kCommands[] = {
    kv::cli::addDumpCommand,
    kv::cli::addExportCommand,
    kv::cli::addCheckCommand,
};

// The end of --help: how the commands are used, and what the exit codes say.
constexpr char kHelpFooter[] = R"(Examples:
  kelvatrope export                 ./V4SourceFiles to ./KelvatropeV4Data.sql
  kelvatrope check                  read the tables, write nothing
  kelvatrope export -s DIR -o FILE  the tables of DIR to the script FILE
  kelvatrope check --json -s DIR    the check as one JSON object, for scripts
  kelvatrope COMMAND --help         the options of one command

Exit codes:
  0  done: the script is written, or the check found nothing wrong
  1  failed: the message says why; an earlier script is left as it was
  2  wrong usage: an unknown command or option, a missing value
  3  --salvage: the script is written, what was left out is listed)";

// The subcommand the user typed, if any: its own help is the one to read after a mistake.
std::string typedCommand(const CLI::App& app, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const CLI::App* command : app.get_subcommands({})) {
            if (command->get_name() == argv[i])
                return command->get_name();
        }
    }
    return {};
}

// The message of a usage error: the program's name first, then what was wrong, naming the word.
std::string usageError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv)
{
    // CLI11 says only that a subcommand is required; the user may have typed a word that is none.
    if (app.get_subcommands().empty()) {
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (!word.empty() && word[0] != '-')
                return "unknown command '" + word + "' (the commands are export, check and dump)";
            if (word != "-h" && word != "--help" && word != "-V" && word != "--version")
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
        return kv::cli::kExitFailed;
    }
    return code;
}

int runCommand(int argc, char** argv)
{
    // Progress into a pipe whose reader is gone ("| head -1") must not end an export: the write fails
    // instead, std::cerr stops taking more, and the script is finished all the same.
    kv::platform::ignoreClosedPipes();
    CLI::App app { "Kelvatrope Convert Data V4 to V5: writes the Transact-SQL script of\n"
                   "the data of the eight version-4 Paradox tables.",
        "kelvatrope" };
    app.set_version_flag("-V,--version", std::string("kelvatrope ") + KV_VERSION);
    app.require_subcommand(1);
    app.footer(kHelpFooter);
    app.get_formatter()->column_width(26);
    kv::cli::Run run;
    for (const kv::cli::Register add : kCommands)
        add(app, run);

    std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef _WIN32
    // The help switch of Windows' own programs.
    for (std::string& argument : arguments) {
        if (argument == "/?")
            argument = "--help";
    }
#endif
    std::vector<char*> words { argv[0] };
    for (std::string& argument : arguments)
        words.push_back(argument.data());
    argc = static_cast<int>(words.size());
    argv = words.data();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return reported(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return reported(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return reported(app.exit(e));
    } catch (const CLI::ParseError& e) {
        const std::string command = typedCommand(app, argc, argv);
        std::cerr << "kelvatrope: " << usageError(app, e, argc, argv) << "\nRun 'kelvatrope "
                  << (command.empty() ? "" : command + " ") << "--help' for more.\n";
        return kv::cli::kExitUsage;
    }
    int code = kv::cli::kExitFailed;
    try {
        code = run ? run() : kv::cli::kExitUsage;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "kelvatrope: " << e.what() << '\n';
        return kv::cli::kExitFailed;
    }
    return reported(code);
}

} // namespace

#ifdef _WIN32
// On Windows the arguments come from the system's UTF-16 command line, and text reaches a console as
// UTF-16; started by a double-click, the program says what it is and waits for a key before its console
// closes.
int main()
{
    kv::cli::writeToConsoleAsUtf16();
    std::vector<std::string> arguments = kv::cli::commandLineArguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    const bool ownConsole = kv::cli::consoleClosesAtExit();
    if (ownConsole && argc <= 1) {
        std::cout << "kelvatrope is the command-line program of Kelvatrope Convert Data V4 to V5, for a command\n"
                     "prompt: open one in this folder and type kelvatrope --help. The window is\n"
                     "kelvatrope-convert.exe, beside it.\n\n";
        kv::cli::waitForKey("Press any key to close this window.");
        return kv::cli::kExitUsage;
    }
    const int code = runCommand(argc, argv.data());
    if (ownConsole)
        kv::cli::waitForKey("\nPress any key to close this window.");
    return code;
}
#else
int main(int argc, char** argv)
{
    return runCommand(argc, argv);
}
#endif
