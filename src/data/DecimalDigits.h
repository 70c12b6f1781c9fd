#pragma once
// Decimal digits written two at a time, for the texts of numbers and of dates and times (ValueText.cpp,
// NumberText.cpp): within the data layer only.

#include "base/Compiler.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kv::valuetext::digits {

// The pairs of digits 00 to 99, so that numbers and dates are written two digits at a time.
constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs {};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The two digits of `value` (below 100) at `at`.
inline void writePair(char* at, std::uint32_t value)
{
    std::memcpy(at, &kPairs[2 * static_cast<std::size_t>(value)], 2);
}

// The decimal digits of `value` written so that they end at `end`; returns where they begin.
inline char* digitsEndingAt(char* end, std::uint64_t value)
{
    while (value > std::numeric_limits<std::uint32_t>::max()) {
        end -= 2;
        writePair(end, static_cast<std::uint32_t>(value % 100));
        value /= 100;
    }
    // In 32 bits from here: most numbers are no larger, and their divisions by 100 are cheaper.
    auto rest = static_cast<std::uint32_t>(value);
    while (rest >= 100) {
        end -= 2;
        writePair(end, rest % 100);
        rest /= 100;
    }
    if (rest >= 10) {
        end -= 2;
        writePair(end, rest);
    } else {
        *--end = static_cast<char>('0' + rest);
    }
    return end;
}

// The number of decimal digits of `value`: from its count of bits, once corrected by the power of ten.
inline unsigned decimalDigits(std::uint64_t value)
{
    static constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
        std::array<std::uint64_t, 20> powers {};
        std::uint64_t power = 1;
        for (std::uint64_t& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    const std::uint64_t nonZero = value | 1;
    const auto bits = static_cast<unsigned>(std::bit_width(nonZero));
    // floor(bits * log10(2)) with 1233 / 4096 for log10(2), a digit short or right, after Sean Eron Anderson's
    // "Bit Twiddling Hacks" ("Find integer log base 10 of an integer").
    const unsigned guess = bits * 1233 >> 12;
    return guess + (nonZero >= kPowersOfTen[guess] ? 1 : 0);
}

// The decimal digits of `value` (below 10^8) written at `at`; returns their end. By a ladder of sizes, so
// that a number costs its pairs of digits and no count of them: most numbers are of a few digits.
KV_ALWAYS_INLINE char* writeSmallDecimal(char* at, std::uint32_t value)
{
    const auto lead = [&at](std::uint32_t digits) { // the first one or two digits
        if (digits < 10) {
            *at++ = static_cast<char>('0' + digits);
        } else {
            writePair(at, digits);
            at += 2;
        }
    };
    if (value < 100) {
        lead(value);
        return at;
    }
    if (value < 10000) {
        lead(value / 100);
        writePair(at, value % 100);
        return at + 2;
    }
    if (value < 1000000) {
        lead(value / 10000);
        const std::uint32_t rest = value % 10000;
        writePair(at, rest / 100);
        writePair(at + 2, rest % 100);
        return at + 4;
    }
    lead(value / 1000000);
    const std::uint32_t rest = value % 1000000;
    writePair(at, rest / 10000);
    writePair(at + 2, rest / 100 % 100);
    writePair(at + 4, rest % 100);
    return at + 6;
}

// The decimal digits of `value` written at `at`, two at a time; returns their end.
KV_ALWAYS_INLINE char* writeDecimal(char* at, std::uint64_t value)
{
    if (value < 100000000)
        return writeSmallDecimal(at, static_cast<std::uint32_t>(value));
    char* const end = at + decimalDigits(value);
    digitsEndingAt(end, value);
    return end;
}

} // namespace kv::valuetext::digits
