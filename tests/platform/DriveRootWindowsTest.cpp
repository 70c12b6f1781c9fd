// The window's way of finding its folders with the program in a drive's root, D:\convert.exe: the source
// folder D:\V4SourceFiles\ and the script D:\KelvatropeV4Data.sql, with no separator doubled at the root.
// It needs a drive of its own to fill, which scripts/test-windows.sh maps under Wine and names in
// KV_TEST_EMPTY_DRIVE ("D:"); elsewhere the test skips.

#ifdef _WIN32

#include "export/ExportRun.h"
#include "platform/Platform.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(WindowsDriveRoot, TheProgramInARootFindsItsFoldersThereAndExports)
{
    const char* drive = std::getenv("KV_TEST_EMPTY_DRIVE");
    if (drive == nullptr || *drive == '\0')
        GTEST_SKIP() << "KV_TEST_EMPTY_DRIVE names no empty drive to use (scripts/test-windows.sh maps one)";
    const std::string fixtures = std::string(KV_FIXTURES_DIR) + "/exports/blobs";
    if (kv::platform::pathKind(fixtures) != kv::platform::PathKind::Directory)
        GTEST_SKIP() << "no fixture folder at " << fixtures;
    const std::string root = std::string(drive) + "\\";
    ASSERT_TRUE(kv::platform::findIgnoringCase(root, "V4SourceFiles").empty()) << root << " is not empty";

    const std::string exePath = kv::GetExePath(root + "convert.exe");
    EXPECT_EQ(exePath, root);

    // First start: the source folder is made, and the check stops at the first table.
    {
        kv::ExportSession session;
        const kv::FormCreateResult result = session.FormCreate(exePath);
        EXPECT_EQ(session.SourceFolder(), root + "V4SourceFiles\\");
        EXPECT_EQ(session.ExportFolder(), root);
        EXPECT_EQ(session.ScriptPath(), root + "KelvatropeV4Data.sql");
        EXPECT_EQ(result.message, "Not all the data files are at " + root + "V4SourceFiles\\");
        EXPECT_FALSE(result.exportEnabled);
        EXPECT_EQ(kv::platform::pathKind(root + "V4SourceFiles"), kv::platform::PathKind::Directory);
    }

    // With the tables copied in (APPACC.DB and the rest, in upper case): ready, and the export lands in
    // the root.
    kv::test::copyFolder(fixtures + "/V4SourceFiles", root + "V4SourceFiles");
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(exePath);
    EXPECT_FALSE(result.message.has_value()) << *result.message;
    ASSERT_TRUE(result.exportEnabled);
    EXPECT_EQ(session.Database1().Params, std::vector<std::string> { "path=" + root + "V4SourceFiles\\" });
    kv::test::RecordingWindow window;
    session.ConvertBtnClick(window);
    EXPECT_EQ(window.messages(),
        std::vector<std::string> { "Finished converting.\nThe script is " + root + "KelvatropeV4Data.sql, its report "
            + root + "KelvatropeV4Data.txt." });
    EXPECT_EQ(kv::test::readFile(root + "KelvatropeV4Data.sql"),
        kv::test::readFile(fixtures + "/expected/KelvatropeV4Data.sql"));
}

} // namespace

#endif // _WIN32
