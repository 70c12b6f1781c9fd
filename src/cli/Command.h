#pragma once
// How a subcommand of `kelvatrope` joins the program: a function that registers it on the application and,
// when the user chooses it, leaves the work to do in `run`.

#include <functional>

namespace CLI {
class App;
}

namespace kv::cli {

// The chosen command's work, run once the command line is parsed: returns the exit code (0 success, 1
// failure). A kv::Exception that leaves it is printed to stderr and gives exit code 1.
using Run = std::function<int()>;

using Register = void (*)(CLI::App& app, Run& run);

} // namespace kv::cli
