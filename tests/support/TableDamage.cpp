// The named damages of the test table writer, each applied to a table as written.

#include "support/TableWriterParts.h"

namespace kv::test {

using namespace writer;

// Spoils one thing in a finished table, in its .db or .mb bytes, at places found from what the
// writer noted: the header size, the chain, the records in each block and the blobs' positions. A
// damage that needs a chained block or a value in the .mb throws when the table has none. Apart
// from hasMb, those notes are left as they were, so they describe the table before the damage.
void damage(WrittenTable& table, Damage which)
{
    std::vector<std::uint8_t>& db = table.db;
    // From version 5 on the header is longer, which moves the field descriptions.
    const bool extended = db.at(0x39) >= 5;
    const std::size_t fieldDescriptions = extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    auto needChain = [&] {
        if (table.chain.empty())
            throw std::invalid_argument("the damage needs a chained block");
    };
    auto firstBlob = [&](bool slotted) -> MbBlob& {
        // Slot 255 marks a value with a block of its own, which has no slot entry to damage.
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
        // From version 5 on, build() puts a constant at 0x25 and this value belongs at 0x5C.
        putU32(db, extended ? 0x5C : 0x25, 0x3A9C51E7u);
        return;
    case Damage::UnknownFieldType:
        db[fieldDescriptions] = 0x2A;
        return;
    case Damage::ImpossibleFieldSize:
        // A # field (0x17) may have 0 to 32 decimals, so 33 is its first impossible size; for
        // other types it is 0.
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
        // In a chain of one block, the block then links to itself.
        putU16(db, table.blockOffset(table.chain.back()), table.chain.front());
        return;
    case Damage::ImpossibleRecordCount:
        needChain();
        putU16(db, table.blockOffset(table.chain.front()) + 4, static_cast<std::uint16_t>(table.blockSize));
        return;
    case Damage::BlockCut: {
        needChain();
        // Picks the chained block farthest into the file, which in a reversed chain is the first
        // one, and cuts the last byte of its last record.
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
        // Called only to throw when no value lies in the .mb.
        firstBlob(false);
        table.mb.resize(kMbUnit);
        return;
    case Damage::BlobLengthMismatch: {
        const MbBlob& b = firstBlob(false);
        if (b.slot == 255) {
            putU32(table.mb, b.blockOffset + 3, b.length + 1);
        } else {
            std::uint8_t* entry = &table.mb.at(b.blockOffset + 12 + static_cast<std::size_t>(b.slot) * 5);
            // Byte 1 counts units of 16 bytes and byte 4 the bytes used in the last unit, 1 to 16.
            // A 32-byte value goes from 2 and 16 to 3 and 1, which is 33.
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
        // The low byte of the reference holds the slot, so the offset is rounded to 256: an .mb of
        // 0x2000 bytes and slot 5 give 0x12005.
        const std::uint64_t past = (table.mb.size() + 0x10000) & ~std::uint64_t { 0xFF };
        putU32(db, b.referenceOffset, static_cast<std::uint32_t>(past) | static_cast<std::uint32_t>(b.slot));
        return;
    }
    }
}

} // namespace kv::test
