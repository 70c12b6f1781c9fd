// The failures of the decoding of a field's value.

#include "data/FieldValue.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/ValueText.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kv {

namespace valuetext {

void throwDamaged(const ValueContext& where, std::string_view what)
{
    throw EDatabaseError(DataPlace { std::string(where.fileName), where.record, std::string(where.fieldName) },
        "damaged value: " + std::string(what));
}

} // namespace valuetext

namespace detail {

using valuetext::throwDamaged;

void throwNotFinite(const valuetext::ValueContext& where, double value, bool timestamp)
{
    // No Paradox number is NaN or an infinity.
    const std::string what = timestamp ? "the stored timestamp is " : "the stored number is ";
    throwDamaged(where, what + (std::isnan(value) ? "not a number (NaN)" : "infinite"));
}

void throwNotTimeOfDay(const valuetext::ValueContext& where, std::int32_t milliseconds)
{
    throwDamaged(where, "the time of day is " + valuetext::integerText(milliseconds) + " ms, not within 0 to 24 hours");
}

void throwNoDecoding(const valuetext::ValueContext& where)
{
    assertionFailed(__FILE__, __LINE__,
        std::string(where.fileName) + ": the field " + std::string(where.fieldName)
            + " is of a type the data layer gives no field of");
}

std::int64_t bcdTenThousandths(const paradox::BcdDigits& bcd, const valuetext::ValueContext& where)
{
    constexpr std::size_t kDigits = 32;
    if (bcd.decimals > kDigits)
        throwDamaged(where, "the field declares " + valuetext::integerText(bcd.decimals) + " decimals, at most 32 fit");
    const std::size_t integerDigits = kDigits - bcd.decimals;
    // The integer digits and the first four decimals make the count of ten-thousandths; the fifth decimal
    // decides the rounding; later ones are not read (real tables hold nibbles above 9 there).
    const std::size_t read = integerDigits + std::min<std::size_t>(bcd.decimals, 5);
    for (std::size_t i = 0; i < read; ++i) {
        if (bcd.digits[i] > 9) {
            throwDamaged(where,
                "BCD digit " + valuetext::integerText(static_cast<std::int64_t>(i) + 1) + " is "
                    + hexNumber(bcd.digits[i]) + ", not a decimal digit");
        }
    }

    // The magnitude, at most 2^63 for a negative value and 2^63 - 1 for a positive one.
    const std::uint64_t limit
        = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (bcd.negative ? 1U : 0U);
    const auto outOfRange
        = [&where]() { throw EDatabaseError("Value of field '" + std::string(where.fieldName) + "' is out of range"); };
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < integerDigits + 4; ++i) {
        const std::uint64_t digit = (i < integerDigits + bcd.decimals) ? bcd.digits[i] : 0;
        if (magnitude > (limit - digit) / 10)
            outOfRange();
        magnitude = magnitude * 10 + digit;
    }
    if (bcd.decimals >= 5 && bcd.digits[integerDigits + 4] >= 5) {
        if (magnitude == limit)
            outOfRange();
        ++magnitude;
    }
    return bcd.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace detail

} // namespace kv
