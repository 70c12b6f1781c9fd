// The chain of data blocks. Every link and record count is checked before it is followed.

#include "paradox/BlockChain.h"

#include "base/Exceptions.h"
#include "paradox/Bytes.h"

#include <algorithm>
#include <array>

namespace kv::paradox {

using bytes::hex;
using bytes::num;
using bytes::u16At;

namespace {

constexpr std::size_t kBlockNext = 0;
constexpr std::size_t kBlockLastRecord = 4; // signed: -recordSize when the block holds no record
// Blocks up to this size have their headers read in the chain's check through a window read by copying.
constexpr std::uint32_t kHeadsReadTogether = 4096;

} // namespace

std::uint64_t BlockChain::offsetOf(std::uint16_t block) const
{
    return m_info.headerSize + (block - 1u) * std::uint64_t { m_info.blockSize };
}

std::string BlockChain::place(std::uint16_t block) const
{
    return "block " + num(block) + " (offset " + hex(offsetOf(block)) + ")";
}

std::uint64_t BlockChain::checkedOffset(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const
{
    const std::uint64_t fileSize = m_db.size();
    if (block > m_info.fileBlocks) {
        if (from == 0)
            throw EDatabaseError(DataPlace { m_name, 0, {} },
                "the header's first block is " + num(block) + ", but the file has " + num(m_info.fileBlocks)
                    + " blocks");
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            place(from) + " links to block " + num(block) + ", but the file has " + num(m_info.fileBlocks) + " blocks");
    }
    const std::uint64_t offset = offsetOf(block);
    if (visited[block])
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            place(from) + " links back to block " + num(block) + ", which the chain has already passed (a loop)");
    visited[block] = true;
    if (offset + kBlockHeaderSize > fileSize)
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            place(block) + " is cut short: the file ends at " + hex(fileSize) + ", before the block's header");
    return offset;
}

BlockHead BlockChain::checkedHead(std::uint16_t block, std::uint64_t offset, const std::uint8_t* head) const
{
    const std::uint64_t fileSize = m_db.size();
    const std::uint64_t blockSize = m_info.blockSize;
    const auto lastRecord = static_cast<std::int16_t>(u16At(&head[kBlockLastRecord]));
    const std::int64_t used = static_cast<std::int64_t>(lastRecord) + m_info.recordSize;
    if (used < 0 || used % m_info.recordSize != 0 || kBlockHeaderSize + static_cast<std::uint64_t>(used) > blockSize)
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            place(block) + " gives an impossible record count (last record at " + std::to_string(lastRecord)
                + " for records of " + num(m_info.recordSize) + " bytes in a block of " + num(blockSize) + ")");
    // The last block may end early in the file; it is read as far as its records go.
    if (offset + kBlockHeaderSize + static_cast<std::uint64_t>(used) > fileSize)
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            place(block) + " is cut short: its " + num(static_cast<std::uint64_t>(used) / m_info.recordSize)
                + " records need " + num(kBlockHeaderSize + static_cast<std::uint64_t>(used))
                + " bytes, but the file ends " + num(fileSize - offset) + " bytes into it");
    return { offset, u16At(&head[kBlockNext]), static_cast<std::size_t>(used) / m_info.recordSize };
}

BlockHead BlockChain::readHead(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited) const
{
    const std::uint64_t offset = checkedOffset(block, from, visited);
    std::array<std::uint8_t, kBlockHeaderSize> head {};
    // The header is read where it lies in a mapped file, and with those of its neighbours through a window
    // read by copying where the blocks are small; a header of a larger block by itself, so that the chain's
    // check does not copy the whole file before the walk reads it again.
    const bool inPlace = m_db.mapped() || m_info.blockSize <= kHeadsReadTogether;
    const std::uint8_t* bytes = inPlace ? m_db.inPlace(offset, head.size()) : nullptr;
    if (bytes != nullptr)
        std::copy_n(bytes, head.size(), head.data());
    else if (!m_db.readAt(offset, head.data(), head.size()))
        throw EDatabaseError(DataPlace { m_name, 0, {} }, place(block) + " cannot be read");
    checkRead(block, 0);
    return checkedHead(block, offset, head.data());
}

BlockHead BlockChain::readBlock(std::uint16_t block, std::uint16_t from, std::vector<bool>& visited,
    std::vector<std::uint8_t>& buffer, const std::uint8_t*& bytes, std::uint64_t& readEnd) const
{
    const std::uint64_t offset = checkedOffset(block, from, visited);
    // The whole block, or as much of it as the file holds (the last block may end early).
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(m_info.blockSize, m_db.size() - offset));
    bytes = m_db.bytesAt(offset, size, buffer);
    if (bytes == nullptr)
        throw EDatabaseError(DataPlace { m_name, 0, {} }, place(block) + " cannot be read");
    // The header is looked at once it is known to have been read; a file cut short since it was opened,
    // before this block or one read earlier ends, reads as zeros there when it is read in place.
    std::array<std::uint8_t, kBlockHeaderSize> head {};
    std::copy_n(bytes, head.size(), head.data());
    readEnd = std::max(readEnd, offset + size);
    checkRead(block, readEnd);
    return checkedHead(block, offset, head.data());
}

void BlockChain::checkRead(std::uint16_t block, std::uint64_t readEnd) const
{
    if (m_db.unreadInPlace(readEnd))
        throw EDatabaseError(DataPlace { m_name, 0, {} }, place(block) + " cannot be read");
}

std::uint64_t BlockChain::check(std::uint16_t first, bool acceptFewer) const
{
    std::vector<bool> visited(static_cast<std::size_t>(m_info.fileBlocks) + 1, false);
    std::uint64_t total = 0;
    std::uint16_t from = 0;
    for (std::uint16_t block = first; block != 0;) {
        const BlockHead head = readHead(block, from, visited);
        total += head.records;
        from = block;
        block = head.next;
    }
    // The header's count and the chain's must agree: when they do not, records were lost or half written,
    // and neither number can be trusted to give the whole table.
    if (total != m_info.recordCount && !(acceptFewer && total < m_info.recordCount))
        throw EDatabaseError(DataPlace { m_name, 0, {} },
            "the block chain holds " + num(total) + " records, but the header says " + num(m_info.recordCount));
    return total;
}

} // namespace kv::paradox
