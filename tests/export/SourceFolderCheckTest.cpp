// The source folder check: the eight table files of the folder beside the executable, in any letter case.

#include "SourceFolderCheck.h"
#include "base/Exceptions.h"
#include "export/ExportRun.h"
#include "platform/Platform.h"
#include "support/ExpectThrow.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kv::test::FakeScriptWriter;
using kv::test::kSep;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::RecordingWindow;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::SourceFolderCheck;
using kv::test::writeFile;

TEST(GetExePath, CutsAfterTheLastSeparator)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        { "/opt/tools/kelvatrope-convert", "/opt/tools/" },
        { "/kelvatrope-convert", "/" },
        { "C:\\Tools\\convert.exe", "C:\\Tools\\" },
        { "\\\\server\\share\\convert.exe", "\\\\server\\share\\" },
        { "\\\\server\\share\\dir\\convert.exe", "\\\\server\\share\\dir\\" },
        { "D:\\convert.exe", "D:\\" },
        { "C:\\Tools/bin\\convert.exe", "C:\\Tools/bin\\" },
        { "/opt/tools/", "/opt/tools/" },
        // A path without any separator names no folder: the current one is meant.
        { "convert", "" },
        { "", "" },
#ifdef _WIN32
        { "D:convert.exe", "D:" },
#else
        { "D:convert.exe", "" },
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::GetExePath(c.path), c.folder) << c.path;
}

// Explorer runs a program started from inside a zip in a folder of %TEMP% named after the zip.
TEST(InsideOpenedZip, TellsExplorersFolderOfAZipFromOtherFolders)
{
    const struct {
        const char* folder;
        bool inside;
    } cases[] = {
        { "C:\\Users\\Ana\\AppData\\Local\\Temp\\Temp1_kelvatrope-1.0.0-windows-x64.zip\\"
          "kelvatrope-1.0.0-windows-x64\\",
            true },
        { "C:\\Users\\Ana\\AppData\\Local\\Temp\\Temp12_Old copy.ZIP\\", true },
        { "/tmp/Temp3_kelvatrope.zip/", true },
        { "C:\\Users\\Ana\\Downloads\\kelvatrope-1.0.0-windows-x64\\", false },
        { "C:\\Temp\\kelvatrope\\", false },
        { "C:\\Users\\Ana\\Temp_backup.zip\\", false }, // no number
        { "C:\\Users\\Ana\\Temp1_.zip\\", false }, // no zip name
        { "C:\\Users\\Ana\\Temp1_kelvatrope.zip.old\\", false },
        { "D:\\", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::insideOpenedZip(c.folder), c.inside) << c.folder;
}

TEST(ExportTables, AreTheEightTablesInExportOrderWithTheirBarValues)
{
    std::string seen;
    for (const auto& table : kv::ExportTables)
        seen += std::string(table.name) + "=" + std::to_string(table.progress) + " ";
    EXPECT_EQ(seen, "Appitems=5 Appclose=10 Appacc=40 AppChg=60 Appchgst=65 Appres=85 Appbldgadd=90 Approoms=100 ");
}

TEST_F(SourceFolderCheck, AMissingSourceFolderIsCreatedAndTheMessageNamesIt)
{
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(exePath());

    EXPECT_EQ(session.SourceFolder(), sourceFolder());
    EXPECT_EQ(session.ExportFolder(), exePath());
    EXPECT_EQ(session.ScriptPath(), exePath() + "KelvatropeV4Data.sql");
    EXPECT_EQ(kv::platform::pathKind(sourceFolder()), kv::platform::PathKind::Directory);
    EXPECT_EQ(result.message, "Not all the data files are at " + sourceFolder());
    EXPECT_EQ(result.missingFile, "appacc.db");
    EXPECT_FALSE(result.exportEnabled);
    EXPECT_FALSE(session.Database1().Connected());
}

TEST_F(SourceFolderCheck, TheFirstMissingFileInTestOrderIsReported)
{
    // Each file missing alone, and then approoms.db with appacc.db: the test order decides.
    for (const auto& missing : allTables()) {
        ScratchFolder scratch;
        const std::string folder = scratch.path() + kSep + "V4SourceFiles" + kSep;
        fs::create_directory(folder);
        for (const auto& name : allTables()) {
            if (name != missing)
                writeFile(folder + name, "x");
        }
        kv::ExportSession session;
        const kv::FormCreateResult result = session.FormCreate(scratch.path() + kSep);
        EXPECT_EQ(result.missingFile, missing);
        EXPECT_EQ(result.message, "Not all the data files are at " + folder);
        EXPECT_FALSE(result.exportEnabled);
        EXPECT_FALSE(session.Database1().Connected());
    }
    putTables({ "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db", "appitems.db", "appres.db" });
    kv::ExportSession session;
    EXPECT_EQ(session.FormCreate(exePath()).missingFile, "appacc.db");
}

TEST_F(SourceFolderCheck, AllEightInAnyLetterCaseConnectWithThePathLine)
{
    putTables({ "APPACC.DB", "AppBldgAdd.db", "appchg.DB", "Appchgst.Db", "appclose.db", "APPITEMS.db", "appres.db",
        "ApProOmS.dB", "PDOXUSRS.LCK", "appitems.px" });
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(exePath());

    EXPECT_FALSE(result.message);
    EXPECT_FALSE(result.missingFile);
    EXPECT_TRUE(result.exportEnabled);
    EXPECT_TRUE(session.Database1().Connected());
    EXPECT_EQ(session.Database1().Params, std::vector<std::string> { "path=" + sourceFolder() });
}

// Something not a file in a table's place (a folder, a pipe, a link to a device) is not the table, and no
// missing table either: the check says so and connects nothing.
TEST_F(SourceFolderCheck, SomethingNotAFileInATablesPlaceIsNotARegularFile)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> put;
    };
    const Case cases[] = {
        { "a folder", [](const std::string& path) { fs::create_directories(path); } },
#ifndef _WIN32
        { "a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a link to a device", [](const std::string& path) { fs::create_symlink("/dev/null", path); } },
        { "a link to a folder", [](const std::string& path) { fs::create_directory_symlink("/", path); } },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sourceFolder());
        putTables(
            { "appacc.db", "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db", "appitems.db", "approoms.db" });
        c.put(sourceFolder() + "APPRES.DB");
        kv::ExportSession session;
        EXPECT_THROW_MSG(
            session.FormCreate(exePath()), kv::EDatabaseError, sourceFolder() + "APPRES.DB is not a regular file");
        EXPECT_FALSE(session.Database1().Connected());
    }
}

TEST_F(SourceFolderCheck, AFileInThePlaceOfTheSourceFolderFailsTheFirstTest)
{
    writeFile(exePath() + "V4SourceFiles", "in the way");
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(exePath());
    EXPECT_EQ(kv::platform::pathKind(exePath() + "V4SourceFiles"), kv::platform::PathKind::File);
    EXPECT_EQ(result.missingFile, "appacc.db");
    EXPECT_EQ(result.message, "Not all the data files are at " + sourceFolder());
}

#ifndef _WIN32 // a Windows folder cannot hold two names that differ only in case
TEST_F(SourceFolderCheck, TwoFilesDifferingOnlyInCaseAreRefusedNamingBoth)
{
    putTables(allTables());
    writeFile(sourceFolder() + "APPRES.DB", "a second appres");
    kv::ExportSession session;
    EXPECT_THROW_MSG(session.FormCreate(exePath()), kv::EDatabaseError,
        sourceFolder() + ": APPRES.DB and appres.db differ only in letter case; keep one of them in the folder");
    EXPECT_FALSE(session.Database1().Connected());
}
#endif

TEST_F(SourceFolderCheck, TheCommandLineFormNamesBothFoldersDirectly)
{
    putTables(allTables());
    const std::string script = exePath() + "out" + kSep + "my.sql";
    kv::ExportSession session;
    // Without a trailing separator, one is added, as the "path=" line and the message want it.
    const kv::FormCreateResult result = session.FormCreate(exePath() + "V4SourceFiles", script);
    EXPECT_TRUE(result.exportEnabled);
    EXPECT_EQ(session.SourceFolder(), sourceFolder());
    EXPECT_EQ(session.ExportFolder(), exePath() + "out" + kSep);
    EXPECT_EQ(session.ScriptPath(), script);
    EXPECT_EQ(session.TemporaryScriptPath(), script + "." + std::to_string(kv::platform::processId()) + ".tmp");
}

} // namespace

// Started from inside its zip, the window says to extract it, and makes no V4SourceFiles in the
// temporary folder, which is removed with what the user copies into it.
TEST_F(SourceFolderCheck, InsideAnOpenedZipNothingIsMadeAndTheMessageSaysToExtractIt)
{
    const std::string zipFolder = exePath() + "Temp1_kelvatrope-1.0.0-windows-x64.zip" + kSep;
    fs::create_directories(zipFolder);
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(zipFolder);
    EXPECT_EQ(result.message, std::string(kv::OpenedZipMessage));
    EXPECT_TRUE(result.insideZip);
    EXPECT_FALSE(result.exportEnabled);
    EXPECT_FALSE(session.Database1().Connected());
    EXPECT_EQ(listFolder(zipFolder), std::vector<std::string> {});
    // A press of the export button looks again, and says the same.
    RecordingWindow window;
    EXPECT_EQ(session.ConvertBtnClick(window).message, std::string(kv::OpenedZipMessage));
    EXPECT_EQ(listFolder(zipFolder), std::vector<std::string> {});
}
