#pragma once
// Conversion of a table's 8-bit text to Windows-1252, the character set the system's texts are in.
//
// A character that Windows-1252 cannot hold is dropped, never replaced by an ASCII look-alike: a look-alike
// would put a different name into the data where a missing letter is at least visible.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::codepage {

// A single-byte code page: what each byte from 128 to 255 becomes in Windows-1252, -1 where it has no such
// character. Bytes below 128 are ASCII in every page we know.
struct SingleBytePage {
    std::uint16_t number; // as the table header stores it; 0 is HP Roman-8
    std::array<std::int16_t, 128> upper;
};

// The generated tables (CodePageTables.cpp, written by scripts/gen-codepages.py).
const std::array<SingleBytePage, 16>& singleBytePages();

class Converter {
public:
    // The conversion for a table's code page (header 0x6A; 437 for 3.x tables) and sort-order name. Code page 0
    // is HP Roman-8 when the sort order is BLROM800. Any other page, the double-byte 936 included, keeps ASCII
    // bytes and drops every byte above 127: we cannot say what they mean in Windows-1252.
    static Converter forTable(std::uint16_t codePage, std::string_view sortOrderName);

    // The text in Windows-1252.
    std::string toWindows1252(std::string_view text) const;
    // The same, appended to `out`.
    void appendWindows1252(std::string& out, std::string_view text) const;
    // False when bytes above 127 are dropped because the page is not one we know.
    bool known() const { return m_page != nullptr; }

private:
    const SingleBytePage* m_page = nullptr;
};

// Windows-1252 text as UTF-8 (the five bytes Windows-1252 leaves undefined become U+0081 ... U+009D, as
// Windows maps them).
std::string windows1252ToUtf8(std::string_view text);

} // namespace kv::codepage
