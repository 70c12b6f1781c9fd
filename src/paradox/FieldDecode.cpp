// Field values: big-endian numbers with the sign bit flipped, so that a byte-wise compare sorts them.

#include "paradox/FieldDecode.h"

#include "paradox/Bytes.h"

#include <algorithm>

namespace kv::paradox {

namespace {

// True for an empty span too, so isBlank takes a field of no bytes as blank.
bool allZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

std::string decodeAlpha(std::span<const std::uint8_t> bytes)
{
    // Without a NUL, the text fills the whole field.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t { 0 });
    return std::string(bytes.begin(), end);
}

std::optional<BcdDigits> decodeBcd(std::span<const std::uint8_t> bytes, std::uint8_t decimals)
{
    constexpr std::uint8_t kSignPositive = 0x80;
    constexpr std::uint8_t kNotBlank = 0x40;
    // The size is tested first, as the reads of byte 0 and the 16 digit bytes rely on it.
    if (bytes.size() < 17 || (bytes[0] & kNotBlank) == 0)
        return std::nullopt;
    BcdDigits result {};
    result.negative = (bytes[0] & kSignPositive) == 0;
    result.decimals = decimals;
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint8_t b = bytes[1 + i];
        // In a negative value a stored 0xED becomes 0x12, the digits 1 and 2.
        if (result.negative)
            b = static_cast<std::uint8_t>(~b);
        result.digits[2 * i] = static_cast<std::uint8_t>(b >> 4);
        result.digits[2 * i + 1] = static_cast<std::uint8_t>(b & 0x0F);
    }
    return result;
}

BlobReference decodeBlobReference(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kWord = 0;
    constexpr std::size_t kLength = 4;
    // A field shorter than the reference would wrap this unsigned subtraction; isBlankBlob tests
    // the size before calling.
    const std::size_t leaderSize = bytes.size() - kBlobReferenceSize;
    const std::uint8_t* reference = bytes.data() + leaderSize;
    const std::uint32_t word = bytes::u32At(reference + kWord);
    // A word of 0x00012305 gives block offset 0x12300 and slot 5. The leader is a view into the
    // caller's bytes, not a copy.
    return { bytes.first(leaderSize), word & 0xFFFFFF00u, static_cast<std::uint8_t>(word & 0xFF),
        bytes::u32At(reference + kLength) };
}

bool isBlank(const FieldInfo& field, std::span<const std::uint8_t> bytes)
{
    if (field.code == FieldCode::Bcd)
        return !decodeBcd(bytes, field.sizeByte).has_value();
    if (field.code == FieldCode::Alpha)
        return bytes.empty() || bytes[0] == 0;
    if (isBlob(field.code))
        return isBlankBlob(bytes);
    // A Short holding 0 is stored as 80 00, so it is not blank.
    return allZero(bytes);
}

} // namespace kv::paradox
