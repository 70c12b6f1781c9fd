#pragma once
// Inside the reader: the chain of data blocks of a table file. Each block starts with a 6-byte header
// (next block, previous block, offset of its last record); block n lies at headerSize + (n - 1) * blockSize.

#include "paradox/ByteSource.h"
#include "paradox/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::paradox {

constexpr std::size_t kBlockHeaderSize = 6;

struct BlockHead {
    std::uint64_t offset; // of the block in the file
    std::uint16_t next; // 0: the last block
    std::size_t records;
};

// The blocks of one table; holds references to the table's source, name and header.
class BlockChain {
public:
    BlockChain(const ByteSource& db, const std::string& name, const TableInfo& info)
        : m_db(db)
        , m_name(name)
        , m_info(info)
    {
    }

    // Reads and checks the header of `block`, reached from block `from` (0: from the table's header).
    // `visited` (one flag per block, index 0 unused) catches a chain that loops. Throws EDatabaseError.
    BlockHead readHead(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const;
    // Reads and checks the whole of `block`, as readHead does its header: `bytes` then points at the block's
    // header and its records (from kBlockHeaderSize on), where the source holds them (until it is read
    // again) or copied into `buffer` in one read. `readEnd`: how far the blocks read before reach into the
    // file; it is moved on past this block. Throws EDatabaseError.
    BlockHead readBlock(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited,
        std::vector<std::uint8_t>& buffer, const std::uint8_t*& bytes, std::uint64_t& readEnd) const;
    // Throws EDatabaseError "block <n> cannot be read" when bytes read in place from the source could not
    // be read after all (ByteSource::unreadInPlace, asked of the file's end when `readEnd` is not 0);
    // `block` is the one last read.
    void checkRead(std::uint16_t block, std::uint64_t readEnd) const;
    // Walks the chain's block headers from `first` (six bytes a block), so that a damaged chain or a record
    // count that disagrees with the header is reported before any record is handed out; returns the number
    // of records the chain holds. `acceptFewer`: a chain holding fewer records than the header counts (a
    // table cut short) is read as far as it goes (salvage).
    std::uint64_t check(std::uint16_t first, bool acceptFewer) const;

private:
    // The offset of `block` once the link to it and the file's size allow its header to be read.
    std::uint64_t checkedOffset(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const;
    // The head of the block at `offset`, its six bytes at `head`, once its record count fits.
    BlockHead checkedHead(std::uint16_t block, std::uint64_t offset, const std::uint8_t* head) const;
    std::uint64_t offsetOf(std::uint16_t block) const;
    std::string place(std::uint16_t block) const;

    const ByteSource& m_db;
    const std::string& m_name;
    const TableInfo& m_info;
};

} // namespace kv::paradox
