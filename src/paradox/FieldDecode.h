#pragma once
// Decoding of the values inside a record. Numbers are stored big-endian with the top bit flipped, so that
// a byte-wise compare follows numeric order; all-zero bytes mean a blank value.

#include "paradox/Table.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

namespace kv::paradox {

// Inline: the export decodes a number for most of the values it writes, and the optional they return costs
// more through a call than the decoding itself.

namespace detail {

// The first bytes of a field that make a `Word`, most significant first, in one load.
template <typename Word> Word bigEndianAt(const std::uint8_t* bytes)
{
    Word raw;
    std::memcpy(&raw, bytes, sizeof raw);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof raw == 2)
            raw = __builtin_bswap16(raw);
        else if constexpr (sizeof raw == 4)
            raw = __builtin_bswap32(raw);
        else
            raw = __builtin_bswap64(raw);
    }
    return raw;
}

// A signed number stored in the field's first bytes with its top bit flipped; nullopt when they are zero.
template <typename Signed> std::optional<Signed> decodeSigned(std::span<const std::uint8_t> bytes)
{
    using Word = std::make_unsigned_t<Signed>;
    if (bytes.size() < sizeof(Word))
        return std::nullopt;
    const auto raw = bigEndianAt<Word>(bytes.data());
    if (raw == 0)
        return std::nullopt;
    return static_cast<Signed>(static_cast<Word>(raw ^ (Word { 1 } << (8 * sizeof(Word) - 1))));
}

} // namespace detail

// S: signed 16-bit; nullopt when blank.
inline std::optional<std::int16_t> decodeShort(std::span<const std::uint8_t> bytes)
{
    return detail::decodeSigned<std::int16_t>(bytes);
}

// I, +, D (day number, day 1 = 1 Jan 0001) and T (milliseconds since midnight): signed 32-bit; nullopt when
// blank. Midnight (0x80000000) is the value 0, not blank.
inline std::optional<std::int32_t> decodeLong(std::span<const std::uint8_t> bytes)
{
    return detail::decodeSigned<std::int32_t>(bytes);
}

// N, $ and @ (milliseconds since 1 Jan 0001 00:00 counted from day 1): IEEE double; nullopt when all eight
// bytes are zero.
inline std::optional<double> decodeDouble(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    auto raw = detail::bigEndianAt<std::uint64_t>(bytes.data());
    if (raw == 0)
        return std::nullopt; // blank: all eight bytes zero
    // Positive values have the top bit set; negative ones are stored with every bit inverted.
    if ((raw & 0x8000000000000000u) != 0)
        raw &= 0x7FFFFFFFFFFFFFFFu;
    else
        raw = ~raw;
    return std::bit_cast<double>(raw);
}

// L: 0x80 false, 0x81 true; nullopt when 0. Any other byte is taken as true (Paradox tests the low bit).
inline std::optional<bool> decodeLogical(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes[0] == 0)
        return std::nullopt;
    return bytes[0] != 0x80;
}

// A: the characters up to the first NUL, in the table's code page; empty when blank.
std::string decodeAlpha(std::span<const std::uint8_t> bytes);

// #: 17 bytes. Byte 0: bit 7 sign (set = positive), bit 6 set in every non-blank value, bits 0..5 the
// decimals; then 32 packed digits, most significant first, one's-complemented when negative.
struct BcdDigits {
    bool negative;
    std::uint8_t decimals; // from the header's size byte (the field's declared decimals)
    std::array<std::uint8_t, 32> digits; // nibbles after undoing the complement; may hold values above 9
};
// nullopt when blank (bit 6 of byte 0 clear). `decimals` is the header's size byte.
std::optional<BcdDigits> decodeBcd(std::span<const std::uint8_t> bytes, std::uint8_t decimals);

// M, B, F, O, G: the record holds a leader (the value's first bytes) and then a 10-byte reference to the
// value in the blob file: u32 (block offset | slot index), u32 length, u16 modification number.
constexpr std::size_t kBlobReferenceSize = 10;
struct BlobReference {
    std::span<const std::uint8_t> leader;
    std::uint64_t blockOffset; // a multiple of 256 within the blob file
    std::uint8_t slot; // 0xFF: a block holding one value; 0..63: a slot of a block of small values
    std::uint32_t length; // 0: blank
};
// `bytes` is the whole field, at least kBlobReferenceSize long.
BlobReference decodeBlobReference(std::span<const std::uint8_t> bytes);
// Whether a blob field's bytes hold no value: a length of 0 in the reference (or no room for one).
inline bool isBlankBlob(std::span<const std::uint8_t> bytes)
{
    return bytes.size() < kBlobReferenceSize || decodeBlobReference(bytes).length == 0;
}

// Whether `bytes`, the value of `field` in a record, is blank: for # bit 6 of byte 0 clear, for A a first
// byte NUL, for the blob types a length of 0 in the reference, for the others all bytes zero.
bool isBlank(const FieldInfo& field, std::span<const std::uint8_t> bytes);

} // namespace kv::paradox
