#pragma once
// Inside the test table writer: the layout constants, the record layout of the fields, the .mb being
// built and the encoding of one value. TableWriter.cpp writes tables with them, FieldEncoder.cpp encodes
// values, TableDamage.cpp damages what was written.

#include "support/TableWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kv::test::writer {

constexpr std::size_t kFixedHeaderEnd = 0x58;
constexpr std::size_t kExtendedHeaderEnd = 0x78;
constexpr std::size_t kBlockHeaderSize = 6;
constexpr std::size_t kMbUnit = 4096;
constexpr std::size_t kSlotDataStart = 0x150;
constexpr std::size_t kSlotThreshold = 2048;
constexpr std::size_t kGraphicPrefixSize = 8;

struct FieldLayout {
    char letter;
    std::uint8_t code;
    std::uint8_t sizeByte;
    std::uint32_t width;
    std::uint32_t offset;
};

// The record layout of the fields; throws std::invalid_argument for a field the reader would refuse.
std::vector<FieldLayout> layoutFields(const std::vector<FieldSpec>& fields);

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

// Encodes `value` into the field's `out` bytes; a blob value goes into `mb`, its place noted in `mbBlobs`.
void encodeField(std::uint8_t* out, const FieldLayout& field, const Value& value, MbBuilder& mb,
    std::size_t referenceOffset, std::vector<MbBlob>& mbBlobs);

} // namespace kv::test::writer
