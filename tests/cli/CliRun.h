/*
 * Runs the built program through the shell and returns its exit code, standard output and standard
 * error together, so that tests can compare plain strings. The test fixture skips its tests when
 * the shared fixture folder is absent and gives each one a scratch folder to work in. Paths are
 * put between single quotes without escaping, so none may contain a single quote itself.
 */
#pragma once
// What the command-line tests share: running the built kelvatrope in a folder, and the fixture folders.

#include "support/ExportRunSupport.h"
#include "support/TableWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kv::test::cli {

namespace fs = std::filesystem;

using kv::test::copyFolder;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::writeFile;

inline const std::string kExports = std::string(KV_FIXTURES_DIR) + "/exports";
inline constexpr const char* kEarlierScript = "an earlier script\r\nGO\r\n";

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs kelvatrope with `arguments` (already quoted) in `folder`; or, when `commandLine` is given, that.
inline Result kelvatrope(const std::string& arguments, const std::string& folder, const std::string& commandLine = {})
{
    // The captured output has a folder of its own, so a listing of `folder` shows only what the
    // program left there.
    ScratchFolder capture;
    const std::string out = capture.path() + "/out";
    const std::string err = capture.path() + "/err";
    const std::string program = commandLine.empty() ? "'" KV_KELVATROPE "' " + arguments : commandLine;
    const std::string command = "cd '" + folder + "' && " + program + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    Result result;
#ifdef _WIN32
    result.exitCode = status;
#else
    // On POSIX, std::system returns a wait status, not the exit code. If the shell was ended by a
    // signal there is no code, and -1 matches none that a test expects.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

inline std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The sets of tables, with or without an expected script.
inline std::vector<std::string> exportSets(bool failing)
{
    std::vector<std::string> sets;
    if (!fs::is_directory(kExports))
        return sets;
    for (const auto& entry : fs::directory_iterator(kExports)) {
        // A set belongs to the failing ones exactly when it has a FAIL.txt.
        if (fs::exists(entry.path() / "expected" / "FAIL.txt") == failing)
            sets.push_back(entry.path().filename().string());
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kExports))
            GTEST_SKIP() << "the shared fixture folder " << kExports << " is not there";
    }
    static std::string source(const std::string& set) { return kExports + "/" + set + "/V4SourceFiles"; }
    ScratchFolder m_out;
};

} // namespace kv::test::cli
