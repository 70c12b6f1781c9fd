// The platform layer's file operations, on every system: the same behaviour and the same input/output
// codes wherever the system allows, with the system's own code where Windows and POSIX differ.

#include "platform/Platform.h"
#include "platform/WholeFiles.h"
#include "support/ExpectThrow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kv::platform {
namespace {

#ifdef _WIN32
// ExecutablePathNamesThisProgram looks for this name at the end of executablePath(), so it has to
// match the name the test program is built under on each system.
const char* const kExecutableName = "kv_tests.exe";
#else
const char* const kExecutableName = "kv_tests";
#endif

using test::readWhole;
using test::writeWhole;

// createDirectory() answers true only when it has itself made the folder, so a caller that merely
// needs the folder to be there must ask pathKind() as well.
TEST(PlatformPaths, KindsOfPathsAndCreatingFolders)
{
    const test::TempFolder temp;
    const std::string folder = joinPath(temp.path(), "made");
    const std::string file = joinPath(temp.path(), "file.db");
    ASSERT_EQ(writeWhole(file, "x"), 0);

    EXPECT_EQ(pathKind(folder), PathKind::Missing);
    EXPECT_TRUE(createDirectory(folder));
    EXPECT_EQ(pathKind(folder), PathKind::Directory);
    EXPECT_FALSE(createDirectory(folder)) << "a folder that exists is not created again";
    // Only the last level of a path is made: with "no-parent" missing, the call fails instead of
    // creating both levels.
    EXPECT_FALSE(createDirectory(joinPath(joinPath(temp.path(), "no-parent"), "child")));
    EXPECT_FALSE(createDirectory(file)) << "a file is in the way";
    EXPECT_EQ(pathKind(file), PathKind::File);
    // An empty path counts as missing and is not taken for the current folder.
    EXPECT_EQ(pathKind(""), PathKind::Missing);
}

TEST(PlatformPaths, SameFileKnowsAFileOrFolderHoweverItsPathIsWritten)
{
    const test::TempFolder temp;
    const std::string sep(1, kPathSeparator);
    const std::string folder = joinPath(temp.path(), "V4SourceFiles");
    ASSERT_TRUE(createDirectory(folder));
    const std::string table = joinPath(folder, "appres.db");
    ASSERT_EQ(writeWhole(table, "x"), 0);
    ASSERT_EQ(writeWhole(joinPath(folder, "appres.mb"), "x"), 0);

    EXPECT_TRUE(sameFile(table, table));
    // This path leaves the folder through ".." and enters it again, so the two texts differ while
    // the file is the same; comparing the texts would not be enough.
    EXPECT_TRUE(sameFile(table, folder + sep + ".." + sep + "V4SourceFiles" + sep + "appres.db"));
    EXPECT_TRUE(sameFile(folder, folder + sep)) << "a folder, with and without its last separator";
    // Both files hold the same single byte, so a comparison by size or content would wrongly
    // answer true here.
    EXPECT_FALSE(sameFile(table, joinPath(folder, "appres.mb")));
    EXPECT_FALSE(sameFile(folder, temp.path()));
    // A path that leads to nothing is the same file as no other, and the answer is a plain false
    // rather than an error; the empty path below behaves alike.
    EXPECT_FALSE(sameFile(table, joinPath(folder, "missing.db")));
    EXPECT_FALSE(sameFile("", table));
#ifdef _WIN32
    EXPECT_TRUE(sameFile(table, joinPath(folder, "APPRES.DB"))) << "Windows finds a name in any letter case";
#endif
}

TEST(PlatformPaths, JoinPutsOneSeparatorBetween)
{
    const std::string sep(1, kPathSeparator);
    EXPECT_EQ(joinPath("folder", "name"), "folder" + sep + "name");
    // A separator already at the end of the folder is not doubled, and an empty folder adds none,
    // so the name on the next line stays relative instead of moving to the root.
    EXPECT_EQ(joinPath("folder" + sep, "name"), "folder" + sep + "name");
    EXPECT_EQ(joinPath("", "name"), "name");
#ifdef _WIN32
    EXPECT_EQ(joinPath("C:/data/", "appacc.db"), "C:/data/appacc.db") << "Windows also takes / as a separator";
    EXPECT_EQ(joinPath("\\\\server\\share", "appacc.db"), "\\\\server\\share\\appacc.db");
#endif
}

// Against the current folder, "." and ".." resolved; a folder's separator at the end kept.
TEST(PlatformPaths, AbsolutePathsAreWholeAndPlain)
{
    // The expected paths are built from the folder the tests run in, so the test must not assume a
    // fixed one. For "./a/../b" the "." drops out and ".." cancels "a", which leaves "b" directly
    // under the current folder.
    const std::string current = std::filesystem::current_path().string();
    const std::string sep(1, kPathSeparator);
    const std::string parent = std::filesystem::current_path().parent_path().string();
    const struct {
        std::string path;
        std::string absolute;
    } cases[] = {
        { "V4SourceFiles", current + sep + "V4SourceFiles" },
        { "V4SourceFiles" + sep, current + sep + "V4SourceFiles" + sep },
        { "." + sep + "a" + sep + ".." + sep + "b", current + sep + "b" },
        { ".." + sep + "b", parent + sep + "b" },
#ifndef _WIN32
        { ".", current + sep },
        { "/srv//v4/./tables/../V4SourceFiles", "/srv/v4/V4SourceFiles" },
        { "/..", "/" },
#else
        { "C:\\v4\\.\\tables\\..\\V4SourceFiles", "C:\\v4\\V4SourceFiles" },
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(absolutePath(c.path), c.absolute) << c.path;
}

TEST(PlatformPaths, SplitAtTheLastSeparatorOfEitherSystem)
{
    // The folder part keeps its separator, so folder and name put together give the path back. In
    // "/a\b/appres.db" both kinds of separator occur and the last one, "/", decides the split.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        { "data/appres.db", "data/", "appres.db" },
        { "data\\appres.db", "data\\", "appres.db" },
        { "/a\\b/appres.db", "/a\\b/", "appres.db" },
        { "appres.db", "", "appres.db" },
        { "data/", "data/", "" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
        // The expected answer is derived from the row: "data/" has no name and is not empty, so it
        // ends in a separator, while "" has no name either but has no separator to end in.
        EXPECT_EQ(endsInSeparator(c.path), std::string(c.name).empty() && *c.path != 0) << c.path;
    }
}

TEST(PlatformPaths, ExecutablePathNamesThisProgram)
{
    const std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(pathKind(path), PathKind::File) << path;
    const std::string name = kExecutableName;
    // The path must be longer than the name, or the unsigned subtraction in the next check would
    // wrap round and substr() would throw.
    ASSERT_GT(path.size(), name.size()) << path;
    // The separator is compared together with the name, so a program whose longer name merely ends
    // in the same letters does not pass.
    EXPECT_EQ(path.substr(path.size() - name.size() - 1), kPathSeparator + name) << path;
}

TEST(PlatformFind, MatchesWithoutRegardToCaseAndGivesStoredNamesAndKinds)
{
    const test::TempFolder temp;
    ASSERT_EQ(writeWhole(joinPath(temp.path(), "APPACC.DB"), "x"), 0);
    ASSERT_EQ(writeWhole(joinPath(temp.path(), "AppItems.Db"), "x"), 0);
    ASSERT_TRUE(createDirectory(joinPath(temp.path(), "appres.db")));
    // This name begins with "appres.db", so the search below would give two results instead of one
    // if it matched only the beginning of a name.
    ASSERT_EQ(writeWhole(joinPath(temp.path(), "appres.db.bak"), "x"), 0);

    struct Case {
        const char* asked;
        const char* stored; // nullptr: nothing matches
        PathKind kind;
    };
    const Case cases[] = {
        { "appacc.db", "APPACC.DB", PathKind::File }, { "APPITEMS.DB", "AppItems.Db", PathKind::File },
        { "appres.db", "appres.db", PathKind::Directory }, // a folder named like a table file
        { "approoms.db", nullptr, PathKind::Missing }, { "appacc", nullptr, PathKind::Missing },
        { "*", nullptr, PathKind::Missing }, // no wildcards
    };
    for (const auto& c : cases) {
        const auto found = findIgnoringCase(temp.path(), c.asked);
        if (c.stored == nullptr) {
            EXPECT_TRUE(found.empty()) << c.asked;
            continue;
        }
        // This has to stop the test on failure, because the next lines read found[0].
        ASSERT_EQ(found.size(), 1u) << c.asked;
        EXPECT_EQ(found[0].name, c.stored);
        EXPECT_EQ(found[0].kind, c.kind) << c.asked;
    }
    // Searching a folder that does not exist gives an empty list, the same answer as a folder
    // without a match.
    EXPECT_TRUE(findIgnoringCase(joinPath(temp.path(), "missing"), "appacc.db").empty());
}

TEST(PlatformFind, FindFilesGivesOnlyFilesSortedAndOneMessageNamesCaseTwins)
{
    const test::TempFolder temp;
    ASSERT_TRUE(createDirectory(joinPath(temp.path(), "Appacc.db"))); // a folder is never the file
    ASSERT_EQ(writeWhole(joinPath(temp.path(), "appres.db"), "x"), 0);
    EXPECT_EQ(findFiles(temp.path(), "APPRES.DB"), std::vector<std::string> { "appres.db" });
    EXPECT_TRUE(findFiles(temp.path(), "appacc.db").empty());
    // The folder is shown as it was passed, and an empty one is written as "." in the next check.
    // Two names are joined by "and"; with three, a comma stands between the first two.
    EXPECT_EQ(caseTwinsMessage("src/", { "APPRES.DB", "appres.db" }),
        "src/: APPRES.DB and appres.db differ only in letter case; keep one of them in the folder");
    EXPECT_EQ(caseTwinsMessage("", { "A.MB", "a.MB", "a.mb" }),
        ".: A.MB, a.MB and a.mb differ only in letter case; keep one of them in the folder");
#ifndef _WIN32 // a Windows folder cannot hold two names that differ only in case
    ASSERT_EQ(writeWhole(joinPath(temp.path(), "APPRES.db"), "x"), 0);
    // The order goes by character value, where capitals come before small letters, so "APPRES.db"
    // precedes "appres.db" whichever was created first.
    EXPECT_EQ(findFiles(temp.path(), "appres.db"), (std::vector<std::string> { "APPRES.db", "appres.db" }));
#endif
}

TEST(PlatformFind, NonAsciiNamesRoundTrip)
{
    const test::TempFolder temp;
    const std::string name = "Z\xC3\xBCrich \xE2\x82\xAC.db"; // "Zürich €.db" in UTF-8
    ASSERT_EQ(writeWhole(joinPath(temp.path(), name), "abc"), 0);
    // Only the ASCII letters change case here; the bytes of the two non-ASCII characters are the
    // same in both names, so the test asks for no case folding beyond ASCII.
    const auto found = findIgnoringCase(temp.path(), "z\xC3\xBCRICH \xE2\x82\xAC.DB");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, name);
    EXPECT_EQ(readWhole(joinPath(temp.path(), found[0].name)), "abc");
}

TEST(PlatformInput, ReadsAtOffsetsAndStopsAtTheEnd)
{
    const test::TempFolder temp;
    const std::string path = joinPath(temp.path(), "table.db");
    ASSERT_EQ(writeWhole(path, "0123456789"), 0);

    InputFile file;
    ASSERT_EQ(file.open(path), 0);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(file.readAt(3, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // From offset 7 of 10 bytes, 8 are asked for and 3 remain. A short count is therefore no
    // error, and a read at or past the end gives 0.
    EXPECT_EQ(file.readAt(7, buffer, 8), 3) << "fewer bytes only at the end";
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.readAt(10, buffer, 8), 0);
    EXPECT_EQ(file.readAt(1000, buffer, 8), 0);

    InputFile moved(std::move(file));
    // Moving hands over the open file: the source reports itself closed, and the target reads on
    // without being opened again.
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(moved.readAt(0, buffer, 2), 2);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    // A closed file gives -1, which keeps this failure apart from the 0 that means the end of the
    // file.
    EXPECT_EQ(moved.readAt(0, buffer, 2), -1);
}

TEST(PlatformInput, ViewsReadInPlaceAndAPageCutFromUnderOneReadsAsZerosAndFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows maps no file (others could then not cut it short or write it anew)";
#endif
    const test::TempFolder temp;
    const std::string path = joinPath(temp.path(), "table.db");
    // The size is 196,608 bytes. The letters repeat every 26 bytes, which divides no page size, so
    // a view that began a page too early or too late would show a different letter.
    std::string bytes(3 * 65536, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(writeWhole(path, bytes), 0);
    InputFile file;
    ASSERT_EQ(file.open(path), 0);

    FileView view;
    EXPECT_FALSE(view.holds(0, 1));
    EXPECT_FALSE(view.map(file, 0, 0));
    // The range starts two bytes before the end and asks for three, one too many; map() refuses it
    // whole instead of shortening it.
    EXPECT_FALSE(view.map(file, bytes.size() - 2, 3)) << "past the end of the file";
    // The system maps files only from page boundaries, and 70001 is not one, so the view has to
    // hide the difference: at() and holds() take offsets in the file, not in the view. The range
    // ends before 190001.
    ASSERT_TRUE(view.map(file, 70001, 120000)) << "any offset";
    EXPECT_TRUE(view.holds(70001, 120000));
    EXPECT_TRUE(view.holds(131071, 1));
    EXPECT_FALSE(view.holds(70000, 1));
    EXPECT_FALSE(view.holds(70001, 120001));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.at(70001)), 5), bytes.substr(70001, 5));
    EXPECT_FALSE(view.failed());
    // This view covers only the first 4096 bytes, well before the cut at 100000, so it shows
    // whether a failure stays with the view it happened in.
    FileView other;
    ASSERT_TRUE(other.map(file, 0, 4096));

    // Another program cuts the file short under the view: what lay past the new end reads as zeros instead
    // of stopping the process, and the view says it failed, also once it is unmapped or mapped again.
    std::filesystem::resize_file(path, 100000);
    // This read must come before the one at 150000: that one touches a page the file has lost, and
    // from then on the whole view gives zeros, this byte included.
    EXPECT_EQ(view.at(70001)[0], 'a' + 70001 % 26) << "the page the file still holds";
    EXPECT_EQ(view.at(150000)[0], 0);
    EXPECT_EQ(view.at(70001)[0], 0) << "the whole view reads as zeros";
    EXPECT_TRUE(view.failed());
    EXPECT_FALSE(other.failed()) << "another view is not touched";
    EXPECT_EQ(other.at(4095)[0], bytes[4095]);
    // Mapping works again after a failure, but failed() stays true, so a caller that asks only
    // after its last read still learns that some earlier bytes were not real.
    ASSERT_TRUE(view.map(file, 0, 4096));
    EXPECT_TRUE(view.failed());
    EXPECT_EQ(file.currentSize(), 100000);
    view.unmap();
    EXPECT_FALSE(view.holds(0, 1));
}

TEST(PlatformInput, OpeningFailuresGiveTheirCodes)
{
    const test::TempFolder temp;
    InputFile file;
    EXPECT_EQ(file.open(joinPath(temp.path(), "missing.db")), 2);
    EXPECT_EQ(file.open(temp.path()), 5) << "a folder is not a table file";
    EXPECT_FALSE(file.isOpen());
#ifndef _WIN32
    // A FIFO with no writer fails at once instead of waiting for one; so does a terminal-like device.
    const std::string fifo = joinPath(temp.path(), "appres.db");
    // The mode lets the owner read and write, so the refusal below comes from the kind of file and
    // not from its permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(file.open(fifo), 5);
    EXPECT_EQ(file.open("/dev/null"), 5);
    EXPECT_FALSE(file.isOpen());
#endif
}

TEST(PlatformOutput, CreatesEmptiesWritesAndCloses)
{
    const test::TempFolder temp;
    const std::string path = joinPath(temp.path(), "KelvatropeV4Data.sql");
    // The first text is the longer one, so any tail left over from it would show in the comparison
    // below.
    ASSERT_EQ(writeWhole(path, "an earlier, longer script\r\n"), 0);
    ASSERT_EQ(writeWhole(path, "USE[KELVATROPEDB]\r\n"), 0);
    EXPECT_EQ(readWhole(path), "USE[KELVATROPEDB]\r\n") << "bytes as written, CR LF kept, the old text gone";

    OutputFile file;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.write("x", 1), 103);
    EXPECT_EQ(file.close(), 103);
    ASSERT_EQ(file.create(path, OutputFile::Mode::CreateOrTruncate), 0);
    // The refused second create() leaves the first file open, which is why close() then succeeds
    // with 0 rather than 103.
    EXPECT_INTERNAL_ERROR(
        file.create(path, OutputFile::Mode::CreateOrTruncate), "OutputFile::create called on an open file");
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(readWhole(path), "");
}

TEST(PlatformOutput, CreatingFailuresGiveTheirCodes)
{
    const test::TempFolder temp;
    const std::string existing = joinPath(temp.path(), "existing.tmp");
    ASSERT_EQ(writeWhole(existing, "kept"), 0);

    struct Case {
        std::string path;
        OutputFile::Mode mode;
        int code;
    };
    // CreateNew refuses a file that exists, and its content is checked at the end. A missing
    // parent folder gives 3 here, unlike the 2 that opening a missing file for reading gives.
    const Case cases[] = {
        { existing, OutputFile::Mode::CreateNew, 5 },
        { joinPath(joinPath(temp.path(), "missing"), "out.sql"), OutputFile::Mode::CreateOrTruncate, 3 },
        { temp.path(), OutputFile::Mode::CreateOrTruncate, 5 },
    };
    for (const auto& c : cases) {
        OutputFile file;
        EXPECT_EQ(file.create(c.path, c.mode), c.code) << c.path;
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(readWhole(existing), "kept");
}

TEST(PlatformReplace, PutsTheNewFileInPlaceOfTheOld)
{
    const test::TempFolder temp;
    const std::string script = joinPath(temp.path(), "KelvatropeV4Data.sql");
    const std::string written = joinPath(temp.path(), "KelvatropeV4Data.sql.tmp");
    ASSERT_EQ(writeWhole(written, "first"), 0);
    ASSERT_EQ(replaceFile(written, script), 0) << "no earlier script";
    ASSERT_EQ(writeWhole(written, "second"), 0);
    ASSERT_EQ(replaceFile(written, script), 0) << "over an earlier script";
    EXPECT_EQ(readWhole(script), "second");
    // The new file is moved, not copied, so its temporary name is free again for the next run.
    EXPECT_EQ(pathKind(written), PathKind::Missing);

    // With the source gone, the call must fail before it touches the target: the script still
    // reads "second" afterwards.
    EXPECT_EQ(replaceFile(written, script), 2) << "nothing to put in place";
    EXPECT_EQ(readWhole(script), "second");
    EXPECT_EQ(removeFile(script), 0);
    EXPECT_EQ(pathKind(script), PathKind::Missing);
    EXPECT_EQ(removeFile(script), 2);
}

TEST(PlatformErrors, SystemErrorsBecomeTheRunTimeLibrarysCodes)
{
    // The first number is the system's own, the second the code expected for it. On Windows 80 and
    // 183, the errors for a file that already exists, become 5, which agrees with the code
    // expected above for CreateNew over an existing file.
    struct Case {
        int system;
        int code;
    };
#ifdef _WIN32
    // Windows' own codes pass through; both kinds of full disk become 101.
    const Case cases[] = { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 19, 19 }, { 32, 32 }, { 80, 5 }, { 183, 5 },
        { 112, 101 }, { 39, 101 }, { 1117, 1117 } };
#else
    // A full disk, an exhausted quota and a file grown too large all give 101. EIO has no code of
    // its own in the table and comes back unchanged.
    const Case cases[] = { { ENOENT, 2 }, { ENOTDIR, 3 }, { EMFILE, 4 }, { EACCES, 5 }, { EROFS, 19 }, { EBUSY, 32 },
        { ENOSPC, 101 }, { EDQUOT, 101 }, { EFBIG, 101 }, { EIO, EIO } };
#endif
    for (const auto& c : cases)
        EXPECT_EQ(inOutCodeFromSystemError(c.system), c.code) << c.system;
}

} // namespace
} // namespace kv::platform
