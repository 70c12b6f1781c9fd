// The export run against a window that records what is done to it, with a script writer that fails on cue.

#include "export/ExportRun.h"
#include "SourceFolderCheck.h"
#include "base/Exceptions.h"
#include "base/Text.h"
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
using kv::test::kSep;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::RecordingWindow;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::SourceFolderCheck;
using kv::test::writeFile;

// The run, with a script writer that writes one line per table and fails where a test asks it to.
class ExportRunTest : public SourceFolderCheck {
protected:
    // The tables must be in the folder before FormCreate runs, because its check enables the
    // export when none of them is missing. If the fatal assertion below fails, googletest does not
    // run the test body, so no test starts from a session that is not ready.
    void SetUp() override
    {
        putTables(allTables());
        writeFile(exePath() + "KelvatropeV4Data.sql", kEarlierScript);
        auto writer = std::make_unique<FakeScriptWriter>();
        // The raw pointer is fetched before the move, since the session owns the writer from then
        // on and the local pointer is empty. Tests set their cues and read the count of created
        // scripts through it, which works for as long as the session keeps this writer.
        m_writer = writer.get();
        m_session.setScriptWriter(std::move(writer));
        ASSERT_TRUE(m_session.FormCreate(exePath()).exportEnabled);
        // The window gets the paths after FormCreate, from which the session knows its folder.
        // With them and the database it can note, at the moment the message opens, what the script
        // holds, whether the temporary is still there and whether Database1 is connected.
        m_window.scriptPath = m_session.ScriptPath();
        m_window.temporaryPath = m_session.TemporaryScriptPath();
        m_window.database = &m_session.Database1();
    }

    std::string script() const { return readFile(m_session.ScriptPath()); }
    // Anything but Missing counts as left behind, so a folder or another kind of entry under the
    // temporary name would fail a test just as a file would.
    bool temporaryLeft() const
    {
        return kv::platform::pathKind(m_session.TemporaryScriptPath()) != kv::platform::PathKind::Missing;
    }
    // Runs the export and returns the message of the failure that leaves it ("" for none).
    std::string press() { return kv::test::pressExport(m_session, m_window, m_failure); }

    // This text differs from kCompleteScript, so comparing script() with one or the other tells
    // whether the earlier file was kept or replaced.
    static constexpr const char* kEarlierScript = "an earlier script\r\nGO\r\n";
    kv::ExportSession m_session;
    FakeScriptWriter* m_writer = nullptr;
    RecordingWindow m_window;
    // Holds the record of the failure that press() caught, so tests assert that it is set before
    // they dereference it.
    std::optional<kv::FailureRecord> m_failure;
};

const std::string kCompleteScript
    = "-- Appitems\r\n-- Appclose\r\n-- Appacc\r\n-- AppChg\r\n-- Appchgst\r\n-- Appres\r\n"
      "-- Appbldgadd\r\n-- Approoms\r\n"
      "BEGIN TRANSACTION\r\nGO\r\n"
    + kv::breakGuard(2)
    + "\r\nGO\r\n"
      "WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION\r\nSET XACT_ABORT OFF\r\n"
      "DECLARE @RC int\r\nEXECUTE @RC=[dbo].[uspIMPORT_ALL]\r\nGO\r\nSET NOEXEC OFF\r\nGO\r\n";

// Eight tables give nine positions: 0 before the first table, then one more as each table is done.
// The third table moves the bar from 10 to 40, so a failure in the fourth, AppChg, leaves it at
// 40. The failure tests below rely on the same numbers.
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
        "message Finished converting.\nThe script is " + m_session.ScriptPath() + ", its report "
            + m_session.ReportPath() + ".",
    };
    // Comparing the whole list checks the order and also that nothing else was called. The message
    // has to come last, after the cursor, the bar and the button are back.
    EXPECT_EQ(m_window.calls, expected);
    // While the message was open the script was already whole, closed and in place.
    ASSERT_EQ(m_window.scriptAtMessage.size(), 1U);
    // This text was read while the message was open, whereas script() further down reads the file
    // after the run has returned. Checking both shows that nothing about the script is left to do
    // once the user has been told it is finished.
    EXPECT_EQ(m_window.scriptAtMessage[0], kCompleteScript);
    EXPECT_FALSE(m_window.temporaryAtMessage[0]);
    EXPECT_FALSE(m_window.connectedAtMessage[0]);
    EXPECT_EQ(script(), kCompleteScript);
    EXPECT_FALSE(temporaryLeft());

    // The run disconnected Database1; the next press checks the folder again, connects and exports.
    EXPECT_FALSE(m_session.Database1().Connected());
    // The window keeps adding to its list, so without clearing it the second press would be
    // compared together with the calls of the first.
    m_window.calls.clear();
    EXPECT_EQ(press(), "");
    EXPECT_EQ(m_window.calls, expected);
    // Each press creates its own script through the same writer, hence two after two presses.
    EXPECT_EQ(m_writer->created, 2);
    EXPECT_EQ(script(), kCompleteScript);
}

// A press repeats the start check: with a table gone since, nothing is created or changed, and the window
// hears nothing (the front end shows the check's message); once it is back, the press exports.
TEST_F(ExportRunTest, APressWithAFileMissingCreatesAndChangesNothing)
{
    // The table is moved out of the source folder instead of deleted, so that the same file can be
    // put back for the second half of the test. The listing is taken after the move and therefore
    // already contains appres.db.
    fs::rename(sourceFolder() + "appres.db", exePath() + "appres.db");
    const auto before = listFolder(exePath());
    kv::FormCreateResult result;
    // ConvertBtnClick is called directly here because the test needs its result: a missing table
    // comes back as a list of file names, not as an exception.
    EXPECT_NO_THROW(result = m_session.ConvertBtnClick(m_window));
    EXPECT_FALSE(result.exportEnabled);
    EXPECT_EQ(result.missingFiles, std::vector<std::string> { "appres.db" });
    EXPECT_TRUE(m_window.calls.empty());
    EXPECT_EQ(listFolder(exePath()), before);
    EXPECT_EQ(script(), kEarlierScript);
    EXPECT_EQ(m_writer->created, 0);

    fs::rename(exePath() + "appres.db", sourceFolder() + "appres.db");
    // No new FormCreate is needed after the table returns, since the press makes the check itself.
    EXPECT_TRUE(m_session.ConvertBtnClick(m_window).exportEnabled);
    EXPECT_EQ(script(), kCompleteScript);
}

// After a failed run (a table held by the V4 program, say) a press once the cause is gone exports.
TEST_F(ExportRunTest, AFailedRunIsTriedAgainByTheNextPress)
{
    // AppChg is the fourth table, so three tables have already been written to the temporary
    // script when the run fails.
    m_writer->failTable = "AppChg";
    EXPECT_EQ(press(), "appchg.db: record 3, field Amount: damaged");
    EXPECT_FALSE(m_session.Database1().Connected());
    // An empty name matches no table, which turns the cue off.
    m_writer->failTable.clear();
    EXPECT_EQ(press(), "");
    EXPECT_EQ(script(), kCompleteScript);
    // Two presses give a single message, because the failed one must not show any.
    EXPECT_EQ(m_window.messages().size(), 1U);
}

// Creating the script comes before the first change to the window and before the disconnect. That
// is why this failure, unlike one inside a table, leaves no calls in the window and Database1
// still connected.
TEST_F(ExportRunTest, AScriptThatCannotBeCreatedLeavesEverythingAsItWasAndALaterPressTriesAgain)
{
    m_writer->failCreate = 5;
    EXPECT_EQ(press(), "cannot write the script " + m_session.ScriptPath() + ": access is denied");
    EXPECT_TRUE(m_window.calls.empty());
    EXPECT_TRUE(m_session.Database1().Connected());
    EXPECT_EQ(script(), kEarlierScript);
    EXPECT_FALSE(temporaryLeft());
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::CreatingScript);
    // The code given to the fake as its cue has to arrive unchanged in the record, while the text
    // of the message says what it means.
    EXPECT_EQ(m_failure->ioCode, 5);

    m_writer->failCreate = 0;
    EXPECT_EQ(press(), "");
    // With a start position of 0, rfind can match nowhere but at the beginning, so this is a
    // prefix test: the last call is the message.
    EXPECT_EQ(m_window.calls.back().rfind("message Finished converting.\n", 0), 0U);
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
    // The name of 250 characters is itself within the limit of 255, but its temporary is not: a
    // dot, the process id and ".tmp" add 5 characters plus the digits of the id. With the id 4321
    // that makes 259, and even a single digit gives 256.
    const std::string longName(250, 'n');
    // A path longer than the system takes, made of folders of 200 characters.
    std::string longPath;
    // Each round adds 199 letters and a separator, and the rest is filled with fewer than 200
    // letters. If the limit were 4095, that would be 20 folders and a name of 95. No single name
    // comes near 255 characters, so the length of the path is what stops the run, and the scratch
    // folder in front takes it past the limit.
    while (longPath.size() + 200 <= kv::platform::longestPath())
        longPath += std::string(199, 'd') + kSep;
    longPath += std::string(kv::platform::longestPath() - longPath.size(), 'f');
    const std::string readOnly
        = "the earlier file is marked read-only; make it writable or remove it, or choose another file";
    const std::string takesTable = "it would take the place of appres.db in the source folder, which the export reads";
    const std::string source = sourceFolder();
    // The text "<scratch>" stands for the case's own scratch folder and "<length>" for the length
    // of the full path. Neither is known until the loop reaches the case, which fills them in
    // before comparing.
    const Case cases[] = {
        { "a missing folder", "missing" + kSep + "KelvatropeV4Data.sql",
            "the folder <scratch>missing" + kSep + " does not exist", nullptr },
        { "a missing folder with a line break in its name", "miss\ning" + kSep + "KelvatropeV4Data.sql",
            "the folder <scratch>miss\\ning" + kSep + " does not exist", nullptr },
        { "a folder at the path", "KelvatropeV4Data.sql", "it is a folder",
            [](const std::string& script) { fs::create_directories(script + kSep + "inside"); } },
#ifndef _WIN32
        { "a FIFO at the path", "KelvatropeV4Data.sql", "it is not a regular file",
            [](const std::string& script) { ASSERT_EQ(::mkfifo(script.c_str(), 0600), 0); } },
        { "a symbolic link to a device", "KelvatropeV4Data.sql", "it is not a regular file",
            [](const std::string& script) { fs::create_symlink("/dev/null", script); } },
        { "a symbolic link to a table", "KelvatropeV4Data.sql", takesTable,
            [&](const std::string& script) { fs::create_symlink(source + "appres.db", script); } },
        { "a hard link to a table", "KelvatropeV4Data.sql", takesTable,
            [&](const std::string& script) { fs::create_hard_link(source + "appres.db", script); } },
        { "a link to a link to a table's .mb, in another letter case", "KelvatropeV4Data.sql",
            "it would take the place of appres.mb in the source folder, which the export reads",
            [&](const std::string& script) {
                // The blob file is written under an upper-case name, yet the message gives it in
                // lower case, so the check has to match names without regard to letter case. The
                // loop removes the file again after each case.
                writeFile(source + "APPRES.MB", "a blob file");
                fs::create_symlink(source + "APPRES.MB", script + ".link");
                // The chain goes from the script to the ".link" entry and from there to the blob
                // file. Looking at the first link alone would find just another link, so the check
                // has to follow them to the end.
                fs::create_symlink(script + ".link", script);
            } },
        { "symbolic links in a circle", "KelvatropeV4Data.sql", "its symbolic links lead round in a circle",
            [](const std::string& script) {
                // A symbolic link may name something that does not exist yet, so the first one can
                // be made before the second closes the circle.
                fs::create_symlink(script + ".other", script);
                fs::create_symlink(script, script + ".other");
            } },
        { "an earlier script no one may write", "KelvatropeV4Data.sql", readOnly,
            [](const std::string& script) {
                writeFile(script, kEarlierScript);
                fs::permissions(script, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            } },
#else
        // Windows drops trailing dots and blanks from a name: each of these opens the table itself.
        { "a trailing dot after a table's name", source + "APPRES.DB.", takesTable, nullptr },
        { "a trailing blank after a table's name", source + "APPRES.DB ", takesTable, nullptr },
        { "two trailing dots after a table's name", source + "appres.db..", takesTable, nullptr },
        { "a trailing dot after a .mb's name", source + "APPRES.MB.",
            "it would take the place of appres.mb in the source folder, which the export reads", nullptr },
        { "a source folder spelled with a trailing dot", source.substr(0, source.size() - 1) + ".\\appres.db",
            takesTable, nullptr },
        { "the null device", "NUL", "it names a device of Windows, not a file", nullptr },
        { "a console with an extension", "con.sql", "it names a device of Windows, not a file", nullptr },
        { "a serial port with a trailing dot", "COM1.", "it names a device of Windows, not a file", nullptr },
        { "an earlier script marked read-only", "KelvatropeV4Data.sql", readOnly,
            [](const std::string& script) {
                // The file must be written before its write permission is taken away, or the write
                // itself would be refused.
                writeFile(script, kEarlierScript);
                fs::permissions(script, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            } },
#endif
        { "a name too long for the temporary script", longName,
            "the name is too long: the temporary script beside it, " + longName + "."
                + std::to_string(kv::platform::processId()) + ".tmp, would have more than 255 characters",
            nullptr },
        { "a path longer than the system takes", longPath,
            "the path is too long: it has <length> characters, more than the "
                + std::to_string(kv::platform::longestPath()) + " the system takes",
            nullptr },
    };
    // Compared again after the last case, so that a file added to or lost from the source folder
    // by any case shows up.
    const auto sourceBefore = listFolder(source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        // Paths made from the source folder are absolute and are used as they stand. The others
        // are placed in the scratch folder, the device names of Windows included.
        const bool absolute = fs::path(c.script).is_absolute();
        const std::string target = absolute ? c.script : scratch.path() + kSep + c.script;
        if (c.block)
            c.block(target);
        // Both snapshots are taken after the obstacle is in place, so the obstacle counts as part
        // of the state to be kept. The table's content is compared as well, because writing
        // through a link would change the table without changing any listing.
        const auto before = listFolder(scratch.path());
        const std::string tableBefore = readFile(source + "appres.db");
        kv::ExportSession session;
        // The start check looks at the tables and not at the destination, so the export is enabled
        // even though the press is bound to fail.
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
            // The numbers 9 and 8 are the lengths of the two placeholders, counted with their
            // angle brackets.
            if (message.find("<scratch>") != std::string::npos)
                message.replace(message.find("<scratch>"), 9, scratch.path() + kSep);
            if (message.find("<length>") != std::string::npos)
                message.replace(message.find("<length>"), 8, std::to_string(target.size()));
            // The path goes through shownName because one case has a line break in it, which the
            // message must show as a backslash and an "n" to stay on one line.
            EXPECT_EQ(error.message(), "cannot write the script " + kv::shownName(target) + ": " + message);
        }
        // No script was created, the window heard nothing and the connection made by FormCreate is
        // still open: together these show that the check comes before all the other work of a
        // press.
        EXPECT_EQ(fake->created, 0);
        EXPECT_TRUE(window.calls.empty());
        EXPECT_TRUE(session.Database1().Connected());
        EXPECT_EQ(listFolder(scratch.path()), before);
        EXPECT_EQ(readFile(source + "appres.db"), tableBefore);
        // In the cases that made no such file, remove finds nothing and just returns false. Where
        // there is one, it has to go before the next case and before the final comparison of the
        // source folder.
        fs::remove(source + "APPRES.MB");
        // A read-only file goes with its folder on every system.
        std::error_code ignored;
        if (!absolute && fs::is_regular_file(fs::symlink_status(target, ignored)))
            fs::permissions(target, fs::perms::owner_all, ignored);
    }
    EXPECT_EQ(listFolder(source), sourceBefore);

    // The window is still ready: once the folder is there, the next press exports.
    const std::string target = exePath() + "later" + kSep + "KelvatropeV4Data.sql";
    kv::ExportSession session;
    ASSERT_TRUE(session.FormCreate(sourceFolder(), target).exportEnabled);
    session.setScriptWriter(std::make_unique<FakeScriptWriter>());
    // The same session fails and then succeeds, with just the folder created in between. The
    // destination is thus examined anew at each press, and its first result is not kept.
    EXPECT_THROW(session.ConvertBtnClick(m_window), kv::ExportFailure);
    fs::create_directory(exePath() + "later");
    session.ConvertBtnClick(m_window);
    EXPECT_EQ(readFile(target), kCompleteScript);
}

// A killed run of an earlier process that had this process's id left the very name this run writes.
TEST_F(ExportRunTest, ATemporaryScriptLeftUnderThisProcesssIdIsNoObstacle)
{
    // The name ends in the process id, which the system may hand out again after a process has
    // died, so the run has to overwrite such a file instead of refusing it.
    writeFile(m_session.TemporaryScriptPath(), "half a script of a killed run");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(script(), kCompleteScript);
    EXPECT_FALSE(temporaryLeft());
}

#ifndef _WIN32
// A script path that is a symbolic link: the script is written where the link points (its temporary beside
// the target, renamed over it), whether the target exists yet or not, and the link stays a link.
TEST_F(ExportRunTest, AScriptPathThatIsALinkIsWrittenWhereItPoints)
{
    for (const bool targetExists : { false, true }) {
        SCOPED_TRACE(targetExists ? "an earlier script at the target" : "no file at the target yet");
        ScratchFolder scratch;
        fs::create_directories(scratch.path() + "/real");
        const std::string link = scratch.path() + "/KelvatropeV4Data.sql";
        const std::string real = scratch.path() + "/real/V4Data.sql";
        if (targetExists)
            writeFile(real, kEarlierScript);
        // The link's text is relative, and the system resolves it from the folder that holds the
        // link. The test later compares this very text, to show that the link was not made again
        // with another path.
        fs::create_symlink("real/V4Data.sql", link);
        kv::ExportSession session;
        ASSERT_TRUE(session.FormCreate(sourceFolder(), link).exportEnabled);
        session.setScriptWriter(std::make_unique<FakeScriptWriter>());
        // The session has already followed the link when FormCreate returns. With the process id
        // 4321 the temporary is real/V4Data.sql.4321.tmp, in the same folder as the target, so
        // that putting it in place is a rename within one folder.
        EXPECT_EQ(session.TemporaryScriptPath(),
            scratch.path() + "/real/V4Data.sql." + std::to_string(kv::platform::processId()) + ".tmp");
        RecordingWindow window;
        session.ConvertBtnClick(window);
        // Renaming over the link's own name would have put a regular file there and left the
        // target untouched.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "real/V4Data.sql");
        EXPECT_EQ(readFile(real), kCompleteScript);
        // The report is named after the script as the user gave it, beside that name.
        EXPECT_EQ(listFolder(scratch.path()),
            (std::vector<std::string> { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt", "real" }));
        EXPECT_EQ(listFolder(scratch.path() + "/real"), std::vector<std::string> { "V4Data.sql" });
    }
}

// The finished script is a new file renamed over the old one, so it would come with its own
// permissions if the run did not carry the earlier ones over. Modes 0600 and 0644 are both tried,
// since a single one might happen to be what a new file gets anyway.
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
    // The last position in each case follows from the tables done by then: 0 when the first fails,
    // 5 when the second does, 90 for the eighth, and 100 once all are written and the closing
    // lines, the close or the replacement fails.
    const std::string full = ": the disk is full";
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
            ": access is denied. Is it open in another program? The earlier script is unchanged; the new report is "
            "removed.",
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
            // The swap has to happen after the destination check, which would refuse a folder, and
            // before the script is put in place. The last table lies between the two. The file is
            // removed first because a folder cannot be created over it.
            writer->onTable = [target](const std::string& table) {
                if (table == "Approoms") {
                    fs::remove(target);
                    fs::create_directories(target + kSep + "inside");
                }
            };
        }
        session.setScriptWriter(std::move(writer));
        RecordingWindow window;

        // If the press throws nothing, the message stays empty and the comparison below fails,
        // since no case expects an empty one.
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
        // A text that begins with a colon or a blank continues after the verb and the path, as in
        // "cannot write the script <path> (at table Appclose): the disk is full". Any other text
        // is the whole message, because a damaged table is reported by its own file and not by the
        // script.
        EXPECT_EQ(message, c.message[0] == ':' || c.message[0] == ' ' ? verb + target + c.message : c.message);
        const std::vector<std::string> tail
            = { "position " + std::to_string(c.lastPosition), "cursor default", "button shown" };
        // Stepping back three places from the end is valid only if there are at least three calls.
        ASSERT_GE(window.calls.size(), 3U);
        EXPECT_EQ(std::vector<std::string>(window.calls.end() - 3, window.calls.end()), tail);
        EXPECT_TRUE(window.messages().empty());
        if (c.scriptIsFolder)
            EXPECT_EQ(kv::platform::pathKind(target + kSep + "inside"), kv::platform::PathKind::Directory);
        else
            EXPECT_EQ(readFile(target), kEarlierScript);
        // The one entry is the earlier script, or the folder that took its place, so this rules
        // out a leftover report as well as a temporary.
        EXPECT_EQ(listFolder(scratch.path()).size(), 1U) << "a temporary file was left";
        EXPECT_EQ(failure.step, c.step);
        EXPECT_FALSE(failure.temporaryLeftBehind);
        // The run disconnected Database1; a press connects it again.
        EXPECT_FALSE(session.Database1().Connected());
    }
}

// The message is put together from the parts checked here: the file, the record, the field and the
// cause. The table keeps the spelling of the export, Appchgst, while the file name is in lower
// case.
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
