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

// "1 record", "2 records": the count and the word, in the plural unless the count is one.
inline std::string countText(std::uint64_t count, std::string_view word)
{
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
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
