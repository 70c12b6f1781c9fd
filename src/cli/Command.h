#pragma once
// How a subcommand of `kelvatrope` joins the program: a function that registers it on the application and,
// when the user chooses it, leaves the work to do in `run`.

#include <functional>

namespace CLI {
class App;
}

namespace kv::cli {

// The exit codes of every command, which --help lists.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1; // the export or the check failed, the message says why
inline constexpr int kExitUsage = 2; // the command line itself is wrong
inline constexpr int kExitSalvaged = 3; // --salvage: the script is written with losses, each reported

// The chosen command's work, run once the command line is parsed: returns the exit code. A kv::Exception
// that leaves it is printed to stderr and gives kExitFailed.
using Run = std::function<int()>;

using Register = void (*)(CLI::App& app, Run& run);

} // namespace kv::cli
