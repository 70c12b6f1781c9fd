#pragma once
// The cleaning of text values byte by byte, written once: the class of each byte says what the cleaning does
// with it (RowText.h states the rule). Every kernel of the cleaning draws its tests of bytes from this table
// (kernels/ByteClassTables.h), so that it is never retyped.

#include <array>
#include <cstdint>

namespace kv {

// Drop it, keep it, count it as a blank, or put its ASCII replacement in its place (every byte above 127;
// the replacement is cleaned in turn). Blanks are the blank itself, the comma (made a blank), and line feed
// and carriage return (which the row replacements make blanks); runs of them collapse to one and they are
// trimmed at both ends of the value. Dropped: the control bytes (every byte below 32 but line feed and
// carriage return), the quote marks ' and ", and the brackets. The dollar sign is kept; it has a class of its
// own so that "$(" is looked for only in text that holds one. The comma has one too: unlike the other blanks
// it is a character the report counts as removed. In an A field the first NUL ends the characters (kEnd):
// what follows it is not text.
enum ByteClass : std::uint8_t { kKeep, kDollar, kControl, kBlank, kComma, kFold, kDrop, kEnd };

inline constexpr std::array<std::uint8_t, 256> kTextByteClass = [] {
    std::array<std::uint8_t, 256> classes {};
    classes.fill(kControl);
    for (int byte = 128; byte <= 255; ++byte)
        classes[static_cast<std::size_t>(byte)] = kFold;
    for (int byte = 33; byte <= 127; ++byte)
        classes[static_cast<std::size_t>(byte)] = kKeep;
    for (const char c : { '\'', '"', '[', ']' })
        classes[static_cast<unsigned char>(c)] = kDrop;
    for (const char c : { ' ', '\n', '\r' })
        classes[static_cast<unsigned char>(c)] = kBlank;
    classes[static_cast<unsigned char>(',')] = kComma;
    classes[static_cast<unsigned char>('$')] = kDollar;
    return classes;
}();

inline constexpr std::array<std::uint8_t, 256> kAlphaByteClass = [] {
    std::array<std::uint8_t, 256> classes = kTextByteClass;
    classes[0] = kEnd;
    return classes;
}();

// Whether `byte` is written as it stands within a run of bytes kept: a byte kept, or the dollar sign.
constexpr bool keptAsItStands(unsigned char byte)
{
    return kTextByteClass[byte] == kKeep || kTextByteClass[byte] == kDollar;
}

} // namespace kv
