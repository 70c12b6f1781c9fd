// One table's block of statements, over small tables written by the test writer into a temporary folder.

#include "export/SQLFileCreate.h"
#include "base/Exceptions.h"
#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/ExportWindow.h"
#include "export/RowText.h"
#include "export/RowTextReference.h"
#include "export/ScriptFile.h"
#include "support/FileContents.h"
#include "support/TableWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace kv;
using namespace kv::test;
namespace fs = std::filesystem;

namespace {

// Puts a carriage return and line feed after each line, the last one included, so the result can
// be compared with a script file byte for byte. An empty list gives an empty text.
std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Turns the three table notifications into strings, in the order they arrive, so a test can
// compare a whole run with one list. The other window calls are ignored and leave no trace in that
// list.
class RecordingWindow : public ExportWindow {
public:
    void setCursor(TCursor) override { }
    void setProgressBarVisible(bool) override { }
    void setProgressPosition(int) override { }
    void setConvertButtonVisible(bool) override { }
    void showMessage(const std::string&) override { }
    void tableStarted(const std::string& table, std::uint64_t total) override
    {
        calls.push_back("started " + table + " " + std::to_string(total));
    }
    void recordsWritten(std::uint64_t done) override { calls.push_back("written " + std::to_string(done)); }
    void tableFinished(const std::string& table, std::uint64_t records, std::uint64_t statements) override
    {
        calls.push_back("finished " + table + " " + std::to_string(records) + " " + std::to_string(statements));
    }
    std::vector<std::string> calls;
};

// A temporary source folder with a connected database, a query and an open script.
class SQLFileCreateTest : public testing::Test {
protected:
    // The folder has to exist before the database is pointed at it and the script is created in
    // it. Tests save their tables after Open, so they rely on a table being looked up when it is
    // exported, not when the database is opened.
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        m_folder = fs::temp_directory_path()
            / ("kv-sqlfilecreate-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run that ended early may have left under the same process id,
        // since a stray table or script would change the results.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_database.Params = { "path=" + m_folder.string() };
        m_database.Open();
        m_script.create(scriptPath());
    }
    // Runs after tests that closed the script as well as after those that left it open, so
    // abandon() has to accept both. Script and database let go of their files before the folder is
    // removed.
    void TearDown() override
    {
        m_script.abandon();
        m_database.Close();
        // With an error code to fill, remove_all reports a failed removal there instead of
        // throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string scriptPath() const { return (m_folder / "script.sql").string(); }
    // Saves under the file name exactly as given. Tests pass lower-case names here and mixed-case
    // table names to SQLFileCreate, which exercises the lookup without regard to letter case.
    void save(const std::string& fileName, const TableSpec& spec, const std::vector<std::vector<Value>>& records)
    {
        saveTable(writeTable(spec, records), (m_folder / fileName).string());
    }
    // A table of one I field "N" holding 1..count.
    void saveNumbers(const std::string& fileName, int count)
    {
        // A count of 0 gives a table that has its field but no records, which the empty-table test
        // needs. The running values make a lost, repeated or swapped record visible in the script.
        TableSpec spec;
        spec.fields = { { "N", 'I' } };
        std::vector<std::vector<Value>> records;
        for (int i = 1; i <= count; ++i)
            records.push_back({ Value::integer(i) });
        save(fileName, spec, records);
    }
    // Closes before reading, because lines may still sit in the script's buffer. Call it once per
    // test, after the last export: a second close would raise EInOutError 103, as the file is no
    // longer open.
    std::string closedScript()
    {
        m_script.close();
        return readFile(scriptPath());
    }

    fs::path m_folder;
    // Must stay declared before m_query, which is initialized from it. Members are destroyed in
    // reverse order, so the query also goes first.
    TDatabase m_database;
    TQuery m_query { m_database };
    ScriptFile m_script;
};

} // namespace

TEST_F(SQLFileCreateTest, WritesTheWorkedExample)
{
    TableSpec spec;
    spec.fields = { { "Code", 'A', 10 }, { "Qty", 'I' } };
    // The file is appchg.db while the export asks for AppChg. The script carries the name as it
    // was passed, not as the file spells it.
    save("appchg.db", spec,
        { { Value::text("A1"), Value::integer(5) }, { Value::text("B2"), Value::blank() },
            { Value::text("C3"), Value::integer(12) } });
    const TableFigures figures = SQLFileCreate(m_query, m_script, "AppChg");
    EXPECT_EQ(figures.records, 3U);
    EXPECT_EQ(figures.statements, 1U);
    // Text is quoted, numbers are bare and a blank becomes null. A comma follows each record but
    // the last, and the closing semicolon stands on a line of its own.
    EXPECT_EQ(closedScript(),
        "USE[KELVATROPEDB]\r\n"
        "DELETE FROM AppChg;\r\n"
        "INSERT INTO AppChg([Code],[Qty]) VALUES \r\n"
        "('A1',5),\r\n"
        "('B2',null),\r\n"
        "('C3',12)\r\n"
        ";\r\n");
    // The export leaves the query open and standing at its end. The caller must not take it for
    // closed, and the next export has to cope with a query in this state.
    EXPECT_TRUE(m_query.Active());
    EXPECT_TRUE(m_query.Eof());
}

TEST_F(SQLFileCreateTest, StatementsHoldAtMost901Records)
{
    struct CountCase {
        int records;
        std::vector<int> perStatement;
    };
    // Counts on both sides of the limit. 901 still fits one statement, 902 spills a single record
    // into a second, and 1803 = 901 + 901 + 1 needs three. 1802 checks that an exactly full last
    // statement is not followed by an empty one.
    const CountCase cases[] = {
        { 1, { 1 } },
        { 900, { 900 } },
        { 901, { 901 } },
        { 902, { 901, 1 } },
        { 1802, { 901, 901 } },
        { 1803, { 901, 901, 1 } },
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.records);
        const std::string name = "Approoms" + std::to_string(c.records);
        saveNumbers(name + ".db", c.records);
        // USE and DELETE are expected once per table, ahead of the loop. A DELETE repeated before
        // the second INSERT would wipe the records the first one had added.
        std::vector<std::string> lines = { "USE[KELVATROPEDB]", "DELETE FROM " + name + ";" };
        // Runs on across the statements and is not reset, so a record dropped or written twice at
        // a boundary shifts the expected values. For 902 records the second statement holds just
        // (902).
        int next = 1;
        for (const int count : c.perStatement) {
            lines.push_back("INSERT INTO " + name + "([N]) VALUES ");
            // The last record of each statement, not just of the table, goes without its comma.
            // With 902 records both (901) and (902) end bare.
            for (int i = 0; i < count; ++i, ++next)
                lines.push_back("(" + std::to_string(next) + (i + 1 < count ? ")," : ")"));
            lines.push_back(";");
        }
        // Each case gets a script of its own so the whole file can be compared, while m_query is
        // shared and moves from one table to the next.
        ScriptFile script;
        const std::string path = (m_folder / (name + ".sql")).string();
        script.create(path);
        const TableFigures figures = SQLFileCreate(m_query, script, name);
        script.close();
        EXPECT_EQ(figures.records, static_cast<std::uint64_t>(c.records));
        EXPECT_EQ(figures.statements, c.perStatement.size());
        EXPECT_EQ(readFile(path), joinedLines(lines));
    }
}

TEST_F(SQLFileCreateTest, AnEmptyTableAddsNothing)
{
    saveNumbers("appres.db", 0);
    saveNumbers("appacc.db", 1);
    RecordingWindow window;
    // A table with one record goes first, so the script is not empty and anything the empty table
    // added after it would show.
    EXPECT_EQ(SQLFileCreate(m_query, m_script, "Appacc", &window).statements, 1U);
    const TableFigures figures = SQLFileCreate(m_query, m_script, "Appres", &window);
    EXPECT_EQ(figures.records, 0U);
    EXPECT_EQ(figures.statements, 0U);
    // Not even the USE and DELETE lines appear for Appres, so running the script leaves the rows
    // of that table on the server as they are.
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appacc;", "INSERT INTO Appacc([N]) VALUES ", "(1)", ";" }));
    // The window hears of the start and the finish of the empty table too, with zero counts, so
    // the two notifications stay paired. One record is too few for a progress report.
    EXPECT_EQ(window.calls,
        (std::vector<std::string> {
            "started Appacc 1", "finished Appacc 1 1", "started Appres 0", "finished Appres 0 0" }));
}

TEST_F(SQLFileCreateTest, EveryBlockBeginsWithItsUseLine)
{
    saveNumbers("appitems.db", 1);
    saveNumbers("appclose.db", 2);
    SQLFileCreate(m_query, m_script, "Appitems");
    SQLFileCreate(m_query, m_script, "Appclose");
    // The second block repeats the USE line although the first has already chosen the database, so
    // each block can be run separately.
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appitems;", "INSERT INTO Appitems([N]) VALUES ", "(1)", ";",
            "USE[KELVATROPEDB]", "DELETE FROM Appclose;", "INSERT INTO Appclose([N]) VALUES ", "(1),", "(2)", ";" }));
}

TEST_F(SQLFileCreateTest, FieldNamesKeepTheirBlanksAndDoubleTheirClosingBrackets)
{
    TableSpec spec;
    // A closing bracket would end the quoted name early, so it is doubled: a]b]] becomes a]]b]]]]
    // and, with its outer brackets, [a]]b]]]]]. An opening bracket needs no doubling, so [x
    // becomes [[x].
    spec.fields = { { "Room No", 'A', 5 }, { "a]b]]", 'S' }, { "[x", 'L' } };
    save("appbldgadd.db", spec, { { Value::text("12"), Value::integer(-3), Value::integer(1) } });
    SQLFileCreate(m_query, m_script, "Appbldgadd");
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appbldgadd;",
            "INSERT INTO Appbldgadd([Room No],[a]]b]]]]],[[x]) VALUES ", "('12',-3,1)", ";" }));
}

TEST_F(SQLFileCreateTest, FieldNamesAreWrittenInUtf8AndNamesTheServerTakesForOneRefuseTheTable)
{
    TableSpec spec;
    spec.codePage = 866;
    spec.sortOrderName = "cyrr";
    spec.fields = { { "Id", 'S' }, { "\x88\xAC\xEF", 'A', 5 } }; // Имя
    // The value has two letters beyond ASCII, a blank and an x, and only the x is expected in the
    // script. Field names keep such letters, values do not.
    save("appres.db", spec, { { Value::integer(1), Value::text("\x88\xA2 x") } });
    save("appacc.db", spec, {}); // no records, so none of its names reaches the script
    // The third name differs from the second in letter case and by a trailing blank. The source
    // table can hold both, but the server would see one column named twice.
    spec.fields = { { "Id", 'S' }, { "\x88\xAC\xEF", 'A', 5 }, { "\x88\x8C\x9F ", 'S' } }; // Имя and ИМЯ
    save("appchg.db", spec, { { Value::integer(1), Value::text("x"), Value::integer(2) } });

    const TableFigures figures = SQLFileCreate(m_query, m_script, "Appres");
    // The figures hand back the name in UTF-8: the three code page bytes become six. The empty
    // table has the same field and reports nothing.
    EXPECT_EQ(figures.nameBeyondAscii, "\xD0\x98\xD0\xBC\xD1\x8F");
    EXPECT_FALSE(SQLFileCreate(m_query, m_script, "Appacc").nameBeyondAscii);
    try {
        SQLFileCreate(m_query, m_script, "AppChg");
        ADD_FAILURE() << "the table was exported";
    } catch (const ExportFailure& error) {
        EXPECT_EQ(error.record().table, "AppChg");
        // Fields are numbered from 1 and both names are quoted, which makes the trailing blank of
        // the second visible.
        EXPECT_EQ(error.message(),
            "appchg.db: fields 2 and 3, \"\xD0\x98\xD0\xBC\xD1\x8F\" and \"\xD0\x98\xD0\x9C\xD0\xAF "
            "\", have the same name to the server, which compares names without regard to letter case or trailing "
            "blanks");
    }
    // Nothing of AppChg is in the script, not even its USE line, so the names have to be checked
    // before the first line of the block is written.
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appres;",
            "INSERT INTO Appres([Id],[\xD0\x98\xD0\xBC\xD1\x8F]) VALUES ", "(1,'x')", ";" }));
}

TEST_F(SQLFileCreateTest, RendersEveryFieldTypeOfTheReader)
{
    TableSpec spec;
    spec.fields = { { "A", 'A', 8 }, { "D", 'D' }, { "S", 'S' }, { "I", 'I' }, { "Plus", '+' }, { "Cur", '$' },
        { "N", 'N' }, { "T", 'T' }, { "At", '@' }, { "L", 'L' }, { "Bcd", '#', 2 }, { "Y", 'Y', 3 }, { "M", 'M', 20 },
        { "F", 'F', 15 }, { "O", 'O', 15 }, { "G", 'G', 15 }, { "B", 'B', 15 } };
    // The first record gives each type a value and the second is blank throughout. The timestamp
    // loses its time of day, 0.00001 turns into 1E-5, and the two bytes of "a'" are padded with a
    // zero to the field's three, 0x612700. In the memo the line break becomes one blank, and the
    // comma and the apostrophe are dropped.
    save("appchgst.db", spec,
        { { Value::text("Trueman"), Value::integer(dayNumber(1998, 3, 5)), Value::integer(-42), Value::integer(100000),
              Value::integer(7), Value::number(-15.5), Value::number(0.00001), Value::integer(timeOfDay(14, 30, 5)),
              Value::number(timestamp(1998, 3, 5, 14, 30, 0)), Value::integer(1), Value::bcd("-1.25"),
              Value::text("a'"), Value::blob("first line\r\nsecond line, O'Brien"), Value::blob("FALSE alarm"),
              Value::blob("\x01\x02"), Value::blob(std::string("\x00\xFF", 2)), Value::blob("[b]") },
            std::vector<Value>(spec.fields.size()) });
    SQLFileCreate(m_query, m_script, "Appchgst");
    const std::string script = closedScript();
    // A blank in the Y field is written as its three zero bytes, whereas the other sixteen fields
    // of the blank record give null.
    const std::string blankBytes = "0x000000";
    EXPECT_EQ(script,
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appchgst;",
            "INSERT INTO Appchgst([A],[D],[S],[I],[Plus],[Cur],[N],[T],[At],[L],[Bcd],[Y],[M],[F],[O],[G],"
            "[B]) VALUES ",
            "('Trueman','1998-03-05',-42,100000,7,-15.5,1E-5,'14:30:05','1998-03-05',1,-1.25,0x612700,"
            "'first line second line OBrien','FALSE alarm',0x0102,0x00FF,'b'),",
            "(null,null,null,null,null,null,null,null,null,null,null," + blankBytes + ",null,null,null,null,null)",
            ";" }));
}

TEST_F(SQLFileCreateTest, AFailedRenderingLeavesTheLinesBeforeTheRecordInHand)
{
    TableSpec spec;
    spec.fields = { { "Name", 'A', 10 }, { "Arrival", 'D' } };
    const Value farPast = Value::integer(-366); // before 1 Jan 0001: no date the parse reads
    struct FailCase {
        int failingRecord;
        std::vector<std::string> lines;
    };
    // When record 1 fails, the three opening lines are already in the script. When record 3 fails,
    // two records stand before it, each with its comma. Neither case gets a closing semicolon, so
    // the statement is left unfinished.
    const FailCase cases[] = {
        { 1, { "USE[KELVATROPEDB]", "DELETE FROM Appres;", "INSERT INTO Appres([Name],[Arrival]) VALUES " } },
        { 3,
            {
                "USE[KELVATROPEDB]",
                "DELETE FROM Appres;",
                "INSERT INTO Appres([Name],[Arrival]) VALUES ",
                "('r1','1998-03-05'),",
                "('r2','1998-03-05'),",
            } },
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.failingRecord);
        std::vector<std::vector<Value>> records;
        // Four records are saved in both cases, so good ones follow the bad one and would show if
        // the export carried on after the failure.
        for (int i = 1; i <= 4; ++i)
            records.push_back({ Value::text("r" + std::to_string(i)),
                i == c.failingRecord ? farPast : Value::integer(dayNumber(1998, 3, 5)) });
        save("appres.db", spec, records);
        ScriptFile script;
        const std::string path = (m_folder / "failed.sql").string();
        script.create(path);
        try {
            SQLFileCreate(m_query, script, "Appres");
            ADD_FAILURE() << "the bad date was accepted";
        } catch (const ExportFailure& error) {
            const FailureRecord& failure = error.record();
            EXPECT_EQ(failure.table, "Appres");
            // The place names the file as it is on disk, whereas the table keeps the spelling the
            // caller used.
            EXPECT_EQ(failure.place.file, "appres.db");
            EXPECT_EQ(failure.place.record, static_cast<std::uint64_t>(c.failingRecord));
            EXPECT_EQ(failure.place.field, "Arrival");
            EXPECT_EQ(failure.cause, "'day -366' is not a valid date and time");
            EXPECT_EQ(error.message(),
                "appres.db: record " + std::to_string(c.failingRecord)
                    + ", field Arrival: 'day -366' is not a valid date and time");
        }
        // The failure was in a value and not in the file, so the script still closes normally and
        // the lines written before it reach the disk.
        script.close();
        EXPECT_EQ(readFile(path), joinedLines(c.lines));
    }
}

TEST_F(SQLFileCreateTest, AMissingTableWritesNothing)
{
    try {
        SQLFileCreate(m_query, m_script, "Appitems");
        ADD_FAILURE() << "a missing table was read";
    } catch (const ExportFailure& error) {
        EXPECT_EQ(error.record().table, "Appitems");
        // Record 0 and an empty field name mean that the failure belongs to no record. Records are
        // counted from 1, so 0 cannot be mistaken for one.
        EXPECT_EQ(error.record().place.record, 0U);
        EXPECT_EQ(error.record().place.field, "");
        // No file was found to take a name from, so the message gives the path with the table name
        // as it was asked for.
        EXPECT_EQ(error.message(),
            "table Appitems: " + (m_folder / "Appitems.db").string()
                + ": the table does not exist (no file of that name in any letter case)");
    }
    EXPECT_EQ(closedScript(), "");
}

TEST_F(SQLFileCreateTest, AFullDiskEndsTheTableWithDiskFull)
{
    saveNumbers("appitems.db", 20000);
    ScriptFile full;
    // This device can be opened for writing but refuses the data with "no space left", so the
    // error comes from a write and not from create().
    full.create("/dev/full");
    try {
        SQLFileCreate(m_query, full, "Appitems");
        ADD_FAILURE() << "the full device took the whole table";
    } catch (const ExportFailure& error) {
        EXPECT_EQ(error.record().ioCode, 101);
        EXPECT_EQ(error.record().cause, "Disk full");
        // Lines collect in a buffer first, so the failure surfaces some way into the table, at the
        // record in hand when the buffer is written out. The wide range keeps the test independent
        // of the exact buffer size.
        EXPECT_GT(error.record().place.record, 1000U);
        EXPECT_LT(error.record().place.record, 20000U);
        EXPECT_EQ(error.record().place.field, "");
    }
    // close() would raise the disk error again, so the file is given up instead.
    full.abandon();
}

TEST_F(SQLFileCreateTest, ReportsProgressEveryFewThousandRecords)
{
    saveNumbers("appitems.db", 9000);
    RecordingWindow window;
    SQLFileCreate(m_query, m_script, "Appitems", &window);
    // Reports come at multiples of 4096, and the last 808 records are covered by the finish alone.
    // The 10 statements are nine full ones, 9 x 901 = 8109 records, and one with the remaining
    // 891.
    EXPECT_EQ(window.calls,
        (std::vector<std::string> {
            "started Appitems 9000", "written 4096", "written 8192", "finished Appitems 9000 10" }));
}

// A table file that is cut short while it is read (the device goes away): the move past the first block
// fails, and the line of the record moved from is not written.
TEST_F(SQLFileCreateTest, AFailedMoveLeavesOutTheRecordMovedFrom)
{
    TableSpec spec;
    spec.fields = { { "N", 'I' } };
    spec.blockSizeKb = 1;
    // Six records at three to a block make two blocks, so the move from record 3 to record 4 is
    // the first that needs the second block.
    spec.recordsPerBlock = 3;
    std::vector<std::vector<Value>> records;
    for (int i = 1; i <= 6; ++i)
        records.push_back({ Value::integer(i) });
    const WrittenTable written = writeTable(spec, records);
    const fs::path table = m_folder / "appacc.db";
    saveTable(written, table.string());

    // Uses the start notification as a hook into the middle of the export: by then the table is
    // open, and no record has been written yet.
    struct CuttingWindow : RecordingWindow {
        fs::path file;
        std::uintmax_t keep = 0;
        void tableStarted(const std::string& name, std::uint64_t total) override
        {
            RecordingWindow::tableStarted(name, total);
            fs::resize_file(file, keep);
        }
    } window;
    window.file = table;
    // The start of the second block in the chain, so the cut leaves the first block whole and
    // takes everything from the second on.
    window.keep = written.blockOffset(written.chain[1]);
    // Stays empty if nothing is thrown, so the comparison below also fails when the export wrongly
    // succeeds.
    std::string message;
    try {
        SQLFileCreate(m_query, m_script, "Appacc", &window);
    } catch (const ExportFailure& error) {
        message = error.message();
    }
    // The record in hand is the one moved from.
    EXPECT_EQ(message, "appacc.db: record 3: block 2 (offset 0xC00) cannot be read");
    // Record 3 was read but is missing here. Whether its line ends in a comma depends on there
    // being a next record, so a line is written only after the move succeeds.
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appacc;", "INSERT INTO Appacc([N]) VALUES ", "(1),", "(2)," }));
}

// A table file cut short and given back its length once its first block was read: what was cut reads as
// zeros, and the chain seems to end early; the table fails as a whole, naming no record.
TEST_F(SQLFileCreateTest, ATableCutAndGivenBackItsLengthFailsAsAWhole)
{
    TableSpec spec;
    spec.fields = { { "N", 'I' } };
    spec.blockSizeKb = 1;
    spec.recordsPerBlock = 3;
    std::vector<std::vector<Value>> records;
    for (int i = 1; i <= 9; ++i)
        records.push_back({ Value::integer(i) });
    const WrittenTable written = writeTable(spec, records);
    const fs::path table = m_folder / "appacc.db";
    saveTable(written, table.string());

    struct CuttingWindow : RecordingWindow {
        fs::path file;
        std::uintmax_t keep = 0;
        void tableStarted(const std::string& name, std::uint64_t total) override
        {
            RecordingWindow::tableStarted(name, total);
            // The length has to be taken before the cut. Growing the file back to it fills the
            // lost part with zeros, so the reads succeed and the damage shows only in the
            // contents.
            const auto size = fs::file_size(file);
            fs::resize_file(file, keep);
            fs::resize_file(file, size);
        }
    } window;
    window.file = table;
    window.keep = written.blockOffset(written.chain[1]);
    std::string message;
    try {
        SQLFileCreate(m_query, m_script, "Appacc", &window);
    } catch (const ExportFailure& error) {
        message = error.message();
    }
#ifdef _WIN32
    // Read by copying, the whole small table was read with its first block.
    EXPECT_EQ(
        message, "appacc.db: the file changed while it was read; copy the tables again with the V4 program closed");
#else
    // The nine records fill three blocks. Three of the four read come from the intact first block
    // and one from the zeroed part, and the shortfall against the nine announced is what gives the
    // change away.
    EXPECT_EQ(message,
        "appacc.db: 4 of 9 records were read: the file changed while it was read; copy the tables again with the V4 "
        "program closed");
#endif
}

TEST_F(SQLFileCreateTest, ARecordOfLargeValuesIsWrittenAsItIsRendered)
{
    // Case: a memo and a graphic of 3 MB each, more than the renderer holds before it writes the row out,
    // between small values, then a record of small values: the same lines as a whole rendering gives.
    std::string memo;
    // The running number makes each piece different, so a stretch lost, repeated or swapped where
    // the row is written out in parts would show. Blanks, line ends, quotes and brackets recur
    // throughout, so some may fall on such a boundary.
    for (int i = 0; memo.size() < 3'000'000; ++i)
        memo += "Sea view,   late 'arrival'\r\n[VIP] " + std::to_string(i) + "  ";
    const std::string graphic(3'000'000, '\x5A');
    TableSpec spec;
    // The small fields on either side of the large ones check that text held before them and after
    // them keeps its place in the row.
    spec.fields = { { "N", 'I' }, { "M", 'M', 20 }, { "G", 'G', 20 }, { "A", 'A', 4 } };
    save("appres.db", spec,
        { { Value::integer(1), Value::blob(memo), Value::blob(graphic), Value::text("x") },
            { Value::integer(2), Value::blob("short"), Value::blank(), Value::text("y") } });
    SQLFileCreate(m_query, m_script, "Appres");
    // The expected row is built by the reference renderer, which takes each large value whole. It
    // starts with the first field and its comma, and the outer parentheses are added in the
    // comparison.
    TextBuffer first("1,");
    reference::appendValue(first, ftMemo, memo);
    first += ",";
    reference::appendValue(first, ftGraphic, graphic);
    first += ",'x'";
    EXPECT_EQ(closedScript(),
        joinedLines({ "USE[KELVATROPEDB]", "DELETE FROM Appres;", "INSERT INTO Appres([N],[M],[G],[A]) VALUES ",
            "(" + first.str() + "),", "(2,'short',null,'y')", ";" }));
}
