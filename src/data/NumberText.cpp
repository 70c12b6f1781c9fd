// The texts of numbers: whole numbers, floats and amounts, BCD values.

#include "data/ValueText.h"

#include "base/Exceptions.h"
#include "data/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kv::valuetext {

using digits::writeDecimal;
using digits::writePair;

namespace {

// The longest text of a whole number: "-9223372036854775808".
constexpr std::size_t kLongestInteger = 20;

} // namespace

std::string integerText(std::int64_t value)
{
    TextBuffer text;
    appendIntegerText(text, value);
    return text.str();
}

void appendIntegerText(TextBuffer& out, std::int64_t value)
{
    const std::uint64_t magnitude
        = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* at = out.room(kLongestInteger);
    *at = '-';
    at += value < 0 ? 1 : 0;
    out.setEnd(writeDecimal(at, magnitude));
}

namespace {

// A number as its significant digits (no leading or trailing zero, at least one digit) and the decimal
// exponent of the first of them, written in the plain form when 0.0001 <= |value| < 1E15, else in the
// scientific form.
void appendDigits(TextBuffer& out, bool negative, std::string_view digits, int exponent)
{
    if (negative)
        out.push_back('-');
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                out += digits;
                out.append(integerDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, integerDigits);
                out.push_back('.');
                out += digits.substr(integerDigits);
            }
        }
    } else {
        out.push_back(digits.front());
        if (digits.size() > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('E');
        appendIntegerText(out, exponent);
    }
}

// Splits to_chars' scientific text "-d.ddde+XX" into its sign, its significant digits (trailing zeros
// dropped) and its exponent, and writes them.
void appendScientific(TextBuffer& out, std::string_view scientific)
{
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    char digits[40];
    std::size_t count = 0;
    for (const char c : scientific.substr(0, e)) {
        if (c >= '0' && c <= '9')
            digits[count++] = c;
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(e + 1);
    const char* exponentBegin = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(exponentBegin, exponentText.data() + exponentText.size(), exponent);
    appendDigits(out, negative, std::string_view(digits, count), exponent);
}

constexpr double kPlainLimit = 1e15; // 15 digits before the decimal separator at most

// `value` (not zero, not whole) as n / scale exactly, n a whole number of at most 15 digits and scale 100
// or 10000: then n, with its decimals, is the value rounded to 15 significant digits. False when it is not.
template <std::uint32_t Scale> bool appendScaled(TextBuffer& out, double value)
{
    static_assert(Scale == 100 || Scale == 10000);
    constexpr int kDecimals = Scale == 100 ? 2 : 4;
    const double scaled = value * Scale;
    if (!(std::fabs(scaled) < kPlainLimit))
        return false;
    // The whole number nearest to `scaled` (any near one would do: the test below rejects a wrong one).
    const auto n = static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
    // n / scale correctly rounded is the double nearest to the decimal n / scale; when that is the value,
    // the value lies within half a unit in its last place of it, far less than half a unit of the 15th
    // digit, so rounding it to 15 digits gives back n / scale.
    if (static_cast<double>(n) / Scale != value)
        return false;
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // The sign, the whole part, the point and the decimals, their trailing zeros dropped.
    char* at = out.room(1 + 15 + 1 + kDecimals);
    *at = '-';
    at += n < 0 ? 1 : 0;
    char* const point = writeDecimal(at, magnitude / Scale);
    const auto fraction = static_cast<std::uint32_t>(magnitude % Scale);
    if (fraction == 0) {
        out.setEnd(point);
        return true;
    }
    *point = '.';
    if constexpr (kDecimals == 2) {
        writePair(point + 1, fraction);
    } else {
        writePair(point + 1, fraction / 100);
        writePair(point + 3, fraction % 100);
    }
    char* end = point + 1 + kDecimals;
    while (end[-1] == '0')
        --end;
    out.setEnd(end);
    return true;
}

// NaN and the infinities: no Paradox number is one.
void checkFinite(double value, const ValueContext& where)
{
    if (std::isnan(value))
        throwDamaged(where, "the stored number is not a number (NaN)");
    if (std::isinf(value))
        throwDamaged(where, "the stored number is infinite");
}

// `value` (finite, not zero) correctly rounded to 15 significant digits.
void appendRoundedTo15Digits(TextBuffer& out, double value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    appendScientific(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace

std::string floatText(double value, const ValueContext& where)
{
    TextBuffer text;
    appendFloatText(text, value, where);
    return text.str();
}

void appendFloatText(TextBuffer& out, double value, const ValueContext& where)
{
    checkFinite(value, where);
    appendFiniteFloatText(out, value);
}

void appendOtherFloatText(TextBuffer& out, double value)
{
    // The next most common values without a conversion: amounts of up to four decimals below 1E11 (the
    // double nearest n / 100 is also the one nearest 100n / 10000), of up to two decimals below 1E13.
    if (std::fabs(value) < kPlainLimit) {
        if (appendScaled<10000>(out, value))
            return;
        if (std::fabs(value) >= kPlainLimit / 10000 && appendScaled<100>(out, value))
            return;
    }
    // The shortest text that reads back as the value: when it has at most 15 significant digits it is the
    // value rounded to 15 digits, since a normal value lies within half a unit in its last place of it (a
    // subnormal one has fewer bits, so its shortest text may be much shorter than 15 digits' rounding).
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t mantissaChars = scientific.find('e') - (scientific.front() == '-' ? 1 : 0);
    const std::size_t digitCount = mantissaChars > 1 ? mantissaChars - 1 : 1; // "d" or "d.ddd"
    if (digitCount > 15 || std::fabs(value) < std::numeric_limits<double>::min())
        appendRoundedTo15Digits(out, value);
    else
        appendScientific(out, scientific);
}

std::string floatTextRoundedTo15Digits(double value, const ValueContext& where)
{
    checkFinite(value, where);
    if (value == 0.0)
        return "0";
    TextBuffer text;
    appendRoundedTo15Digits(text, value);
    return text.str();
}

std::string bcdText(const paradox::BcdDigits& bcd, const ValueContext& where)
{
    constexpr std::size_t kDigits = 32;
    if (bcd.decimals > kDigits)
        throwDamaged(where, "the field declares " + integerText(bcd.decimals) + " decimals, at most 32 fit");
    const std::size_t integerDigits = kDigits - bcd.decimals;
    // The integer digits and the first four decimals make the count of ten-thousandths; the fifth decimal
    // decides the rounding; later ones are not read (real tables hold nibbles above 9 there).
    const std::size_t read = integerDigits + std::min<std::size_t>(bcd.decimals, 5);
    for (std::size_t i = 0; i < read; ++i) {
        if (bcd.digits[i] > 9) {
            const char hex = "0123456789ABCDEF"[bcd.digits[i] & 0xF];
            throwDamaged(where,
                "BCD digit " + integerText(static_cast<std::int64_t>(i) + 1) + " is 0x" + std::string(1, hex)
                    + ", not a decimal digit");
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

    std::string text = (bcd.negative && magnitude != 0) ? "-" : "";
    text += std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        std::string decimals(4, '0');
        for (std::size_t i = 4; i-- > 0; fraction /= 10)
            decimals[i] = static_cast<char>('0' + fraction % 10);
        while (decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

} // namespace kv::valuetext
