// What the reader says of damaged tables our test writer builds: each damage its own message, naming the
// file and the place. Each test says which case it builds.

#include "base/Exceptions.h"
#include "paradox/FieldDecode.h"
#include "paradox/Table.h"
#include "platform/Platform.h"
#include "support/ExpectThrow.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace kv::test;
using kv::paradox::Table;
// What the reader says about each damage of the writer's, on a table of two blocks whose first record's
// memo is in a type-3 slot (blob damages) or on a plain table (the others).
TEST(TableReader, EachDamageHasItsMessage)
{
    struct Case {
        Damage damage;
        bool atOpen;
        std::string message;
    };
    // Layout: header 0x800, blocks of 1 KB; block 1 at 0x800, block 2 at 0xC00; records of 60 bytes,
    // 3 a block, 5 records; the first memo at offset 0x1000 in slot 63.
    const std::string blob = " (blob at offset 0x1000 index 63, length 100 in appres.mb)";
    const Case cases[] = {
        { Damage::HeaderCut, true, "appres.db: the file is 2047 bytes long, shorter than its 2048-byte header" },
        { Damage::TooShortForHeader, true,
            "appres.db: the file is 40 bytes long, too short for a Paradox table header" },
        { Damage::NotParadox, true,
            "appres.db: not a Paradox table (file type 0x20, version 0x20, block size 103 KB, header size 29281)" },
        { Damage::IndexFile, true, "appres.db: the file is a primary index (.PX) of a Paradox table, not a table" },
        { Damage::PasswordProtected, true,
            "appres.db: the table is password-protected; remove its password in Paradox and copy it again" },
        { Damage::UnknownFieldType, true,
            "appres.db: field 1 has the type code 0x2A, which is not a Paradox field type" },
        { Damage::ImpossibleFieldSize, true, "appres.db: field 1 (type A) has the impossible size 0" },
        { Damage::RecordSizeMismatch, true,
            "appres.db: the header's record size is 61 bytes, but its fields add up to 60" },
        { Damage::FirstBlockPastEnd, true, "appres.db: the header's first block is 3, but the file has 2 blocks" },
        { Damage::LinkPastEnd, true,
            "appres.db: block 1 (offset 0x800) links to block 4000, but the file has 2 blocks" },
        { Damage::ChainLoop, true,
            "appres.db: block 2 (offset 0xC00) links back to block 1, which the chain has already passed (a loop)" },
        { Damage::ImpossibleRecordCount, true,
            "appres.db: block 1 (offset 0x800) gives an impossible record count (last record at 1024 for records "
            "of 60 bytes in a block of 1024)" },
        { Damage::BlockCut, true,
            "appres.db: block 2 (offset 0xC00) is cut short: its 2 records need 126 bytes, but the file ends 125 "
            "bytes into it" },
        { Damage::CountMismatch, true, "appres.db: the block chain holds 5 records, but the header says 6" },
        { Damage::MbMissing, false,
            "appres.db: record 1, field Memo: the value is stored in appres.mb, which is missing" },
        { Damage::MbCut, false, "appres.db: record 1, field Memo: appres.mb is too short (4096 bytes)" + blob },
        { Damage::BlobLengthMismatch, false,
            "appres.db: record 1, field Memo: its slot holds 101 bytes, not 100" + blob },
        { Damage::SlotIndexBeyond63, false,
            "appres.db: record 1, field Memo: the slot index 70 is beyond 63 (blob at offset 0x1000 index 70, length "
            "100 in appres.mb)" },
        { Damage::SlotDeleted, false,
            "appres.db: record 1, field Memo: its slot is empty (the value was deleted)" + blob },
        { Damage::BlobOffsetPastMb, false,
            "appres.db: record 1, field Memo: appres.mb is too short (8192 bytes) (blob at offset 0x12000 index 63, "
            "length 100 in appres.mb)" },
    };
    TableSpec spec;
    spec.fields = { { "Room", 'A', 30 }, { "Memo", 'M', 30 } };
    spec.blockSizeKb = 1;
    spec.recordsPerBlock = 3;
    spec.fileVersionId = 9;
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 5; ++i)
        records.push_back({ Value::text("Room " + std::to_string(i)), Value::blob(std::string(100, 'm')) });
    // Read from memory, and from files, which are read in place where they can be mapped.
    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    for (const Case& c : cases) {
        for (const bool fromFile : { false, true }) {
            SCOPED_TRACE(c.message + (fromFile ? " (from a file)" : " (from memory)"));
            WrittenTable written = writeTable(spec, records);
            ASSERT_EQ(written.headerSize, 0x800);
            damage(written, c.damage);
            std::filesystem::remove(kv::platform::joinPath(folder.path(), "appres.mb"));
            if (fromFile)
                saveTable(written, path);
            std::string message;
            bool atOpen = true;
            try {
                const auto table = fromFile ? Table::openFile(path) : openWritten(written, "appres.db");
                atOpen = false;
                while (table->next())
                    table->blobValue(1);
            } catch (const kv::EDatabaseError& error) {
                message = error.what();
            }
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(atOpen, c.atOpen);
        }
    }
}

// Another program cuts a table's file short while it is read (read in place, the file mapped): every such
// table fails with a message naming the file, and none stops the process or reads to its end as if whole.
TEST(TableReader, AFileCutShortWhileItIsReadFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows maps no file (others could then not cut it short or write it anew)";
#endif
    struct Case {
        const char* what;
        bool cutMb;
        std::uint64_t afterRecord; // the file is cut once this record and its memo were read
        std::uint64_t keep; // bytes kept of the file
        std::string message;
    };
    // Layout: header 0x800, blocks of 32 KB (block 1 at 0x800, block 2 at 0x8800), records of 40 bytes,
    // 100 a block, 200 records; record n's memo of 5000 bytes in a single-value block at 0x1000 + (n - 1) *
    // 0x2000 of the .mb (record 200's at 0x18F000, ending at 0x190391).
    const Case cases[] = {
        { "the .db, at a page inside the first block's records", false, 1, 0x1000,
            "appres.db: block 1 (offset 0x800) cannot be read" },
        { "the .db, inside a page of the first block's records", false, 1, 0x1234,
            "appres.db: block 2 (offset 0x8800) cannot be read" },
        { "the .db, before the second block", false, 1, 0x8800, "appres.db: block 2 (offset 0x8800) cannot be read" },
        { "the .db, inside the last block's records", false, 150, 0x9000,
            "appres.db: block 2 (offset 0x8800) cannot be read" },
        { "the .mb, at the page of the next value", true, 1, 0x3000,
            "appres.db: record 2, field Memo: appres.mb cannot be read (blob at offset 0x3000 index 255, length "
            "5000 in appres.mb)" },
        { "the .mb, inside the next value", true, 1, 0x3100,
            "appres.db: record 2, field Memo: appres.mb cannot be read (blob at offset 0x3000 index 255, length "
            "5000 in appres.mb)" },
        { "the .mb, inside the last page of the last value", true, 199, 0x190100,
            "appres.db: appres.mb cannot be read: it became shorter while it was read" },
    };
    TableSpec spec;
    spec.fields = { { "Room", 'A', 10 }, { "Memo", 'M', 30 } };
    spec.blockSizeKb = 32;
    spec.recordsPerBlock = 100;
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 200; ++i)
        records.push_back({ Value::text("Room " + std::to_string(i)), Value::blob(std::string(5000, 'm')) });
    const WrittenTable written = writeTable(spec, records);
    ASSERT_EQ(written.chain.size(), 2u);
    ASSERT_EQ(written.mbBlobs.back().blockOffset, 0x18F000u);

    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    std::vector<std::uint8_t> bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saveTable(written, path);
        std::string message;
        std::unique_ptr<Table> table;
        bool moving = false;
        try {
            table = Table::openFile(path);
            for (;;) {
                moving = true;
                if (!table->next())
                    break;
                moving = false;
                const std::span<const std::uint8_t> record = table->recordBytes();
                bytes.assign(record.begin(), record.end()); // as the export reads them
                table->blobValue(1);
                if (table->recordNumber() == c.afterRecord)
                    std::filesystem::resize_file(
                        kv::platform::joinPath(folder.path(), c.cutMb ? "appres.mb" : "appres.db"), c.keep);
            }
        } catch (const kv::EDatabaseError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(bytes.size(), 40u);
        // A move that failed leaves no current record: the bytes of the one before may lie in a window of the
        // file that is no longer mapped.
        if (moving)
            EXPECT_INTERNAL_ERROR(table->recordBytes(), "recordBytes() called without a current record");
    }
}

// Every view of a file the platform can watch taken, so that tables opened meanwhile are read by copying,
// as on Windows, where nothing is mapped.
class AllViewsTaken {
public:
    explicit AllViewsTaken(const std::string& folder)
    {
        const std::string path = kv::platform::joinPath(folder, "views.bin");
        std::ofstream(path, std::ios::binary) << std::string(4096, 'v');
        EXPECT_EQ(m_file.open(path), 0);
        for (auto& view : m_views)
            view.map(m_file, 0, 4096);
    }

private:
    kv::platform::InputFile m_file;
    std::array<kv::platform::FileView, 64> m_views;
};

// Another program cuts a table's file short and gives it back its length (what was cut reads as zeros)
// while the table is read, through the mapped reader and the copying one: the table fails, with or without
// salvage, however much of the chain still reads as sound; none reads to its end as if whole.
TEST(TableReader, AFileCutAndGivenBackItsLengthWhileItIsReadFails)
{
    struct Case {
        const char* what;
        bool cutMb;
        std::uint64_t afterRecord; // the file is cut and given back its length once this record was read
        std::uint64_t keepBlocks; // blocks of the .db kept (for the .mb, 4 KB units)
        std::string mapped; // the failure read through the mapped reader
        std::string copied; // ... and the copying one, which holds 64 KB at a time
    };
    const std::string again = ": the file changed while it was read; copy the tables again with the V4 program closed";
    // Layout: header 0x800, blocks of 4 KB, 30 records of 120 bytes a block, 900 records in 30 blocks; the
    // copying reader holds blocks 1 to 16 in one read. A block read as zeros holds one record and ends
    // the chain.
    const Case cases[] = {
        { "the .db past the first block, after the first record", false, 1, 1,
            "appres.db: 31 of 900 records were read" + again, "appres.db: 481 of 900 records were read" + again },
        { "the .db inside the last block, after record 880", false, 880, 29, "appres.db" + again, "appres.db" + again },
        { "the .db past the first block, after the last record", false, 900, 1, "appres.db" + again,
            "appres.db" + again },
        { "the .mb past its first unit, after the last record", true, 900, 1,
            "appres.db: appres.mb changed while it was read; copy the tables again with the V4 program closed",
            "appres.db: appres.mb changed while it was read; copy the tables again with the V4 program closed" },
    };
    TableSpec spec;
    spec.fields = { { "N", 'I' }, { "Room", 'A', 96 }, { "Memo", 'M', 20 } };
    spec.blockSizeKb = 4;
    spec.recordsPerBlock = 30;
    std::vector<std::vector<Value>> records;
    for (int i = 1; i <= 900; ++i)
        records.push_back({ Value::integer(i), Value::text("Room " + std::to_string(i)),
            Value::blob("a memo of record " + std::to_string(i) + std::string(80, '.')) });
    const WrittenTable written = writeTable(spec, records);
    ASSERT_EQ(written.chain.size(), 30u);
    ASSERT_EQ(written.recordSize, 120u);

    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    for (const bool copying : { false, true }) {
        std::optional<AllViewsTaken> taken;
        if (copying)
            taken.emplace(folder.path());
        for (const Case& c : cases) {
            for (const bool salvage : { false, true }) {
                SCOPED_TRACE(std::string(c.what) + (copying ? ", copying" : ", mapped") + (salvage ? ", salvage" : ""));
                saveTable(written, path);
                const std::string cut = kv::platform::joinPath(folder.path(), c.cutMb ? "appres.mb" : "appres.db");
                const auto size = std::filesystem::file_size(cut);
                const std::uint64_t keep
                    = c.cutMb ? c.keepBlocks * 4096 : written.blockOffset(written.chain[c.keepBlocks]);
                std::string message;
                std::uint64_t read = 0;
                try {
                    const auto table = Table::openFile(path, salvage);
                    while (table->next()) {
                        table->blobValue(2);
                        ++read;
                        if (table->recordNumber() == c.afterRecord) {
                            // Another program's, in the moment between two records.
                            std::thread([&] {
                                std::filesystem::resize_file(cut, keep);
                                std::filesystem::resize_file(cut, size);
                            }).join();
                        }
                    }
                } catch (const kv::EDatabaseError& error) {
                    message = error.what();
                }
#ifdef _WIN32
                EXPECT_EQ(message, c.copied); // nothing is mapped on Windows
#else
                EXPECT_EQ(message, copying ? c.copied : c.mapped);
#endif
                EXPECT_GE(read, c.afterRecord);
            }
        }
    }
}

// The tables copied again while one is read: its .mb, opened only when the first value needs it, is then
// another file than the one beside the table when it was opened, and does not belong with it.
TEST(TableReader, AnMbCopiedAgainBeforeItsFirstValueIsReadFails)
{
    TableSpec spec;
    spec.fields = { { "Memo", 'M', 11 } };
    const WrittenTable written = writeTable(spec, { { Value::blob(std::string(300, 'm')) } });
    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    const std::string mb = kv::platform::joinPath(folder.path(), "appres.mb");
    for (const bool salvage : { false, true }) {
        SCOPED_TRACE(salvage ? "salvage" : "no salvage");
        saveTable(written, path);
        const auto table = Table::openFile(path, salvage);
        // A copy put in its place, as a copying program does: a new file under the old name.
        std::filesystem::copy_file(mb, mb + ".copy");
        std::filesystem::rename(mb + ".copy", mb);
        std::string message;
        try {
            ASSERT_TRUE(table->next());
            table->blobValue(0);
            table->next();
        } catch (const kv::EDatabaseError& error) {
            message = error.what();
        }
        // With salvage the value is left out at first, and the table fails at its end all the same.
        EXPECT_EQ(message,
            "appres.db: appres.mb changed while it was read; copy the tables again with the V4 program closed");
    }
}

// Exports raced by a program that cuts the table short and gives it back its length at any moment: every
// read either gives every record as written or fails; none ends early, or with zeros for records, as if
// the table were whole.
TEST(TableReader, ATableCutAndExtendedAtAnyMomentIsReadWholeOrFails)
{
    TableSpec spec;
    spec.fields = { { "N", 'I' }, { "Room", 'A', 96 } };
    spec.blockSizeKb = 4;
    std::vector<std::vector<Value>> records;
    for (int i = 1; i <= 4000; ++i)
        records.push_back({ Value::integer(i), Value::text("Room " + std::to_string(i)) });
    const WrittenTable written = writeTable(spec, records);
    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    int failed = 0;
    for (const bool copying : { false, true }) {
        std::optional<AllViewsTaken> taken;
        if (copying)
            taken.emplace(folder.path());
        for (int attempt = 0; attempt < 20; ++attempt) {
            saveTable(written, path);
            const auto size = std::filesystem::file_size(path);
            std::uint64_t read = 0;
            bool whole = true;
            std::atomic<bool> reading { true };
            // Every fourth attempt the read pauses halfway and the cut comes then, so that some cuts land
            // while the table is read however fast the machine; the others come at a moment left to chance.
            const bool cutHalfway = attempt % 4 == 0;
            std::atomic<bool> halfway { false };
            std::thread cutter;
            try {
                const auto table = Table::openFile(path, attempt % 2 == 1);
                // From the moment the table is open: a cut before it is a table damaged before the export.
                cutter = std::thread([&] {
                    std::mt19937 random(static_cast<unsigned>(attempt));
                    if (cutHalfway)
                        halfway.wait(false);
                    else
                        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
                    std::error_code ignored;
                    std::filesystem::resize_file(path, written.blockOffset(written.chain[1]), ignored);
                    std::filesystem::resize_file(path, size, ignored);
                    reading.wait(true);
                });
                while (table->next()) {
                    ++read;
                    whole = whole && kv::paradox::decodeLong(table->fieldBytes(0)) == static_cast<std::int32_t>(read);
                    if (cutHalfway && read == 2000) {
                        halfway = true;
                        halfway.notify_all();
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                }
                EXPECT_EQ(read, 4000u);
                EXPECT_TRUE(whole);
            } catch (const kv::EDatabaseError&) {
                ++failed;
            }
            halfway = true;
            halfway.notify_all();
            reading = false;
            reading.notify_all();
            if (cutter.joinable())
                cutter.join();
        }
    }
    // The cuts halfway land while the table is read (the others may come after it was read whole).
    EXPECT_GE(failed, 10);
}

// A folder, a pipe or a link to a device in the place of the .mb is not a regular file, not a missing one.
TEST(TableReader, SomethingNotAFileInThePlaceOfTheMbIsNotARegularFile)
{
    TableSpec spec;
    spec.fields = { { "Memo", 'M', 11 } };
    const WrittenTable written = writeTable(spec, { { Value::blob(std::string(300, 'm')) } });
    const TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "appres.db");
    const std::string mb = kv::platform::joinPath(folder.path(), "APPRES.MB");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        { "a folder", [&] { std::filesystem::create_directory(mb); } },
#ifndef _WIN32
        { "a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", mb); } },
#endif
    };
    for (const auto& [what, put] : cases) {
        SCOPED_TRACE(what);
        saveTable(written, path);
        std::filesystem::remove(kv::platform::joinPath(folder.path(), "appres.mb"));
        std::filesystem::remove_all(mb);
        put();
        const auto table = Table::openFile(path);
        ASSERT_TRUE(table->next());
        EXPECT_THROW_MSG(table->blobValue(0), kv::EDatabaseError,
            "appres.db: record 1, field Memo: the value is stored in APPRES.MB, which is not a regular file");
    }
}

// A field name is written into the script as a column; a header whose names Paradox could not have made
// is refused at open, naming the file and the field's number.
TEST(TableReader, HostileAndDamagedFieldNamesAreRefused)
{
    struct Case {
        std::vector<std::string> names;
        std::string message; // empty: the names are fine
    };
    const Case cases[] = {
        { { "Room", "x\r\nGO\r\nDROP TABLE AppRes" },
            "appres.db: the name of field 2 holds the control character 0xD, which no field name may hold" },
        { { "a\nb" }, "appres.db: the name of field 1 holds the control character 0xA, which no field name may hold" },
        { { "Room", "Tab\there" },
            "appres.db: the name of field 2 holds the control character 0x9, which no field name may hold" },
        { { "Del\x7F" },
            "appres.db: the name of field 1 holds the control character 0x7F, which no field name may hold" },
        { { "Room", "" }, "appres.db: field 2 has no name" },
        // Blanks, brackets and letters beyond ASCII are a name's own; names the server would take for one
        // column are the data layer's to judge, in the table's code page.
        { { "Room No", "a]b", "Caf\x82", "CAF\x90", "ROOM NO" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TableSpec spec;
        for (const std::string& name : c.names)
            spec.fields.push_back({ name, 'S' });
        const WrittenTable written = writeTable(spec, { std::vector<Value>(c.names.size()) });
        std::string message;
        try {
            openWritten(written, "appres.db");
        } catch (const kv::EDatabaseError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(TableReader, RecordsLargerThanABlockAndSecondaryIndexFiles)
{
    // Case: a 1,020-byte record in a header that claims 1 KB blocks; then the file types of secondary
    // indexes, which are refused by name.
    TableSpec spec;
    spec.fields = { { "A", 'A', 255 }, { "B", 'A', 255 }, { "C", 'A', 255 }, { "D", 'A', 255 } };
    WrittenTable written
        = writeTable(spec, { { Value::text("x"), Value::text("y"), Value::text("z"), Value::text("w") } });
    written.db[0x05] = 1;
    auto failure = [](const WrittenTable& table) {
        try {
            openWritten(table, "appitems.db");
        } catch (const kv::EDatabaseError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(failure(written), "appitems.db: records of 1020 bytes do not fit in blocks of 1024 bytes");
    const std::pair<std::uint8_t, const char*> kinds[] = {
        { 3, "a secondary index (.Xnn)" },
        { 4, "a secondary index (.Ynn)" },
        { 6, "a composite secondary index (.XGn)" },
        { 7, "a composite secondary index (.YGn)" },
    };
    for (const auto& [type, kind] : kinds) {
        written.db[0x04] = type;
        EXPECT_EQ(
            failure(written), std::string("appitems.db: the file is ") + kind + " of a Paradox table, not a table");
    }
}

TEST(TableReader, DamagedBlobReferences)
{
    // Case: type-2 blocks whose length disagrees with the record, a reference into the header block, a
    // block of the wrong type, and a graphic shorter than its prefix.
    TableSpec spec;
    spec.fields = { { "Picture", 'G', 10 } };
    auto failure = [](const WrittenTable& written) {
        try {
            const auto table = openWritten(written, "appbldgadd.db");
            while (table->next())
                table->blobValue(0);
        } catch (const kv::EDatabaseError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    const std::string where = "appbldgadd.db: record 1, field Picture: ";
    WrittenTable written = writeTable(spec, { { Value::blob(std::string(5000, 'p')) } });
    damage(written, Damage::BlobLengthMismatch);
    EXPECT_EQ(failure(written),
        where
            + "the block there holds 5009 bytes, not 5008 (blob at offset 0x1000 index 255, length 5008 in "
              "appbldgadd.mb)");

    written = writeTable(spec, { { Value::blob(std::string(5000, 'p')) } });
    putU32(written.db, written.mbBlobs[0].referenceOffset, 0xFF);
    EXPECT_EQ(failure(written),
        where
            + "the reference points into the header block of appbldgadd.mb (blob at offset 0x0 index 255, "
              "length 5008 in appbldgadd.mb)");

    written = writeTable(spec, { { Value::blob(std::string(5000, 'p')) } });
    written.mb[0x1000] = 3;
    EXPECT_EQ(failure(written),
        where
            + "the block there is of type 3, not a single-value block (type 2) (blob at offset 0x1000 index "
              "255, length 5008 in appbldgadd.mb)");

    written = writeTable(spec, { { Value::blob(std::string(5000, 'p')) } });
    putU16(written.mb, 0x1001, 1);
    EXPECT_EQ(failure(written),
        where
            + "the value runs past the end of its block (1 x 4096 bytes) (blob at offset 0x1000 index 255, "
              "length 5008 in appbldgadd.mb)");

    written = writeTable(spec, { { Value::blob("x", BlobPlace::Slot) } });
    putU32(written.db, written.mbBlobs[0].referenceOffset + 4, 5);
    EXPECT_EQ(failure(written), where + "the graphic is 5 bytes long, shorter than its 8-byte prefix");
}

} // namespace
