#pragma once
// What the text cleaning changed in one table's values, beyond trimming: for the user to see before the
// script runs. Counted by the rendering itself, as it writes each value, so that the report and the script
// never disagree.
//
// Not counted: blanks, line breaks and control bytes trimmed at both ends, and runs of blanks and line
// breaks made one blank; they lose no character that was shown. Counted are:
//   - replaced: a character above 127 became its ASCII letters (á a, Æ AE, "…" "...");
//   - dropped: a character was lost without a replacement (one the fold table does not list, such as ©, €
//     or a Cyrillic letter; a byte above 127 of a blob; a control byte such as a tab between two words);
//   - punctuation: a quote mark ' or " or a bracket [ ] was removed, or a comma made a blank (O'Brien,
//     Siobhan is written 'OBrien Siobhan'; a curly quote is none of these: it is dropped);
//   - nulled: the value held something but nothing was left, so it is written as null.
// A value that became null counts only there. Any other value counts once in each kind of change that
// happened to it, so that a value with a letter replaced and a comma made a blank counts in both: the
// counts of the kinds do not add up to the values changed.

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
    // The characters as read (Converter::toShownText: a byte the code page does not define as \xNN, a
    // backslash as \\, control characters escaped); "..." ends a long value cut short.
    std::string asRead;
    std::string asWritten; // as the script holds it: 'Guaruja', or null
};

struct TextChangeCount {
    std::uint64_t values = 0;
    std::optional<TextExample> first;
};

struct TextReport {
    TextChangeCount replaced;
    TextChangeCount dropped;
    TextChangeCount punctuation;
    TextChangeCount nulled;
    // The first value (or field name) whose text in the script holds "$(", which sqlcmd reads as the start
    // of a scripting variable unless it runs with -x.
    std::optional<TextPlace> substitution;
};

// An example's value is cut to this many bytes as read.
inline constexpr std::size_t kTextExampleBytes = 200;

} // namespace kv
