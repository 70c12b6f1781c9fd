#pragma once
// The characters of a table's 8-bit text: as Windows-1252 (the character set the system's texts are in), as
// UTF-8 (to show the text as read), and folded to ASCII (what the script holds).
//
// Windows-1252 drops a character it cannot hold, never putting an ASCII look-alike in its place. The ASCII
// fold replaces a letter by its base letter (á a, ł l, Æ AE) from the fold table src/data/ascii-fold.tsv,
// and drops every character that table does not list: a name keeps its letters instead of losing them.

#include "base/TextBuffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::codepage {

// For each byte from 128 to 255, the ASCII text that stands for it in the script; empty where the byte is
// dropped. Bytes below 128 are ASCII in every page we know and stand for themselves.
using AsciiFold = std::array<std::string_view, 128>;
// The longest replacement ("..." for the ellipsis); the generator checks the table against it.
inline constexpr std::size_t kLongestFold = 3;

struct SingleBytePage; // the generated tables, CodePageTables.h

// What a byte that stands for no known character is shown as: U+FFFD, the replacement character.
inline constexpr char32_t kNoCharacter = 0xFFFD;

// The fold of text whose code page is not known (and of blob bytes, which have none): every byte above 127
// is dropped.
// Inline: the text cleaning asks for it once for each value.
inline const AsciiFold& asciiOnly()
{
    static constexpr AsciiFold kDropped {};
    return kDropped;
}

class Converter {
public:
    // The conversion for a table's code page (header 0x6A; for 3.x tables 866 or 437, by their sort order)
    // and sort-order name. Code page 0 is HP Roman-8 when the sort order is BLROM800. Any other page, the
    // double-byte 936 included, keeps ASCII bytes and drops every byte above 127: we cannot say what they mean.
    static Converter forTable(std::uint16_t codePage, std::string_view sortOrderName);

    // The text in Windows-1252.
    std::string toWindows1252(std::string_view text) const;
    // The same, appended to `out`.
    void appendWindows1252(TextBuffer& out, std::string_view text) const;
    // The text as UTF-8; a byte of a page we do not know, or that its page leaves undefined, is U+FFFD.
    std::string toUtf8(std::string_view text) const;
    // The text as UTF-8 for a reader who must be able to tell every byte: a backslash as \\, a control
    // character as \r, \n, \t or \xNN, and a byte the page does not define (definesCharacter; any byte above
    // 127 of a page we do not know) as \xNN, with two upper-case hex digits; the rest as in toUtf8. It keeps to one
    // line.
    std::string toShownText(std::string_view text) const;
    // The page's fold to ASCII, a lookup for each byte above 127.
    const AsciiFold& ascii() const;
    // The character of one byte: the byte itself below 128; above, kNoCharacter where the page is not one we
    // know or leaves the byte undefined.
    char32_t character(unsigned char byte) const;
    // Whether a byte above 127 stands for a character the page defines. Windows-1252 and HP Roman-8 leave
    // some of their C1 bytes (0x80 to 0x9F) undefined, and the tables give them as the C1 control characters
    // of the same number, which are no text either: 0x85 would be a line break.
    bool definesCharacter(unsigned char byte) const
    {
        const char32_t c = character(byte);
        return c != kNoCharacter && !(c >= 0x80 && c <= 0x9F);
    }
    // False when bytes above 127 are dropped because the page is not one we know.
    bool known() const { return m_page != nullptr; }

private:
    const SingleBytePage* m_page = nullptr;
};

} // namespace kv::codepage
