#pragma once
// Small text helpers shared by the core.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Whether two texts are equal when ASCII letters are compared without regard to case (APPRES.DB and
// appres.db); bytes above 127 must match exactly, whatever code page they are in.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Whether every byte of `text` is below 128.
constexpr bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    }
    return true;
}

// The hex digits of every hex text the program writes: offsets (0x6000), binary literals, escapes (\x01).
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two hex digits of `byte` written at `at`; returns their end.
constexpr char* writeHexByte(char* at, unsigned char byte)
{
    at[0] = kHexDigits[byte >> 4];
    at[1] = kHexDigits[byte & 0x0F];
    return at + 2;
}

// "0x1A2B": offsets, type codes and versions.
inline std::string hexNumber(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), kHexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

// "1 record", "2 records": the count and the word, in the plural unless the count is one.
inline std::string countText(std::uint64_t count, std::string_view word)
{
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// `text` in a column `width` characters wide (counted in bytes: the columns hold ASCII), blanks before or
// after it; a longer text as it is.
inline std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
inline std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A byte that text shown to people must not hold as it is, escaped: \n, \r, \t, else \xNN (two upper-case
// hex digits).
inline void appendEscapedByte(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default: {
        char digits[2];
        writeHexByte(digits, byte);
        out += "\\x";
        out.append(digits, 2);
    }
    }
}

// A name of a file or field as a message shows it: its control characters escaped (appendEscapedByte), so
// that a name cannot break or rewrite the line it is shown in. Everything else as it is.
inline std::string shownName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            shown += c;
        else
            appendEscapedByte(shown, byte);
    }
    return shown;
}

// "43,185": the digits of the count with a comma between each three, for the counts the user reads.
inline std::string groupedNumber(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

// countText with the count's thousands grouped: "43,185 records".
inline std::string groupedCountText(std::uint64_t count, std::string_view word)
{
    return groupedNumber(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// "a", "a and b", "a, b and c".
inline std::string listText(const std::vector<std::string>& items)
{
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : (i + 1 == items.size() ? " and " : ", ")) + items[i];
    return list;
}

} // namespace kv
