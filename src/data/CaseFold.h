#pragma once
// Inside the data layer: Unicode's full case folding, by which field names are compared as the server
// compares column names, without regard to case for every letter ("Straße" and "STRASSE" are one name).
// The rows are generated (CaseFoldTable.cpp, written by scripts/gen-casefold.py).

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kv::casefold {

// The most characters one character folds to ("ΐ" to three).
inline constexpr std::size_t kLongestCaseFold = 3;

struct CaseFoldRow {
    char32_t character;
    std::array<char32_t, kLongestCaseFold> folded; // 0 after the last
};

// One row for each character whose folding is not itself, in the order of the characters.
std::span<const CaseFoldRow> caseFoldRows();

// `text` with each character replaced by its full case folding.
std::u32string caseFolded(std::u32string_view text);

} // namespace kv::casefold
