#pragma once
// The texts of field values, fixed here and never taken from the machine's locale: decimal separator ".",
// short date format "yyyy-mm-dd", long time format "hh:nn:ss" in 24 hours.

#include "base/TextBuffer.h"
#include "data/FieldValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::valuetext {

// The text of a decoded value of any kind but Characters and Blob, whose texts are the data layer's
// (TField::AsString): what each function below writes for its kind, nothing for a blank, the bytes
// themselves for Bytes.
void appendValueText(TextBuffer& out, const FieldValue& value);

// Whole numbers: plain decimal, "-" before a negative one.
std::string integerText(std::int64_t value);
void appendIntegerText(TextBuffer& out, std::int64_t value);

// N and $ (finite: the decoding fails for NaN and the infinities): rounded to 15 significant digits,
// trailing zeros dropped; plain form when the rounded value is at least 0.0001 and below 1E15 in magnitude,
// else "1E-5", "1.5E20", "-2.5E-7". Zero (and minus zero) is "0".
std::string floatText(double value);
// The same text appended to `out` (inline below). Most values take a fast path (whole numbers, amounts of up to
// 4 decimals, values whose shortest exact text has at most 15 digits) that gives the same text as the full
// rounding.
void appendFiniteFloatText(TextBuffer& out, double value);
// appendFiniteFloatText of any value but a whole number below 1E15.
void appendOtherFloatText(TextBuffer& out, double value);
// floatText by the full rounding to 15 digits alone, without the fast paths: their reference.
std::string floatTextRoundedTo15Digits(double value);

// #, as a count of ten-thousandths (FieldValue::Kind::Bcd): at most four decimals, plain form, trailing
// zeros dropped, no "-" before a zero.
void appendBcdText(TextBuffer& out, std::int64_t tenThousandths);
std::string bcdText(std::int64_t tenThousandths);

// D: day 1 = 1 Jan 0001 (proleptic Gregorian) as "yyyy-mm-dd". A day outside the years 1 to 9999 gives
// "day <n>" (for example "day -366"), a text that no date parse reads, so it can never become a wrong date.
std::string dateText(std::int32_t day);
void appendDateText(TextBuffer& out, std::int32_t day);
// The days that dateText writes as "yyyy-mm-dd": 1 Jan 0001 to 31 Dec 9999.
inline constexpr std::int32_t kFirstDateDay = 1;
inline constexpr std::int32_t kLastDateDay = 3652059;
inline constexpr std::size_t kDateTextSize = 10; // yyyy-mm-dd
inline constexpr bool isDateTextDay(std::int32_t day)
{
    return day >= kFirstDateDay && day <= kLastDateDay;
}
// dateText of a day from kFirstDateDay to kLastDateDay (no other), its kDateTextSize bytes written at `at`;
// returns their end.
char* writeDateText(char* at, std::int32_t day);

// T: milliseconds since midnight (within the day: the decoding fails for any other) as "hh:nn:ss", the
// milliseconds dropped.
std::string timeText(std::int32_t milliseconds);
inline constexpr std::size_t kTimeTextSize = 8; // hh:nn:ss
// timeText of a time from 0 to kMsPerDay - 1 (no other), its kTimeTextSize bytes written at `at`; returns
// their end.
char* writeTimeText(char* at, std::int32_t milliseconds);

// @: milliseconds since 1 Jan 0001 00:00, counted from day 1, as "yyyy-mm-dd", followed by " hh:nn:ss" when
// the time of day (milliseconds dropped) is not midnight. Outside the years 1 to 9999: "day <n>", n the day
// number, as for dates. Finite: the decoding fails for NaN and the infinities.
std::string timestampText(double milliseconds);
void appendTimestampText(TextBuffer& out, double milliseconds);
// A timestamp of the years 1 to 9999: its day (kFirstDateDay to kLastDateDay) and the milliseconds into
// it, the fraction of a millisecond dropped.
struct DatedTimestamp {
    std::int32_t day;
    std::int32_t msOfDay;
};
// nullopt for any other timestamp (NaN and the infinities among them): its text is "day <n>".
std::optional<DatedTimestamp> datedTimestamp(double milliseconds);

inline void appendFiniteFloatText(TextBuffer& out, double value)
{
    // Whole numbers below 1E15 (zero and minus zero among them), the most common values, are their own
    // rounding to 15 digits. Inline, so that the export makes one call for them rather than two.
    constexpr double kWholeLimit = 1e15;
    if (value > -kWholeLimit && value < kWholeLimit) {
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value) {
            appendIntegerText(out, whole);
            return;
        }
    }
    appendOtherFloatText(out, value);
}

// L.
inline std::string_view booleanText(bool value)
{
    return value ? "True" : "False";
}

} // namespace kv::valuetext
