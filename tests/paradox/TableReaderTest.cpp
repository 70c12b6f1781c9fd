// The reader on tables that our test writer builds: the variants the real fixtures lack (the damages are
// in TableDamageTest.cpp). Each test says which case it builds.

#include "base/Exceptions.h"
#include "paradox/FieldDecode.h"
#include "paradox/Table.h"
#include "platform/Platform.h"
#include "support/ExpectThrow.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kv::test;
using kv::paradox::FieldCode;
using kv::paradox::Table;

std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> s)
{
    return { s.begin(), s.end() };
}

// Every field type, with a value and with a blank.
const std::vector<FieldSpec> kAllTypes = {
    { "Name", 'A', 20 },
    { "Arrival", 'D' },
    { "Nights", 'S' },
    { "Guests", 'I' },
    { "Id", '+' },
    { "Rate", '$' },
    { "Discount", 'N' },
    { "CheckIn", 'T' },
    { "Booked", '@' },
    { "Paid", 'L' },
    { "Deposit", '#', 2 },
    { "Key", 'Y', 4 },
    { "Memo", 'M', 20 },
    { "Raw", 'B', 10 },
    { "Styled", 'F', 15 },
    { "Object", 'O', 10 },
    { "Picture", 'G', 12 },
};

std::vector<Value> fullRecord()
{
    return { Value::text("O'Brien"), Value::integer(dayNumber(1999, 12, 31)), Value::integer(-3),
        Value::integer(2147483647), Value::integer(1), Value::number(-89.5), Value::number(0.125),
        Value::integer(timeOfDay(0, 0, 0)), Value::number(timestamp(2020, 2, 1, 1, 0, 1)), Value::integer(0),
        Value::bcd("-1.23"), Value::text(std::string("\x00\x01\x02\x03", 4)), Value::blob("Sea view, quiet"),
        Value::blob(std::string(300, '\x7f')), Value::blob(std::string(3000, 'f')), Value::blob("OLE"),
        Value::blob("BM picture") };
}

std::vector<Value> blankRecord()
{
    return std::vector<Value>(kAllTypes.size());
}

TEST(TableReader, EveryTypeInEveryFileVersion)
{
    // Case: the 17 field types, a full record and a blank one, in versions 3.0, 3.5, 4.x, 5.x and 7.x,
    // keyed and not, with block sizes 1, 4 and 32 KB and header sizes that are not 0x800.
    struct Case {
        std::uint8_t version;
        const char* text;
        int blockKb;
        int headerSize;
        bool keyed;
    };
    const Case cases[] = {
        { 3, "3.0", 1, 0, true },
        { 4, "3.5", 4, 0x1000, false },
        { 9, "4.x", 32, 0, true },
        { 11, "5.x", 2, 0x1800, false },
        { 12, "7.x", 16, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TableSpec spec;
        spec.fields = kAllTypes;
        spec.fileVersionId = c.version;
        spec.blockSizeKb = c.blockKb;
        spec.headerSize = c.headerSize;
        spec.keyed = c.keyed;
        spec.codePage = 850;
        const WrittenTable written = writeTable(spec, { fullRecord(), blankRecord() });
        const auto table = openWritten(written, "appres.db");
        const auto& info = table->info();
        EXPECT_EQ(info.versionText, c.text);
        EXPECT_EQ(info.fileVersionId, c.version);
        EXPECT_EQ(info.keyed, c.keyed);
        EXPECT_EQ(info.blockSize, c.blockKb * 1024u);
        EXPECT_EQ(info.headerSize, written.headerSize);
        EXPECT_EQ(info.recordCount, 2u);
        EXPECT_EQ(info.codePage, c.version >= 5 ? 850 : 437);
        EXPECT_EQ(info.sortOrderName, c.version >= 5 ? "ANSIINTL" : "");
        ASSERT_EQ(table->fields().size(), kAllTypes.size());
        for (std::size_t i = 0; i < kAllTypes.size(); ++i) {
            EXPECT_EQ(table->fields()[i].name, kAllTypes[i].name);
            EXPECT_EQ(kv::paradox::fieldLetter(table->fields()[i].code), kAllTypes[i].type);
        }
        EXPECT_EQ(table->fields()[10].width, 17u);
        EXPECT_EQ(table->fields()[10].sizeByte, 2);

        ASSERT_TRUE(table->next());
        EXPECT_EQ(table->recordNumber(), 1u);
        using namespace kv::paradox;
        EXPECT_EQ(decodeAlpha(table->fieldBytes(0)), "O'Brien");
        EXPECT_EQ(decodeLong(table->fieldBytes(1)), dayNumber(1999, 12, 31));
        EXPECT_EQ(decodeShort(table->fieldBytes(2)), -3);
        EXPECT_EQ(decodeLong(table->fieldBytes(3)), 2147483647);
        EXPECT_EQ(decodeLong(table->fieldBytes(4)), 1);
        EXPECT_EQ(decodeDouble(table->fieldBytes(5)), -89.5);
        EXPECT_EQ(decodeDouble(table->fieldBytes(6)), 0.125);
        EXPECT_EQ(decodeLong(table->fieldBytes(7)), 0) << "midnight is a value, not a blank";
        EXPECT_EQ(decodeDouble(table->fieldBytes(8)), timestamp(2020, 2, 1, 1, 0, 1));
        EXPECT_EQ(decodeLogical(table->fieldBytes(9)), false);
        const auto bcd = decodeBcd(table->fieldBytes(10), table->fields()[10].sizeByte);
        ASSERT_TRUE(bcd.has_value());
        EXPECT_TRUE(bcd->negative);
        EXPECT_EQ(bcd->decimals, 2);
        EXPECT_EQ(bcd->digits[29], 1);
        EXPECT_EQ(bcd->digits[30], 2);
        EXPECT_EQ(bcd->digits[31], 3);
        EXPECT_EQ(bytesOf(table->fieldBytes(11)), (std::vector<std::uint8_t> { 0, 1, 2, 3 }));
        EXPECT_EQ(table->blobValue(12), "Sea view, quiet");
        EXPECT_EQ(table->blobValue(13), std::string(300, '\x7f'));
        EXPECT_EQ(table->blobValue(14), std::string(3000, 'f'));
        EXPECT_EQ(table->blobValue(15), "OLE");
        EXPECT_EQ(table->blobValue(16), "BM picture");

        ASSERT_TRUE(table->next());
        for (std::size_t i = 0; i < kAllTypes.size(); ++i) {
            const auto bytes = table->fieldBytes(i);
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
        }
        EXPECT_FALSE(decodeShort(table->fieldBytes(2)).has_value());
        EXPECT_FALSE(decodeLong(table->fieldBytes(7)).has_value());
        EXPECT_FALSE(decodeDouble(table->fieldBytes(5)).has_value());
        EXPECT_FALSE(decodeLogical(table->fieldBytes(9)).has_value());
        EXPECT_FALSE(decodeBcd(table->fieldBytes(10), 2).has_value());
        for (std::size_t i = 12; i < kAllTypes.size(); ++i)
            EXPECT_EQ(table->blobValue(i), "");
        EXPECT_FALSE(table->next());
    }
}

TEST(TableReader, FollowsTheChainNotThePhysicalOrder)
{
    // Case: 902 records, 10 a block, in a chain that runs from the last block back to the first, with
    // three stale blocks outside the chain; then the same with a short last block.
    TableSpec spec;
    spec.fields = { { "No", 'I' }, { "Room", 'A', 12 } };
    spec.recordsPerBlock = 10;
    spec.reverseChain = true;
    spec.staleBlocks = 3;
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 902; ++i)
        records.push_back({ Value::integer(i), Value::text("Room " + std::to_string(i)) });
    for (const bool shortLast : { false, true }) {
        spec.shortLastBlock = shortLast;
        const WrittenTable written = writeTable(spec, records);
        if (shortLast) {
            EXPECT_LT(written.db.size(), written.blockOffset(94) + written.blockSize);
        }
        const auto table = openWritten(written);
        EXPECT_EQ(table->info().fileBlocks, 94);
        int expected = 0;
        while (table->next()) {
            EXPECT_EQ(kv::paradox::decodeLong(table->fieldBytes(0)), expected);
            EXPECT_EQ(table->recordNumber(), static_cast<std::uint64_t>(expected) + 1);
            ++expected;
        }
        EXPECT_EQ(expected, 902);
        table->rewind();
        ASSERT_TRUE(table->next());
        EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(1)), "Room 0");
    }
}

TEST(TableReader, EmptyTables)
{
    // Case: no records and no block (first block 0), with stale blocks beside it; and a chain of one block
    // that holds no records (its last-record offset is -recordSize).
    TableSpec spec;
    spec.fields = { { "Room", 'A', 8 } };
    spec.staleBlocks = 2;
    auto table = openWritten(writeTable(spec, {}));
    EXPECT_EQ(table->info().recordCount, 0u);
    EXPECT_FALSE(table->next());

    spec.staleBlocks = 0;
    WrittenTable oneBlock = writeTable(spec, { { Value::text("101") } });
    putU32(oneBlock.db, 0x06, 0);
    putU16(oneBlock.db, oneBlock.blockOffset(1) + 4, static_cast<std::uint16_t>(-8));
    table = openWritten(oneBlock);
    EXPECT_FALSE(table->next());
}

TEST(TableReader, BlobsInEachPlace)
{
    // Case: memo, binary, formatted memo, OLE and graphic values in the leader, in type-3 slots and in
    // type-2 blocks; the graphic's 8-byte prefix is not part of the value. Read whole, and in pieces of at
    // most 64 KB that make the same bytes (a value of 200,000 bytes comes in four); from memory, and from
    // files read in place, where values of 3,000,000 bytes run across the windows mapped.
    TableSpec spec;
    spec.fields = { { "M", 'M', 30 }, { "B", 'B', 10 }, { "F", 'F', 30 }, { "O", 'O', 30 }, { "G", 'G', 40 } };
    std::vector<std::vector<Value>> records;
    const std::vector<std::pair<BlobPlace, std::size_t>> places = {
        { BlobPlace::Leader, 20 },
        { BlobPlace::Slot, 1 },
        { BlobPlace::Slot, 16 },
        { BlobPlace::Slot, 17 },
        { BlobPlace::Slot, 900 },
        { BlobPlace::Block, 5000 },
        { BlobPlace::Block, 4087 },
        { BlobPlace::Slot, 3000 },
        { BlobPlace::Block, 200000 },
        { BlobPlace::Block, 3000000 },
        { BlobPlace::Slot, 10 },
    };
    std::vector<std::string> values;
    for (std::size_t r = 0; r < places.size(); ++r) {
        std::vector<Value> row;
        for (std::size_t f = 0; f < spec.fields.size(); ++f) {
            std::string v;
            for (std::size_t i = 0; i < places[r].second; ++i)
                v += static_cast<char>('a' + (i * 7 + r + f) % 26);
            const bool leaderTooSmall = places[r].first == BlobPlace::Leader && spec.fields[f].type == 'B';
            row.push_back(Value::blob(v, leaderTooSmall ? BlobPlace::Slot : places[r].first));
            values.push_back(v);
        }
        records.push_back(row);
    }
    const WrittenTable written = writeTable(spec, records);
    ASSERT_TRUE(written.hasMb);
    const kv::test::TempFolder temp;
    const std::string path = kv::platform::joinPath(temp.path(), "appchg.db");
    saveTable(written, path);
    for (const bool fromFile : { false, true }) {
        SCOPED_TRACE(fromFile ? "from a file" : "from memory");
        const auto table = fromFile ? Table::openFile(path) : openWritten(written, "appchg.db");
        std::size_t k = 0;
        while (table->next()) {
            for (std::size_t f = 0; f < spec.fields.size(); ++f, ++k) {
                EXPECT_EQ(table->blobValue(f), values[k]) << "record " << table->recordNumber() << " field " << f;
                std::string pieces;
                std::size_t count = 0;
                table->readBlob(f, [&](std::string_view piece) {
                    EXPECT_FALSE(piece.empty());
                    EXPECT_LE(piece.size(), std::size_t { 65536 });
                    pieces += piece;
                    ++count;
                });
                EXPECT_EQ(pieces, values[k]) << "record " << table->recordNumber() << " field " << f;
                EXPECT_EQ(count, (values[k].size() + 65535) / 65536);
            }
        }
        EXPECT_EQ(k, values.size());
    }
}

// Case: more tables read at once than views can be watched: those beyond are read by copying, and every
// table reads whole.
TEST(TableReader, ManyTablesReadAtOnceAllReadWhole)
{
    const kv::test::TempFolder temp;
    TableSpec spec;
    spec.fields = { { "No", 'I' }, { "Memo", 'M', 10 } };
    spec.blockSizeKb = 1;
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 100; ++i)
        records.push_back({ Value::integer(i), Value::blob("note " + std::to_string(i)) });
    const WrittenTable written = writeTable(spec, records);
    std::vector<std::unique_ptr<Table>> tables;
    for (int t = 0; t < 80; ++t) {
        const std::string path = kv::platform::joinPath(temp.path(), "t" + std::to_string(t) + ".db");
        saveTable(written, path);
        tables.push_back(Table::openFile(path));
    }
    for (int i = 0; i < 100; ++i) {
        for (const auto& table : tables) {
            ASSERT_TRUE(table->next());
            EXPECT_EQ(*kv::paradox::decodeLong(table->fieldBytes(0)), i);
            EXPECT_EQ(table->blobValue(1), "note " + std::to_string(i));
        }
    }
    for (const auto& table : tables)
        EXPECT_FALSE(table->next());
}

TEST(TableReader, NoMbNeededWhileEveryBlobIsBlankOrInItsLeader)
{
    // Case: a memo field, values blank or held whole in the leader, and no .mb at all: reads. Then one
    // value that lives in the .mb: fails naming the missing file, at that value only.
    TableSpec spec;
    spec.fields = { { "Room", 'A', 4 }, { "Memo", 'M', 60 } };
    WrittenTable written = writeTable(spec,
        { { Value::text("101"), Value::blank() },
            { Value::text("102"), Value::blob("Trueman asks for a late check-out") } });
    EXPECT_FALSE(written.hasMb);
    auto table = openWritten(written, "approoms.db");
    ASSERT_TRUE(table->next());
    EXPECT_EQ(table->blobValue(1), "");
    ASSERT_TRUE(table->next());
    EXPECT_EQ(table->blobValue(1), "Trueman asks for a late check-out");

    written = writeTable(
        spec, { { Value::text("101"), Value::blank() }, { Value::text("102"), Value::blob(std::string(200, 'x')) } });
    damage(written, Damage::MbMissing);
    table = openWritten(written, "appchg.db");
    ASSERT_TRUE(table->next());
    EXPECT_EQ(table->blobValue(1), "");
    ASSERT_TRUE(table->next());
    EXPECT_EQ(kv::paradox::decodeAlpha(table->fieldBytes(0)), "102");
    EXPECT_THROW_MSG(table->blobValue(1), kv::EDatabaseError,
        "appchg.db: record 2, field Memo: the value is stored in appchg.mb, which is missing");
}

TEST(TableReader, OpensFilesAndFindsTheMbInAnyLetterCase)
{
    // Case: APPRES.DB with appres.mb beside it, and a table file that does not exist.
    const kv::test::TempFolder temp;
    const std::filesystem::path folder = std::filesystem::u8path(temp.path());
    TableSpec spec;
    spec.fields = { { "Comments", 'M', 11 } };
    const WrittenTable written = writeTable(spec, { { Value::blob("Quiet room, please") } });
    saveTable(written, (folder / "APPRES.DB").string(), (folder / "appres.mb").string());
    {
        // Closed before its .mb goes: Windows keeps the name of a removed file that is still open.
        const auto table = Table::openFile((folder / "APPRES.DB").string());
        EXPECT_EQ(table->fileName(), "APPRES.DB");
        ASSERT_TRUE(table->next());
        EXPECT_EQ(table->blobValue(0), "Quiet room, please");
    }
    std::filesystem::remove(folder / "appres.mb");
    {
        const auto withoutMb = Table::openFile((folder / "APPRES.DB").string());
        ASSERT_TRUE(withoutMb->next());
        EXPECT_THROW_MSG(withoutMb->blobValue(0), kv::EDatabaseError,
            "APPRES.DB: record 1, field Comments: the value is stored in APPRES.MB, which is missing");
    }
    EXPECT_THROW_MSG(Table::openFile((folder / "appitems.db").string()), kv::EDatabaseError,
        "appitems.db: the file cannot be opened: the file does not exist");
}

TEST(TableReader, CallsOutOfOrderAreInternalErrors)
{
    TableSpec spec;
    spec.fields = { { "No", 'I' }, { "Notes", 'M', 12 } };
    const auto table = openWritten(writeTable(spec, { { Value::integer(1), Value::blob("x") } }), "appres.db");
    EXPECT_INTERNAL_ERROR(table->fieldBytes(0), "fieldBytes() called without a current record");
    ASSERT_TRUE(table->next());
    EXPECT_INTERNAL_ERROR(table->fieldBytes(2), "field 2 asked of a table with 2");
    EXPECT_INTERNAL_ERROR(table->blobValue(0), "readBlob() called for a field that is not a blob");
    EXPECT_EQ(table->blobValue(1), "x");
    EXPECT_FALSE(table->next());
    EXPECT_INTERNAL_ERROR(table->fieldBytes(0), "fieldBytes() called without a current record");
    EXPECT_INTERNAL_ERROR(Table::open(nullptr, "appres.db", nullptr, ""), "Table::open needs a source for the table");
}

TEST(TableReader, TwoMbFilesDifferingOnlyInCaseRefuseTheTableAtOpen)
{
    // Case: appres.db with appres.mb and APPRES.MB beside it; the one value fits in its leader, so nothing
    // would read the .mb: the table is refused all the same, since either file could be its blob file.
    const kv::test::TempFolder temp;
    const std::filesystem::path folder = std::filesystem::u8path(temp.path());
    TableSpec spec;
    spec.fields = { { "Comments", 'M', 20 } };
    const WrittenTable written = writeTable(spec, { { Value::blob("short") } });
    saveTable(written, (folder / "appres.db").string(), "");
    std::ofstream(folder / "appres.mb") << "mb";
    std::error_code error;
    if (!std::filesystem::copy_file(folder / "appres.mb", folder / "APPRES.MB", error))
        GTEST_SKIP() << "the file system of " << folder << " does not tell appres.mb from APPRES.MB";
    EXPECT_THROW_MSG(Table::openFile((folder / "appres.db").string()), kv::EDatabaseError,
        kv::platform::joinPath(temp.path(), "")
            + ": APPRES.MB and appres.mb differ only in letter case; keep one of "
              "them in the folder");
}

TEST(TableReader, StreamsAMillionRecordTableFromDisk)
{
    // Case: the writer's streaming path (1,000,000 records straight to a file) read back by the file source.
    const kv::test::TempFolder temp;
    const std::filesystem::path path = std::filesystem::u8path(temp.path()) / "million.db";
    TableSpec spec;
    spec.fields = { { "No", 'I' } };
    spec.blockSizeKb = 32;
    writeTableFile(path.string(), spec, 1000000,
        [](std::uint64_t i) { return std::vector<Value> { Value::integer(static_cast<std::int64_t>(i)) }; });
    const auto table = Table::openFile(path.string());
    std::int64_t sum = 0;
    std::uint64_t count = 0;
    while (table->next()) {
        sum += *kv::paradox::decodeLong(table->fieldBytes(0));
        ++count;
    }
    EXPECT_EQ(count, 1000000u);
    EXPECT_EQ(sum, 499999500000);
}

} // namespace
