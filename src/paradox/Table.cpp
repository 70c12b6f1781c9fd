// The table reader: the header, the block chain and the blob file. Every number taken from a file is
// checked before it is used; what is wrong is reported as EDatabaseError naming the file and the place.

#include "paradox/Table.h"

#include "base/Exceptions.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace kv::paradox {

namespace {

// The fixed part of the header, all versions.
constexpr std::size_t kHeaderRecordSize = 0x00;
constexpr std::size_t kHeaderHeaderSize = 0x02;
constexpr std::size_t kHeaderFileType = 0x04;
constexpr std::size_t kHeaderMaxTableSize = 0x05; // block size in KB
constexpr std::size_t kHeaderNumRecords = 0x06;
constexpr std::size_t kHeaderFileBlocks = 0x0C;
constexpr std::size_t kHeaderFirstBlock = 0x0E;
constexpr std::size_t kHeaderNumFields = 0x21;
constexpr std::size_t kHeaderEncryption1 = 0x25;
constexpr std::size_t kHeaderFileVersionId = 0x39;
constexpr std::size_t kFixedHeaderEnd = 0x58;
// The extra part of 4.x and later tables.
constexpr std::size_t kHeaderEncryption2 = 0x5C;
constexpr std::size_t kHeaderHiFieldIdInfo = 0x66; // 0x58 + this = offset of the field-ID array
constexpr std::size_t kHeaderDosCodePage = 0x6A;
constexpr std::size_t kExtendedHeaderEnd = 0x78;

constexpr std::uint32_t kKeyMovedTo4xHeader = 0xFF00FF00;
constexpr std::uint16_t kCodePageOf3x = 437;
constexpr std::size_t kTableNameWidth = 79;
constexpr std::size_t kTableNameWidth7x = 261;
constexpr std::uint8_t kFirst4xVersion = 5;
constexpr std::uint8_t kFirst7xVersion = 12;
constexpr std::uint8_t kLastKnownVersion = 15; // other readers accept up to 15; 12 is the newest seen

// Each data block starts with: next block (u16), previous block (u16), offset of its last record (s16).
constexpr std::size_t kBlockHeaderSize = 6;

// The blob reference: the last 10 bytes of a blob field.
constexpr std::size_t kBlobReferenceSize = 10;
constexpr std::uint8_t kSingleBlobIndex = 0xFF;
constexpr std::size_t kGraphicPrefixSize = 8;
// .mb blocks.
constexpr std::uint64_t kMbUnit = 4096;
constexpr std::uint8_t kMbSingleBlob = 2;
constexpr std::uint8_t kMbSuballocated = 3;
constexpr std::size_t kMbSingleHeaderSize = 9; // type, u16 size in units, u32 length, u16 modification number
constexpr std::size_t kMbSlotTable = 12; // 64 slots of 5 bytes follow the block's 12-byte header
constexpr std::size_t kMbSlotSize = 5;
constexpr std::size_t kMbSlots = 64;

std::uint16_t u16At(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string hex(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

std::string num(std::uint64_t value)
{
    return std::to_string(value);
}

// The file name of a path, for messages.
std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::uint64_t size() const override { return m_bytes.size(); }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            return false;
        if (count != 0)
            std::memcpy(buffer, m_bytes.data() + offset, count);
        return true;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(platform::InputFile file)
        : m_file(std::move(file))
    {
    }
    std::uint64_t size() const override { return m_file.size(); }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (count > 0) {
            const std::int64_t got = m_file.readAt(offset, out, count);
            if (got <= 0)
                return false;
            const auto n = static_cast<std::size_t>(got);
            out += n;
            offset += n;
            count -= n;
        }
        return true;
    }

private:
    platform::InputFile m_file;
};

struct FieldType {
    FieldCode code;
    std::uint32_t fixedWidth; // 0: the size byte gives the width
};

// The field types of the header and their widths in the record.
constexpr std::array<FieldType, 17> kFieldTypes { {
    { FieldCode::Alpha, 0 },
    { FieldCode::Date, 4 },
    { FieldCode::Short, 2 },
    { FieldCode::Long, 4 },
    { FieldCode::Currency, 8 },
    { FieldCode::Number, 8 },
    { FieldCode::Logical, 1 },
    { FieldCode::Memo, 0 },
    { FieldCode::Blob, 0 },
    { FieldCode::FmtMemo, 0 },
    { FieldCode::Ole, 0 },
    { FieldCode::Graphic, 0 },
    { FieldCode::Time, 4 },
    { FieldCode::Timestamp, 8 },
    { FieldCode::AutoInc, 4 },
    { FieldCode::Bcd, 17 },
    { FieldCode::Bytes, 0 },
} };

bool isBlob(FieldCode code)
{
    return code == FieldCode::Memo || code == FieldCode::Blob || code == FieldCode::FmtMemo || code == FieldCode::Ole
        || code == FieldCode::Graphic;
}

std::string versionText(std::uint8_t id)
{
    if (id == 3)
        return "3.0";
    if (id == 4)
        return "3.5";
    if (id < 10)
        return "4.x";
    if (id < kFirst7xVersion)
        return "5.x";
    return "7.x";
}

// What a file of a type other than a table is, for the message that refuses it.
const char* otherFileKind(std::uint8_t fileType)
{
    switch (fileType) {
    case 1:
        return "a primary index (.PX)";
    case 3:
    case 5:
        return "a secondary index (.Xnn)";
    case 4:
        return "a secondary index (.Ynn)";
    case 6:
    case 8:
        return "a composite secondary index (.XGn)";
    case 7:
        return "a composite secondary index (.YGn)";
    default:
        return nullptr;
    }
}

// Where the .mb beside a table is looked for, and how it is opened the first time a value needs it.
struct BlobFileLocation {
    std::string name; // for messages; the name found, or the name looked for
    std::string path; // empty when no file was found
    std::string ambiguousWith; // a second file whose name differs only in case
};

class TableImpl final : public Table {
public:
    TableImpl(std::unique_ptr<ByteSource> db, std::string dbName)
        : m_db(std::move(db))
        , m_name(std::move(dbName))
    {
        parseHeader();
        walkChainHeads();
    }

    void setBlobSource(std::unique_ptr<ByteSource> mb, std::string mbName)
    {
        m_mb = std::move(mb);
        m_mbLocation.name = std::move(mbName);
        m_mbOpened = true;
    }
    void setBlobFile(BlobFileLocation location) { m_mbLocation = std::move(location); }

    const TableInfo& info() const override { return m_info; }
    const std::vector<FieldInfo>& fields() const override { return m_fields; }
    const std::string& fileName() const override { return m_name; }

    void rewind() override
    {
        m_started = false;
        m_atEnd = false;
        m_blockRecords = 0;
        m_indexInBlock = 0;
        m_recordNumber = 0;
        m_nextBlock = 0;
    }

    bool next() override
    {
        if (m_atEnd)
            return false;
        if (m_started && m_indexInBlock + 1 < m_blockRecords) {
            ++m_indexInBlock;
            ++m_recordNumber;
            return true;
        }
        if (!m_started) {
            m_started = true;
            m_visited.assign(static_cast<std::size_t>(m_info.fileBlocks) + 1, false);
            m_nextBlock = m_firstBlock;
            m_previousBlock = 0;
        }
        while (m_nextBlock != 0) {
            const BlockHead head = readBlockHead(m_nextBlock, m_previousBlock, m_visited);
            m_block.resize(head.records * static_cast<std::size_t>(m_info.recordSize));
            if (!m_block.empty() && !m_db->readAt(head.offset + kBlockHeaderSize, m_block.data(), m_block.size()))
                throw EDatabaseError(blockPlace(m_nextBlock, head.offset) + " cannot be read");
            m_previousBlock = m_nextBlock;
            m_nextBlock = head.next;
            m_blockRecords = head.records;
            if (m_blockRecords > 0) {
                m_indexInBlock = 0;
                ++m_recordNumber;
                return true;
            }
        }
        m_atEnd = true;
        m_blockRecords = 0;
        return false;
    }

    std::uint64_t recordNumber() const override { return m_recordNumber; }

    std::span<const std::uint8_t> fieldBytes(std::size_t index) const override
    {
        if (!onRecord())
            throw std::logic_error("fieldBytes() called without a current record");
        const FieldInfo& field = m_fields.at(index);
        const std::size_t start = m_indexInBlock * m_info.recordSize + field.offset;
        return { m_block.data() + start, field.width };
    }

    std::string blobValue(std::size_t index) const override;

private:
    struct BlockHead {
        std::uint64_t offset;
        std::uint16_t next;
        std::size_t records;
    };

    bool onRecord() const { return m_started && !m_atEnd && m_indexInBlock < m_blockRecords; }

    std::string blockPlace(std::uint16_t block, std::uint64_t offset) const
    {
        return m_name + ": block " + num(block) + " (offset " + hex(offset) + ")";
    }

    [[noreturn]] void fail(const std::string& what) const { throw EDatabaseError(m_name + ": " + what); }

    void parseHeader();
    void parseFields(const std::vector<std::uint8_t>& header, std::size_t variableStart, bool extended);
    void walkChainHeads();
    BlockHead readBlockHead(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const;
    ByteSource* blobSource(const std::string& where) const;

    std::unique_ptr<ByteSource> m_db;
    std::string m_name;
    TableInfo m_info {};
    std::vector<FieldInfo> m_fields;
    std::uint16_t m_firstBlock = 0;

    // The blob file, opened the first time a value needs it.
    mutable std::unique_ptr<ByteSource> m_mb;
    mutable bool m_mbOpened = false;
    BlobFileLocation m_mbLocation;

    // The walk: the current block's records are the only part of the table in memory.
    bool m_started = false;
    bool m_atEnd = false;
    std::uint16_t m_nextBlock = 0;
    std::uint16_t m_previousBlock = 0;
    std::vector<bool> m_visited;
    std::vector<std::uint8_t> m_block;
    std::size_t m_blockRecords = 0;
    std::size_t m_indexInBlock = 0;
    std::uint64_t m_recordNumber = 0;
};

void TableImpl::parseHeader()
{
    const std::uint64_t fileSize = m_db->size();
    if (fileSize < kFixedHeaderEnd)
        fail("the file is " + num(fileSize) + " bytes long, too short for a Paradox table header");
    std::array<std::uint8_t, kFixedHeaderEnd> fixed {};
    if (!m_db->readAt(0, fixed.data(), fixed.size()))
        fail("the header cannot be read");

    const std::uint8_t fileType = fixed[kHeaderFileType];
    const std::uint8_t version = fixed[kHeaderFileVersionId];
    const std::uint8_t maxTableSize = fixed[kHeaderMaxTableSize];
    const std::uint16_t headerSize = u16At(&fixed[kHeaderHeaderSize]);
    if (version < 3 || version > kLastKnownVersion || fileType > 8 || maxTableSize < 1 || maxTableSize > 32
        || headerSize < kFixedHeaderEnd)
        fail("not a Paradox table (file type " + hex(fileType) + ", version " + hex(version) + ", block size "
            + num(maxTableSize) + " KB, header size " + num(headerSize) + ")");
    if (const char* kind = otherFileKind(fileType))
        fail(std::string("the file is ") + kind + " of a Paradox table, not a table");

    const bool extended = version >= kFirst4xVersion;
    const std::size_t variableStart = extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    if (headerSize < variableStart)
        fail("the header size " + num(headerSize) + " is too small for a version " + versionText(version) + " table");
    if (fileSize < headerSize)
        fail("the file is " + num(fileSize) + " bytes long, shorter than its " + num(headerSize) + "-byte header");
    std::vector<std::uint8_t> header(headerSize);
    if (!m_db->readAt(0, header.data(), header.size()))
        fail("the header cannot be read");

    // The header is not scrambled, so the key can be seen; a table with one is refused, never unscrambled.
    std::uint32_t key = u32At(&header[kHeaderEncryption1]);
    if (key == kKeyMovedTo4xHeader && extended)
        key = u32At(&header[kHeaderEncryption2]);
    if (key != 0)
        fail("the table is password-protected; remove its password in Paradox and copy it again");

    m_info.fileVersionId = version;
    m_info.versionText = versionText(version);
    m_info.keyed = fileType == 0;
    m_info.recordCount = u32At(&header[kHeaderNumRecords]);
    m_info.recordSize = u16At(&header[kHeaderRecordSize]);
    m_info.headerSize = headerSize;
    m_info.blockSize = maxTableSize * 1024u;
    m_info.fileBlocks = u16At(&header[kHeaderFileBlocks]);
    m_info.codePage = extended ? u16At(&header[kHeaderDosCodePage]) : kCodePageOf3x;
    m_firstBlock = u16At(&header[kHeaderFirstBlock]);

    parseFields(header, variableStart, extended);

    if (m_info.recordSize == 0 || kBlockHeaderSize + m_info.recordSize > m_info.blockSize)
        fail("records of " + num(m_info.recordSize) + " bytes do not fit in blocks of " + num(m_info.blockSize)
            + " bytes");
}

void TableImpl::parseFields(const std::vector<std::uint8_t>& header, std::size_t variableStart, bool extended)
{
    const auto numFields = static_cast<std::int16_t>(u16At(&header[kHeaderNumFields]));
    const std::size_t headerSize = header.size();
    if (numFields <= 0)
        fail("the header gives " + std::to_string(numFields) + " fields");
    const auto count = static_cast<std::size_t>(numFields);
    if (variableStart + count * 2 > headerSize)
        fail("the header (" + num(headerSize) + " bytes) is too short for the descriptions of its " + num(count)
            + " fields");

    std::uint32_t offset = 0;
    m_fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t typeByte = header[variableStart + 2 * i];
        const std::uint8_t sizeByte = header[variableStart + 2 * i + 1];
        const auto type = std::find_if(kFieldTypes.begin(), kFieldTypes.end(),
            [&](const FieldType& t) { return static_cast<std::uint8_t>(t.code) == typeByte; });
        const std::string which = "field " + num(i + 1);
        if (type == kFieldTypes.end())
            fail(which + " has the type code " + hex(typeByte) + ", which is not a Paradox field type");
        FieldInfo field;
        field.code = type->code;
        field.sizeByte = sizeByte;
        field.offset = offset;
        field.width = type->fixedWidth != 0 ? type->fixedWidth : sizeByte;
        const char letter = fieldLetter(type->code);
        bool sizeFits = true;
        if (type->code == FieldCode::Bcd)
            sizeFits = sizeByte <= 32; // the size byte holds the decimals
        else if (type->fixedWidth != 0)
            sizeFits = sizeByte == type->fixedWidth;
        else if (isBlob(type->code))
            sizeFits = sizeByte >= kBlobReferenceSize;
        else
            sizeFits = sizeByte >= 1;
        if (!sizeFits)
            fail(which + " (type " + letter + ") has the impossible size " + num(sizeByte));
        offset += field.width;
        m_fields.push_back(std::move(field));
    }
    if (offset != m_info.recordSize)
        fail("the header's record size is " + num(m_info.recordSize) + " bytes, but its fields add up to "
            + num(offset));

    // After the descriptions: the table-name pointer, a name pointer per field, the table name, then the
    // field names, each ending in NUL.
    std::size_t pos = variableStart + count * 2 + 4 + count * 4
        + (m_info.fileVersionId >= kFirst7xVersion ? kTableNameWidth7x : kTableNameWidth);
    for (std::size_t i = 0; i < count; ++i) {
        const auto begin = header.begin() + static_cast<std::ptrdiff_t>(std::min(pos, headerSize));
        const auto end = std::find(begin, header.end(), std::uint8_t { 0 });
        if (end == header.end())
            fail("the header (" + num(headerSize) + " bytes) ends inside the name of field " + num(i + 1));
        m_fields[i].name.assign(begin, end);
        pos = static_cast<std::size_t>(end - header.begin()) + 1;
    }

    // 4.x and later: the sort order's name follows the field-ID array. It is only informative, so a table
    // whose array lies elsewhere is read all the same, with the name left empty.
    if (extended) {
        const std::size_t ids = kFixedHeaderEnd + u16At(&header[kHeaderHiFieldIdInfo]);
        const std::size_t namePos = ids + count * 2;
        if (namePos < headerSize) {
            const auto begin = header.begin() + static_cast<std::ptrdiff_t>(namePos);
            const auto end = std::find(begin, header.end(), std::uint8_t { 0 });
            if (end != header.end())
                m_info.sortOrderName.assign(begin, end);
        }
    }
}

TableImpl::BlockHead TableImpl::readBlockHead(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const
{
    const std::uint64_t fileSize = m_db->size();
    const std::uint64_t blockSize = m_info.blockSize;
    if (block > m_info.fileBlocks) {
        if (from == 0)
            fail("the header's first block is " + num(block) + ", but the file has " + num(m_info.fileBlocks)
                + " blocks");
        const std::uint64_t fromOffset = m_info.headerSize + (from - 1u) * blockSize;
        throw EDatabaseError(blockPlace(from, fromOffset) + " links to block " + num(block) + ", but the file has "
            + num(m_info.fileBlocks) + " blocks");
    }
    const std::uint64_t offset = m_info.headerSize + (block - 1u) * blockSize;
    if (visited[block]) {
        const std::uint64_t fromOffset = m_info.headerSize + (from - 1u) * blockSize;
        throw EDatabaseError(blockPlace(from, fromOffset) + " links back to block " + num(block)
            + ", which the chain has already passed (a loop)");
    }
    visited[block] = true;
    if (offset + kBlockHeaderSize > fileSize)
        throw EDatabaseError(blockPlace(block, offset) + " is cut short: the file ends at " + hex(fileSize)
            + ", before the block's header");
    std::array<std::uint8_t, kBlockHeaderSize> head {};
    if (!m_db->readAt(offset, head.data(), head.size()))
        throw EDatabaseError(blockPlace(block, offset) + " cannot be read");
    const auto lastRecord = static_cast<std::int16_t>(u16At(&head[4]));
    const std::int64_t used = static_cast<std::int64_t>(lastRecord) + m_info.recordSize;
    if (used < 0 || used % m_info.recordSize != 0 || kBlockHeaderSize + static_cast<std::uint64_t>(used) > blockSize)
        throw EDatabaseError(blockPlace(block, offset) + " gives an impossible record count (last record at "
            + std::to_string(lastRecord) + " for records of " + num(m_info.recordSize) + " bytes in a block of "
            + num(blockSize) + ")");
    // The last block may end early in the file; it is read as far as its records go.
    if (offset + kBlockHeaderSize + static_cast<std::uint64_t>(used) > fileSize)
        throw EDatabaseError(blockPlace(block, offset) + " is cut short: its "
            + num(static_cast<std::uint64_t>(used) / m_info.recordSize) + " records need "
            + num(kBlockHeaderSize + static_cast<std::uint64_t>(used)) + " bytes, but the file ends "
            + num(fileSize - offset) + " bytes into it");
    return { offset, u16At(&head[0]), static_cast<std::size_t>(used) / m_info.recordSize };
}

// Walks the chain's block headers once at open (six bytes a block), so that a damaged chain or a record
// count that disagrees with the header is reported before any record is handed out.
void TableImpl::walkChainHeads()
{
    std::vector<bool> visited(static_cast<std::size_t>(m_info.fileBlocks) + 1, false);
    std::uint64_t total = 0;
    std::uint16_t from = 0;
    for (std::uint16_t block = m_firstBlock; block != 0;) {
        const BlockHead head = readBlockHead(block, from, visited);
        total += head.records;
        from = block;
        block = head.next;
    }
    // The header's count and the chain's must agree: when they do not, records were lost or half written,
    // and neither number can be trusted to give the whole table.
    if (total != m_info.recordCount)
        fail("the block chain holds " + num(total) + " records, but the header says " + num(m_info.recordCount));
}

ByteSource* TableImpl::blobSource(const std::string& where) const
{
    if (!m_mbOpened) {
        m_mbOpened = true;
        if (!m_mbLocation.path.empty() && m_mbLocation.ambiguousWith.empty()) {
            platform::InputFile file;
            const int code = file.open(m_mbLocation.path);
            if (code != 0)
                throw EDatabaseError(
                    where + m_mbLocation.name + " cannot be opened (" + EInOutError::messageForCode(code) + ")");
            m_mb = std::make_unique<FileSource>(std::move(file));
        }
    }
    if (!m_mbLocation.ambiguousWith.empty())
        throw EDatabaseError(where + "the value is stored in the .mb file, but both " + m_mbLocation.name + " and "
            + m_mbLocation.ambiguousWith + " exist");
    if (!m_mb)
        throw EDatabaseError(where + "the value is stored in " + m_mbLocation.name + ", which is missing");
    return m_mb.get();
}

std::string TableImpl::blobValue(std::size_t index) const
{
    const FieldInfo& field = m_fields.at(index);
    if (!isBlob(field.code))
        throw std::logic_error("blobValue() called for a field that is not a blob");
    const std::span<const std::uint8_t> bytes = fieldBytes(index);
    const std::size_t leaderSize = field.width - kBlobReferenceSize;
    const std::uint8_t* reference = bytes.data() + leaderSize;
    const std::uint32_t word = u32At(reference);
    const std::uint32_t length = u32At(reference + 4);
    if (length == 0)
        return {};

    const std::string where = m_name + ": record " + num(m_recordNumber) + ", field " + field.name + ": ";
    const bool graphic = field.code == FieldCode::Graphic;
    // A graphic starts with an 8-byte prefix (01 00 00 01, then the length - 8) that is not part of the value.
    if (graphic && length < kGraphicPrefixSize)
        throw EDatabaseError(where + "the graphic is " + num(length) + " bytes long, shorter than its "
            + num(kGraphicPrefixSize) + "-byte prefix");
    // A value that fits in the leader is held only there. The leader of a graphic copies the bytes after the
    // prefix (a graphic held whole in its leader has not been seen; this is our reading).
    if (length <= leaderSize) {
        const std::size_t valueLength = graphic ? length - kGraphicPrefixSize : length;
        return std::string(reinterpret_cast<const char*>(bytes.data()), valueLength);
    }

    const std::uint8_t slot = static_cast<std::uint8_t>(word & 0xFF);
    const std::uint64_t blockOffset = word & 0xFFFFFF00u;
    ByteSource* mb = blobSource(where);
    const std::string context = " (blob at offset " + hex(blockOffset) + " index " + num(slot) + ", length "
        + num(length) + " in " + m_mbLocation.name + ")";
    auto damaged = [&](const std::string& what) { return EDatabaseError(where + what + context); };
    const std::uint64_t mbSize = mb->size();
    const std::string tooShort = m_mbLocation.name + " is too short (" + num(mbSize) + " bytes)";
    if (blockOffset == 0)
        throw damaged("the reference points into the header block of " + m_mbLocation.name);

    std::uint64_t dataStart = 0;
    if (slot == kSingleBlobIndex) {
        std::array<std::uint8_t, kMbSingleHeaderSize> head {};
        if (blockOffset + head.size() > mbSize || !mb->readAt(blockOffset, head.data(), head.size()))
            throw damaged(tooShort);
        if (head[0] != kMbSingleBlob)
            throw damaged("the block there is of type " + num(head[0]) + ", not a single-value block (type 2)");
        const std::uint32_t stored = u32At(&head[3]);
        if (stored != length)
            throw damaged("the block there holds " + num(stored) + " bytes, not " + num(length));
        const std::uint64_t blockEnd = blockOffset + u16At(&head[1]) * kMbUnit;
        dataStart = blockOffset + kMbSingleHeaderSize;
        if (dataStart + length > blockEnd)
            throw damaged("the value runs past the end of its block (" + num(u16At(&head[1])) + " x 4096 bytes)");
    } else if (slot < kMbSlots) {
        std::array<std::uint8_t, kMbSlotTable + kMbSlots * kMbSlotSize> head {};
        if (blockOffset + head.size() > mbSize || !mb->readAt(blockOffset, head.data(), head.size()))
            throw damaged(tooShort);
        if (head[0] != kMbSuballocated)
            throw damaged("the block there is of type " + num(head[0]) + ", not a block of small values (type 3)");
        const std::uint8_t* entry = &head[kMbSlotTable + slot * kMbSlotSize];
        const std::uint8_t start16 = entry[0];
        const std::uint8_t length16 = entry[1];
        const std::uint8_t lengthMod16 = entry[4];
        if (start16 == 0)
            throw damaged("its slot is empty (the value was deleted)");
        if (length16 == 0 || lengthMod16 == 0 || lengthMod16 > 16)
            throw damaged("its slot gives an impossible length (" + num(length16) + " x 16, " + num(lengthMod16) + ")");
        const std::uint64_t stored = (length16 - 1u) * 16u + lengthMod16;
        if (stored != length)
            throw damaged("its slot holds " + num(stored) + " bytes, not " + num(length));
        const std::uint64_t units = std::max<std::uint16_t>(u16At(&head[1]), 1);
        dataStart = blockOffset + std::uint64_t { start16 } * 16u;
        if (dataStart < blockOffset + kMbSlotTable + kMbSlots * kMbSlotSize
            || dataStart + length > blockOffset + units * kMbUnit)
            throw damaged("its slot's value lies outside the block");
    } else {
        throw damaged("the slot index " + num(slot) + " is beyond 63");
    }
    if (dataStart + length > mbSize)
        throw damaged(tooShort);
    const std::uint64_t skip = graphic ? kGraphicPrefixSize : 0;
    std::string value(length - skip, '\0');
    if (!value.empty() && !mb->readAt(dataStart + skip, value.data(), value.size()))
        throw damaged(m_mbLocation.name + " cannot be read");
    return value;
}

// "appres.db" -> "appres.mb", keeping the letter case of the extension ("APPRES.DB" -> "APPRES.MB").
std::string blobFileName(const std::string& dbName)
{
    const auto dot = dbName.find_last_of('.');
    std::string stem = dot == std::string::npos ? dbName : dbName.substr(0, dot);
    const bool upper
        = dot != std::string::npos && dot + 1 < dbName.size() && dbName[dot + 1] >= 'A' && dbName[dot + 1] <= 'Z';
    return stem + (upper ? ".MB" : ".mb");
}

} // namespace

char fieldLetter(FieldCode code)
{
    switch (code) {
    case FieldCode::Alpha:
        return 'A';
    case FieldCode::Date:
        return 'D';
    case FieldCode::Short:
        return 'S';
    case FieldCode::Long:
        return 'I';
    case FieldCode::Currency:
        return '$';
    case FieldCode::Number:
        return 'N';
    case FieldCode::Logical:
        return 'L';
    case FieldCode::Memo:
        return 'M';
    case FieldCode::Blob:
        return 'B';
    case FieldCode::FmtMemo:
        return 'F';
    case FieldCode::Ole:
        return 'O';
    case FieldCode::Graphic:
        return 'G';
    case FieldCode::Time:
        return 'T';
    case FieldCode::Timestamp:
        return '@';
    case FieldCode::AutoInc:
        return '+';
    case FieldCode::Bcd:
        return '#';
    case FieldCode::Bytes:
        return 'Y';
    }
    return '?';
}

std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<Table> Table::openFile(const std::string& dbPath)
{
    const std::string name = baseName(dbPath);
    platform::InputFile file;
    const int code = file.open(dbPath);
    if (code != 0)
        throw EDatabaseError(name + ": the file cannot be opened (" + EInOutError::messageForCode(code) + ")");
    auto table = std::make_unique<TableImpl>(std::make_unique<FileSource>(std::move(file)), name);

    BlobFileLocation location;
    location.name = blobFileName(name);
    const std::string folder = dbPath.size() > name.size() ? dbPath.substr(0, dbPath.size() - name.size() - 1) : ".";
    const auto dot = name.find_last_of('.');
    const std::string wanted = (dot == std::string::npos ? name : name.substr(0, dot)) + ".mb";
    std::vector<platform::DirectoryEntry> found = platform::findIgnoringCase(folder.empty() ? "/" : folder, wanted);
    std::erase_if(found, [](const platform::DirectoryEntry& e) { return e.kind != platform::PathKind::File; });
    if (!found.empty()) {
        location.name = found[0].name;
        location.path = platform::joinPath(folder.empty() ? "/" : folder, found[0].name);
        if (found.size() > 1)
            location.ambiguousWith = found[1].name;
    }
    table->setBlobFile(std::move(location));
    return table;
}

std::unique_ptr<Table> Table::open(
    std::unique_ptr<ByteSource> db, std::string dbName, std::unique_ptr<ByteSource> mb, std::string mbName)
{
    if (!db)
        throw std::invalid_argument("Table::open needs a source for the table");
    auto table = std::make_unique<TableImpl>(std::move(db), std::move(dbName));
    if (mbName.empty())
        mbName = blobFileName(table->fileName());
    table->setBlobSource(std::move(mb), std::move(mbName));
    return table;
}

} // namespace kv::paradox
