#pragma once
// Small text helpers shared by the core.

#include <string_view>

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

} // namespace kv
