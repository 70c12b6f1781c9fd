// The test-only table writer: header, blocks and the .mb, laid out as docs/paradox-format.md describes.

#include "support/TableWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kv::test {

namespace {

constexpr std::size_t kFixedHeaderEnd = 0x58;
constexpr std::size_t kExtendedHeaderEnd = 0x78;
constexpr std::size_t kBlockHeaderSize = 6;
constexpr std::size_t kMbUnit = 4096;
constexpr std::size_t kSlotDataStart = 0x150;
constexpr std::size_t kSlotThreshold = 2048;
constexpr std::size_t kGraphicPrefixSize = 8;

struct TypeInfo {
    char letter;
    std::uint8_t code;
    std::uint32_t fixedWidth; // 0: the size gives the width
};

constexpr std::array<TypeInfo, 17> kTypes { {
    { 'A', 0x01, 0 },
    { 'D', 0x02, 4 },
    { 'S', 0x03, 2 },
    { 'I', 0x04, 4 },
    { '$', 0x05, 8 },
    { 'N', 0x06, 8 },
    { 'L', 0x09, 1 },
    { 'M', 0x0C, 0 },
    { 'B', 0x0D, 0 },
    { 'F', 0x0E, 0 },
    { 'O', 0x0F, 0 },
    { 'G', 0x10, 0 },
    { 'T', 0x14, 4 },
    { '@', 0x15, 8 },
    { '+', 0x16, 4 },
    { '#', 0x17, 17 },
    { 'Y', 0x18, 0 },
} };

bool isBlobLetter(char letter)
{
    return std::string_view("MBFOG").find(letter) != std::string_view::npos;
}

struct FieldLayout {
    char letter;
    std::uint8_t code;
    std::uint8_t sizeByte;
    std::uint32_t width;
    std::uint32_t offset;
};

std::vector<FieldLayout> layoutFields(const std::vector<FieldSpec>& fields)
{
    if (fields.empty())
        throw std::invalid_argument("a table needs at least one field");
    std::vector<FieldLayout> layout;
    std::uint32_t offset = 0;
    for (const FieldSpec& field : fields) {
        const auto type
            = std::find_if(kTypes.begin(), kTypes.end(), [&](const TypeInfo& t) { return t.letter == field.type; });
        if (type == kTypes.end())
            throw std::invalid_argument("unknown field type letter for " + field.name);
        FieldLayout f { field.type, type->code, 0, type->fixedWidth, offset };
        if (type->letter == '#') {
            if (field.size < 0 || field.size > 32)
                throw std::invalid_argument("a # field has 0..32 decimals: " + field.name);
            f.sizeByte = static_cast<std::uint8_t>(field.size);
        } else if (type->fixedWidth != 0) {
            f.sizeByte = static_cast<std::uint8_t>(type->fixedWidth);
        } else {
            const int minimum = isBlobLetter(field.type) ? 10 : 1;
            if (field.size < minimum || field.size > 255)
                throw std::invalid_argument("impossible size for field " + field.name);
            f.sizeByte = static_cast<std::uint8_t>(field.size);
            f.width = f.sizeByte;
        }
        offset += f.width;
        layout.push_back(f);
    }
    if (offset > 0xFFFF)
        throw std::invalid_argument("records longer than 65535 bytes");
    return layout;
}

void putBigEndian(std::uint8_t* out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

void encodeBcd(std::uint8_t* out, const std::string& text, std::uint8_t decimals)
{
    bool negative = false;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    std::string whole;
    std::string fraction;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else
            throw std::invalid_argument("not a decimal text: " + text);
    }
    if (fraction.size() > decimals)
        throw std::invalid_argument("more decimals than the field holds: " + text);
    fraction.append(decimals - fraction.size(), '0');
    const std::string digits = whole + fraction;
    if (digits.size() > 32)
        throw std::invalid_argument("more than 32 digits: " + text);
    std::array<std::uint8_t, 32> nibbles {};
    std::transform(digits.begin(), digits.end(), nibbles.end() - static_cast<std::ptrdiff_t>(digits.size()),
        [](char c) { return static_cast<std::uint8_t>(c - '0'); });
    out[0] = static_cast<std::uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    for (std::size_t i = 0; i < 16; ++i) {
        auto b = static_cast<std::uint8_t>((nibbles[2 * i] << 4) | nibbles[2 * i + 1]);
        out[1 + i] = negative ? static_cast<std::uint8_t>(~b) : b;
    }
}

// Writes into the .mb being built.
class MbBuilder {
public:
    MbBuilder()
        : m_bytes(kMbUnit, 0)
    {
        // The header block: type 0, one unit, and the constants every .mb seen holds.
        m_bytes[0] = 0;
        putU16(m_bytes, 1, 1);
        const std::uint8_t constants[] = { 0x82, 0x73, 0x02, 0x00, 0x29 };
        std::copy(std::begin(constants), std::end(constants), m_bytes.begin() + 5);
        putU16(m_bytes, 0x0B, 0x1000);
        putU16(m_bytes, 0x0D, 0x1000);
        m_bytes[0x10] = 16;
        m_bytes[0x11] = 64;
        putU16(m_bytes, 0x13, 0x800);
    }

    bool used() const { return m_used; }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

    // Stores `data` (the whole stored blob) and returns the offset word of its reference.
    std::uint32_t add(const std::string& data, bool slot, int& slotOut, std::uint64_t& blockOut)
    {
        m_used = true;
        if (slot) {
            const std::size_t chunks = (data.size() + 15) / 16;
            if (kSlotDataStart + chunks * 16 > kMbUnit)
                throw std::invalid_argument("a value of " + std::to_string(data.size()) + " bytes does not fit a slot");
            if (m_slotBlock == 0 || m_nextSlot < 0 || m_slotData + chunks * 16 > kMbUnit) {
                m_slotBlock = m_bytes.size();
                m_bytes.resize(m_bytes.size() + kMbUnit, 0);
                m_bytes[m_slotBlock] = 3;
                putU16(m_bytes, m_slotBlock + 1, 1);
                m_nextSlot = 63;
                m_slotData = kSlotDataStart;
            }
            std::uint8_t* entry = &m_bytes[m_slotBlock + 12 + static_cast<std::size_t>(m_nextSlot) * 5];
            entry[0] = static_cast<std::uint8_t>(m_slotData / 16);
            entry[1] = static_cast<std::uint8_t>(chunks);
            entry[2] = 1; // modification number
            entry[3] = 0;
            entry[4] = static_cast<std::uint8_t>(data.size() - (chunks - 1) * 16);
            std::memcpy(&m_bytes[m_slotBlock + m_slotData], data.data(), data.size());
            m_slotData += chunks * 16;
            slotOut = m_nextSlot--;
            blockOut = m_slotBlock;
            return static_cast<std::uint32_t>(m_slotBlock) | static_cast<std::uint32_t>(slotOut);
        }
        const std::size_t units = (9 + data.size() + kMbUnit - 1) / kMbUnit;
        const std::size_t block = m_bytes.size();
        if (block + units * kMbUnit > 0xFFFFFF00u)
            throw std::invalid_argument("the .mb would pass 4 GB");
        m_bytes.resize(block + units * kMbUnit, 0);
        m_bytes[block] = 2;
        putU16(m_bytes, block + 1, static_cast<std::uint16_t>(units));
        putU32(m_bytes, block + 3, static_cast<std::uint32_t>(data.size()));
        putU16(m_bytes, block + 7, 1);
        std::memcpy(&m_bytes[block + 9], data.data(), data.size());
        slotOut = 255;
        blockOut = block;
        return static_cast<std::uint32_t>(block) | 0xFFu;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_used = false;
    std::size_t m_slotBlock = 0;
    int m_nextSlot = -1;
    std::size_t m_slotData = 0;
};

void encodeField(std::uint8_t* out, const FieldLayout& field, const Value& value, MbBuilder& mb,
    std::size_t referenceOffset, std::vector<MbBlob>& mbBlobs)
{
    std::memset(out, 0, field.width);
    using Kind = Value::Kind;
    if (value.kind == Kind::Blank)
        return;
    if (value.kind == Kind::Raw) {
        if (value.bytes.size() > field.width)
            throw std::invalid_argument("raw bytes longer than the field");
        std::memcpy(out, value.bytes.data(), value.bytes.size());
        return;
    }
    auto wrongKind
        = [&] { return std::invalid_argument(std::string("wrong value kind for a field of type ") + field.letter); };
    switch (field.letter) {
    case 'A':
    case 'Y':
        if (value.kind != Kind::Text)
            throw wrongKind();
        if (value.bytes.size() > field.width)
            throw std::invalid_argument("text longer than its field");
        std::memcpy(out, value.bytes.data(), value.bytes.size());
        return;
    case 'S':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        putBigEndian(out, static_cast<std::uint16_t>(value.intValue) ^ 0x8000u, 2);
        return;
    case 'D':
    case 'I':
    case '+':
    case 'T':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        putBigEndian(out, static_cast<std::uint32_t>(value.intValue) ^ 0x80000000u, 4);
        return;
    case 'L':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        out[0] = value.intValue != 0 ? 0x81 : 0x80;
        return;
    case 'N':
    case '$':
    case '@': {
        if (value.kind != Kind::Number)
            throw wrongKind();
        std::uint64_t raw = std::bit_cast<std::uint64_t>(value.numberValue);
        raw = (raw & 0x8000000000000000u) != 0 ? ~raw : raw | 0x8000000000000000u;
        putBigEndian(out, raw, 8);
        return;
    }
    case '#':
        if (value.kind != Kind::Bcd)
            throw wrongKind();
        encodeBcd(out, value.bytes, field.sizeByte);
        return;
    default:
        break;
    }
    // Blob fields: a leader, then offset word, length and modification number.
    if (value.kind != Kind::Blob)
        throw wrongKind();
    const std::size_t leader = field.width - 10;
    const bool graphic = field.letter == 'G';
    std::string stored = value.bytes;
    if (graphic) {
        std::string prefix = { '\x01', '\x00', '\x00', '\x01', 0, 0, 0, 0 };
        const auto length = static_cast<std::uint32_t>(value.bytes.size());
        for (int i = 0; i < 4; ++i)
            prefix[4 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
        stored = prefix + value.bytes;
    }
    if (stored.size() > 0xFFFFFFF0u)
        throw std::invalid_argument("a blob too long for its reference");
    const auto length = static_cast<std::uint32_t>(stored.size());
    BlobPlace place = value.place;
    if (place == BlobPlace::Auto)
        place = length <= leader ? BlobPlace::Leader : length <= kSlotThreshold ? BlobPlace::Slot : BlobPlace::Block;
    std::uint8_t* reference = out + leader;
    // The leader holds the value's first bytes (for a graphic, the bytes after its prefix).
    std::memcpy(out, value.bytes.data(), std::min(leader, value.bytes.size()));
    std::uint32_t word = 0;
    if (place == BlobPlace::Leader) {
        if (length > leader)
            throw std::invalid_argument("a blob longer than its leader cannot be held there");
    } else {
        int slot = 0;
        std::uint64_t block = 0;
        word = mb.add(stored, place == BlobPlace::Slot, slot, block);
        mbBlobs.push_back({ referenceOffset, block, slot, length });
    }
    for (int i = 0; i < 4; ++i) {
        reference[i] = static_cast<std::uint8_t>(word >> (8 * i));
        reference[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    reference[8] = 1;
}

std::string defaultMbPath(const std::string& dbPath)
{
    const auto dot = dbPath.find_last_of('.');
    const auto slash = dbPath.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return dbPath + ".mb";
    const bool upper = dot + 1 < dbPath.size() && dbPath[dot + 1] >= 'A' && dbPath[dot + 1] <= 'Z';
    return dbPath.substr(0, dot) + (upper ? ".MB" : ".mb");
}

// Where the writer puts bytes: memory, or a file written at offsets.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
};

class MemorySink final : public Sink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes)
        : m_bytes(bytes)
    {
    }
    void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override
    {
        if (m_bytes.size() < offset + size)
            m_bytes.resize(offset + size, 0);
        std::memcpy(m_bytes.data() + offset, data, size);
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

class FileSink final : public Sink {
public:
    explicit FileSink(const std::string& path)
        : m_out(path, std::ios::binary | std::ios::trunc)
    {
        if (!m_out)
            throw std::runtime_error("cannot create " + path);
    }
    void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override
    {
        m_out.seekp(static_cast<std::streamoff>(offset));
        m_out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!m_out)
            throw std::runtime_error("write failed");
    }
    void close()
    {
        m_out.close();
        if (!m_out)
            throw std::runtime_error("close failed");
    }

private:
    std::ofstream m_out;
};

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::uint16_t versionWord(std::uint8_t id)
{
    if (id >= 12)
        return 0x010C;
    if (id >= 10)
        return 0x010B;
    return 0x0109;
}

// Writes the whole table through `sink`; the .mb is built in `mb`.
WrittenTable build(const TableSpec& spec, std::uint64_t count,
    const std::function<std::vector<Value>(std::uint64_t)>& record, Sink& sink, MbBuilder& mb)
{
    if (spec.fileVersionId < 3 || spec.fileVersionId > 12)
        throw std::invalid_argument("file versions 3..12 only");
    if (spec.blockSizeKb < 1 || spec.blockSizeKb > 32)
        throw std::invalid_argument("block sizes 1..32 KB only");
    const std::vector<FieldLayout> fields = layoutFields(spec.fields);
    WrittenTable table;
    table.recordSize = static_cast<std::uint16_t>(fields.back().offset + fields.back().width);
    table.blockSize = static_cast<std::uint32_t>(spec.blockSizeKb) * 1024u;
    for (const auto& f : fields)
        table.fieldOffsets.push_back(f.offset);
    const std::size_t maxPerBlock = (table.blockSize - kBlockHeaderSize) / table.recordSize;
    if (maxPerBlock == 0)
        throw std::invalid_argument("a record does not fit in a block");
    const std::size_t perBlock
        = spec.recordsPerBlock > 0 ? static_cast<std::size_t>(spec.recordsPerBlock) : maxPerBlock;
    if (perBlock > maxPerBlock)
        throw std::invalid_argument("more records per block than fit");
    const std::uint64_t chained = (count + perBlock - 1) / perBlock;
    const std::uint64_t fileBlocks = chained + static_cast<std::uint64_t>(std::max(spec.staleBlocks, 0));
    if (fileBlocks > 0xFFFF)
        throw std::invalid_argument("more than 65535 blocks");
    if (count > 0xFFFFFFFFu)
        throw std::invalid_argument("too many records");

    // The header.
    const bool extended = spec.fileVersionId >= 5;
    const std::size_t n = fields.size();
    std::size_t needed
        = (extended ? kExtendedHeaderEnd : kFixedHeaderEnd) + n * 2 + 4 + n * 4 + (spec.fileVersionId >= 12 ? 261 : 79);
    for (const auto& f : spec.fields)
        needed += f.name.size() + 1;
    const std::size_t idsOffset = needed;
    if (extended)
        needed += n * 2 + spec.sortOrderName.size() + 1;
    std::size_t headerSize = spec.headerSize > 0 ? static_cast<std::size_t>(spec.headerSize)
        : extended                               ? (needed + 0x7FF) / 0x800 * 0x800
                                                 : needed;
    if (headerSize < needed || headerSize > 0xFFFF)
        throw std::invalid_argument("the header needs " + std::to_string(needed) + " bytes");
    table.headerSize = static_cast<std::uint16_t>(headerSize);

    auto physical
        = [&](std::uint64_t k) { return static_cast<std::uint16_t>(spec.reverseChain ? chained - k : k + 1); };
    std::vector<std::uint8_t> header(headerSize, 0);
    putU16(header, 0x00, table.recordSize);
    putU16(header, 0x02, table.headerSize);
    header[0x04] = spec.keyed ? 0 : 2;
    header[0x05] = static_cast<std::uint8_t>(spec.blockSizeKb);
    putU32(header, 0x06, static_cast<std::uint32_t>(count));
    putU16(header, 0x0A, static_cast<std::uint16_t>(chained));
    putU16(header, 0x0C, static_cast<std::uint16_t>(fileBlocks));
    putU16(header, 0x0E, chained > 0 ? physical(0) : 0);
    putU16(header, 0x10, chained > 0 ? physical(chained - 1) : 0);
    putU16(header, 0x21, static_cast<std::uint16_t>(n));
    putU16(header, 0x23, spec.keyed ? 1 : 0);
    header[0x39] = spec.fileVersionId;
    if (extended) {
        putU32(header, 0x25, 0xFF00FF00u);
        putU16(header, 0x58, versionWord(spec.fileVersionId));
        putU16(header, 0x5A, versionWord(spec.fileVersionId));
        putU16(header, 0x64, static_cast<std::uint16_t>(n + 1));
        putU16(header, 0x66, static_cast<std::uint16_t>(idsOffset - kFixedHeaderEnd));
        putU16(header, 0x6A, spec.codePage);
    }
    std::size_t pos = extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    for (const auto& f : fields) {
        header[pos++] = f.code;
        header[pos++] = f.sizeByte;
    }
    pos += 4 + n * 4;
    const std::string name = spec.tableName.substr(0, 78);
    std::memcpy(&header[pos], name.data(), name.size());
    pos += spec.fileVersionId >= 12 ? 261 : 79;
    for (const auto& f : spec.fields) {
        std::memcpy(&header[pos], f.name.data(), f.name.size());
        pos += f.name.size() + 1;
    }
    if (extended) {
        for (std::size_t i = 0; i < n; ++i)
            putU16(header, pos + 2 * i, static_cast<std::uint16_t>(i + 1));
        pos += n * 2;
        std::memcpy(&header[pos], spec.sortOrderName.data(), spec.sortOrderName.size());
    }
    sink.writeAt(0, header.data(), header.size());

    // The chained blocks, in chain order; each is written at its place in the file.
    const std::uint16_t lastPhysical = static_cast<std::uint16_t>(fileBlocks);
    std::vector<std::uint8_t> block(table.blockSize);
    std::uint64_t next = 0;
    for (std::uint64_t k = 0; k < chained; ++k) {
        const std::uint16_t number = physical(k);
        table.chain.push_back(number);
        const std::size_t records = static_cast<std::size_t>(std::min<std::uint64_t>(perBlock, count - next));
        table.recordsInBlock.push_back(records);
        std::fill(block.begin(), block.end(), std::uint8_t { 0 });
        std::vector<std::uint8_t> tmp(6);
        putU16(tmp, 0, k + 1 < chained ? physical(k + 1) : 0);
        putU16(tmp, 2, k > 0 ? physical(k - 1) : 0);
        putU16(tmp, 4, static_cast<std::uint16_t>((static_cast<int>(records) - 1) * table.recordSize));
        std::copy(tmp.begin(), tmp.end(), block.begin());
        const std::uint64_t blockOffset = headerSize + (number - 1u) * std::uint64_t { table.blockSize };
        for (std::size_t r = 0; r < records; ++r, ++next) {
            const std::vector<Value> values = record(next);
            if (values.size() != n)
                throw std::invalid_argument("record " + std::to_string(next) + " has a wrong number of values");
            const std::size_t recordStart = kBlockHeaderSize + r * table.recordSize;
            for (std::size_t i = 0; i < n; ++i)
                encodeField(&block[recordStart + fields[i].offset], fields[i], values[i], mb,
                    blockOffset + recordStart + fields[i].offset + fields[i].width - 10, table.mbBlobs);
        }
        const std::size_t size = spec.shortLastBlock && number == lastPhysical
            ? kBlockHeaderSize + records * table.recordSize
            : table.blockSize;
        sink.writeAt(blockOffset, block.data(), size);
    }
    // Blocks outside the chain, full of old records that must not be read.
    for (std::uint64_t s = chained; s < fileBlocks; ++s) {
        std::fill(block.begin(), block.end(), std::uint8_t { 'X' });
        std::vector<std::uint8_t> tmp(6, 0);
        putU16(tmp, 4, static_cast<std::uint16_t>((perBlock - 1) * table.recordSize));
        std::copy(tmp.begin(), tmp.end(), block.begin());
        const auto number = static_cast<std::uint16_t>(s + 1);
        const std::size_t size = spec.shortLastBlock && number == lastPhysical
            ? kBlockHeaderSize + perBlock * table.recordSize
            : table.blockSize;
        sink.writeAt(headerSize + s * table.blockSize, block.data(), size);
    }
    table.hasMb = mb.used();
    return table;
}

} // namespace

Value Value::text(std::string bytes)
{
    Value v;
    v.kind = Kind::Text;
    v.bytes = std::move(bytes);
    return v;
}

Value Value::integer(std::int64_t value)
{
    Value v;
    v.kind = Kind::Integer;
    v.intValue = value;
    return v;
}

Value Value::number(double value)
{
    Value v;
    v.kind = Kind::Number;
    v.numberValue = value;
    return v;
}

Value Value::bcd(std::string decimal)
{
    Value v;
    v.kind = Kind::Bcd;
    v.bytes = std::move(decimal);
    return v;
}

Value Value::blob(std::string bytes, BlobPlace place)
{
    Value v;
    v.kind = Kind::Blob;
    v.bytes = std::move(bytes);
    v.place = place;
    return v;
}

Value Value::raw(std::string bytes)
{
    Value v;
    v.kind = Kind::Raw;
    v.bytes = std::move(bytes);
    return v;
}

std::int64_t dayNumber(int year, int month, int day)
{
    static constexpr int kDaysBefore[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    const std::int64_t y = year - 1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day;
}

std::int64_t timeOfDay(int hour, int minute, int second, int millisecond)
{
    return ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
}

double timestamp(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return static_cast<double>(dayNumber(year, month, day) * 86400000LL + timeOfDay(hour, minute, second, millisecond));
}

std::uint64_t WrittenTable::blockOffset(std::uint16_t number) const
{
    return headerSize + (number - 1u) * std::uint64_t { blockSize };
}

WrittenTable writeTable(const TableSpec& spec, const std::vector<std::vector<Value>>& records)
{
    std::vector<std::uint8_t> db;
    MemorySink sink(db);
    MbBuilder mb;
    WrittenTable table = build(
        spec, records.size(), [&](std::uint64_t i) { return records[i]; }, sink, mb);
    table.db = std::move(db);
    if (table.hasMb)
        table.mb = std::move(mb.bytes());
    return table;
}

WrittenTable writeTableFile(const std::string& dbPath, const TableSpec& spec, std::uint64_t count,
    const std::function<std::vector<Value>(std::uint64_t)>& record, const std::string& mbPath)
{
    FileSink sink(dbPath);
    MbBuilder mb;
    WrittenTable table = build(spec, count, record, sink, mb);
    sink.close();
    if (table.hasMb)
        writeFile(mbPath.empty() ? defaultMbPath(dbPath) : mbPath, mb.bytes());
    return table;
}

void saveTable(const WrittenTable& table, const std::string& dbPath, const std::string& mbPath)
{
    writeFile(dbPath, table.db);
    if (table.hasMb)
        writeFile(mbPath.empty() ? defaultMbPath(dbPath) : mbPath, table.mb);
}

std::unique_ptr<paradox::Table> openWritten(const WrittenTable& table, const std::string& dbName, std::string mbName)
{
    if (mbName.empty())
        mbName = defaultMbPath(dbName);
    return paradox::Table::open(
        paradox::memorySource(table.db), dbName, table.hasMb ? paradox::memorySource(table.mb) : nullptr, mbName);
}

void putU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    if (offset + 2 > bytes.size())
        throw std::out_of_range("putU16 past the end");
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    if (offset + 4 > bytes.size())
        throw std::out_of_range("putU32 past the end");
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void damage(WrittenTable& table, Damage which)
{
    std::vector<std::uint8_t>& db = table.db;
    const bool extended = db.at(0x39) >= 5;
    const std::size_t fieldDescriptions = extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    auto needChain = [&] {
        if (table.chain.empty())
            throw std::invalid_argument("the damage needs a chained block");
    };
    auto firstBlob = [&](bool slotted) -> MbBlob& {
        for (MbBlob& b : table.mbBlobs)
            if (!slotted || b.slot != 255)
                return b;
        throw std::invalid_argument("the damage needs a value in the .mb");
    };
    switch (which) {
    case Damage::HeaderCut:
        db.resize(table.headerSize - 1u);
        return;
    case Damage::TooShortForHeader:
        db.resize(40);
        return;
    case Damage::NotParadox: {
        const std::string text
            = "Dear guest, this is a letter and not a table at all. Kind regards, the front desk. Thank you.";
        std::copy(text.begin(), text.begin() + kFixedHeaderEnd, db.begin());
        return;
    }
    case Damage::IndexFile:
        db[0x04] = 1;
        return;
    case Damage::PasswordProtected:
        putU32(db, extended ? 0x5C : 0x25, 0x3A9C51E7u);
        return;
    case Damage::UnknownFieldType:
        db[fieldDescriptions] = 0x2A;
        return;
    case Damage::ImpossibleFieldSize:
        db[fieldDescriptions + 1] = db[fieldDescriptions] == 0x17 ? 33 : 0;
        return;
    case Damage::RecordSizeMismatch:
        putU16(db, 0x00, static_cast<std::uint16_t>(table.recordSize + 1));
        return;
    case Damage::FirstBlockPastEnd:
        putU16(db, 0x0E, static_cast<std::uint16_t>(db[0x0C] + (db[0x0D] << 8) + 1));
        return;
    case Damage::LinkPastEnd:
        needChain();
        putU16(db, table.blockOffset(table.chain.front()), 4000);
        return;
    case Damage::ChainLoop:
        needChain();
        putU16(db, table.blockOffset(table.chain.back()), table.chain.front());
        return;
    case Damage::ImpossibleRecordCount:
        needChain();
        putU16(db, table.blockOffset(table.chain.front()) + 4, static_cast<std::uint16_t>(table.blockSize));
        return;
    case Damage::BlockCut: {
        needChain();
        std::size_t k = 0;
        for (std::size_t i = 0; i < table.chain.size(); ++i)
            if (table.chain[i] > table.chain[k])
                k = i;
        if (table.recordsInBlock[k] == 0)
            throw std::invalid_argument("the last block holds no records");
        db.resize(
            table.blockOffset(table.chain[k]) + kBlockHeaderSize + table.recordsInBlock[k] * table.recordSize - 1);
        return;
    }
    case Damage::CountMismatch:
        putU32(db, 0x06, static_cast<std::uint32_t>(db[6] | (db[7] << 8) | (db[8] << 16) | (db[9] << 24)) + 1);
        return;
    case Damage::MbMissing:
        table.mb.clear();
        table.hasMb = false;
        return;
    case Damage::MbCut:
        firstBlob(false);
        table.mb.resize(kMbUnit);
        return;
    case Damage::BlobLengthMismatch: {
        const MbBlob& b = firstBlob(false);
        if (b.slot == 255) {
            putU32(table.mb, b.blockOffset + 3, b.length + 1);
        } else {
            std::uint8_t* entry = &table.mb.at(b.blockOffset + 12 + static_cast<std::size_t>(b.slot) * 5);
            if (entry[4] < 16) {
                ++entry[4];
            } else {
                ++entry[1];
                entry[4] = 1;
            }
        }
        return;
    }
    case Damage::SlotIndexBeyond63:
        db.at(firstBlob(true).referenceOffset) = 70;
        return;
    case Damage::SlotDeleted: {
        const MbBlob& b = firstBlob(true);
        table.mb.at(b.blockOffset + 12 + static_cast<std::size_t>(b.slot) * 5) = 0;
        return;
    }
    case Damage::BlobOffsetPastMb: {
        const MbBlob& b = firstBlob(false);
        const std::uint64_t past = (table.mb.size() + 0x10000) & ~std::uint64_t { 0xFF };
        putU32(db, b.referenceOffset, static_cast<std::uint32_t>(past) | static_cast<std::uint32_t>(b.slot));
        return;
    }
    }
}

} // namespace kv::test
