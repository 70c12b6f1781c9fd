// The export run with the export core's script writer on the shared fixture folders, read in place.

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

namespace fs = std::filesystem;
using kv::test::FakeScriptWriter;
using kv::test::kSep;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::RecordingWindow;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::writeFile;

// The run with the export core's script writer on the shared fixture folders, read in place.
class FixtureRun : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a machine without the fixtures
    // reports these tests as skipped and not as failed.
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
        // The script path and the database are known beforehand, but the temporary path can be
        // asked for only after FormCreate has been given the script it belongs to.
        m_window.scriptPath = script;
        m_window.database = &m_session.Database1();
        const kv::FormCreateResult check = m_session.FormCreate(source(set), script);
        // A fatal assertion returns without a value and so cannot be used in a function that
        // returns a string; this check records the failure and goes on.
        EXPECT_TRUE(check.exportEnabled);
        m_window.temporaryPath = m_session.TemporaryScriptPath();
        return kv::test::pressExport(m_session, m_window, m_failure);
    }

    static inline const std::string kExports = std::string(KV_FIXTURES_DIR) + "/exports";
    kv::ExportSession m_session;
    RecordingWindow m_window;
    ScratchFolder m_out;
    std::optional<kv::FailureRecord> m_failure;
};

TEST_F(FixtureRun, UpperCaseTableFilesGiveTheExpectedScriptInPlaceWhenTheMessageShows)
{
    const std::string script = m_out.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    EXPECT_EQ(run("blobs", script), "");
    // Exactly one message must have been recorded before the entries at index 0 are read.
    ASSERT_EQ(m_window.messages(), std::vector<std::string> { m_session.FinishedMessage() });
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both scripts in full.
    EXPECT_TRUE(m_window.scriptAtMessage[0] == expected("blobs"));
    EXPECT_FALSE(m_window.temporaryAtMessage[0]);
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt" }));
}

// The fixture lacks the blob file that a Memo value in the first record of AppChg points to. Three
// tables are finished by then, which is why the bar stops at 40.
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
    // The script stands alone in the folder, so neither a temporary nor a report remains.
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
    ASSERT_TRUE(m_failure);
    const kv::FailureRecord& failure = *m_failure;
    EXPECT_EQ(failure.step, kv::ExportStep::ExportingTable);
    EXPECT_EQ(failure.table, "AppChg");
    EXPECT_EQ(failure.place.file, "appchg.db");
    // The cause is the message without the place in front of it; file, record and field are kept
    // apart in the record.
    EXPECT_EQ(failure.cause, "the value is stored in appchg.mb, which is missing");
    EXPECT_EQ(failure.place.record, 1U);
    EXPECT_EQ(failure.place.field, "Memo");
    EXPECT_FALSE(m_session.Database1().Connected());
}

// The disk fills up while the first table, Appitems, is being written, so this failure comes from
// a write in the middle of the export and not from the close.
TEST_F(FixtureRun, AFullDiskLeavesTheEarlierScriptAndNoTemporaryFile)
{
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string script = disk.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    // Just this part of the message is looked for, as the path of the disk differs from run to
    // run.
    EXPECT_NE(run("large", script).find(": the disk is full"), std::string::npos);
    EXPECT_EQ(readFile(script), "an earlier script\r\n");
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
    EXPECT_EQ(m_window.calls.back(), "button shown");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->table, "Appitems");
    EXPECT_EQ(m_failure->ioCode, 101);
}

// Here the data is small enough that no write reaches the disk during the tables, so all of them
// succeed and the bar gets to 100. A run that ignored the result of the close would report success
// with an incomplete script.
TEST_F(FixtureRun, ADiskThatFillsAtTheCloseIsAFailureAndNoFinishedMessage)
{
    // The whole script (20 KB) waits in the script's buffer until the close, which finds 8 KB of room.
    SmallDisk disk(8);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string script = disk.path() + kSep + "KelvatropeV4Data.sql";
    writeFile(script, "an earlier script\r\n");
    // The wording is "cannot complete" and not "cannot write", in line with the step ClosingScript
    // that the record carries.
    EXPECT_EQ(run("scalar-types", script),
        "cannot complete the script " + script + ": the disk is full; the earlier script is unchanged");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::ClosingScript);
    EXPECT_TRUE(m_window.messages().empty());
    const std::vector<std::string> tail = { "position 100", "cursor default", "button shown" };
    ASSERT_GE(m_window.calls.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(m_window.calls.end() - 3, m_window.calls.end()), tail);
    EXPECT_EQ(readFile(script), "an earlier script\r\n");
    // The temporary that did not fit has to be removed from the full disk too, leaving the earlier
    // script by itself.
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}
