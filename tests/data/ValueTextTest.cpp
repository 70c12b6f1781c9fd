#include "data/ValueText.h"

#include "base/Exceptions.h"

#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kv::valuetext;

const ValueContext kWhere { "t.db", 7, "F" };

std::string damagedMessage(const std::string& what)
{
    return "t.db: record 7, field F: damaged value: " + what;
}

TEST(FloatText, RoundsTo15DigitsWithItsPlainAndScientificForms)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 2.5, "2.5" },
        { 100, "100" },
        { 0.00001, "1E-5" },
        { 1.5e20, "1.5E20" },
        { -2.5e-7, "-2.5E-7" },
        { 0.0, "0" },
        { -0.0, "0" },
        { -42, "-42" },
        { -1.387, "-1.387" },
        { 0.1 + 0.2, "0.3" },
        { 1.0 / 3.0, "0.333333333333333" },
        { 2.0 / 3.0, "0.666666666666667" },
        { 12345.678, "12345.678" },
        { 0.0001, "0.0001" },
        { 0.00012345, "0.00012345" },
        { 0.000099999999999999999, "0.0001" }, // rounds up into the plain range
        { 0.0000999999999999, "9.99999999999E-5" },
        { 1e14, "100000000000000" },
        { 999999999999999, "999999999999999" },
        { 999999999999999.9, "1E15" }, // rounds up out of the plain range
        { 1e15, "1E15" },
        { 123456789012345678.0, "1.23456789012346E17" },
        { -1234567890123456.0, "-1.23456789012346E15" },
        { 1e-300, "1E-300" },
        { std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324" },
        { std::numeric_limits<double>::max(), "1.79769313486232E308" },
        { 1e100, "1E100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatText(c.value), c.text) << "value " << c.value;
}

// The short ways (whole numbers, amounts, shortest texts of up to 15 digits) give the bytes of the full
// rounding, above all at their edges: amounts of 15 digits, powers of ten, ties of the 15th digit, the
// shortest text of 15 and of 16 digits.
TEST(FloatText, ShortWaysGiveTheTextOfTheFullRounding)
{
    std::mt19937_64 random(20261218);
    std::vector<double> values { 1e15, 999999999999999.0, -999999999999999.0, 999999999999999.9, 1e11, 99999999999.9999,
        1e13, 9999999999999.99, 99999999999999.99, 9999999999.9999, 0.0001, 0.00009999999, 0.0005, -0.0001, 1e-5, 0.5,
        0.125, 123456789012345.6, 1234567890123.456, 0.1 + 0.2, 1.0 / 3.0, 2.675, 1.005, 9.9999999999999995,
        999999999999999.5, 4503599627370496.5, 9007199254740993.0, std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min() };
    for (int i = 0; i < 300; ++i)
        values.push_back(std::pow(10.0, i - 150));
    std::uniform_int_distribution<std::int64_t> amounts(-999999999999999, 999999999999999);
    for (int i = 0; i < 400000; ++i) {
        const std::int64_t n = amounts(random) >> (random() % 50);
        switch (i % 5) {
        case 0: // any bit pattern
            values.push_back(std::bit_cast<double>(random()));
            break;
        case 1: // whole numbers and amounts of 1 to 4 decimals, up to 15 digits
            values.push_back(static_cast<double>(n) / std::pow(10.0, i % 7 % 5));
            break;
        case 2: // decimals of 1 to 17 digits at every scale
            values.push_back(static_cast<double>(n) * std::pow(10.0, static_cast<double>(random() % 60) - 40.0));
            break;
        case 3: // a neighbour of a whole number or an amount, one unit in the last place away
            values.push_back(
                std::nextafter(static_cast<double>(n) / std::pow(10.0, i % 3 * 2), (i & 8) != 0 ? 1e300 : -1e300));
            break;
        default: // the products a currency field gets from arithmetic
            values.push_back(static_cast<double>(n % 100000) * 0.07 / 3.0);
            break;
        }
    }
    for (const double value : values) {
        if (!std::isfinite(value))
            continue;
        ASSERT_EQ(floatText(value), floatTextRoundedTo15Digits(value)) << std::hexfloat << value;
        kv::TextBuffer appended("x");
        appendFiniteFloatText(appended, value);
        ASSERT_EQ(appended, "x" + floatText(value));
    }
}

// A value's stored bytes as the reader keeps them: big-endian, the top bit flipped (a negative double
// stored with every bit inverted).
std::vector<std::uint8_t> storedDouble(double value)
{
    auto raw = std::bit_cast<std::uint64_t>(value);
    raw = (raw >> 63) != 0 ? ~raw : raw | (std::uint64_t { 1 } << 63);
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(raw >> (56 - 8 * i));
    return bytes;
}

std::vector<std::uint8_t> storedLong(std::int32_t value)
{
    const std::uint32_t raw = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    return { static_cast<std::uint8_t>(raw >> 24), static_cast<std::uint8_t>(raw >> 16),
        static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw) };
}

kv::FieldValue decoded(kv::ValueDecoding decoding, const std::vector<std::uint8_t>& bytes)
{
    return kv::decodeFieldValue(decoding, bytes, 0, [] { return kWhere; });
}

// The decoding is where a value that no Paradox table can hold fails, naming its place; so the value text
// and the script fail alike.
TEST(FieldValueDecoding, ValuesNoTableCanHoldAreDamaged)
{
    using kv::ValueDecoding;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_THROW_MSG(decoded(ValueDecoding::Double, storedDouble(nan)), kv::EDatabaseError,
        damagedMessage("the stored number is not a number (NaN)"));
    EXPECT_THROW_MSG(decoded(ValueDecoding::Double, storedDouble(-infinity)), kv::EDatabaseError,
        damagedMessage("the stored number is infinite"));
    EXPECT_THROW_MSG(decoded(ValueDecoding::Timestamp, storedDouble(nan)), kv::EDatabaseError,
        damagedMessage("the stored timestamp is not a number (NaN)"));
    EXPECT_THROW_MSG(decoded(ValueDecoding::Timestamp, storedDouble(infinity)), kv::EDatabaseError,
        damagedMessage("the stored timestamp is infinite"));
    EXPECT_THROW_MSG(decoded(ValueDecoding::Time, storedLong(86400000)), kv::EDatabaseError,
        damagedMessage("the time of day is 86400000 ms, not within 0 to 24 hours"));
    EXPECT_THROW_MSG(decoded(ValueDecoding::Time, storedLong(-1)), kv::EDatabaseError,
        damagedMessage("the time of day is -1 ms, not within 0 to 24 hours"));
    // The edges that are values, and blanks (all bytes zero), which are none of these.
    EXPECT_EQ(decoded(ValueDecoding::Time, storedLong(86399999)).integer, 86399999);
    EXPECT_EQ(decoded(ValueDecoding::Time, storedLong(0)).kind, kv::FieldValue::Kind::Time);
    EXPECT_EQ(decoded(ValueDecoding::Double, storedDouble(-0.0)).kind, kv::FieldValue::Kind::Float);
    for (const ValueDecoding decoding : { ValueDecoding::Double, ValueDecoding::Timestamp, ValueDecoding::Time })
        EXPECT_EQ(decoded(decoding, std::vector<std::uint8_t>(8, 0)).kind, kv::FieldValue::Kind::Blank);
}

// Every text parses back to the value rounded to 15 significant digits, in the form its magnitude asks for.
TEST(FloatText, ParsesBackToTheValueRoundedTo15Digits)
{
    std::mt19937_64 random(20260218);
    std::uniform_real_distribution<double> plainRange(-1e16, 1e16);
    for (int i = 0; i < 200000; ++i) {
        // Alternate between any bit pattern (every exponent) and values around the plain range.
        const double value = (i % 2 == 0) ? std::bit_cast<double>(random())
                                          : plainRange(random) * std::pow(10.0, -static_cast<double>(i % 24));
        if (!std::isfinite(value))
            continue;
        const std::string text = floatText(value);

        double parsed = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        ASSERT_EQ(result.ec, std::errc()) << text;
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;

        char rounded[40];
        const auto end = std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::scientific, 14);
        double expected = 0;
        std::from_chars(rounded, end.ptr, expected);
        ASSERT_EQ(parsed, expected) << "value " << rounded << " gave " << text;

        const bool plain = std::fabs(parsed) >= 0.0001 && std::fabs(parsed) < 1e15;
        ASSERT_EQ(text.find('E') == std::string::npos, plain) << text;
        ASSERT_EQ(text.find('+'), std::string::npos) << text;
        const std::string mantissa = text.substr(0, text.find('E'));
        if (mantissa.find('.') != std::string::npos) {
            ASSERT_NE(mantissa.back(), '0') << text;
        }
    }
}

// A BCD value from its digits as written: "1.23" with 2 decimals fills the last two digit places with 2 and 3
// and the places before the point from the right; a letter A..F is a nibble above 9.
kv::paradox::BcdDigits bcdDigits(bool negative, std::uint8_t decimals, std::string_view number)
{
    kv::paradox::BcdDigits value { negative, decimals, {} };
    const std::size_t point = number.find('.');
    std::string_view integerPart = number.substr(0, point);
    while (!integerPart.empty() && integerPart.front() == '0')
        integerPart.remove_prefix(1);
    const std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
    const auto nibble = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); };
    const std::size_t integerDigits = 32 - decimals;
    for (std::size_t i = 0; i < integerPart.size(); ++i)
        value.digits[integerDigits - integerPart.size() + i] = nibble(integerPart[i]);
    for (std::size_t i = 0; i < fraction.size(); ++i)
        value.digits[integerDigits + i] = nibble(fraction[i]);
    return value;
}

// The text of a BCD value decoded from its digits.
std::string bcdTextOf(const kv::paradox::BcdDigits& digits)
{
    return bcdText(kv::detail::bcdTenThousandths(digits, kWhere));
}

TEST(BcdText, RoundsHalfAwayFromZeroToFourDecimals)
{
    struct Case {
        bool negative;
        std::uint8_t decimals;
        const char* digits;
        const char* text;
    };
    const Case cases[] = {
        { false, 2, "1.23", "1.23" },
        { true, 2, "1.23", "-1.23" },
        { false, 0, "42", "42" },
        { false, 0, "0", "0" },
        { false, 2, "10.50", "10.5" },
        { false, 32, "0.12299999999999999", "0.123" }, // bcd.db record 1
        { false, 5, "0.00005", "0.0001" },
        { true, 5, "0.00005", "-0.0001" },
        { false, 5, "0.00004", "0" },
        { true, 5, "0.00004", "0" }, // no "-0"
        { false, 6, "1.999951", "2" },
        { true, 4, "7.0001", "-7.0001" },
        { false, 32, "0.12345FFFFFF", "0.1235" }, // nibbles after the fifth decimal are not read
        { false, 4, "922337203685477.5807", "922337203685477.5807" },
        { true, 4, "922337203685477.5808", "-922337203685477.5808" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(bcdTextOf(bcdDigits(c.negative, c.decimals, c.digits)), c.text);
    }
}

TEST(BcdText, BeyondA64BitCountOfTenThousandthsIsOutOfRange)
{
    const char* const cases[] = {
        "922337203685477.5808",
        "922337203685477.58075", // only the rounding carries it over
        "99999999999999999999999999999999",
    };
    for (const char* digits : cases) {
        const auto decimals = static_cast<std::uint8_t>(std::string_view(digits).find('.') == std::string_view::npos
                ? 0
                : std::string_view(digits).size() - std::string_view(digits).find('.') - 1);
        EXPECT_THROW_MSG(
            bcdTextOf(bcdDigits(false, decimals, digits)), kv::EDatabaseError, "Value of field 'F' is out of range");
    }
}

TEST(BcdText, NonDecimalDigitsUpToTheFifthDecimalAreDamaged)
{
    EXPECT_THROW_MSG(bcdTextOf(bcdDigits(false, 2, "1A.23")), kv::EDatabaseError,
        damagedMessage("BCD digit 30 is 0xA, not a decimal digit"));
    EXPECT_THROW_MSG(bcdTextOf(bcdDigits(true, 8, "0.0000F")), kv::EDatabaseError,
        damagedMessage("BCD digit 29 is 0xF, not a decimal digit"));
    EXPECT_THROW_MSG(bcdTextOf(bcdDigits(false, 33, "")), kv::EDatabaseError,
        damagedMessage("the field declares 33 decimals, at most 32 fit"));
}

// Every day of the years 1 to 9999 gives the date the standard library's calendar gives.
TEST(DateText, EveryDayIsTheCalendarsDate)
{
    for (std::int32_t day = 1; day <= 3652059; ++day) {
        const std::chrono::year_month_day date { std::chrono::sys_days { std::chrono::days { day - 719163 } } };
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02u", static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        ASSERT_EQ(dateText(day), expected) << "day " << day;
    }
}

TEST(DateText, DayNumbersBecomeIsoDatesAndOthersAnUnreadableText)
{
    struct Case {
        std::int32_t day;
        const char* text;
    };
    const Case cases[] = {
        { 1, "0001-01-01" },
        { 736695, "2018-01-01" }, // date7.db
        { 729453, "1998-03-05" },
        { 730179, "2000-02-29" },
        { 693655, "1900-03-01" },
        { 3652059, "9999-12-31" },
        { 3652060, "day 3652060" },
        { 0, "day 0" },
        { -366, "day -366" },
        { std::numeric_limits<std::int32_t>::min(), "day -2147483648" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateText(c.day), c.text);
}

TEST(TimeText, MillisecondsOfTheDayWithoutTheirMilliseconds)
{
    for (std::int32_t ms = 0; ms < 86400000; ms += 997) { // every second of the day, at many milliseconds
        const std::int32_t seconds = ms / 1000;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        ASSERT_EQ(timeText(ms), expected) << ms;
    }
    EXPECT_EQ(timeText(0), "00:00:00");
    EXPECT_EQ(timeText(36000000), "10:00:00"); // date7.db
    EXPECT_EQ(timeText(52245999), "14:30:45");
    EXPECT_EQ(timeText(86399999), "23:59:59");
}

TEST(TimestampText, DateWithTheTimeOfDayUnlessMidnight)
{
    constexpr double kDay = 86400000;
    struct Case {
        double ms;
        const char* text;
    };
    const Case cases[] = {
        { 63716202001000.0, "2020-02-01 01:00:01" }, // timestamp.db record 2
        { 737456 * kDay, "2020-02-01" },
        { 737456 * kDay + 999.5, "2020-02-01" }, // the milliseconds are dropped
        { 729453 * kDay + 52200000, "1998-03-05 14:30:00" },
        { 737456 * kDay - 1, "2020-01-31 23:59:59" },
        { kDay, "0001-01-01" },
        { 3652060 * kDay - 1, "9999-12-31 23:59:59" },
        { 3652060 * kDay, "day 3652060" },
        { kDay - 1, "day 0" },
        { -366 * kDay, "day -366" },
        { -1e20, "day -1157407407408" },
        { 1e300, "day 1.15740740740741E292" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(timestampText(c.ms), c.text) << c.ms;
}

TEST(IntegerText, PlainDecimal)
{
    std::mt19937_64 random(20261219);
    std::vector<std::int64_t> values { std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min() };
    for (std::int64_t power = 1;; power *= 10) { // each count of digits at its edges
        values.insert(values.end(), { power - 1, power, -power, 1 - power });
        if (power > std::numeric_limits<std::int64_t>::max() / 10)
            break;
    }
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<std::int64_t>(random()) >> (random() % 64));
    for (const std::int64_t value : values) {
        char expected[24];
        const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        kv::TextBuffer appended("x");
        appendIntegerText(appended, value);
        ASSERT_EQ(appended, "x" + std::string(expected, end));
    }
    EXPECT_EQ(integerText(0), "0");
    EXPECT_EQ(integerText(9), "9");
    EXPECT_EQ(integerText(10), "10");
    EXPECT_EQ(integerText(-100), "-100");
    EXPECT_EQ(integerText(-42), "-42");
    EXPECT_EQ(integerText(-32767), "-32767");
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(booleanText(true), "True");
    EXPECT_EQ(booleanText(false), "False");
}

} // namespace
