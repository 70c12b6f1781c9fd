#pragma once
// The lookup tables of the SIMD kernels, computed from the one class table (TextByteClass.h) when the
// program is compiled. A byte below 128 is classified by two lookups of sixteen entries, one by its low half
// and one by its high half (the shuffle of SSSE3 and of AVX-512 takes sixteen-entry tables), and the two
// results ANDed: bit b is set in the low table for the low halves of the members of the class whose bit b is
// and in the high table for their high half, every set of low halves that a class has under one high half
// getting its own bit (Langdale and Lemire, "Parsing gigabytes of JSON per second", 2019, section 3.1.1).

#include "export/TextByteClass.h"

#include <array>
#include <cstdint>

namespace kv::kernels {

struct NibbleTables {
    std::array<std::uint8_t, 16> low {};
    std::array<std::uint8_t, 16> high {};
    // The bits of each class in the ANDed lookups (kKeep has none: a byte kept is one of no other class).
    std::array<std::uint8_t, 8> classBits {};
    std::size_t bitsUsed = 0;
};

inline constexpr NibbleTables kNibbleTables = [] {
    NibbleTables tables;
    std::array<std::uint8_t, 8> bitClass {};
    std::array<std::uint16_t, 8> bitLows {};
    for (const std::uint8_t byteClass : { kBlank, kComma, kControl, kDrop, kDollar }) {
        for (unsigned high = 0; high < 8; ++high) {
            std::uint16_t lows = 0;
            for (unsigned low = 0; low < 16; ++low) {
                if (kTextByteClass[16 * high + low] == byteClass)
                    lows = static_cast<std::uint16_t>(lows | (1U << low));
            }
            if (lows == 0)
                continue;
            std::size_t bit = 0;
            while (bit < tables.bitsUsed && (bitClass[bit] != byteClass || bitLows[bit] != lows))
                ++bit;
            if (bit == tables.bitsUsed) {
                if (tables.bitsUsed == 8)
                    throw "the byte classes need more than eight bits of the lookups"; // not a constant
                bitClass[bit] = byteClass;
                bitLows[bit] = lows;
                ++tables.bitsUsed;
                for (unsigned low = 0; low < 16; ++low) {
                    if ((lows >> low) & 1U)
                        tables.low[low] = static_cast<std::uint8_t>(tables.low[low] | (1U << bit));
                }
                tables.classBits[byteClass] = static_cast<std::uint8_t>(tables.classBits[byteClass] | (1U << bit));
            }
            tables.high[high] = static_cast<std::uint8_t>(tables.high[high] | (1U << bit));
        }
    }
    return tables;
}();

// The lookups give each byte below 128 its class, and nothing else.
static_assert([] {
    for (unsigned byte = 0; byte < 128; ++byte) {
        const unsigned bits = kNibbleTables.low[byte & 0xF] & kNibbleTables.high[byte >> 4];
        for (const std::uint8_t byteClass : { kBlank, kComma, kControl, kDrop, kDollar }) {
            if (((bits & kNibbleTables.classBits[byteClass]) != 0) != (kTextByteClass[byte] == byteClass))
                return false;
        }
    }
    return true;
}());

} // namespace kv::kernels
