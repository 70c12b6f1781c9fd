// The texts of dates, times of day and timestamps, and the error of a damaged value.

#include "data/ValueText.h"

#include "base/Assert.h"
#include "data/DecimalDigits.h"

#include <cmath>

namespace kv::valuetext {

using digits::writePair;

namespace {

void appendYearMonthDay(TextBuffer& text, std::int32_t day)
{
    text.setEnd(writeDateText(text.room(kDateTextSize), day));
}

std::string outOfRangeDay(std::string_view dayNumber)
{
    return "day " + std::string(dayNumber);
}

} // namespace

char* writeDateText(char* at, std::int32_t day)
{
    // The civil date by Neri and Schneider's Euclidean affine functions ("Euclidean affine functions and
    // their application to calendar algorithms", 2022), a few multiplications where the usual way by eras
    // of 400 years takes a dozen divisions and more steps. Day 1 is 1 Jan 0001, so that the count of days
    // from 1 Mar 0000 (the computational calendar's years begin in March, the leap day last) is day + 305,
    // below 2^22 for the years 1 to 9999: no product below overflows.
    const auto n = static_cast<std::uint32_t>(day) + 305;
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t dayOfCentury = n1 % 146097 / 4;
    const std::uint64_t p2 = std::uint64_t { 2939745 } * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4; // 0 = 1 Mar
    const std::uint32_t n3 = 2141 * dayOfYear + 197913;
    const std::uint32_t shiftedMonth = n3 >> 16; // 3 = March ... 14 = February
    const std::uint32_t dayOfMonth = (n3 & 0xFFFF) / 2141 + 1;
    const bool januaryOrFebruary = dayOfYear >= 306; // of the next year
    // The year's two pairs of digits without dividing it again: January and February of year 99 of a
    // century are those of the next century's year 00.
    std::uint32_t centuryDigits = century;
    std::uint32_t yearDigits = yearOfCentury + (januaryOrFebruary ? 1 : 0);
    if (yearDigits == 100) {
        yearDigits = 0;
        ++centuryDigits;
    }
    const std::uint32_t month = januaryOrFebruary ? shiftedMonth - 12 : shiftedMonth;
    writePair(at, centuryDigits);
    writePair(at + 2, yearDigits);
    at[4] = '-';
    writePair(at + 5, month);
    at[7] = '-';
    writePair(at + 8, dayOfMonth);
    return at + kDateTextSize;
}

char* writeTimeText(char* at, std::int32_t milliseconds)
{
    const auto seconds = static_cast<std::uint32_t>(milliseconds) / 1000;
    writePair(at, seconds / 3600);
    at[2] = ':';
    writePair(at + 3, seconds / 60 % 60);
    at[5] = ':';
    writePair(at + 6, seconds % 60);
    return at + kTimeTextSize;
}

std::string dateText(std::int32_t day)
{
    TextBuffer text;
    appendDateText(text, day);
    return text.str();
}

void appendDateText(TextBuffer& out, std::int32_t day)
{
    if (!isDateTextDay(day))
        out += outOfRangeDay(integerText(day));
    else
        appendYearMonthDay(out, day);
}

std::string timeText(std::int32_t milliseconds)
{
    KV_ASSERT(isTimeOfDay(milliseconds), "timeText of " + integerText(milliseconds) + " ms, not a time of day");
    std::string text(kTimeTextSize, ' ');
    writeTimeText(text.data(), milliseconds);
    return text;
}

std::string timestampText(double milliseconds)
{
    TextBuffer text;
    appendTimestampText(text, milliseconds);
    return text.str();
}

void appendTimestampText(TextBuffer& out, double milliseconds)
{
    KV_ASSERT(std::isfinite(milliseconds), "timestampText of a value that is not finite");
    const std::optional<DatedTimestamp> dated = datedTimestamp(milliseconds);
    if (!dated) {
        out += outOfRangeDay(floatText(std::floor(milliseconds / static_cast<double>(kMsPerDay))));
        return;
    }
    appendYearMonthDay(out, dated->day);
    if (dated->msOfDay >= 1000) {
        char* const at = out.room(1 + kTimeTextSize);
        *at = ' ';
        out.setEnd(writeTimeText(at + 1, dated->msOfDay));
    }
}

std::optional<DatedTimestamp> datedTimestamp(double milliseconds)
{
    constexpr auto kMsPerDay64 = static_cast<std::int64_t>(kMsPerDay);
    constexpr auto kFirstMs = static_cast<double>(kFirstDateDay * kMsPerDay64);
    constexpr auto kEndMs = static_cast<double>((kLastDateDay + 1) * kMsPerDay64);
    if (!(milliseconds >= kFirstMs && milliseconds < kEndMs)) // NaN fails both
        return std::nullopt;
    // Within the years 1 to 9999 the milliseconds are below 2^53: whole numbers, or fractions of a
    // millisecond that the text drops anyway.
    const auto wholeMs = static_cast<std::int64_t>(std::floor(milliseconds));
    return DatedTimestamp { static_cast<std::int32_t>(wholeMs / kMsPerDay64),
        static_cast<std::int32_t>(wholeMs % kMsPerDay64) };
}

void appendValueText(TextBuffer& out, const FieldValue& value)
{
    using Kind = FieldValue::Kind;
    switch (value.kind) {
    case Kind::Blank:
        return;
    case Kind::Integer:
        appendIntegerText(out, value.integer);
        return;
    case Kind::Float:
        appendFiniteFloatText(out, value.number);
        return;
    case Kind::Day:
        appendDateText(out, static_cast<std::int32_t>(value.integer));
        return;
    case Kind::Time:
        out.setEnd(writeTimeText(out.room(kTimeTextSize), static_cast<std::int32_t>(value.integer)));
        return;
    case Kind::Timestamp:
        appendTimestampText(out, value.number);
        return;
    case Kind::Logical:
        out += booleanText(value.integer != 0);
        return;
    case Kind::Bcd:
        appendBcdText(out, value.integer);
        return;
    case Kind::Bytes:
        out.append(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
        return;
    case Kind::Characters:
    case Kind::Blob:
        break;
    }
    KV_ASSERT(false, "appendValueText of characters or a blob, whose texts are the data layer's");
}

} // namespace kv::valuetext
