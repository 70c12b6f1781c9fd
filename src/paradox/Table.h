#pragma once
// Our Paradox reader: one open table (.db, with its .mb for blob fields), read record by record in
// block-chain order. It streams: one block is in memory at a time. Every number from the file is checked
// before use, and a damaged or password-protected table raises EDatabaseError with a message that names
// the file and says what is wrong where.
//
// This header is the reader's contract with the data layer. Field values are handed out as the bytes of
// the record; FieldDecode.h turns them into numbers, dates and digits.

#include "paradox/ByteSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kv::paradox {

// The field type codes of the header (the letter is what Paradox shows).
enum class FieldCode : std::uint8_t {
    Alpha = 0x01, // A
    Date = 0x02, // D
    Short = 0x03, // S
    Long = 0x04, // I
    Currency = 0x05, // $
    Number = 0x06, // N
    Logical = 0x09, // L
    Memo = 0x0C, // M
    Blob = 0x0D, // B
    FmtMemo = 0x0E, // F
    Ole = 0x0F, // O
    Graphic = 0x10, // G
    Time = 0x14, // T
    Timestamp = 0x15, // @
    AutoInc = 0x16, // +
    Bcd = 0x17, // #
    Bytes = 0x18, // Y
};

// The letter Paradox uses for a field code ('A', '#', ...).
char fieldLetter(FieldCode code);

struct FieldInfo {
    std::string name; // the name's bytes as the table stores them, in the table's code page
    FieldCode code;
    std::uint8_t sizeByte; // the header's size byte: bytes in the record, or decimals for BCD
    std::uint32_t width; // bytes in the record (17 for BCD)
    std::uint32_t offset; // offset of the field within the record
};

struct TableInfo {
    std::uint8_t fileVersionId; // header 0x39: 3 = 3.0, 4 = 3.5, 5..9 = 4.x, 10..11 = 5.x, 12 = 7.x
    std::string versionText; // "3.0", "3.5", "4.x", "5.x" or "7.x"
    bool keyed;
    std::uint32_t recordCount; // as the header says
    std::uint16_t recordSize;
    std::uint16_t headerSize;
    std::uint32_t blockSize; // bytes
    std::uint16_t fileBlocks;
    std::uint16_t codePage; // 0x6A for 4.x and later; 437 for 3.x, which stores none
    std::string sortOrderName; // "ascii", "intl", "ANSIINTL", ...; empty for 3.x
};

class Table {
public:
    // Opens the table file at `dbPath`; its blob file is the file beside it with the extension .mb in any
    // letter case, opened the first time a value needs it. Throws EDatabaseError.
    static std::unique_ptr<Table> openFile(const std::string& dbPath);

    // Opens a table from byte sources; `mb` may be null (no blob file). `dbName` and `mbName` are the
    // names used in messages. Throws EDatabaseError.
    static std::unique_ptr<Table> open(
        std::unique_ptr<ByteSource> db, std::string dbName, std::unique_ptr<ByteSource> mb, std::string mbName);

    virtual ~Table() = default;

    virtual const TableInfo& info() const = 0;
    virtual const std::vector<FieldInfo>& fields() const = 0;
    // The file name used in messages ("appres.db").
    virtual const std::string& fileName() const = 0;

    // Goes back to before the first record.
    virtual void rewind() = 0;
    // Moves to the next record in block-chain order; false once past the last. Throws EDatabaseError on a
    // damaged block or chain.
    virtual bool next() = 0;
    // 1-based number of the current record in chain order.
    virtual std::uint64_t recordNumber() const = 0;

    // The bytes of field `index` in the current record.
    virtual std::span<const std::uint8_t> fieldBytes(std::size_t index) const = 0;

    // The value of blob field `index` (M, B, F, O, G) in the current record: empty when blank; for graphic
    // fields without the 8-byte prefix. Throws EDatabaseError naming the record and field when the
    // reference is damaged or the .mb file is missing or too short.
    virtual std::string blobValue(std::size_t index) const = 0;
};

} // namespace kv::paradox
