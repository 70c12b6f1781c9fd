#pragma once
// A field's value decoded from its stored bytes, once: the value text (TField::AsString, ValueText.h) and
// the script's literal (export/RowText.h) are two writers over it. The decoding is where a damaged value
// fails ("damaged value: the stored number is not a number (NaN)"), so that both writers fail alike; what
// is left is a value each writer can write, but for a day or a timestamp outside the years 1 to 9999,
// which the value text writes as "day <n>" and the script cannot take as a date.

#include "base/Compiler.h"
#include "paradox/FieldDecode.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

// How a field's stored bytes are decoded, one for each way the reader stores a value.
enum class ValueDecoding : std::uint8_t {
    None, // a type the data layer gives no field of
    Short, // S
    Long, // I, +
    Day, // D
    Time, // T
    Double, // N, $
    Timestamp, // @
    Logical, // L
    Bcd, // #
    Characters, // A
    Bytes, // Y
    Blob, // M, B, F, O, G
};

struct FieldValue {
    enum class Kind : std::uint8_t {
        Blank,
        Integer, // `integer`
        Float, // `number`, finite
        Day, // `integer`: day 1 = 1 Jan 0001, any day (outside the years 1 to 9999: no date)
        Time, // `integer`: milliseconds since midnight, within the day
        Timestamp, // `number`: milliseconds since 1 Jan 0001 00:00 counted from day 1, finite
        Logical, // `integer`: 1 true, 0 false
        Bcd, // `integer`: the value in ten-thousandths, rounded half away from zero
        // `bytes`: the field as stored; its characters end at the first NUL. A blank value (a NUL first) is one
        // too, of no characters: both writers find the NUL anyway, and a test of it here costs the export
        // a test for each text it writes.
        Characters,
        Bytes, // `bytes`: the field's bytes, never blank
        Blob, // `bytes`: the leader and the reference; the value is read from the blob file, in pieces
    };
    Kind kind = Kind::Blank;
    std::int64_t integer = 0;
    double number = 0;
    std::span<const std::uint8_t> bytes;
};

namespace valuetext {

// Where a value comes from, for the message of a damaged value.
struct ValueContext {
    std::string_view fileName; // "appres.db"
    std::uint64_t record; // 1-based, in chain order
    std::string_view fieldName;
};

// Throws EDatabaseError "<file>: record <n>, field <name>: damaged value: <what>", its place apart.
[[noreturn]] void throwDamaged(const ValueContext& where, std::string_view what);

inline constexpr std::int32_t kMsPerDay = 86400000;
// The times a T field may hold (the decoding fails for any other), which timeText writes.
inline constexpr bool isTimeOfDay(std::int32_t milliseconds)
{
    return milliseconds >= 0 && milliseconds < kMsPerDay;
}

} // namespace valuetext

namespace detail {
// The failures of the decoding, apart from it: they are rare, and their texts are built only when met.
[[noreturn]] void throwNotFinite(const valuetext::ValueContext& where, double value, bool timestamp);
[[noreturn]] void throwNotTimeOfDay(const valuetext::ValueContext& where, std::int32_t milliseconds);
[[noreturn]] void throwNoDecoding(const valuetext::ValueContext& where);
// #: the value in ten-thousandths. Throws EDatabaseError "Value of field '<name>' is out of range" beyond a
// signed 64-bit count, the damaged-value error for a digit above 9 among the digits read (the integer ones
// and five decimals: later ones are not read, and real tables hold nibbles above 9 there) or for more
// than 32 declared decimals.
std::int64_t bcdTenThousandths(const paradox::BcdDigits& bcd, const valuetext::ValueContext& where);
} // namespace detail

// The value of a field stored as `bytes`, decoded `decoding`; `sizeByte` is the header's size byte of the
// field (the declared decimals of a # field). `where()` gives the value's place, asked only when it fails:
// EDatabaseError for a damaged value, as FieldValue says. Inline: the export decodes every value it writes.
template <typename Where>
KV_ALWAYS_INLINE FieldValue decodeFieldValue(
    ValueDecoding decoding, std::span<const std::uint8_t> bytes, std::uint8_t sizeByte, const Where& where)
{
    using Kind = FieldValue::Kind;
    switch (decoding) {
    case ValueDecoding::Short:
        if (const auto value = paradox::decodeShort(bytes))
            return { Kind::Integer, *value, 0, {} };
        return {};
    case ValueDecoding::Long:
        if (const auto value = paradox::decodeLong(bytes))
            return { Kind::Integer, *value, 0, {} };
        return {};
    case ValueDecoding::Day:
        if (const auto value = paradox::decodeLong(bytes))
            return { Kind::Day, *value, 0, {} };
        return {};
    case ValueDecoding::Time:
        if (const auto value = paradox::decodeLong(bytes)) {
            if (!valuetext::isTimeOfDay(*value))
                detail::throwNotTimeOfDay(where(), *value);
            return { Kind::Time, *value, 0, {} };
        }
        return {};
    case ValueDecoding::Double:
        if (const auto value = paradox::decodeDouble(bytes)) {
            if (!std::isfinite(*value))
                detail::throwNotFinite(where(), *value, false);
            return { Kind::Float, 0, *value, {} };
        }
        return {};
    case ValueDecoding::Timestamp:
        if (const auto value = paradox::decodeDouble(bytes)) {
            if (!std::isfinite(*value))
                detail::throwNotFinite(where(), *value, true);
            return { Kind::Timestamp, 0, *value, {} };
        }
        return {};
    case ValueDecoding::Logical:
        if (const auto value = paradox::decodeLogical(bytes))
            return { Kind::Logical, *value ? 1 : 0, 0, {} };
        return {};
    case ValueDecoding::Bcd:
        if (const auto value = paradox::decodeBcd(bytes, sizeByte))
            return { Kind::Bcd, detail::bcdTenThousandths(*value, where()), 0, {} };
        return {};
    case ValueDecoding::Characters:
        return { Kind::Characters, 0, 0, bytes };
    case ValueDecoding::Bytes:
        return { Kind::Bytes, 0, 0, bytes };
    case ValueDecoding::Blob:
        if (paradox::isBlankBlob(bytes))
            return {};
        return { Kind::Blob, 0, 0, bytes };
    case ValueDecoding::None:
        break;
    }
    detail::throwNoDecoding(where());
}

} // namespace kv
