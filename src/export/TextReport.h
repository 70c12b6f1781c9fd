#pragma once
// What the text cleaning changed in one table's values, beyond trimming: for the user to see before the
// script runs. Counted by the rendering itself, as it writes each value, so that the report and the script
// never disagree.
//
// The fixed rules of the script (commas made blanks; quote marks and brackets removed; runs of blanks made
// one; blanks, line breaks and control bytes trimmed at both ends) are not counted: they apply to every
// value and lose no letter. Counted are:
//   - replaced: a character above 127 became its ASCII letters (á a, Æ AE, "…" "...");
//   - dropped: a character was lost without a replacement (one the fold table does not list, such as ©, €
//     or a Cyrillic letter; a byte above 127 of a blob; a control byte such as a tab between two words);
//   - nulled: the value held something but nothing was left, so it is written as null.
// A value that became null counts only there; one that lost some letters and had others replaced counts
// in both of the other two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// Where a value is: its field (UTF-8) and 1-based record; record 0 for the field's name itself.
struct TextPlace {
    std::string field;
    std::uint64_t record = 0;
};

struct TextExample {
    TextPlace place;
    std::string asRead; // UTF-8 of the characters as read; "..." ends a long value cut short
    std::string asWritten; // as the script holds it: 'Guaruja', or null
};

struct TextChangeCount {
    std::uint64_t values = 0;
    std::optional<TextExample> first;
};

struct TextReport {
    TextChangeCount replaced;
    TextChangeCount dropped;
    TextChangeCount nulled;
    // The first value (or field name) whose text in the script holds "$(", which sqlcmd reads as the start
    // of a scripting variable unless it runs with -x.
    std::optional<TextPlace> substitution;
};

// An example's value is cut to this many bytes as read.
inline constexpr std::size_t kTextExampleBytes = 200;

} // namespace kv
