// What only Windows has: files that another program holds open with a share mode that shuts us out, the
// share mode of the script while we write it, and paths in UTF-16 underneath.

#ifdef _WIN32

#include "base/Exceptions.h"
#include "export/ExportRun.h"
#include "platform/Platform.h"
#include "platform/WholeFiles.h"
#include "support/ExportRunSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace kv::platform {
namespace {

// Converts UTF-8 to the UTF-16 that the W functions of Windows take. One UTF-16 unit per input
// byte is always room enough, so the first size is an upper bound and the resize cuts it to the
// count returned: the 13 bytes of the Cyrillic name used further down become 8 units. The length
// is passed explicitly, so no terminating null is counted. An empty string gives length 0 and
// stays empty.
std::wstring wide(const std::string& utf8)
{
    std::wstring text(utf8.size(), L'\0');
    const int length = ::MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A handle another program holds on a file, closed at the end of the scope.
class HeldFile {
public:
    // OPEN_EXISTING never creates the file, so a wrong path shows up as a failed open. The error
    // code is taken straight after the open, before another Windows call can overwrite it, and is
    // 0 when the open succeeded.
    HeldFile(const std::string& path, DWORD access, DWORD share)
        : m_handle(
            ::CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
        , m_error(m_handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0)
    {
    }
    ~HeldFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    // The destructor closes the handle, so a copy would close it a second time.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    DWORD error() const { return m_error; }

private:
    // Must stay declared before m_error: members are initialised in this order, and m_error is
    // worked out from m_handle.
    HANDLE m_handle;
    DWORD m_error;
};

using test::readWhole;
using test::writeWhole;

TEST(PlatformWindows, ExecutablePathIsAFullWindowsPath)
{
    const std::string path = executablePath();
    // Fatal on purpose, because the next lines index up to path[2].
    ASSERT_GE(path.size(), 3u);
    const bool onDrive = path[1] == ':' && path[2] == '\\';
    const bool onShare = path.compare(0, 2, "\\\\") == 0;
    EXPECT_TRUE(onDrive || onShare) << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
}

TEST(PlatformWindows, ScriptHeldOpenByAnotherProgramIsLeftIntact)
{
    const test::TempFolder temp;
    const std::string script = joinPath(temp.path(), "KelvatropeV4Data.sql");
    const std::string written = joinPath(temp.path(), "KelvatropeV4Data.sql.tmp");
    ASSERT_EQ(writeWhole(script, "the earlier script\r\n", OutputFile::Mode::CreateOrTruncate), 0);
    ASSERT_EQ(writeWhole(written, "the new script\r\n", OutputFile::Mode::CreateNew), 0);
    {
        // Share mode 0 refuses every further open of the file, whatever access it asks for, until
        // the handle is closed at the end of the block.
        const HeldFile held(script, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held.isOpen()) << held.error();

        const int replaced = replaceFile(written, script);
        EXPECT_TRUE(replaced == 5 || replaced == 32) << "access denied or sharing violation, got " << replaced;
        OutputFile emptied;
        // The open itself has to fail with 32, a sharing violation. Had the file been truncated
        // before the refusal, the content check after the block would find it empty.
        EXPECT_EQ(emptied.create(script, OutputFile::Mode::CreateOrTruncate), 32);
        InputFile read;
        EXPECT_EQ(read.open(script), 32);
        EXPECT_EQ(removeFile(script), 32);
    }
    // Read only after the block, since the held handle shuts out our own reads too. Both files
    // must be whole: a failed replace may neither damage the target nor use up the source.
    EXPECT_EQ(readWhole(script), "the earlier script\r\n");
    EXPECT_EQ(readWhole(written), "the new script\r\n");
    // The same call now succeeds, which shows that the held handle alone was the reason for the
    // refusal above.
    EXPECT_EQ(replaceFile(written, script), 0) << "once it is let go";
    EXPECT_EQ(readWhole(script), "the new script\r\n");
}

TEST(PlatformWindows, AnExportOverAScriptHeldOpenFailsAndLeavesItIntact)
{
    const std::string source = std::string(KV_FIXTURES_DIR) + "/exports/blobs/V4SourceFiles";
    // Without the fixture tables there is nothing to export, so the test is skipped instead of
    // failing.
    if (pathKind(source) != PathKind::Directory)
        GTEST_SKIP() << "no fixture folder at " << source;
    const test::TempFolder temp;
    const std::string script = joinPath(temp.path(), "KelvatropeV4Data.sql");
    ASSERT_EQ(writeWhole(script, "the earlier script\r\n"), 0);

    kv::ExportSession session;
    // The hold starts only after this step, so the session is ready to export and the failure must
    // come from ConvertBtnClick.
    ASSERT_TRUE(session.FormCreate(source, script).exportEnabled);
    kv::test::RecordingWindow window;
    {
        const HeldFile held(script, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held.isOpen()) << held.error();
        try {
            session.ConvertBtnClick(window);
            FAIL() << "the export replaced a script that another program holds open";
        } catch (const kv::ExportFailure& error) {
            // Found before any table is read: the window stays ready for another try.
            EXPECT_EQ(error.record().step, kv::ExportStep::CheckingScript);
            EXPECT_TRUE(window.calls.empty());
            EXPECT_TRUE(session.Database1().Connected());
            const int code = error.record().ioCode;
            EXPECT_TRUE(code == 5 || code == 32) << "access denied or sharing violation, got " << code;
            // The wording depends on which of the two codes Windows gave, so the expected text is
            // built from the code just checked. Both forms promise that the earlier script is
            // unchanged, which is verified once the hold ends.
            EXPECT_EQ(error.message(),
                "cannot replace " + script
                    + (code == 5 ? ": access is denied. Is it open in another program? The earlier script is unchanged."
                                 : ": another program holds the file open. The earlier script is "
                                   "unchanged."));
        }
    }
    EXPECT_TRUE(window.messages().empty()) << "no \"Finished converting.\" for a script not in place";
    EXPECT_EQ(readWhole(script), "the earlier script\r\n");
    // The folder holds the script alone, so the failed export left no temporary file behind.
    EXPECT_EQ(kv::test::listFolder(temp.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}

// The temporary script while it is written: others may read it (letting it be deleted, as its own handle
// may delete it on an interrupt), never write it, delete it or rename it, so that no other export takes it
// for a stale one. Once it is closed, it is a file like any other.
TEST(PlatformWindows, OthersMayReadTheScriptWhileItIsWrittenButNotWriteOrDeleteIt)
{
    const test::TempFolder temp;
    const std::string script = joinPath(temp.path(), "KelvatropeV4Data.sql.77.tmp");
    OutputFile file;
    ASSERT_EQ(file.create(script, OutputFile::Mode::CreateNew), 0);
    {
        // Windows checks sharing both ways: the new access against the share modes of open
        // handles, and their access against the new share mode. These three opens share
        // everything, so a refusal can only come from the share mode that OutputFile chose.
        const HeldFile reader(script, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_TRUE(reader.isOpen()) << reader.error();
        const HeldFile writer(script, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(writer.isOpen());
        EXPECT_EQ(writer.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        const HeldFile deleter(script, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(deleter.isOpen());
        EXPECT_EQ(deleter.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // While the writing handle is open the call must return false and leave the file in place.
    // After close() the same call removes it, so the open handle is what marks the script as live.
    EXPECT_FALSE(removeUnlessLive(script));
    EXPECT_EQ(kv::platform::pathKind(script), kv::platform::PathKind::File);
    EXPECT_EQ(file.close(), 0);
    EXPECT_TRUE(removeUnlessLive(script));
    EXPECT_EQ(kv::platform::pathKind(script), kv::platform::PathKind::Missing);
}

TEST(PlatformWindows, TablesHeldOpenForWritingByTheirProgramCanStillBeRead)
{
    const test::TempFolder temp;
    const std::string table = joinPath(temp.path(), "APPACC.DB");
    ASSERT_EQ(writeWhole(table, "table", OutputFile::Mode::CreateNew), 0);
    // This handle has write access, so a later open succeeds only if it shares writing as well. If
    // InputFile shared reading alone, readWhole would return "<cannot open>".
    const HeldFile paradox(table, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(paradox.isOpen()) << paradox.error();
    EXPECT_EQ(readWhole(table), "table");
}

TEST(PlatformWindows, ATableBeingReadMayBeRenamedAsOnOtherSystems)
{
    const test::TempFolder temp;
    const std::string table = joinPath(temp.path(), "appacc.db");
    ASSERT_EQ(writeWhole(table, "table", OutputFile::Mode::CreateNew), 0);
    InputFile reading;
    ASSERT_EQ(reading.open(table), 0);
    // Windows lets an open file be renamed only if its handles share deletion, so this depends on
    // how InputFile opened the table. The handle follows the file and not its name, hence the read
    // afterwards still gets all 5 bytes.
    EXPECT_EQ(replaceFile(table, joinPath(temp.path(), "appacc.old")), 0);
    char buffer[5] = {};
    EXPECT_EQ(reading.readAt(0, buffer, 5), 5);
}

TEST(PlatformWindows, Utf8PathsNameTheFilesWindowsStoresInUtf16)
{
    const test::TempFolder temp;
    // Five letters of two bytes each. The first pair, D0 9A, is U+041A, the first letter in the
    // UTF-16 name below.
    const std::string name = "\xD0\x9A\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xB2.db"; // Cyrillic, beyond any one ANSI page
    ASSERT_EQ(writeWhole(joinPath(temp.path(), name), "x", OutputFile::Mode::CreateNew), 0);
    const std::wstring stored = wide(temp.path()) + L"\\\x041A\x0435\x043B\x044C\x0432.db";
    // Asks Windows directly. A platform layer that wrote and looked up names in the same wrong
    // encoding would agree with itself and pass the pathKind check alone.
    EXPECT_NE(::GetFileAttributesW(stored.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(pathKind(joinPath(temp.path(), name)), PathKind::File);
    EXPECT_EQ(pathKind(joinPath(temp.path(), "\xFF\xFE.db")), PathKind::Missing) << "not UTF-8";
    OutputFile file;
    // The byte FF never occurs in UTF-8. The path must be refused with 3, ERROR_PATH_NOT_FOUND,
    // and not turned into a file under some substitute name.
    EXPECT_EQ(file.create(joinPath(temp.path(), "\xFF\xFE.db"), OutputFile::Mode::CreateNew), 3);
}

} // namespace
} // namespace kv::platform

#endif // _WIN32
