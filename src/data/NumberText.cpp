// The texts of numbers: whole numbers, floats and amounts, BCD values.

#include "data/ValueText.h"

#include "base/Assert.h"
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

// `value` (finite, not zero) correctly rounded to 15 significant digits.
void appendRoundedTo15Digits(TextBuffer& out, double value)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    appendScientific(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

} // namespace

std::string floatText(double value)
{
    KV_ASSERT(std::isfinite(value), "floatText of a value that is not finite");
    TextBuffer text;
    appendFiniteFloatText(text, value);
    return text.str();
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

std::string floatTextRoundedTo15Digits(double value)
{
    KV_ASSERT(std::isfinite(value), "floatTextRoundedTo15Digits of a value that is not finite");
    if (value == 0.0)
        return "0";
    TextBuffer text;
    appendRoundedTo15Digits(text, value);
    return text.str();
}

void appendBcdText(TextBuffer& out, std::int64_t tenThousandths)
{
    const std::uint64_t magnitude = tenThousandths < 0 ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                                       : static_cast<std::uint64_t>(tenThousandths);
    char* at = out.room(kLongestInteger + 1);
    *at = '-';
    at += tenThousandths < 0 ? 1 : 0;
    at = writeDecimal(at, magnitude / 10000);
    const auto fraction = static_cast<std::uint32_t>(magnitude % 10000);
    if (fraction != 0) {
        *at = '.';
        writePair(at + 1, fraction / 100);
        writePair(at + 3, fraction % 100);
        at += 5;
        while (at[-1] == '0')
            --at;
    }
    out.setEnd(at);
}

std::string bcdText(std::int64_t tenThousandths)
{
    TextBuffer text;
    appendBcdText(text, tenThousandths);
    return text.str();
}

} // namespace kv::valuetext
