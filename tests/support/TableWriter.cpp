// The test-only table writer: header, blocks and the .mb, laid out as docs/paradox-format.md describes.

#include "support/TableWriter.h"

#include "support/TableWriterParts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kv::test {

namespace {

using namespace writer;

// Lays a table out as bytes: build() checks the spec, then writes the header, the chained blocks
// and any stale blocks through a Sink, which is either memory or a file. Blobs gather in an
// MbBuilder while the records are encoded, so the .mb is complete only once build() returns.
// writeTable keeps both parts in memory, while writeTableFile writes the .db as it goes and asks
// for one record at a time. An .mb without a given name takes the .db's, with its extension in
// capitals if the .db's starts with one.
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
    // Offsets need not rise from call to call: a reversed chain writes its blocks from the end of
    // the file backwards.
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
        // Grows to the end of the write and fills any gap with zeros; a write further back leaves
        // the size alone.
        if (m_bytes.size() < offset + size)
            m_bytes.resize(offset + size, 0);
        std::memcpy(m_bytes.data() + offset, data, size);
    }

private:
    // Not owned: the vector must outlive the sink.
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
    // Buffered bytes may reach the disk only here, and the stream's destructor would hide a
    // failure.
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
    // Checked after the close, so one test covers a failed open, write or flush.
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
    // The last field's end is the record size; layoutFields has refused an empty list.
    table.recordSize = static_cast<std::uint16_t>(fields.back().offset + fields.back().width);
    table.blockSize = static_cast<std::uint32_t>(spec.blockSizeKb) * 1024u;
    for (const auto& f : fields)
        table.fieldOffsets.push_back(f.offset);
    // With the 6-byte block header, a 1 KB block leaves 1018 bytes: 35 records of 29 bytes.
    const std::size_t maxPerBlock = (table.blockSize - kBlockHeaderSize) / table.recordSize;
    if (maxPerBlock == 0)
        throw std::invalid_argument("a record does not fit in a block");
    const std::size_t perBlock
        = spec.recordsPerBlock > 0 ? static_cast<std::size_t>(spec.recordsPerBlock) : maxPerBlock;
    if (perBlock > maxPerBlock)
        throw std::invalid_argument("more records per block than fit");
    // Rounded up: 10 records at 4 per block take 3 blocks, and no records take none.
    const std::uint64_t chained = (count + perBlock - 1) / perBlock;
    const std::uint64_t fileBlocks = chained + static_cast<std::uint64_t>(std::max(spec.staleBlocks, 0));
    // Block numbers and links are 16 bits wide.
    if (fileBlocks > 0xFFFF)
        throw std::invalid_argument("more than 65535 blocks");
    if (count > 0xFFFFFFFFu)
        throw std::invalid_argument("too many records");

    // The header.
    const bool extended = spec.fileVersionId >= 5;
    const std::size_t n = fields.size();
    // Adds up the parts in the order they are written below; a change to one side needs the same
    // change to the other, or the copies run past the header.
    std::size_t needed
        = (extended ? kExtendedHeaderEnd : kFixedHeaderEnd) + n * 2 + 4 + n * 4 + (spec.fileVersionId >= 12 ? 261 : 79);
    for (const auto& f : spec.fields)
        needed += f.name.size() + 1;
    // Taken before the ids and the sort order name are added, as this is where the ids begin.
    const std::size_t idsOffset = needed;
    if (extended)
        needed += n * 2 + spec.sortOrderName.size() + 1;
    // Without a size in the spec, a header of version 5 or later is rounded up to a multiple of
    // 2048: 700 bytes needed become 2048. An older one is exactly as long as needed.
    std::size_t headerSize = spec.headerSize > 0 ? static_cast<std::size_t>(spec.headerSize)
        : extended                               ? (needed + 0x7FF) / 0x800 * 0x800
                                                 : needed;
    if (headerSize < needed || headerSize > 0xFFFF)
        throw std::invalid_argument("the header needs " + std::to_string(needed) + " bytes");
    table.headerSize = static_cast<std::uint16_t>(headerSize);

    // Turns a place in the chain, from 0, into a block number, from 1. Three blocks are numbered
    // 1, 2, 3, or 3, 2, 1 when reversed.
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
    // Block number 0 stands for no block, so an empty table has 0 as its first and last.
    putU16(header, 0x0E, chained > 0 ? physical(0) : 0);
    putU16(header, 0x10, chained > 0 ? physical(chained - 1) : 0);
    putU16(header, 0x21, static_cast<std::uint16_t>(n));
    putU16(header, 0x23, spec.keyed ? 1 : 0);
    header[0x29] = spec.sortOrder;
    header[0x39] = spec.fileVersionId;
    if (extended) {
        putU32(header, 0x25, 0xFF00FF00u);
        putU16(header, 0x58, versionWord(spec.fileVersionId));
        putU16(header, 0x5A, versionWord(spec.fileVersionId));
        // One above the highest field id, since the ids written below run from 1 to n.
        putU16(header, 0x64, static_cast<std::uint16_t>(n + 1));
        putU16(header, 0x66, static_cast<std::uint16_t>(idsOffset - kFixedHeaderEnd));
        putU16(header, 0x6A, spec.codePage);
    }
    std::size_t pos = extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    for (const auto& f : fields) {
        header[pos++] = f.code;
        header[pos++] = f.sizeByte;
    }
    // This stretch stays zero.
    pos += 4 + n * 4;
    // At most 78 characters, so that the shorter name area of 79 bytes keeps a closing zero.
    const std::string name = spec.tableName.substr(0, 78);
    std::memcpy(&header[pos], name.data(), name.size());
    pos += spec.fileVersionId >= 12 ? 261 : 79;
    for (const auto& f : spec.fields) {
        std::memcpy(&header[pos], f.name.data(), f.name.size());
        // The byte skipped is already zero and ends the name.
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
    // One buffer serves all blocks, so it is cleared for each; otherwise a part-filled block would
    // carry records of the one before.
    std::vector<std::uint8_t> block(table.blockSize);
    std::uint64_t next = 0;
    for (std::uint64_t k = 0; k < chained; ++k) {
        const std::uint16_t number = physical(k);
        table.chain.push_back(number);
        // The last block in the chain takes what is left: 10 records at 4 per block fall as 4, 4
        // and 2.
        const std::size_t records = static_cast<std::size_t>(std::min<std::uint64_t>(perBlock, count - next));
        table.recordsInBlock.push_back(records);
        std::fill(block.begin(), block.end(), std::uint8_t { 0 });
        std::vector<std::uint8_t> tmp(6);
        // The next and previous links; 0 ends the chain on either side.
        putU16(tmp, 0, k + 1 < chained ? physical(k + 1) : 0);
        putU16(tmp, 2, k > 0 ? physical(k - 1) : 0);
        // Not a count but the offset of the last record from the first: 0 for one record, 986 for
        // 35 records of 29 bytes.
        putU16(tmp, 4, static_cast<std::uint16_t>((static_cast<int>(records) - 1) * table.recordSize));
        std::copy(tmp.begin(), tmp.end(), block.begin());
        const std::uint64_t blockOffset = headerSize + (number - 1u) * std::uint64_t { table.blockSize };
        // `next` runs on across blocks, so `record` is asked once for each index, in rising order.
        for (std::size_t r = 0; r < records; ++r, ++next) {
            const std::vector<Value> values = record(next);
            if (values.size() != n)
                throw std::invalid_argument("record " + std::to_string(next) + " has a wrong number of values");
            const std::size_t recordStart = kBlockHeaderSize + r * table.recordSize;
            // The position passed on is 10 bytes before the field's end, where a blob's reference
            // begins; fields of other types make no use of it.
            for (std::size_t i = 0; i < n; ++i)
                encodeField(&block[recordStart + fields[i].offset], fields[i], values[i], mb,
                    blockOffset + recordStart + fields[i].offset + fields[i].width - 10, table.mbBlobs);
        }
        // Only the block that ends the file may be cut short, as a gap would shift those behind
        // it. With stale blocks, that is the last stale one and not a chained one.
        const std::size_t size = spec.shortLastBlock && number == lastPhysical
            ? kBlockHeaderSize + records * table.recordSize
            : table.blockSize;
        sink.writeAt(blockOffset, block.data(), size);
    }
    // Blocks outside the chain, full of old records that must not be read.
    for (std::uint64_t s = chained; s < fileBlocks; ++s) {
        std::fill(block.begin(), block.end(), std::uint8_t { 'X' });
        std::vector<std::uint8_t> tmp(6, 0);
        // The header claims a full block, so a reader that went through the file by position
        // instead of by links would take the filler for records.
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

// Blocks are numbered from 1, and the first follows the header directly. With a header of 2048 and
// blocks of 1024 bytes, block 3 starts at 4096.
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
    // Closed before the .mb is written, so a failed flush of the .db throws first.
    sink.close();
    if (table.hasMb)
        writeFile(mbPath.empty() ? defaultMbPath(dbPath) : mbPath, mb.bytes());
    return table;
}

// Saves the table as it now stands, damage included: after MbMissing, hasMb is false and no .mb is
// written.
void saveTable(const WrittenTable& table, const std::string& dbPath, const std::string& mbPath)
{
    writeFile(dbPath, table.db);
    if (table.hasMb)
        writeFile(mbPath.empty() ? defaultMbPath(dbPath) : mbPath, table.mb);
}

void putTable(MemoryFolder& folder, const WrittenTable& table, const std::string& dbName, const std::string& mbName)
{
    folder.put(dbName, table.db);
    if (table.hasMb)
        folder.put(mbName.empty() ? defaultMbPath(dbName) : mbName, table.mb);
}

std::unique_ptr<paradox::Table> openWritten(const WrittenTable& table, const std::string& dbName, std::string mbName)
{
    if (mbName.empty())
        mbName = defaultMbPath(dbName);
    // A table without an .mb passes a null source but still a name for it.
    return paradox::Table::open(
        paradox::memorySource(table.db), dbName, table.hasMb ? paradox::memorySource(table.mb) : nullptr, mbName);
}

// Low byte first. It overwrites in place and throws rather than grow the vector, before any byte
// is changed.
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

} // namespace kv::test
