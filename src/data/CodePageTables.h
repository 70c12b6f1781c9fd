#pragma once
// Inside the data layer: the generated tables of the single-byte code pages (CodePageTables.cpp, written
// by scripts/gen-codepages.py), read by the conversions of CodePage.cpp.

#include "data/CodePage.h"

#include <array>
#include <cstdint>
#include <span>

namespace kv::codepage {

// A single-byte code page, bytes 128 to 255.
struct SingleBytePage {
    std::uint16_t number; // as the table header stores it; 0 is HP Roman-8
    std::array<std::int16_t, 128> upper; // in Windows-1252, -1 where it has no such character
    std::array<char16_t, 128> characters; // the Unicode character, U+FFFD where the page defines none
    AsciiFold ascii;
};

std::span<const SingleBytePage> singleBytePages();

} // namespace kv::codepage
