// The script file: bytes and line ends as written, and EInOutError with its code on every failed create,
// write and close, on real files and devices.

#include "export/ScriptFile.h"
#include "base/Exceptions.h"
#include "platform/Platform.h"
#include "support/ExpectThrow.h"
#include "support/FileContents.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace kv;
using kv::test::readFile;
namespace fs = std::filesystem;

namespace {

class ScriptFileTest : public testing::Test {
protected:
    // The process id and the test name together give each test a folder of its own, also when
    // several test processes run at once.
    void SetUp() override
    {
        m_folder = fs::temp_directory_path()
            / ("kv-scriptfile-" + std::to_string(platform::processId()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Tests here take write permission away from files and folders, which would block the
        // removal. The top folder gets its rights back first, then its entries, and errors are
        // ignored so that cleaning up cannot fail a test.
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        // Windows removes no read-only file.
        for (const auto& entry : fs::recursive_directory_iterator(m_folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_folder, ignored);
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder;
};

// The code and message of the EInOutError that `action` raises; -1 when it raises none.
template <typename Action> std::pair<int, std::string> inOutErrorOf(Action action)
{
    // Exceptions of other types pass through and fail the test. The code -1 with an empty message
    // equals none of the expected pairs, so an action that raises nothing fails the comparison
    // too.
    try {
        action();
    } catch (const EInOutError& error) {
        return { error.code(), error.message() };
    }
    return { -1, "" };
}

} // namespace

TEST_F(ScriptFileTest, WritesLinesByteForByteWithCarriageReturnAndLineFeed)
{
    ScriptFile file;
    file.create(path("script.sql"));
    file.writeLine("USE[KELVATROPEDB]");
    // The pieces make one line, with a single line end after the last. The bytes 7F, E9 and 01
    // must arrive unchanged, with no conversion of characters.
    file.writeLine({ "(", "'\x7F\xE9\x01'", ")," });
    file.writeLine("");
    file.writeLine("GO");
    file.close();
    EXPECT_EQ(readFile(path("script.sql")), "USE[KELVATROPEDB]\r\n('\x7F\xE9\x01'),\r\n\r\nGO\r\n");
    // Line ends count as well: 19 + 10 + 2 + 4 = 35. The count can still be read after the close.
    EXPECT_EQ(file.bytesWritten(), 35U);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(ScriptFileTest, LinesLongerThanTheBufferArriveWhole)
{
    const std::string small(100, 's');
    // Longer than three whole buffers, so this line cannot be held in one piece however empty the
    // buffer is. The short line before it must still come first in the file.
    const std::string large(ScriptFile::kBufferSize * 3 + 7, 'L');
    // With its line end this takes the buffer size less 3 bytes. It fits an empty buffer, but the
    // 102 bytes of the next short line no longer fit behind it.
    const std::string fitting(ScriptFile::kBufferSize - 5, 'f');
    ScriptFile file;
    file.create(path("script.sql"));
    file.writeLine(small);
    file.writeLine({ "(", large, ")" });
    file.writeLine(fitting);
    file.writeLine(small);
    file.close();
    EXPECT_EQ(readFile(path("script.sql")), small + "\r\n(" + large + ")\r\n" + fitting + "\r\n" + small + "\r\n");
}

TEST_F(ScriptFileTest, CreatingEmptiesAnEarlierFile)
{
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before create() runs. It is longer than the new script, so a remainder would show.
    std::ofstream(path("script.sql"), std::ios::binary) << "an earlier, longer script\r\n";
    ScriptFile file;
    file.create(path("script.sql"));
    file.writeLine("GO");
    file.close();
    EXPECT_EQ(readFile(path("script.sql")), "GO\r\n");
}

TEST_F(ScriptFileTest, CreateNewRefusesAnExistingFile)
{
    std::ofstream(path("taken.tmp"), std::ios::binary) << "someone else's";
    ScriptFile file;
    // CreateNew must not touch a file that is already there: it fails with code 5 and the contents
    // stay. The default mode would have emptied it.
    EXPECT_EQ(inOutErrorOf([&] { file.create(path("taken.tmp"), ScriptFile::Mode::CreateNew); }),
        std::make_pair(5, std::string("File access denied")));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(path("taken.tmp")), "someone else's");

    // The same object is used again, so a failed create() has to leave it ready for another
    // attempt.
    file.create(path("fresh.tmp"), ScriptFile::Mode::CreateNew);
    file.writeLine("x");
    file.close();
    EXPECT_EQ(readFile(path("fresh.tmp")), "x\r\n");
}

TEST_F(ScriptFileTest, CreateFailsInAMissingFolder)
{
    ScriptFile file;
    // create() makes no folders: a missing one gives code 3, and it is still missing afterwards.
    EXPECT_EQ(inOutErrorOf([&] { file.create(path("no such folder/script.sql")); }),
        std::make_pair(3, std::string("Invalid filename")));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(fs::exists(m_folder / "no such folder"));
}

TEST_F(ScriptFileTest, CreateFailsOnAReadOnlyFileAndInAReadOnlyFolder)
{
#ifdef _WIN32
    if (test::runningUnderWineAsRoot())
        GTEST_SKIP() << "running under Wine as root, which may write read-only files";
#else
    // Root is not held back by permission bits, so the creates below would succeed and the test
    // would fail for no reason in the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which may write read-only files and folders";
#endif
    std::ofstream(path("script.sql"), std::ios::binary) << "kept";
    fs::permissions(path("script.sql"), fs::perms::owner_read);
    ScriptFile file;
    EXPECT_EQ(
        inOutErrorOf([&] { file.create(path("script.sql")); }), std::make_pair(5, std::string("File access denied")));
    EXPECT_EQ(readFile(path("script.sql")), "kept");
#ifndef _WIN32 // a Windows folder's read-only attribute does not keep files from being made in it
    fs::create_directory(m_folder / "locked");
    // Read and execute allow entering the folder but not adding to it, so the refusal comes from
    // the folder and not from a file in it.
    fs::permissions(m_folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(inOutErrorOf([&] { file.create(path("locked/script.sql"), ScriptFile::Mode::CreateNew); }),
        std::make_pair(5, std::string("File access denied")));
#endif
}

TEST_F(ScriptFileTest, AFullDeviceIsDiskFull)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    // A short script stays in the buffer, so the full device shows at the close.
    {
        ScriptFile file;
        file.create("/dev/full");
        file.writeLine("USE[KELVATROPEDB]");
        // The close writes out what the buffer holds, so it can be the first call to fail. The
        // file counts as closed even then.
        EXPECT_EQ(inOutErrorOf([&] { file.close(); }), std::make_pair(101, std::string("Disk full")));
        EXPECT_FALSE(file.isOpen());
    }
    // A longer one shows at the line that overflows the buffer; after that the file takes nothing more.
    {
        ScriptFile file;
        file.create("/dev/full");
        const std::string line(1000, 'x');
        int lines = 0;
        // The loop has no end of its own and stops by the exception. The counter goes up after a
        // line is accepted, so it leaves out the failing one.
        const auto failure = inOutErrorOf([&] {
            for (;; ++lines)
                file.writeLine(line);
        });
        EXPECT_EQ(failure, std::make_pair(101, std::string("Disk full")));
        // Each line takes 1002 bytes with its line end, and the division gives the whole lines
        // that fit. A buffer of 10,000 bytes, for example, would take 9 lines and fail at the
        // tenth.
        EXPECT_EQ(lines, static_cast<int>(ScriptFile::kBufferSize / (line.size() + 2)));
        // The first error stays: later writes and the close raise the same code and message, so a
        // caller cannot go on after a lost line and end with a script that seems complete.
        EXPECT_EQ(inOutErrorOf([&] { file.writeLine("GO"); }), failure);
        EXPECT_EQ(inOutErrorOf([&] { file.close(); }), failure);
        EXPECT_FALSE(file.isOpen());
    }
}

#ifndef _WIN32
// A real file on a disk that fills: the file size limit makes the kernel refuse the write beyond it as it
// does on a full disk (EFBIG, the same code 101). Runs in a child process, which alone has the limit.
TEST_F(ScriptFileTest, AFileThatCannotGrowHoldsTheLinesThatFitAndTheErrorStays)
{
    // In this style the child starts the test program afresh and runs this test from its
    // beginning, instead of going on from a fork in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string scriptPath = path("script.sql");
    constexpr rlim_t kLimit = 100000;
    // The child runs this test's SetUp but never its TearDown: it removes its own folder before it exits.
    auto leave = [&](int code) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        std::exit(code);
    };
    auto child = [&] {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with an error code that ScriptFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { kLimit, kLimit };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            leave(2);
        ScriptFile file;
        file.create(scriptPath);
        std::string written;
        int code = 0;
        try {
            // Each line takes at least 29 bytes, so this many come to some 2.9 million, far beyond
            // the limit of 100,000. The loop is expected to end by the exception.
            for (int i = 0; i < 100000; ++i) {
                const std::string line = "(" + std::to_string(i) + ",'a line of the script'),";
                file.writeLine(line);
                // Reached only when the line was accepted, so this text holds the accepted lines
                // in order, including those that were still in the buffer when the disk refused
                // them.
                written += line + "\r\n";
            }
        } catch (const EInOutError& error) {
            code = error.code();
        }
        int closeCode = 0;
        try {
            file.close();
        } catch (const EInOutError& error) {
            closeCode = error.code();
        }
        const std::string onDisk = readFile(scriptPath);
        // The file must be filled exactly to the limit and match the start of the accepted text,
        // even where the limit cuts a line in two. The close has to repeat the code of the failed
        // write.
        if (code != 101 || closeCode != 101 || onDisk.size() != kLimit || written.compare(0, kLimit, onDisk) != 0) {
            std::cerr << "code " << code << ", close " << closeCode << ", " << onDisk.size() << " bytes";
            leave(1);
        }
        leave(0);
    };
    // The empty pattern matches whatever the child prints, so the exit code alone decides: 2 when
    // the limit could not be set, 1 when a check failed.
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
#endif

TEST_F(ScriptFileTest, OperationsOnAClosedFileRaiseFileNotOpen)
{
    ScriptFile file;
    EXPECT_EQ(inOutErrorOf([&] { file.writeLine("x"); }), std::make_pair(103, std::string("I/O error 103")));
    EXPECT_EQ(inOutErrorOf([&] { file.close(); }), std::make_pair(103, std::string("I/O error 103")));
    file.create(path("script.sql"));
    // Creating over an open file is a mistake of the caller and raises an internal error, not
    // EInOutError. The first file stays open and usable.
    EXPECT_INTERNAL_ERROR(
        file.create(path("other.sql")), "ScriptFile::create: " + path("script.sql") + " is still open");
    EXPECT_TRUE(file.isOpen());
    file.writeLine("kept until abandoned");
    file.abandon();
    EXPECT_FALSE(file.isOpen());
    // The line was still in the buffer, and abandon() drops it instead of writing it out. The file
    // that create() made remains, empty.
    EXPECT_EQ(readFile(path("script.sql")), "");
}
