// The source folder check and the export run against a window that records what is done to it.

#include "export/ExportRun.h"
#include "base/Exceptions.h"
#include "platform/Platform.h"
#include "support/ExpectThrow.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using kv::test::FakeScriptWriter;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::RecordingWindow;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::writeFile;

const std::string kSep(1, kv::platform::kPathSeparator);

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

TEST(ExportTables, AreTheEightTablesInExportOrderWithTheirBarValues)
{
    std::string seen;
    for (const auto& table : kv::ExportTables)
        seen += std::string(table.name) + "=" + std::to_string(table.progress) + " ";
    EXPECT_EQ(seen, "Appitems=5 Appclose=10 Appacc=40 AppChg=60 Appchgst=65 Appres=85 Appbldgadd=90 Approoms=100 ");
}

class SourceFolderCheck : public ::testing::Test {
protected:
    ScratchFolder m_scratch;
    std::string exePath() const { return m_scratch.path() + kSep; }
    std::string sourceFolder() const { return exePath() + "V4SourceFiles" + kSep; }
    void putTables(const std::vector<std::string>& names)
    {
        fs::create_directories(sourceFolder());
        for (const auto& name : names)
            writeFile(sourceFolder() + name, "not read by the check");
    }
    static std::vector<std::string> allTables()
    {
        return { kv::RequiredSourceFiles.begin(), kv::RequiredSourceFiles.end() };
    }
};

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

TEST_F(SourceFolderCheck, AFolderNamedLikeATableIsNotTheTable)
{
    putTables(
        { "appacc.db", "appbldgadd.db", "appchg.db", "appchgst.db", "appclose.db", "appitems.db", "approoms.db" });
    fs::create_directories(sourceFolder() + "appres.db");
    kv::ExportSession session;
    const kv::FormCreateResult result = session.FormCreate(exePath());
    EXPECT_EQ(result.missingFile, "appres.db");
    EXPECT_EQ(result.message, "Not all the data files are at " + sourceFolder());
    EXPECT_FALSE(result.exportEnabled);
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

// The run, with a script writer that writes one line per table and fails where a test asks it to.
class ExportRunTest : public SourceFolderCheck {
protected:
    void SetUp() override
    {
        putTables(allTables());
        writeFile(exePath() + "KelvatropeV4Data.sql", kEarlierScript);
        auto writer = std::make_unique<FakeScriptWriter>();
        m_writer = writer.get();
        m_session.setScriptWriter(std::move(writer));
        ASSERT_TRUE(m_session.FormCreate(exePath()).exportEnabled);
        m_window.scriptPath = m_session.ScriptPath();
        m_window.temporaryPath = m_session.TemporaryScriptPath();
        m_window.database = &m_session.Database1();
    }

    std::string script() const { return readFile(m_session.ScriptPath()); }
    bool temporaryLeft() const
    {
        return kv::platform::pathKind(m_session.TemporaryScriptPath()) != kv::platform::PathKind::Missing;
    }
    // Runs the export and returns the message of the failure that leaves it ("" for none).
    std::string press()
    {
        m_failure.reset();
        try {
            m_session.ConvertBtnClick(m_window);
        } catch (const kv::ExportFailure& error) {
            m_failure = error.record();
            return error.what();
        }
        return {};
    }

    static constexpr const char* kEarlierScript = "an earlier script\r\nGO\r\n";
    kv::ExportSession m_session;
    FakeScriptWriter* m_writer = nullptr;
    RecordingWindow m_window;
    std::optional<kv::FailureRecord> m_failure;
};

const std::string kCompleteScript
    = "-- Appitems\r\n-- Appclose\r\n-- Appacc\r\n-- AppChg\r\n-- Appchgst\r\n-- Appres\r\n"
      "-- Appbldgadd\r\n-- Approoms\r\n"
      "DECLARE @RC int\r\nEXECUTE @RC=[dbo].[uspIMPORT_ALL]\r\nGO\r\n";

TEST_F(ExportRunTest, ACompleteRunShowsTheMessageOnlyOnceTheScriptIsInPlace)
{
    EXPECT_EQ(press(), "");
    const std::vector<std::string> expected = {
        "cursor hourglass",
        "bar shown",
        "button hidden",
        "position 0",
        "position 5",
        "position 10",
        "position 40",
        "position 60",
        "position 65",
        "position 85",
        "position 90",
        "position 100",
        "cursor default",
        "bar hidden",
        "button shown",
        "message Finished converting.",
    };
    EXPECT_EQ(m_window.calls, expected);
    // While the message was open the script was already whole, closed and in place.
    ASSERT_EQ(m_window.scriptAtMessage.size(), 1U);
    EXPECT_EQ(m_window.scriptAtMessage[0], kCompleteScript);
    EXPECT_FALSE(m_window.temporaryAtMessage[0]);
    EXPECT_FALSE(m_window.connectedAtMessage[0]);
    EXPECT_EQ(script(), kCompleteScript);
    EXPECT_FALSE(temporaryLeft());

    // One export per process: the run disconnected Database1, and nothing connects it again.
    m_window.calls.clear();
    EXPECT_EQ(press(), "");
    EXPECT_EQ(m_window.calls, std::vector<std::string> { "message database1 not connected" });
    EXPECT_EQ(script(), kCompleteScript);
}

TEST_F(ExportRunTest, APressWhileNotConnectedCreatesAndChangesNothing)
{
    m_session.Database1().Close();
    const auto before = listFolder(exePath());
    EXPECT_EQ(press(), "");
    EXPECT_EQ(m_window.calls, std::vector<std::string> { "message database1 not connected" });
    EXPECT_EQ(listFolder(exePath()), before);
    EXPECT_EQ(script(), kEarlierScript);
    EXPECT_EQ(m_writer->created, 0);
}

TEST_F(ExportRunTest, AScriptThatCannotBeCreatedLeavesEverythingAsItWasAndALaterPressTriesAgain)
{
    m_writer->failCreate = 5;
    EXPECT_EQ(press(), "cannot write the script " + m_session.ScriptPath() + ": access is denied (File access denied)");
    EXPECT_TRUE(m_window.calls.empty());
    EXPECT_TRUE(m_session.Database1().Connected());
    EXPECT_EQ(script(), kEarlierScript);
    EXPECT_FALSE(temporaryLeft());
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::CreatingScript);
    EXPECT_EQ(m_failure->ioCode, 5);

    m_writer->failCreate = 0;
    EXPECT_EQ(press(), "");
    EXPECT_EQ(m_window.calls.back(), "message Finished converting.");
    EXPECT_EQ(script(), kCompleteScript);
}

// What would stop the script from being put in place is found before any table is read; the window and
// the connection stay as they were, so a press once the cause is gone exports.
TEST_F(ExportRunTest, TheDestinationIsCheckedBeforeAnyTable)
{
    struct Case {
        const char* what;
        std::string script; // under the scratch folder
        std::string message; // after "cannot write the script <path>: "
        std::function<void(const std::string& script)> block; // puts the obstacle in place
    };
    const std::string longName(250, 'n');
    const Case cases[] = {
        { "a missing folder", "missing" + kSep + "KelvatropeV4Data.sql",
            "the folder <scratch>missing" + kSep + " does not exist", nullptr },
        { "a folder at the path", "KelvatropeV4Data.sql", "it is a folder",
            [](const std::string& script) { fs::create_directories(script + kSep + "inside"); } },
#ifndef _WIN32
        { "a FIFO at the path", "KelvatropeV4Data.sql", "it is not a regular file",
            [](const std::string& script) { ASSERT_EQ(::mkfifo(script.c_str(), 0600), 0); } },
#endif
        { "a name too long for the temporary script", longName,
            "the name is too long: the temporary script beside it, " + longName + "."
                + std::to_string(kv::platform::processId()) + ".tmp, would have more than 255 characters",
            nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string target = scratch.path() + kSep + c.script;
        if (c.block)
            c.block(target);
        const auto before = listFolder(scratch.path());
        kv::ExportSession session;
        ASSERT_TRUE(session.FormCreate(sourceFolder(), target).exportEnabled);
        auto writer = std::make_unique<FakeScriptWriter>();
        FakeScriptWriter* fake = writer.get();
        session.setScriptWriter(std::move(writer));
        RecordingWindow window;
        try {
            session.ConvertBtnClick(window);
            ADD_FAILURE() << "no failure";
        } catch (const kv::ExportFailure& error) {
            EXPECT_EQ(error.record().step, kv::ExportStep::CheckingScript);
            std::string message = c.message;
            if (message.find("<scratch>") != std::string::npos)
                message.replace(message.find("<scratch>"), 9, scratch.path() + kSep);
            EXPECT_EQ(error.message(), "cannot write the script " + target + ": " + message);
        }
        EXPECT_EQ(fake->created, 0);
        EXPECT_TRUE(window.calls.empty());
        EXPECT_TRUE(session.Database1().Connected());
        EXPECT_EQ(listFolder(scratch.path()), before);
    }

    // The window is still ready: once the folder is there, the next press exports.
    const std::string target = exePath() + "later" + kSep + "KelvatropeV4Data.sql";
    kv::ExportSession session;
    ASSERT_TRUE(session.FormCreate(sourceFolder(), target).exportEnabled);
    session.setScriptWriter(std::make_unique<FakeScriptWriter>());
    EXPECT_THROW(session.ConvertBtnClick(m_window), kv::ExportFailure);
    fs::create_directory(exePath() + "later");
    session.ConvertBtnClick(m_window);
    EXPECT_EQ(readFile(target), kCompleteScript);
}

// A killed run of an earlier process that had this process's id left the very name this run writes.
TEST_F(ExportRunTest, ATemporaryScriptLeftUnderThisProcesssIdIsNoObstacle)
{
    writeFile(m_session.TemporaryScriptPath(), "half a script of a killed run");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(script(), kCompleteScript);
    EXPECT_FALSE(temporaryLeft());
}

#ifndef _WIN32
TEST_F(ExportRunTest, TheNewScriptKeepsThePermissionsOfTheEarlierOne)
{
    for (const auto mode : { fs::perms::owner_read | fs::perms::owner_write,
             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read }) {
        ScratchFolder scratch;
        const std::string target = scratch.path() + kSep + "KelvatropeV4Data.sql";
        writeFile(target, kEarlierScript);
        fs::permissions(target, mode);
        kv::ExportSession session;
        ASSERT_TRUE(session.FormCreate(sourceFolder(), target).exportEnabled);
        session.setScriptWriter(std::make_unique<FakeScriptWriter>());
        RecordingWindow window;
        session.ConvertBtnClick(window);
        EXPECT_EQ(readFile(target), kCompleteScript);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, mode);
    }
}
#endif

// Every failure after the script was created: the same end state, with the failure's own message.
TEST_F(ExportRunTest, AFailureAfterCreationRemovesTheTemporaryScriptAndKeepsTheEarlierOne)
{
    struct Case {
        const char* what;
        std::string failTable; // the table whose export fails, after writing a line of it
        int failWriteLine; // 1-based line whose write fails with a full disk (0: none)
        bool failClose;
        bool scriptIsFolder; // a folder takes the script's place while the run is under way
        std::string message; // after the script's path where it begins with a blank
        kv::ExportStep step;
        int lastPosition;
    };
    const std::string full = ": the disk is full (Disk full)";
    const Case cases[] = {
        { "a damaged table", "AppChg", 0, false, false, "appchg.db: record 3, field Amount: damaged",
            kv::ExportStep::ExportingTable, 40 },
        { "the first table", "Appitems", 0, false, false, "appitems.db: record 3, field Amount: damaged",
            kv::ExportStep::ExportingTable, 0 },
        { "the last table", "Approoms", 0, false, false, "approoms.db: record 3, field Amount: damaged",
            kv::ExportStep::ExportingTable, 90 },
        { "a full disk in a table", "", 2, false, false, " (at table Appclose)" + full, kv::ExportStep::ExportingTable,
            5 },
        { "a full disk at a closing line", "", 11, false, false, full + "; the earlier script is unchanged",
            kv::ExportStep::ClosingScript, 100 },
        { "a full disk at the close", "", 0, true, false, full + "; the earlier script is unchanged",
            kv::ExportStep::ClosingScript, 100 },
        { "a script that cannot be replaced", "", 0, false, true,
            ": File access denied. Is it open in another program? The earlier script is unchanged.",
            kv::ExportStep::ReplacingScript, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string target = scratch.path() + kSep + "KelvatropeV4Data.sql";
        writeFile(target, kEarlierScript);
        kv::ExportSession session;
        ASSERT_TRUE(session.FormCreate(sourceFolder(), target).exportEnabled);
        auto writer = std::make_unique<FakeScriptWriter>();
        writer->failTable = c.failTable;
        writer->failWriteLine = c.failWriteLine;
        writer->failClose = c.failClose;
        if (c.scriptIsFolder) {
            writer->onTable = [target](const std::string& table) {
                if (table == "Approoms") {
                    fs::remove(target);
                    fs::create_directories(target + kSep + "inside");
                }
            };
        }
        session.setScriptWriter(std::move(writer));
        RecordingWindow window;

        std::string message;
        kv::FailureRecord failure;
        try {
            session.ConvertBtnClick(window);
        } catch (const kv::ExportFailure& error) {
            message = error.what();
            failure = error.record();
        }
        const std::string verb = c.step == kv::ExportStep::ReplacingScript ? "cannot replace "
            : c.step == kv::ExportStep::ClosingScript                      ? "cannot complete the script "
                                                                           : "cannot write the script ";
        EXPECT_EQ(message, c.message[0] == ':' || c.message[0] == ' ' ? verb + target + c.message : c.message);
        const std::vector<std::string> tail
            = { "position " + std::to_string(c.lastPosition), "cursor default", "button shown" };
        ASSERT_GE(window.calls.size(), 3U);
        EXPECT_EQ(std::vector<std::string>(window.calls.end() - 3, window.calls.end()), tail);
        EXPECT_TRUE(window.messages().empty());
        if (c.scriptIsFolder)
            EXPECT_EQ(kv::platform::pathKind(target + kSep + "inside"), kv::platform::PathKind::Directory);
        else
            EXPECT_EQ(readFile(target), kEarlierScript);
        EXPECT_EQ(listFolder(scratch.path()).size(), 1U) << "a temporary file was left";
        EXPECT_EQ(failure.step, c.step);
        EXPECT_FALSE(failure.temporaryLeftBehind);
        // The run had created its file: the process has had its export.
        EXPECT_FALSE(session.Database1().Connected());
        window.calls.clear();
        session.ConvertBtnClick(window);
        EXPECT_EQ(window.calls, std::vector<std::string> { "message database1 not connected" });
    }
}

TEST_F(ExportRunTest, AFailingTableIsNamedInTheFailure)
{
    m_writer->failTable = "Appchgst";
    EXPECT_EQ(press(), "appchgst.db: record 3, field Amount: damaged");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->table, "Appchgst");
    EXPECT_EQ(m_failure->place.file, "appchgst.db");
    EXPECT_EQ(m_failure->place.record, 3U);
    EXPECT_EQ(m_failure->place.field, "Amount");
    EXPECT_EQ(m_failure->cause, "damaged");
    EXPECT_EQ(m_failure->temporaryPath, m_session.TemporaryScriptPath());
}

} // namespace

// The run with the export core's script writer on the shared fixture folders, read in place.
class FixtureRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kExports))
            GTEST_SKIP() << "the shared fixture folder " << kExports << " is not there";
    }
    static std::string source(const std::string& set) { return kExports + "/" + set + "/V4SourceFiles"; }
    static std::string expected(const std::string& set)
    {
        return readFile(kExports + "/" + set + "/expected/KelvatropeV4Data.sql");
    }
    // Runs one export of `set` to `script`; returns the failure's message ("" for none).
    std::string run(const std::string& set, const std::string& script)
    {
        m_window.scriptPath = script;
        m_window.database = &m_session.Database1();
        const kv::FormCreateResult check = m_session.FormCreate(source(set), script);
        EXPECT_TRUE(check.exportEnabled);
        m_window.temporaryPath = m_session.TemporaryScriptPath();
        try {
            m_session.ConvertBtnClick(m_window);
        } catch (const kv::ExportFailure& error) {
            m_failure = error.record();
            return error.what();
        }
        return {};
    }

    static inline const std::string kExports = std::string(KV_FIXTURES_DIR) + "/exports";
    kv::ExportSession m_session;
    RecordingWindow m_window;
    ScratchFolder m_out;
    kv::FailureRecord m_failure;
};

TEST_F(FixtureRun, UpperCaseTableFilesGiveTheExpectedScriptInPlaceWhenTheMessageShows)
{
    const std::string script = m_out.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    EXPECT_EQ(run("blobs", script), "");
    ASSERT_EQ(m_window.messages(), std::vector<std::string> { "Finished converting." });
    EXPECT_TRUE(m_window.scriptAtMessage[0] == expected("blobs"));
    EXPECT_FALSE(m_window.temporaryAtMessage[0]);
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}

TEST_F(FixtureRun, AFailingTableLeavesTheEarlierScriptAndNoTemporaryFile)
{
    const std::string script = m_out.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    EXPECT_EQ(run("fail-missing-mb", script),
        "appchg.db: record 1, field Memo: the value is stored in appchg.mb, which is missing");
    const std::vector<std::string> tail = { "position 40", "cursor default", "button shown" };
    ASSERT_GE(m_window.calls.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(m_window.calls.end() - 3, m_window.calls.end()), tail);
    EXPECT_TRUE(m_window.messages().empty());
    EXPECT_EQ(readFile(script), "an earlier script\r\n");
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
    const kv::FailureRecord& failure = m_failure;
    EXPECT_EQ(failure.step, kv::ExportStep::ExportingTable);
    EXPECT_EQ(failure.table, "AppChg");
    EXPECT_EQ(failure.place.file, "appchg.db");
    EXPECT_EQ(failure.cause, "the value is stored in appchg.mb, which is missing");
    EXPECT_EQ(failure.place.record, 1U);
    EXPECT_EQ(failure.place.field, "Memo");
    EXPECT_FALSE(m_session.Database1().Connected());
}

TEST_F(FixtureRun, AFullDiskLeavesTheEarlierScriptAndNoTemporaryFile)
{
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string script = disk.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    EXPECT_NE(run("large", script).find(": the disk is full (Disk full)"), std::string::npos);
    EXPECT_EQ(readFile(script), "an earlier script\r\n");
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
    EXPECT_EQ(m_window.calls.back(), "button shown");
    EXPECT_EQ(m_failure.table, "Appitems");
    EXPECT_EQ(m_failure.ioCode, 101);
}

TEST_F(FixtureRun, ADiskThatFillsAtTheCloseIsAFailureAndNoFinishedMessage)
{
    // The whole script (20 KB) waits in the script's buffer until the close, which finds 8 KB of room.
    SmallDisk disk(8);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string script = disk.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    EXPECT_EQ(run("scalar-types", script),
        "cannot complete the script " + script + ": the disk is full (Disk full); the earlier script is unchanged");
    EXPECT_EQ(m_failure.step, kv::ExportStep::ClosingScript);
    EXPECT_TRUE(m_window.messages().empty());
    const std::vector<std::string> tail = { "position 100", "cursor default", "button shown" };
    ASSERT_GE(m_window.calls.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(m_window.calls.end() - 3, m_window.calls.end()), tail);
    EXPECT_EQ(readFile(script), "an earlier script\r\n");
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}
