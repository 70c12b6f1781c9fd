#pragma once
// A test-only writer of Paradox tables (.db, with its .mb when a blob value needs one), so that a test can
// carry its table inline: a short description of the fields, the records, and where needed a named damage.
// It writes what the reader expects of real files (see docs/paradox-format.md); it is not a general
// Paradox writer and scrambles nothing.
//
//     using namespace kv::test;
//     TableSpec spec;
//     spec.fields = { { "Room", 'A', 10 }, { "Rate", '$' }, { "Notes", 'M', 20 } };
//     WrittenTable t = writeTable(spec, { { Value::text("101"), Value::number(89.5), Value::blob("Sea view") } });
//     auto table = openWritten(t, "approoms.db");

#include "data/MemoryFolder.h"
#include "paradox/Table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::test {

// One field: its name, its Paradox letter (A D S I + $ N T @ L # Y M B F O G) and its size: bytes for A
// and Y, decimals (0..32) for #, bytes in the record (leader + 10) for M B F O G; the other types have a
// fixed size and ignore it.
struct FieldSpec {
    std::string name;
    char type;
    int size = 0;
};

// Where a blob value is put: in the leader of the record, in a slot of a type-3 block of small values, or
// in a type-2 block of its own; Auto chooses as Paradox does (leader if it fits, slot up to 2 KB, else a
// block).
enum class BlobPlace { Auto, Leader, Slot, Block };

// The value of one field in one record. A default Value is blank (all zero bytes).
struct Value {
    enum class Kind { Blank, Text, Integer, Number, Bcd, Blob, Raw };
    Kind kind = Kind::Blank;
    std::string bytes; // Text, Bcd (the decimal text), Blob, Raw
    std::int64_t intValue = 0;
    double numberValue = 0;
    BlobPlace place = BlobPlace::Auto;

    // Blank: every byte zero.
    static Value blank() { return {}; }
    // A: the characters (in the table's code page); Y: the bytes, padded with zeros to the field's size.
    static Value text(std::string bytes);
    // S, I, +, D (day number, 1 = 1 Jan 0001), T (milliseconds since midnight), L (0 false, otherwise true).
    static Value integer(std::int64_t value);
    // N, $, @ (milliseconds since 1 Jan 0001 counted from day 1, see timestamp()).
    static Value number(double value);
    // #: a decimal text such as "-1.23"; it must have no more decimals than the field and at most 32 digits.
    static Value bcd(std::string decimal);
    // M, B, F, O, G: the value's bytes (for G without the 8-byte prefix, which the writer adds).
    static Value blob(std::string bytes, BlobPlace place = BlobPlace::Auto);
    // The field's bytes exactly as given (padded with zeros), for values no other kind can write.
    static Value raw(std::string bytes);
};

// The day number of a date (1 = 1 Jan 0001, proleptic Gregorian), as D fields store it.
std::int64_t dayNumber(int year, int month, int day);
// Milliseconds since midnight, as T fields store them.
std::int64_t timeOfDay(int hour, int minute, int second, int millisecond = 0);
// The @ value of a date and time: milliseconds, where day 1 at midnight is 86,400,000.
double timestamp(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// The table to write.
struct TableSpec {
    std::vector<FieldSpec> fields;
    std::uint8_t fileVersionId = 12; // header 0x39: 3 = 3.0, 4 = 3.5, 9 = 4.x, 11 = 5.x, 12 = 7.x
    int blockSizeKb = 2; // 1..32
    int headerSize = 0; // 0: 0x800 for 4.x and later, the smallest that holds the header for 3.x
    bool keyed = false; // file type 0 (the first field is the key; no .PX is written) instead of 2
    std::uint16_t codePage = 1252; // written for 4.x and later only
    std::string sortOrderName = "ANSIINTL"; // 4.x and later only
    std::uint8_t sortOrder = 0; // header 0x29, all versions: 3.x tables tell their code page by it
    std::string tableName = "table";
    int recordsPerBlock = 0; // 0: as many as fit
    bool reverseChain = false; // the chain runs from the physically last block back to the first
    int staleBlocks = 0; // blocks outside the chain, after the chained ones, full of old records
    bool shortLastBlock = false; // the file ends right after the records of its last block
};

// A blob that the writer put in the .mb, for damages that aim at one.
struct MbBlob {
    std::size_t referenceOffset; // in the .db: the 10-byte reference at the end of the field
    std::uint64_t blockOffset; // in the .mb
    int slot; // 0..63, or 255 for a type-2 block
    std::uint32_t length; // as the record gives it (for G including the prefix)
};

// A table as written: the bytes of the .db and the .mb, and where things are in them.
struct WrittenTable {
    std::vector<std::uint8_t> db;
    std::vector<std::uint8_t> mb; // empty when hasMb is false
    bool hasMb = false; // true when a value is stored in the .mb
    std::uint16_t headerSize = 0;
    std::uint32_t blockSize = 0;
    std::uint16_t recordSize = 0;
    std::vector<std::uint16_t> chain; // the chained blocks in chain order (block numbers from 1)
    std::vector<std::size_t> recordsInBlock; // per chained block, in chain order
    std::vector<std::uint32_t> fieldOffsets; // of each field within the record
    std::vector<MbBlob> mbBlobs;

    // The offset of block `number` (from 1) in the .db.
    std::uint64_t blockOffset(std::uint16_t number) const;
};

// Builds the table in memory. Throws std::invalid_argument when the description cannot be written.
WrittenTable writeTable(const TableSpec& spec, const std::vector<std::vector<Value>>& records);

// Streams a table of `count` records to `dbPath`, one block at a time, asking `record(i)` (i from 0) for
// each; a .mb, when a value needs one, goes beside it as `mbPath` (default: dbPath with the extension .mb).
// Returns the table's layout with empty db and mb. Throws std::invalid_argument or std::runtime_error.
WrittenTable writeTableFile(const std::string& dbPath, const TableSpec& spec, std::uint64_t count,
    const std::function<std::vector<Value>(std::uint64_t)>& record, const std::string& mbPath = {});

// Writes a table built in memory to `dbPath` and, when it has one, its .mb to `mbPath` (default: dbPath
// with the extension .mb). Throws std::runtime_error.
void saveTable(const WrittenTable& table, const std::string& dbPath, const std::string& mbPath = {});

// Puts a table built in memory into `folder` as `dbName` and, when it has one, its .mb as `mbName`
// (default: dbName with the extension .mb), for the data layer to query without a folder on disk.
void putTable(
    MemoryFolder& folder, const WrittenTable& table, const std::string& dbName, const std::string& mbName = {});

// Opens a table built in memory with the reader; its .mb, if any, is given as `mbName`
// (default: dbName with the extension .mb).
std::unique_ptr<paradox::Table> openWritten(
    const WrittenTable& table, const std::string& dbName = "test.db", std::string mbName = {});

// The damages a reader must report. Each changes a written table in one place; the comment says what the
// reader then sees. Table damages need at least one chained block (ChainLoop and LinkPastEnd use the
// first), blob damages at least one value in the .mb (they change the first).
enum class Damage {
    HeaderCut, // the file ends before its header does
    TooShortForHeader, // the file is 40 bytes long
    NotParadox, // the first bytes are text, not a header
    IndexFile, // file type 1: a primary index (.PX)
    PasswordProtected, // a key in the header (0x25 for 3.x, 0x5C for 4.x and later)
    UnknownFieldType, // field 1 has type code 0x2A
    ImpossibleFieldSize, // field 1 has size 0 (33 for #)
    RecordSizeMismatch, // the header's record size is one more than the fields'
    FirstBlockPastEnd, // the header's first block is fileBlocks + 1
    LinkPastEnd, // the first chained block links to block 4000
    ChainLoop, // the last chained block links back to the first
    ImpossibleRecordCount, // the first chained block claims more records than a block holds
    BlockCut, // the file ends inside the records of its last block
    CountMismatch, // the header counts one record more than the chain holds
    MbMissing, // no .mb
    MbCut, // the .mb holds only its header block
    BlobLengthMismatch, // the .mb's length of the first blob is one more than the record's
    SlotIndexBeyond63, // the first slotted blob's reference names slot 70
    SlotDeleted, // the first slotted blob's slot has start 0
    BlobOffsetPastMb, // the first blob's reference points 64 KB past the end of the .mb
};

// Applies `damage` to a table built in memory. Throws std::invalid_argument when the table lacks what
// the damage needs.
void damage(WrittenTable& table, Damage which);

// Little-endian stores, for damages of one's own.
void putU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

} // namespace kv::test
