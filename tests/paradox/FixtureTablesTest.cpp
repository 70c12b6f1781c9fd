// The reader against the real tables of the shared fixtures: every table opens and reads whole, and the
// values the fixtures' README names by hand come out as it says.

#include "base/Exceptions.h"
#include "paradox/FieldDecode.h"
#include "paradox/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kv::paradox::FieldCode;
using kv::paradox::Table;
namespace fs = std::filesystem;

// The folder comes from the build as a macro. Tests that need it skip when it is absent, so a
// checkout without the fixtures does not fail.
const fs::path kFixtures { KV_FIXTURES_DIR };
// A std::string with a closing slash, so that it can be added to a literal as well as joined to a
// path. It must stay above kFailing, whose initializer reads it: objects in one source file are
// initialized in the order they are defined.
const std::string kLeonhad = "tables/leonhad+paradoxdriver/src/test/resources/";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would leave the helper and the test would run on. The caller's semicolon ends the
// statement.
#define SKIP_WITHOUT_FIXTURES()                                                                                        \
    if (!fs::is_directory(kFixtures))                                                                                  \
    GTEST_SKIP() << "the shared fixture tables are not at " << kFixtures

// Copies the view into a vector, since std::span has no operator== to compare with the expected
// bytes.
std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> s)
{
    return { s.begin(), s.end() };
}

// Moves `table` to record `number` (1-based, chain order).
void moveTo(Table& table, std::uint64_t number)
{
    // Starting over makes the result independent of where the table stood, so a test may ask for
    // records in any order. The cost is a walk through all the records before the one wanted.
    table.rewind();
    // recordNumber() is the record last read, so the loop ends with `number` as the current one.
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves moveTo alone: the
    // calling test goes on.
    while (table.recordNumber() < number)
        ASSERT_TRUE(table.next()) << "the table ends before record " << number;
}

std::size_t fieldIndex(const Table& table, const std::string& name)
{
    // Names are compared exactly, case included, and the first match wins.
    for (std::size_t i = 0; i < table.fields().size(); ++i)
        if (table.fields()[i].name == name)
            return i;
    // A function that returns a value cannot use ASSERT, so the failure is recorded and 0
    // returned; the caller then goes on with the first field.
    ADD_FAILURE() << "no field " << name;
    return 0;
}

std::string fieldLetters(const Table& table)
{
    // One letter for each field in table order, so a table's whole structure compares as one short
    // string: "IA$" is three fields.
    std::string letters;
    for (const auto& field : table.fields())
        letters += kv::paradox::fieldLetter(field.code);
    return letters;
}

// Reads every record and every blob; returns the error's message, or "" when the whole table read.
std::string readWhole(Table& table, std::uint64_t& records)
{
    // Counting starts at the table's current position, so a caller that has already read from it
    // must rewind first.
    records = 0;
    try {
        while (table.next()) {
            // Counted before the fields are read: when a blob fails, the record it belongs to is
            // included in the count.
            ++records;
            for (std::size_t i = 0; i < table.fields().size(); ++i) {
                // The raw bytes must have the field's full stored width, blank or not. A mismatch
                // is recorded without ending the read.
                EXPECT_EQ(table.fieldBytes(i).size(), table.fields()[i].width);
                // The value is thrown away; it is fetched because a missing or damaged blob file
                // shows itself only when a value is asked for.
                if (kv::paradox::isBlob(table.fields()[i].code))
                    table.blobValue(i);
            }
        }
    } catch (const kv::EDatabaseError& error) {
        // The first database error ends the read. Exceptions of other types pass through and fail
        // the test that called.
        return error.what();
    }
    return {};
}

// The message's tail, put after the file name. It is defined before kFailing for the same reason
// as kLeonhad.
const std::string kPassword = ": the table is password-protected; remove its password in Paradox and copy it again";

// The tables that must fail, by path below the fixtures, with the message they fail with.
struct Failing {
    // Relative to the fixtures, with forward slashes and the letter case on disk, because the
    // lookup compares it as text.
    std::string path;
    std::string message;
    // True when openFile itself throws; false when the table opens and the error comes while its
    // records are read.
    bool atOpen;
};
// Password protection shows at opening, blob trouble at the first value that needs the blob file.
// In the short file the blob's offset 0x1000 is 4096, the file's whole size, so the value would
// begin just where the file ends.
const std::vector<Failing> kFailing = {
    { kLeonhad + "encrypt/encrypted35.db", "encrypted35.db" + kPassword, true },
    { kLeonhad + "encrypt/encrypted.db", "encrypted.db" + kPassword, true },
    { kLeonhad + "encrypt/encryptedmemo.db", "encryptedmemo.db" + kPassword, true },
    { "exports/fail-encrypted/V4SourceFiles/approoms.db", "approoms.db" + kPassword, true },
    { "exports/fail-encrypted-5x/V4SourceFiles/Appres.db", "Appres.db" + kPassword, true },
    { "exports/fail-encrypted-memo/V4SourceFiles/APPITEMS.DB", "APPITEMS.DB" + kPassword, true },
    { "tables/teverett+paradoxReader/src/test/resources/examples/MEMBRE.DB",
        "MEMBRE.DB: record 1, field Memo: the value is stored in MEMBRE.MB, which is missing", false },
    { "exports/fail-missing-mb/V4SourceFiles/appchg.db",
        "appchg.db: record 1, field Memo: the value is stored in appchg.mb, which is missing", false },
    { "exports/fail-short-mb/V4SourceFiles/appres.db",
        "appres.db: record 2, field Comments: appres.mb is too short (4096 bytes) (blob at offset 0x1000 index 63, "
        "length 518 in appres.mb)",
        false },
};

TEST(FixtureTables, EveryTableReadsWholeOrFailsWithItsMessage)
{
    SKIP_WITHOUT_FIXTURES();
    std::size_t tables = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kFixtures)) {
        const std::string ext = entry.path().extension().string();
        // Other files, the blob files among them, are passed over; the table's reader opens those
        // itself.
        if (ext != ".db" && ext != ".DB")
            continue;
        ++tables;
        // generic_string() gives forward slashes on Windows too, so the path can match an entry of
        // kFailing.
        const std::string relative = fs::relative(entry.path(), kFixtures).generic_string();
        SCOPED_TRACE(relative);
        const auto failing
            = std::find_if(kFailing.begin(), kFailing.end(), [&](const Failing& f) { return f.path == relative; });
        std::unique_ptr<Table> table;
        try {
            table = Table::openFile(entry.path().string());
        } catch (const kv::EDatabaseError& error) {
            // A table that is not listed must open. This check is fatal and ends the walk, which
            // also keeps `failing` from being dereferenced at the end position below.
            ASSERT_NE(failing, kFailing.end()) << error.what();
            EXPECT_TRUE(failing->atOpen);
            EXPECT_EQ(error.what(), failing->message);
            continue;
        }
        // The other direction: a table listed as failing at opening must not get this far, while
        // one listed as failing later may.
        ASSERT_TRUE(failing == kFailing.end() || !failing->atOpen) << "opened, but should fail";
        std::uint64_t records = 0;
        const std::string error = readWhole(*table, records);
        if (failing != kFailing.end()) {
            // The whole text is compared, so the record, field and blob file it names are checked
            // too.
            EXPECT_EQ(error, failing->message);
        } else {
            EXPECT_EQ(error, "");
            // The records reached through the blocks must agree with the count in the header.
            EXPECT_EQ(records, table->info().recordCount);
            // Past the end it stays past the end; rewinding reads the same again.
            EXPECT_FALSE(table->next());
            // The second pass shows that reading to the end leaves nothing behind that changes the
            // next read.
            table->rewind();
            std::uint64_t again = 0;
            EXPECT_EQ(readWhole(*table, again), "");
            EXPECT_EQ(again, records);
        }
    }
    // Without a lower limit, an incomplete fixture folder would pass, since the loop has nothing
    // to say about tables it does not meet.
    EXPECT_GE(tables, 190u) << "fewer fixture tables than expected";
}

// The record counts of the export sets, as the fixtures' README lists them.
TEST(FixtureTables, ExportSetsHoldTheRecordCountsOfTheReadme)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        const char* set;
        std::vector<std::pair<const char*, std::uint64_t>> tables;
    };
    // The file names keep the letter case they have on disk, which varies between sets and matters
    // where the file system tells cases apart. Tables with 0 records are here on purpose: the
    // first next() must return false.
    const Case cases[] = {
        { "scalar-types",
            { { "appitems.db", 224 }, { "appclose.db", 5 }, { "appacc.db", 2 }, { "appchg.db", 4 },
                { "appchgst.db", 3 }, { "appres.db", 3 }, { "appbldgadd.db", 3 }, { "approoms.db", 2 } } },
        { "blobs",
            { { "APPITEMS.DB", 20 }, { "APPCLOSE.DB", 20 }, { "APPACC.DB", 2 }, { "APPCHG.DB", 2 },
                { "APPCHGST.DB", 1 }, { "APPRES.DB", 1 }, { "APPBLDGADD.DB", 2 }, { "APPROOMS.DB", 20 } } },
        { "large",
            { { "Appitems.DB", 43185 }, { "AppClose.db", 3218 }, { "APPACC.db", 370 }, { "appChg.DB", 58 },
                { "AppChgSt.db", 220 }, { "appres.DB", 0 }, { "AppBldgAdd.db", 2 }, { "Approoms.DB", 9 } } },
        { "versions-codepages",
            { { "Appitems.db", 239 }, { "Appclose.db", 198 }, { "Appacc.db", 3 }, { "Appchg.db", 3 },
                { "Appchgst.db", 1 }, { "Appres.db", 3 }, { "Appbldgadd.db", 2 }, { "Approoms.db", 161 } } },
        { "more-3x-demo",
            { { "APPITEMS.DB", 53 }, { "APPCLOSE.DB", 50 }, { "APPACC.DB", 28 }, { "APPCHG.DB", 36 },
                { "APPCHGST.DB", 54 }, { "APPRES.DB", 198 }, { "APPBLDGADD.DB", 50 }, { "APPROOMS.DB", 135 } } },
        { "more-dates-graphics",
            { { "appitems.db", 3 }, { "appclose.db", 3 }, { "appacc.db", 3 }, { "appchg.db", 3 }, { "appchgst.db", 3 },
                { "appres.db", 2 }, { "appbldgadd.db", 3 }, { "approoms.db", 0 } } },
        { "all-empty",
            { { "appitems.db", 0 }, { "appclose.db", 0 }, { "appacc.db", 0 }, { "appchg.db", 0 }, { "appchgst.db", 0 },
                { "appres.db", 0 }, { "appbldgadd.db", 0 }, { "approoms.db", 0 } } },
    };
    for (const Case& c : cases) {
        for (const auto& [file, records] : c.tables) {
            SCOPED_TRACE(std::string(c.set) + "/" + file);
            const auto table = Table::openFile((kFixtures / "exports" / c.set / "V4SourceFiles" / file).string());
            std::uint64_t read = 0;
            EXPECT_EQ(readWhole(*table, read), "");
            // The expected number is checked twice, against the records read and against the
            // header, so a wrong header and a wrong walk can be told apart.
            EXPECT_EQ(read, records);
            EXPECT_EQ(table->info().recordCount, records);
        }
    }
}

// Header facts of tables that show one variant each, as the fixtures' README gives them.
TEST(FixtureTables, HeadersOfEachVariant)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        std::string path;
        std::string version;
        std::uint32_t records;
        std::uint16_t headerSize;
        std::uint32_t blockSize;
        std::uint16_t codePage;
        bool keyed;
        // One letter for each field, as fieldLetters() builds it.
        std::string letters;
        std::string sortOrder;
    };
    const std::string teverett = "tables/teverett+paradoxReader/src/test/resources/examples/";
    // In these rows the 3.0 tables have header sizes such as 234 or 409 bytes, while the later
    // ones have 0x800 or, for MEMBRE.DB, 0x1000; the reader has to take the size from the file.
    // The two CUSTOMER.DB rows are different tables: 28 records in version 3.0 and 20 in 7.x.
    const Case cases[] = {
        { kLeonhad + "areas/ZIPCODES.DB", "4.x", 43185, 0x800, 2048, 437, true, "AAA", "ascii" },
        { kLeonhad + "geog/County.DB", "7.x", 3218, 0x800, 16384, 437, true, "IAAA", "ascii" },
        { kLeonhad + "areas/AREACODE.DB", "3.0", 239, 234, 1024, 437, false, "AAAAAA", "" },
        { kLeonhad + "mtdemo/KRENTAL.DB", "3.0", 198, 305, 1024, 437, true, "DANAA$AAD", "" },
        { teverett + "PCLDATA/PCL.DB", "3.0", 161, 409, 1024, 437, false, "AAAAAAAAAAAAAAAAS", "" },
        { kLeonhad + "mtdemo/CUSTOMER.DB", "3.0", 28, 348, 2048, 437, true, "AAAAAAAAA$AA", "" },
        { kLeonhad + "fields/date35.db", "3.5", 3, 0x800, 2048, 437, false, "D", "" },
        { kLeonhad + "fields/date4.db", "4.x", 3, 0x800, 2048, 850, false, "D", "ascii" },
        { kLeonhad + "fields/bcd.db", "5.x", 3, 0x800, 2048, 850, false, "###", "ascii" },
        { kLeonhad + "db/ROMAN8.db", "4.x", 1, 0x800, 2048, 0, false, "A", "BLROM800" },
        { kLeonhad + "db/GENERAL.DB", "5.x", 3, 0x800, 2048, 936, true, "IA$", "china" },
        { kLeonhad + "db/vf5f18288/fields.db", "5.x", 1, 0x800, 4096, 850, false, "FFOOGG#Y", "ascii" },
        { kLeonhad + "db/CUSTOMER.DB", "7.x", 20, 0x800, 2048, 1252, true, "+AAAAAAAMD", "ANSII850" },
        { kLeonhad + "fields/timestamp.db", "5.x", 2, 0x800, 2048, 850, false, "@", "ascii" },
        { kLeonhad + "fields/date7.db", "5.x", 5, 0x800, 2048, 850, false, "DT", "ascii" },
        { kLeonhad + "fields/logical.db", "5.x", 4, 0x800, 2048, 1252, false, "L", "ANSII850" },
        { kLeonhad + "joins/two.db", "5.x", 0, 0x800, 2048, 850, true, "IIA", "ascii" },
        { teverett + "MEMBRE.DB", "7.x", 6, 0x1000, 16384, 437, true, "", "intl" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto table = Table::openFile((kFixtures / c.path).string());
        const auto& info = table->info();
        EXPECT_EQ(info.versionText, c.version);
        EXPECT_EQ(info.recordCount, c.records);
        EXPECT_EQ(info.headerSize, c.headerSize);
        EXPECT_EQ(info.blockSize, c.blockSize);
        EXPECT_EQ(info.codePage, c.codePage);
        EXPECT_EQ(info.keyed, c.keyed);
        EXPECT_EQ(info.sortOrderName, c.sortOrder);
        // The letters are compared where the row gives them. MEMBRE.DB, with its 92 fields, has
        // its letters checked in the next test.
        if (!c.letters.empty()) {
            EXPECT_EQ(fieldLetters(*table), c.letters);
        }
    }
}

TEST(FixtureTables, MembreHas92FieldsWithNamesInItsCodePage)
{
    SKIP_WITHOUT_FIXTURES();
    const auto table
        = Table::openFile((kFixtures / "tables/teverett+paradoxReader/src/test/resources/examples/MEMBRE.DB").string());
    // Fatal, because the checks below mean little if the field list is wrong.
    ASSERT_EQ(table->fields().size(), 92u);
    std::vector<std::string> names;
    for (const auto& field : table->fields())
        names.push_back(field.name);
    // Names keep their bytes as stored (cp437), with no conversion.
    EXPECT_NE(std::find(names.begin(), names.end(), "Mari\x82"), names.end());
    // In cp437 the byte 0xF8 is the degree sign, and 0x82 above is an e with an acute accent. A
    // conversion to UTF-8 would turn either into two bytes and the search would fail.
    EXPECT_NE(std::find(names.begin(), names.end(), "N\xf8 Licence"), names.end());
    // This checks which types occur, not their order or number.
    for (const char letter : fieldLetters(*table))
        EXPECT_NE(std::string("A$+DGILMS").find(letter), std::string::npos) << letter;
}

TEST(FixtureTables, MembreFailsExactlyAtTheEightValuesThatNeedItsMissingMb)
{
    SKIP_WITHOUT_FIXTURES();
    // MEMBRE.DB's repository has no .MB: 8 of its blob values live there, the other 4 are blank; every
    // other field of every record still reads.
    const auto table
        = Table::openFile((kFixtures / "tables/teverett+paradoxReader/src/test/resources/examples/MEMBRE.DB").string());
    // readWhole() stops at the first error, so this test walks the records itself and catches the
    // error value by value.
    int missing = 0;
    int blank = 0;
    while (table->next()) {
        for (std::size_t i = 0; i < table->fields().size(); ++i) {
            if (!kv::paradox::isBlob(table->fields()[i].code))
                continue;
            try {
                // When blobValue() throws, control leaves before the count below, so a value is
                // counted as blank or as missing, not both.
                EXPECT_EQ(table->blobValue(i), "");
                ++blank;
            } catch (const kv::EDatabaseError& error) {
                // The expected text is built from the current position, which proves that the
                // message names the very record and field that failed.
                EXPECT_EQ(std::string(error.what()),
                    "MEMBRE.DB: record " + std::to_string(table->recordNumber()) + ", field " + table->fields()[i].name
                        + ": the value is stored in MEMBRE.MB, which is missing");
                ++missing;
            }
        }
    }
    // After next() has returned false, the record number stays at the last record. Six records
    // with 12 blob values make two blob fields in each.
    EXPECT_EQ(table->recordNumber(), 6u);
    EXPECT_EQ(missing, 8);
    EXPECT_EQ(blank, 4);
}

TEST(FixtureTables, ZipcodesReadsIntoItsShortLastBlock)
{
    SKIP_WITHOUT_FIXTURES();
    const auto table = Table::openFile((kFixtures / kLeonhad / "areas/ZIPCODES.DB").string());
    moveTo(*table, 11268);
    // The field is read as stored first, so that the decoded text and the bytes behind it can both
    // be checked.
    const std::vector<std::uint8_t> city = bytesOf(table->fieldBytes(fieldIndex(*table, "City")));
    EXPECT_EQ(kv::paradox::decodeAlpha(city), "True");
    // "True" is four characters, but the bytes cover the field's full width; the text ends at the
    // zero byte checked next.
    EXPECT_EQ(city.size(), 25u);
    EXPECT_EQ(std::vector<std::uint8_t>(city.begin(), city.begin() + 5),
        (std::vector<std::uint8_t> { 0x54, 0x72, 0x75, 0x65, 0x00 }));
    moveTo(*table, 22938);
    EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(fieldIndex(*table, "City"))), "Truesdale");
    // 43185 is the table's record count, so this is its last record and the next() below must find
    // nothing more.
    moveTo(*table, 43185);
    EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(fieldIndex(*table, "Zip"))), "99950");
    EXPECT_FALSE(table->next());
}

TEST(FixtureTables, ScalarBytesAsTheReadmeGivesThem)
{
    SKIP_WITHOUT_FIXTURES();
    struct Case {
        std::string path;
        std::uint64_t record;
        std::string field;
        std::vector<std::uint8_t> bytes;
    };
    // A BCD field with all 17 bytes zero, which is blank.
    const std::vector<std::uint8_t> zeros17(17, 0);
    // Raw bytes are compared, so an error here lies in the reader and not in the decoding. Several
    // rows are values that can be worked out: the date is day 736695, 2018-01-01; the time is
    // 0x02255100 = 36,000,000 milliseconds, ten o'clock; Money is -5.75; field A of bcd.db is
    // -1.23.
    const Case cases[] = {
        { "fields/bcd.db", 1, "C",
            { 0xe0, 0x12, 0x29, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x98, 0x0b, 0x00, 0xe0, 0x00, 0x00, 0xbf, 0x4a } },
        { "fields/bcd.db", 2, "A",
            { 0x42, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xdc } },
        { "fields/bcd.db", 3, "B", zeros17 },
        { "fields/date7.db", 1, "DATE", { 0x80, 0x0b, 0x3d, 0xb7 } },
        { "fields/date7.db", 1, "TIME", { 0x82, 0x25, 0x51, 0x00 } },
        { "fields/timestamp.db", 2, "Timestamp", { 0xc2, 0xcc, 0xf9, 0x8a, 0xcb, 0x19, 0x34, 0x00 } },
        { "fields/logical.db", 2, "BOOL", { 0x80 } },
        { "fields/long.db", 3, "LONG", { 0, 0, 0, 0 } },
        { "db/vc02803e2/DECIMAL.DB", 9, "DECIMAL", { 0x40, 0x09, 0xce, 0xd9, 0x16, 0x87, 0x2b, 0x01 } },
        { "db/v42b50713/DECIMAL.DB", 1, "Money", { 0x3f, 0xe8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " record " + std::to_string(c.record) + " " + c.field);
        // Opened anew for each row, so no row depends on the position another one left.
        const auto table = Table::openFile((kFixtures / kLeonhad / c.path).string());
        moveTo(*table, c.record);
        EXPECT_EQ(bytesOf(table->fieldBytes(fieldIndex(*table, c.field))), c.bytes);
    }
}

TEST(FixtureTables, AreacodesTextAndRoman8Bytes)
{
    SKIP_WITHOUT_FIXTURES();
    // Not const, because the pointer is reused below; the assignment releases the first table.
    auto table = Table::openFile((kFixtures / kLeonhad / "db/AREACODES.DB").string());
    moveTo(*table, 45);
    EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(fieldIndex(*table, "Cities"))),
        "Ann Arbor, Monroe, Detroit/Wayne Airport [DTW] (278 will overlay 734)");
    table = Table::openFile((kFixtures / kLeonhad / "db/ROMAN8.db").string());
    moveTo(*table, 1);
    // The four bytes come back as stored: decodeAlpha does not convert the character set.
    EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(0)), "\xeb\xf8\xbe\xf4");
}

TEST(FixtureTables, BlobsFromLeaderType3AndType2Blocks)
{
    SKIP_WITHOUT_FIXTURES();
    // graphic240: type-2 block of 20,086 bytes, whose first 8 are the prefix.
    auto table = Table::openFile((kFixtures / kLeonhad / "fields/graphic240.db").string());
    moveTo(*table, 1);
    std::string value = table->blobValue(fieldIndex(*table, "Graph"));
    // 20,086 less the 8 bytes of prefix is 20,078.
    EXPECT_EQ(value.size(), 20078u);
    // The bytes are "BM" and then the low half of a bitmap's file size, 0x4E6E = 20,078. That
    // equals the value's length, so the prefix was cut at the right place.
    EXPECT_EQ(value.substr(0, 4), "\x42\x4d\x6e\x4e");

    // ole: one 365,928-byte type-2 block.
    table = Table::openFile((kFixtures / kLeonhad / "fields/ole.db").string());
    moveTo(*table, 1);
    value = table->blobValue(fieldIndex(*table, "OLE"));
    // Here the value is as long as the block, so no prefix is taken off.
    EXPECT_EQ(value.size(), 365928u);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(value.substr(0, 4), std::string("\x01\x00\x00\x02", 4));
    EXPECT_NE(value.find("Paradox Document"), std::string::npos);

    // CUSTOMER record 2: slot 63 of a type-3 block, 518 bytes, starting with a tab.
    table = Table::openFile((kFixtures / kLeonhad / "db/CUSTOMER.DB").string());
    moveTo(*table, 2);
    value = table->blobValue(fieldIndex(*table, "Comments"));
    // Longer than the 100-byte leader, so this text has to come from the blob file.
    EXPECT_EQ(value.size(), 518u);
    EXPECT_EQ(value.substr(0, 26), "\tThe length of the leader ");

    // CUSTOMER: 1 value in the leader, 3 in type-3 slots, 1 in a type-2 block, 15 blank.
    table->rewind();
    // The rewind above is needed, as the table stands at record 2 and the counts below are for the
    // whole table.
    int blank = 0;
    int inLeader = 0;
    int inMb = 0;
    const std::size_t comments = fieldIndex(*table, "Comments");
    while (table->next()) {
        const auto bytes = table->fieldBytes(comments);
        // The leader takes bytes 0 to 99 and the offset with its slot 100 to 103, so the
        // little-endian length is at 104 to 107. The top byte is made unsigned before the shift,
        // because 128 or more shifted by 24 does not fit an int.
        const std::uint32_t length
            = bytes[104] | (bytes[105] << 8) | (bytes[106] << 16) | (static_cast<std::uint32_t>(bytes[107]) << 24);
        const std::string memo = table->blobValue(comments);
        EXPECT_EQ(memo.size(), length);
        if (memo.empty())
            ++blank;
        else if (length <= 100)
            ++inLeader;
        else
            ++inMb;
        // Where the value is in the .mb, the leader holds a copy of its first 100 bytes.
        if (length > 100) {
            EXPECT_EQ(memo.substr(0, 100), std::string(bytes.begin(), bytes.begin() + 100));
        }
    }
    // 15 + 1 + 4 is 20, the table's record count; the 4 are the three slot values and the one with
    // a block of its own.
    EXPECT_EQ(blank, 15);
    EXPECT_EQ(inLeader, 1);
    EXPECT_EQ(inMb, 4);
}

TEST(FixtureTables, TableWithBlobFieldsReadsWithoutItsMbWhileNoValueNeedsIt)
{
    SKIP_WITHOUT_FIXTURES();
    // APPROOMS.DB of the "blobs" set: a memo field, every memo blank, no .mb beside it.
    const auto table = Table::openFile((kFixtures / "exports/blobs/V4SourceFiles/APPROOMS.DB").string());
    std::uint64_t records = 0;
    // Opening must not insist on the blob file: its absence is an error only for a value stored
    // there, as the MEMBRE.DB test shows.
    EXPECT_EQ(readWhole(*table, records), "");
    EXPECT_EQ(records, 20u);
}

TEST(FixtureTables, MbIsFoundBesideTheTableInAnyLetterCase)
{
    SKIP_WITHOUT_FIXTURES();
    // APPRES.DB + APPRES.MB (blobs set), and Appclose.DB + Appclose.MB (bytes-nul set).
    for (const char* path : { "exports/blobs/V4SourceFiles/APPRES.DB", "exports/bytes-nul/V4SourceFiles/Appclose.DB",
             "exports/versions-codepages/V4SourceFiles/Appbldgadd.db" }) {
        SCOPED_TRACE(path);
        const auto table = Table::openFile((kFixtures / path).string());
        std::uint64_t records = 0;
        // A blob file that was needed and not found would come back here as the "which is missing"
        // message.
        EXPECT_EQ(readWhole(*table, records), "");
        // An empty table would also read without error and prove nothing about finding the blob
        // file.
        EXPECT_GT(records, 0u);
    }
}

} // namespace
