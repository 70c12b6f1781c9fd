#pragma once
// Our Paradox reader: one open table (.db, with its .mb for blob fields), read record by record in
// block-chain order. It streams: one block is in memory at a time. Every number from the file is checked
// before use, and a damaged or password-protected table raises EDatabaseError with a message that names
// the file and says what is wrong where.
//
// This header is the reader's contract with the data layer. Field values are handed out as the bytes of
// the record; FieldDecode.h turns them into numbers, dates and digits.

#include "base/Assert.h"
#include "paradox/ByteSource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::paradox {

// The field type codes of the header.
enum class FieldCode : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// What the reader knows of one field code.
struct FieldCodeInfo {
    FieldCode code;
    char letter; // the letter Paradox shows ('A', '#', ...)
    std::uint32_t fixedWidth; // bytes in the record; 0 when the header's size byte gives them
    bool blob; // the record holds a leader and a reference to the value in the blob file
};

// One row per field code the reader knows.
inline constexpr std::array<FieldCodeInfo, 17> kFieldCodes { {
    { FieldCode::Alpha, 'A', 0, false },
    { FieldCode::Date, 'D', 4, false },
    { FieldCode::Short, 'S', 2, false },
    { FieldCode::Long, 'I', 4, false },
    { FieldCode::Currency, '$', 8, false },
    { FieldCode::Number, 'N', 8, false },
    { FieldCode::Logical, 'L', 1, false },
    { FieldCode::Memo, 'M', 0, true },
    { FieldCode::Blob, 'B', 0, true },
    { FieldCode::FmtMemo, 'F', 0, true },
    { FieldCode::Ole, 'O', 0, true },
    { FieldCode::Graphic, 'G', 0, true },
    { FieldCode::Time, 'T', 4, false },
    { FieldCode::Timestamp, '@', 8, false },
    { FieldCode::AutoInc, '+', 4, false },
    { FieldCode::Bcd, '#', 17, false },
    { FieldCode::Bytes, 'Y', 0, false },
} };

// The row of the header's type byte; null for a byte that is no field code.
constexpr const FieldCodeInfo* findFieldCode(std::uint8_t typeByte)
{
    for (const FieldCodeInfo& row : kFieldCodes) {
        if (static_cast<std::uint8_t>(row.code) == typeByte)
            return &row;
    }
    return nullptr;
}

// The row of a field code; for a value that is no field code, a row with the letter '?' that is no blob.
// A row by value, not a pointer: under the undefined-behaviour sanitizer GCC no longer takes a pointer's
// compare with null as a constant, and these answers are used in static_asserts.
constexpr FieldCodeInfo fieldCodeRow(FieldCode code)
{
    for (const FieldCodeInfo& row : kFieldCodes) {
        if (row.code == code)
            return row;
    }
    return { code, '?', 0, false };
}

// The letter of a field code; '?' for a value that is no field code.
constexpr char fieldLetter(FieldCode code)
{
    return fieldCodeRow(code).letter;
}

// M, B, F, O and G keep their values in the blob file.
constexpr bool isBlob(FieldCode code)
{
    return fieldCodeRow(code).blob;
}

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
    std::uint16_t codePage; // 0x6A for 4.x and later; 3.x stores none: 866 for the sort order 0xC0, else 437
    std::string sortOrderName; // "ascii", "intl", "ANSIINTL", ...; empty for 3.x
};

// One open table and its cursor. The cursor (the current record, and how many follow it in its block) is
// held here, so that a step within a block is made without a call; everything else (the files, the header,
// the chain and the walk's place in it) is kept in Table.cpp, so that this header stays light.
class Table {
public:
    // Opens the table file at `dbPath`; its blob file is the file beside it with the extension .mb in any
    // letter case, opened the first time a value needs it. Throws EDatabaseError, also when two files beside
    // it differ from that name only in letter case. `salvage`: a table whose
    // chain holds fewer records than its header counts is opened all the same (chainRecordCount says how
    // many there are).
    static std::unique_ptr<Table> openFile(const std::string& dbPath, bool salvage = false);

    // Opens a table from byte sources; `mb` may be null (no blob file). `dbName` and `mbName` are the
    // names used in messages. Throws EDatabaseError. `salvage` as for openFile.
    static std::unique_ptr<Table> open(std::unique_ptr<ByteSource> db, std::string dbName,
        std::unique_ptr<ByteSource> mb, std::string mbName, bool salvage = false);

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    const TableInfo& info() const;
    const std::vector<FieldInfo>& fields() const;
    // The file name used in messages ("appres.db").
    const std::string& fileName() const;
    // The records the block chain holds: the header's count, or fewer in a table opened for salvage.
    std::uint64_t chainRecordCount() const;

    // Goes back to before the first record.
    void rewind();
    // Moves to the next record in block-chain order; false once past the last. Throws EDatabaseError on a
    // damaged block or chain. A step within a block is made here, without a call; the next block is read
    // by nextBlock.
    bool next()
    {
        if (m_laterInBlock == 0)
            return nextBlock();
        --m_laterInBlock;
        m_record += m_recordSize;
        ++m_recordNumber;
        return true;
    }
    // 1-based number of the current record in chain order (past the last, the last one's).
    std::uint64_t recordNumber() const { return m_recordNumber; }

    // The bytes of field `index` in the current record.
    std::span<const std::uint8_t> fieldBytes(std::size_t index) const;
    // The bytes of the current record: each field's bytes lie at its offset, its width long.
    std::span<const std::uint8_t> recordBytes() const
    {
        KV_ASSERT(m_record != nullptr, "recordBytes() called without a current record");
        return { m_record, m_recordSize };
    }

    // The value of blob field `index` (M, B, F, O, G) in the current record: empty when blank; for graphic
    // fields without the 8-byte prefix. Throws EDatabaseError naming the record and field when the
    // reference is damaged or the .mb file is missing or too short.
    std::string blobValue(std::size_t index) const;
    // The same value given to `piece` in order, in pieces of at most 64 KB (none for a blank value), so that
    // a large value is never held whole. Everything blobValue checks is checked before the first piece.
    void readBlob(std::size_t index, const std::function<void(std::string_view)>& piece) const;

private:
    struct State;

    explicit Table(std::unique_ptr<State> state);

    // Moves to the first record of the next block that holds one, or past the last record and returns false.
    bool nextBlock();

    std::unique_ptr<State> m_state;
    // The current record (null when there is none), `m_recordSize` bytes long, with `m_laterInBlock`
    // records after it in its block, each `m_recordSize` bytes after the one before.
    const std::uint8_t* m_record = nullptr;
    std::size_t m_recordSize = 0;
    std::size_t m_laterInBlock = 0;
    std::uint64_t m_recordNumber = 0;
};

} // namespace kv::paradox
