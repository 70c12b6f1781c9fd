// The data layer over real tables of the shared fixtures: connection, the one query form it runs, finding
// the table file, moving through the records, and the texts of the values the fixtures' README names.

#include "data/Database.h"
#include "base/Exceptions.h"
#include "platform/Platform.h"
#include "support/TempFolder.h"

#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kv;
namespace fs = std::filesystem;

// KV_FIXTURES_DIR must be defined by the build as a string. If it names no existing folder, the
// tests that read fixtures are skipped rather than failed, so a wrong value shows only as skips.
const fs::path kFixtures { KV_FIXTURES_DIR };
const fs::path kLeonhad = kFixtures / "tables/leonhad+paradoxdriver/src/test/resources";
const fs::path kTeverett = kFixtures / "tables/teverett+paradoxReader/src/test/resources";

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper
// function it would end only the helper, and the test would go on. It looks at the root folder
// alone, so a single missing table still fails its test. The caller writes the closing semicolon.
#define SKIP_WITHOUT_FIXTURES()                                                                                        \
    if (!fs::is_directory(kFixtures))                                                                                  \
    GTEST_SKIP() << "the shared fixture tables are not at " << kFixtures

// The separator is appended without looking at the end of the text, so pass a folder that does not
// already end in one.
std::string withSeparator(const std::string& folder)
{
    return folder + platform::kPathSeparator;
}

// The order of the members matters: the query is built from the database, so the database must be
// declared first, and at the end the query is destroyed before it.
struct Connection {
    TDatabase database;
    TQuery query { database };

    explicit Connection(const fs::path& folder)
    {
        database.Params = { "path=" + withSeparator(folder.string()) };
        database.Open();
    }
    // Every call reuses the one query, so a reference from an earlier call now shows the new
    // table. Closing first may also drop the connection, since KeepConnection is false by default;
    // Open then connects again with the same parameters.
    TQuery& open(const std::string& table)
    {
        query.Close();
        query.SQL = { "select * from " + table };
        query.Open();
        return query;
    }
};

// Starts from the first record wherever the query stood and leaves it past the last one, so call
// First() before reading a value afterwards. A null value and an empty text both come out as "",
// and a table without records gives no rows.
std::vector<std::vector<std::string>> allTexts(TQuery& query)
{
    std::vector<std::vector<std::string>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        rows.emplace_back();
        for (int i = 0; i < query.FieldCount(); ++i)
            rows.back().push_back(query.Fields(i).AsString());
    }
    return rows;
}

// The name must match exactly, letter case included, and in UTF-8, as FieldName() gives it. A
// missing field throws instead of returning a null, so callers can use the reference unchecked.
TField& fieldNamed(TQuery& query, const std::string& name)
{
    for (int i = 0; i < query.FieldCount(); ++i) {
        if (query.Fields(i).FieldName() == name)
            return query.Fields(i);
    }
    throw std::runtime_error("no field " + name);
}

using Rows = std::vector<std::vector<std::string>>;

// Each failing case replaces Params as a whole, so none depends on the one before. Connected() is
// checked after all the failures, to show that a refused Open leaves no half-made connection, and
// only then is the good folder opened.
TEST(Database, ConnectsToAnExistingFolderThroughItsPathLine)
{
    kv::test::TempFolder folder;
    TDatabase database;
    EXPECT_EQ(database.DatabaseName, "DOVREKDB");
    EXPECT_EQ(database.DriverName, "Standard");
    EXPECT_FALSE(database.KeepConnection);
    EXPECT_FALSE(database.LoginPrompt);
    EXPECT_FALSE(database.Connected());

    EXPECT_THROW_MSG(database.Open(), EDatabaseError,
        "Database DOVREKDB: its parameters hold no \"path=\" line naming the folder of the tables");
    // The two keys differ in letter case and are still counted as 2, so the key is matched without
    // regard to case. Both lines name the same folder, which shows that a second line is refused
    // even when it agrees with the first.
    database.Params = { "path=" + folder.path(), "PATH=" + folder.path() };
    EXPECT_THROW_MSG(database.Open(), EDatabaseError,
        "Database DOVREKDB: its parameters hold 2 \"path=\" lines; one must name the folder of the tables");
    // The path ends in a separator here, and the message repeats it exactly as the parameter gave
    // it.
    const std::string missing = withSeparator(platform::joinPath(folder.path(), "V4SourceFiles"));
    database.Params = { "path=" + missing };
    EXPECT_THROW_MSG(database.Open(), EDatabaseError, missing + ": the folder of the tables does not exist");
    const std::string file = platform::joinPath(folder.path(), "file");
    // The unnamed stream creates an empty file and closes it at the end of the statement, so the
    // path exists but is no folder.
    std::ofstream { fs::path(file) };
    database.Params = { "path=" + file };
    EXPECT_THROW_MSG(database.Open(), EDatabaseError, file + ": the path of the tables is not a folder");
    EXPECT_FALSE(database.Connected());

    database.Params = { "path=" + withSeparator(folder.path()) };
    database.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(database.folder(), withSeparator(folder.path()));
    database.Close();
    EXPECT_FALSE(database.Connected());
}

TEST(Query, RunsOnlySelectStarFromATableName)
{
    SKIP_WITHOUT_FIXTURES();
    Connection c(kLeonhad / "fields");
    // Letter case, extra blanks, tabs and a split over two lines make no difference. All four must
    // give "date7.db", the name of the file on disk and not the spelling in the query.
    const std::vector<std::vector<std::string>> accepted = {
        { "select * from date7" },
        { "SELECT * FROM DATE7" },
        { "  Select \t*   From\tDate7  " },
        { "select *", "from date7" },
    };
    for (const auto& sql : accepted) {
        c.query.Close();
        c.query.SQL = sql;
        EXPECT_NO_THROW(c.query.Open()) << sql.front();
        EXPECT_EQ(c.query.TableFileName(), "date7.db");
    }
    // Several of these would lead to a table that exists: "../fields/date7" comes back to this
    // very folder, and "date7.db" is the file's full name. They are refused for their form, before
    // the question of a missing table arises.
    const char* const refused[] = {
        "",
        "select a from date7",
        "select * from date7 where 1=1",
        "select * from date7;",
        "select * from date7.db",
        "select*from date7",
        "select * from ../fields/date7",
        "select * from paradox-ascii",
        "delete from date7",
        "select * from \"date7\"",
    };
    // The first Close() ends the query that the last accepted statement left open; without it the
    // check of Active() would say nothing about the refusal.
    for (const char* text : refused) {
        c.query.Close();
        c.query.SQL = { text };
        EXPECT_THROW_MSG(c.query.Open(), EDatabaseError,
            std::string("Query \"") + text
                + "\" is refused: the data layer runs only \"select * from NAME\", NAME a table name of "
                  "letters, digits and \"_\"");
        EXPECT_FALSE(c.query.Active());
    }
}

TEST(Query, FindsTheTableFileWithoutRegardToCase)
{
    SKIP_WITHOUT_FIXTURES();
    kv::test::TempFolder folder;
    const fs::path here { folder.path() };
    // The copy has an upper-case name, so the lower-case and mixed-case queries below find it only
    // if the search ignores case, even on a file system that does not.
    fs::copy_file(kLeonhad / "fields/logical.db", here / "APPRES.DB");
    Connection c(here);
    EXPECT_EQ(c.open("appres").TableFileName(), "APPRES.DB");
    EXPECT_EQ(c.open("AppRes").RecordCount(), 4U);

    const std::string where = withSeparator(here.string());
    EXPECT_THROW_MSG(c.open("appacc"), EDatabaseError,
        where + "appacc.db: the table does not exist (no file of that name in any letter case)");
    // A folder named like the table is not the table, nor is the table missing.
    fs::create_directory(here / "appchg.db");
    EXPECT_THROW_MSG(c.open("appchg"), EDatabaseError, where + "appchg.db is not a regular file");

    // Two names that differ only in case can be made only where the file system tells them apart.
    std::error_code error;
    // Where the file system ignores case, the target already exists as APPRES.DB, so copy_file
    // returns false and sets the error instead of throwing. Only the rest of the test is skipped;
    // the checks above have already run.
    if (!fs::copy_file(kLeonhad / "fields/logical.db", here / "appres.db", error))
        GTEST_SKIP() << "the file system of " << here << " does not tell appres.db from APPRES.DB";
    // Both files hold the same bytes, and still neither is picked: the query fails until one of
    // them is gone.
    EXPECT_THROW_MSG(c.open("Appres"), EDatabaseError,
        where + ": APPRES.DB and appres.db differ only in letter case; keep one of them in the folder");
}

TEST(Query, MovesForwardThroughTheRecords)
{
    SKIP_WITHOUT_FIXTURES();
    Connection c(kLeonhad / "fields");
    TQuery& q = c.open("long");
    EXPECT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.Fields(0).FieldName(), "Id");
    EXPECT_EQ(q.Fields(0).DataType(), ftAutoInc);
    EXPECT_EQ(q.Fields(1).FieldName(), "LONG");
    EXPECT_EQ(q.Fields(1).DataType(), ftInteger);
    EXPECT_EQ(q.RecNo(), 1U);
    q.Next();
    q.Next();
    EXPECT_EQ(q.RecNo(), 3U);
    EXPECT_TRUE(q.Fields(1).IsNull());
    // Eof() is still false on the last record and turns true only with the next call of Next().
    // With 3 records, RecNo() is 3 here and the third Next() goes past the end, so a loop on
    // !Eof() visits the last record too.
    EXPECT_FALSE(q.Eof());
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Past the end, reading a value is reported as an internal error and does not return an empty
    // text, which would look like a null field.
    EXPECT_INTERNAL_ERROR(
        q.Fields(1).AsString(), "long.db: field 'LONG' has no value: the query is past its last record");
    EXPECT_INTERNAL_ERROR(q.Fields(2), "field index 2 out of range: the query has 2 fields");
    // First() also brings the query back from past the end.
    q.First();
    EXPECT_EQ(q.Fields(1).AsString(), "1");
    EXPECT_EQ(allTexts(q), (Rows { { "1", "1" }, { "2", "2" }, { "3", "" } }));

    Connection joins(kLeonhad / "joins");
    // A table without records is at Eof() from the start and stays there when moved, but its
    // fields are still known.
    TQuery& empty = joins.open("two");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.FieldCount(), 3);
    empty.Next();
    EXPECT_TRUE(empty.Eof());
}

TEST(Query, ClosingTheLastQueryDisconnectsUnlessTheConnectionIsKept)
{
    SKIP_WITHOUT_FIXTURES();
    Connection c(kLeonhad / "fields");
    // No query is open at this point, yet the connection stays: it is the closing of an open query
    // that disconnects, not the mere lack of open ones.
    c.query.Close(); // closing a closed query changes nothing
    EXPECT_TRUE(c.database.Connected());
    c.open("long");
    c.query.Close();
    EXPECT_FALSE(c.database.Connected());
    c.open("logical"); // connects again with the same parameters
    EXPECT_TRUE(c.database.Connected());
    EXPECT_TRUE(c.query.Active());

    c.database.Close(); // closes its queries
    EXPECT_FALSE(c.query.Active());
    EXPECT_TRUE(c.query.Eof());

    c.database.KeepConnection = true;
    c.open("long");
    c.query.Close();
    EXPECT_TRUE(c.database.Connected());

    // A query that outlives its database is a fault of the program, not of the tables.
    auto database = std::make_unique<TDatabase>();
    // The query does not keep its database alive. The unique_ptr lets the database go first; as
    // two plain locals, the query would be destroyed before it and the case could not arise.
    TQuery orphan(*database);
    orphan.SQL = { "select * from long" };
    database.reset();
    EXPECT_INTERNAL_ERROR(orphan.Open(), "TQuery::Open: the query's database no longer exists");
}

// The values that the fixtures' README lists, checked by hand against the stored bytes.
TEST(FieldTexts, SpotValuesOfTheFixtureTables)
{
    SKIP_WITHOUT_FIXTURES();
    {
        Connection c(kLeonhad / "fields");
        // Rows 4 and 5 hold a null date and a null time; each gives an empty text and leaves its
        // neighbour as it is.
        EXPECT_EQ(allTexts(c.open("date7")),
            (Rows { { "2018-01-01", "10:00:00" }, { "2018-02-01", "10:30:00" }, { "2018-01-02", "09:25:25" },
                { "", "10:00:00" }, { "2018-01-01", "" } }));
        // allTexts has left the query past its last record, where a value could not be read, but
        // the type belongs to the field and not to a record.
        EXPECT_EQ(c.query.Fields(0).DataType(), ftDate);
        EXPECT_EQ(c.query.Fields(1).DataType(), ftTime);
        EXPECT_EQ(allTexts(c.open("timestamp")), (Rows { { "" }, { "2020-02-01 01:00:01" } }));
        EXPECT_EQ(allTexts(c.open("logical")), (Rows { { "True" }, { "False" }, { "True" }, { "True" } }));
        // The third row tells zero from null: "0" in the first field, "" in the second.
        EXPECT_EQ(allTexts(c.open("bcd")),
            (Rows { { "1.23", "1", "0.123" }, { "-1.23", "-1", "-0.123" }, { "0", "", "0.9999" } }));
        EXPECT_EQ(c.query.Fields(2).DataType(), ftBCD);
        EXPECT_EQ(c.query.Fields(2).Size(), 32);

        // Y255: the stored bytes, NULs included, always the full size.
        TQuery& bytes = c.open("bytes");
        EXPECT_EQ(bytes.Fields(0).DataType(), ftBytes);
        EXPECT_EQ(bytes.Fields(0).Size(), 255);
        const std::string value = bytes.Fields(0).AsString();
        ASSERT_EQ(value.size(), 255U);
        // The length 7 is given because a string made from the literal alone would end at the
        // first NUL. The literal is in pieces because "\0" followed directly by the digit 2 would
        // be read as the single octal escape \02.
        EXPECT_EQ(value.substr(0, 7),
            std::string("1\0"
                        "2\0"
                        "3\0\0",
                7));

        // G250: the image without the 8-byte prefix.
        TQuery& graphic = c.open("graphic240");
        EXPECT_EQ(graphic.Fields(1).DataType(), ftGraphic);
        const std::string image = graphic.Fields(1).AsString();
        EXPECT_EQ(image.size(), 20078U);
        // "BM" is how a Windows bitmap begins, so finding it at offset 0 shows that the prefix has
        // been removed.
        EXPECT_EQ(image.substr(0, 2), "BM");
    }
    {
        Connection c(kLeonhad / "db/vc02803e2");
        const Rows rows = allTexts(c.open("DECIMAL"));
        // An ASSERT, because the lines below index rows 6 and 8 and must not run on a shorter
        // result.
        ASSERT_EQ(rows.size(), 9U);
        EXPECT_EQ(rows[8][0], "-1.387");
        EXPECT_EQ(rows[6][0], "200.36");
        EXPECT_EQ(c.query.Fields(0).DataType(), ftFloat);
    }
    {
        Connection c(kLeonhad / "db/v42b50713");
        EXPECT_EQ(allTexts(c.open("decimal")),
            (Rows { { "1", "2016-01-01", "-15.5", "-5.75" }, { "2", "2016-02-01", "15.5", "5.75" } }));
        EXPECT_EQ(c.query.Fields(3).DataType(), ftCurrency);
    }
    {
        Connection c(kLeonhad / "db");
        // HP Roman-8 "Š½ƒ¶" in Windows-1252.
        EXPECT_EQ(allTexts(c.open("roman8")), (Rows { { "\x8A\xBD\x83\xB6" } }));
        // Memo text in the table's code page, tabs and lone carriage returns as stored.
        TQuery& customers = c.open("customer");
        customers.Next();
        TField& comments = fieldNamed(customers, "Comments");
        const std::string memo = comments.AsString();
        EXPECT_EQ(comments.DataType(), ftMemo);
        EXPECT_EQ(memo.size(), 518U);
        EXPECT_EQ(memo.substr(0, 29), "\tThe length of the leader may");
    }
    {
        Connection c(kLeonhad / "areas");
        TQuery& zip = c.open("zipcodes");
        std::string city11268;
        std::string lastZip;
        std::uint64_t records = 0;
        // No First() is needed, since a query just opened stands on its first record. RecNo()
        // counts from 1, and lastZip is overwritten at each step, so it ends as the value of
        // record 43,185.
        for (; !zip.Eof(); zip.Next()) {
            ++records;
            if (zip.RecNo() == 11268)
                city11268 = zip.Fields(2).AsString();
            lastZip = zip.Fields(0).AsString();
        }
        EXPECT_EQ(records, 43185U);
        EXPECT_EQ(city11268, "True");
        EXPECT_EQ(lastZip, "99950");
    }
}

TEST(FieldTexts, NamesAreDecodedFromTheTablesCodePage)
{
    SKIP_WITHOUT_FIXTURES();
    Connection c(kTeverett / "examples");
    TQuery& q = c.open("membre"); // code page 437, which stores the names "Mari\x82" and "N\xf8 Licence"
    std::vector<std::string> names;
    for (int i = 0; i < q.FieldCount(); ++i)
        names.push_back(q.Fields(i).FieldName());
    // Field names come as UTF-8, unlike the field texts above, which are Windows-1252: the stored
    // byte 0x82 is é in code page 437 and becomes the two bytes C3 A9.
    EXPECT_NE(std::find(names.begin(), names.end(), "Mari\xC3\xA9"), names.end()); // Marié
    EXPECT_NE(std::find(names.begin(), names.end(), "N\xC2\xB0 Licence"), names.end()); // N° Licence
    EXPECT_FALSE(q.FieldNamesProblem());
}

TEST(FieldTexts, ReaderErrorsNameTheFile)
{
    SKIP_WITHOUT_FIXTURES();
    Connection c(kLeonhad / "encrypt");
    EXPECT_THROW_MSG(c.open("encrypted"), EDatabaseError,
        "encrypted.db: the table is password-protected; remove its password in Paradox and copy it "
        "again");
    EXPECT_FALSE(c.query.Active());

    Connection membre(kTeverett / "examples");
    TQuery& q = membre.open("MEMBRE");
    // The missing memo file does not stop the table from opening. The error comes only when a memo
    // value is read, and so can name the record and the field.
    EXPECT_THROW_MSG(fieldNamed(q, "Memo").AsString(), EDatabaseError,
        "MEMBRE.DB: record 1, field Memo: the value is stored in MEMBRE.MB, which is missing");
}

} // namespace
