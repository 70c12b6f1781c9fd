#pragma once
// The rendering of one record into RowText: each value written as an SQL value, joined by "," without
// blanks, with no line break in it, so that SQLFileCreate can frame it as "(" RowText ")" on one line.
//
// How a value is written depends only on its field type, through the constant sets below:
//   - TextFieldTypes (quoted): each byte above 127 its ASCII replacement from the value's code page (an
//     accented letter its base letter; ftBlob and ftFmtMemo, which have no code page, and text of a page we
//     do not know, lose every such byte), other bytes outside 32..127 (line feed and carriage return
//     excepted) dropped, "," made a blank, the quote marks ' and " and the brackets [ ] removed, bytes below 33 trimmed
//     at both ends;
//   - DateFieldTypes (quoted): the data layer's "yyyy-mm-dd[ hh:nn:ss]" read back and written as
//     "yyyy-mm-dd" (the time of day is dropped);
//   - ftTime (quoted): the data layer's "hh:nn:ss", a literal the server reads as a time of day;
//   - BinaryFieldTypes (unquoted): a T-SQL binary literal, 0x and two upper-case hex digits per stored
//     byte, so that no byte of a value (a NUL, a quote, a line break) can end it or reach the script raw;
//   - ftBoolean: 1 or 0; numbers: the data layer's text as it is.
// An empty value is the bare word null (ftBytes is never empty: it always holds the field's bytes).
// Then, over the whole row: line feed and carriage return become blanks and every run of two or more
// blanks becomes one.
//
// Only the boolean field becomes 1 or 0: a text such as "Trueman" or "FALSE alarm" is written as it is.

#include "base/TextBuffer.h"
#include "data/CodePage.h"
#include "data/FieldType.h"
#include "export/TextReport.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class TQuery;
class TField;

// A constant set of field types.
class FieldTypeSet {
public:
    constexpr FieldTypeSet(std::initializer_list<TFieldType> types)
    {
        for (const TFieldType type : types)
            m_bits |= std::uint32_t { 1 } << type;
    }
    constexpr bool contains(TFieldType type) const
    {
        return type >= 0 && type < kFieldTypeCount && ((m_bits >> type) & 1U) != 0;
    }

private:
    std::uint32_t m_bits = 0;
};
static_assert(kFieldTypeCount <= 32, "FieldTypeSet holds the field types in 32 bits");

// Values written between single quotes. ftBytes is not among them (it is a binary literal); ftTime is.
inline constexpr FieldTypeSet QuotedFieldTypes { ftString, ftDate, ftTime, ftDateTime, ftBlob, ftMemo, ftFmtMemo,
    ftTypedBinary, ftFixedChar, ftWideString };
// Values cleaned as text.
inline constexpr FieldTypeSet TextFieldTypes { ftString, ftBlob, ftMemo, ftFmtMemo, ftFixedChar, ftWideString };
// Values rewritten as dates. ftTime is not a member.
inline constexpr FieldTypeSet DateFieldTypes { ftDate, ftDateTime };
// Values written as binary literals 0x... without quotes.
inline constexpr FieldTypeSet BinaryFieldTypes { ftBytes, ftVarBytes, ftGraphic, ftParadoxOle, ftDBaseOle };
// Values written as the data layer's text without quotes.
inline constexpr FieldTypeSet NumberFieldTypes { ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint, ftFloat,
    ftCurrency, ftBCD };

// The bytes of `text` that lie in 32..127, or are a line feed or a carriage return, in their order.
std::string StrippedOfNonAscii(std::string_view text);

// Reads the data layer's date text "yyyy-mm-dd", optionally followed by " hh:nn:ss", and returns its date
// as "yyyy-mm-dd". Throws EConvertError "'<text>' is not a valid date and time" for any other text or for
// a date or time that does not exist.
std::string rewrittenDate(std::string_view text);

// The end of a DateFieldTypes value written in place: `row` holds a single quote at `quote` and the data
// layer's text after it. Leaves what appendValue writes for that text (the date quoted, or null), and
// throws as it does.
void finishQuotedDate(TextBuffer& row, std::size_t quote);

// finishQuotedDate for the text TField::AppendAsString writes for a DateFieldTypes value: a day of the years
// 1 to 9999 is always a valid "yyyy-mm-dd[ hh:nn:ss]" there, so only its length is looked at; any other
// text ("day <n>", or none) is finished by finishQuotedDate, which writes null or throws.
void finishDataLayerDate(TextBuffer& row, std::size_t quote);

// The bare word that stands for a value with nothing in it.
inline void appendNull(TextBuffer& row)
{
    row.append("null");
}

// One value as the data layer gives it. Text is in the code page whose fold `ascii` is (null: every byte
// above 127 is dropped).
struct FieldText {
    TFieldType type;
    std::string_view text;
    const codepage::AsciiFold* ascii = nullptr;
};

// Appends one value to `row` as it stands in RowText, the row replacements included (they cannot reach
// across values: every value that may hold a blank or a line break stands between quotes). A text value's
// bytes above 127 become their replacements in `ascii`.
// Throws EConvertError for a date that cannot be read, a boolean text other than "True"/"False", or a type
// the export cannot write (ftUnknown, ftCursor, ftADT, ftArray, ftReference, ftDataSet).
void appendValue(
    TextBuffer& row, TFieldType type, std::string_view text, const codepage::AsciiFold& ascii = codepage::asciiOnly());

// Puts the RowText of `fields` into `row` (its earlier content is dropped, its capacity kept).
// Throws what appendValue throws.
void renderRowText(std::span<const FieldText> fields, TextBuffer& row);

// The text cleaning of one value given in pieces: the same bytes as appendValue gives for the whole text
// of a TextFieldTypes value, whatever the pieces (a run of blanks may span pieces). Nothing is held back
// but flags: the quote opens before the first byte kept, and finish() closes it, or writes null when no
// byte was kept, and says what the cleaning changed. This is the one cleaning of text values: the script's
// text and the report of what was changed both come from it.
class TextCleaning {
public:
    // Bytes above 127 become their replacements in `ascii` (which must outlive the cleaning).
    explicit TextCleaning(const codepage::AsciiFold& ascii = codepage::asciiOnly())
        : m_ascii(&ascii)
        , m_growth(&ascii == &codepage::asciiOnly() ? 1 : codepage::kLongestFold)
    {
    }
    // What the cleaning did to the value beyond trimming (see TextReport.h).
    struct Outcome {
        bool replaced = false; // a character above 127 became ASCII letters
        bool dropped = false; // a character was lost without a replacement
        bool punctuation = false; // a quote mark or a bracket was removed, or a comma made a blank
        bool nulled = false; // the value held something, and nothing was left
        bool substitution = false; // the value as written holds "$("
        bool any() const { return replaced || dropped || punctuation || nulled || substitution; }
    };
    void feed(TextBuffer& row, std::string_view piece);
    // Closes the value (or writes null) and makes the cleaning ready for the next one.
    Outcome finish(TextBuffer& row);

private:
    friend Outcome appendCleanedText(TextBuffer& row, std::string_view text, const codepage::AsciiFold& ascii);
    friend Outcome appendCleanedAlphaNotPlain(
        TextBuffer& row, std::span<const std::uint8_t> field, const codepage::AsciiFold& ascii);
    // feed() and finish() for a whole value, the cleaning not made ready for another; with kToNul the
    // text ends at its first NUL.
    template <bool kToNul> Outcome whole(TextBuffer& row, std::string_view text);
    Outcome outcome() const;
    // Both write at `out` and return where writing goes on (a pointer kept in a register, not in memory).
    char* openRun(char* out);
    char* skip(char* out, char c);
    // Cleans the bytes from `in` to `end` into `out`; returns the end of what it wrote.
    template <bool kToNul> char* clean(char* out, const char* in, const char* end);
    // clean() a byte at a time (and a run of bytes kept sixteen at a time).
    template <bool kToNul> char* cleanBytes(char* out, const char* in, const char* end);
    // The room made beyond a text's longest cleaning: the last chunk of a text may write up to sixteen
    // bytes past the end of what it keeps.
    static constexpr std::size_t kChunkSlack = 16;
    // The classes of a chunk's bytes, bit n for byte n.
    struct ChunkClasses {
        std::uint64_t valid; // the bytes of the text (the others are left aside)
        std::uint64_t blanks; // blank, comma, line feed, carriage return
        std::uint64_t controls; // the other bytes below 33
        std::uint64_t gone; // the controls and the bytes dropped (quotes, brackets)
        bool punctuation; // a quote mark, a bracket or a comma among the valid ones
        bool dollars; // a "$" among them
    };
    std::uint64_t chunkWritten(char*& out, const ChunkClasses& chunk);
    // kVectors times sixteen bytes at `in` (those of `valid` only: bit n for byte n) when the processor
    // gathers bytes and none is above 127; else null.
    template <int kVectors> char* cleanChunk(char* out, const char* in, std::uint64_t valid);
    // Up to 64 bytes at `in` by the instructions of AVX-512; else null.
    char* cleanChunkWide(char* out, const char* in, std::size_t count);
    void noteSubstitution(const char* first, const char* end);

    const codepage::AsciiFold* m_ascii;
    std::size_t m_growth; // the longest text written for one byte
    bool m_started = false;
    bool m_blankPending = false;
    bool m_controlPending = false;
    bool m_replaced = false;
    bool m_dropped = false;
    bool m_punctuation = false;
    bool m_content = false;
    bool m_substitution = false;
    bool m_dollarLast = false;
    bool m_dollarWritten = false; // a "$" was written since the last look for "$("
};

// The cleaning of a whole TextFieldTypes value (bytes above 127 folded by `ascii`) appended to `row`:
// the bytes appendValue gives for it, quotes or null included, and what the cleaning changed.
TextCleaning::Outcome appendCleanedText(TextBuffer& row, std::string_view text, const codepage::AsciiFold& ascii);

// The cleaning of an A field as stored (its characters up to the first NUL) that is not plain text: what
// appendCleanedAlpha (PlainText.h) gives for it when appendPlainAlpha does not take it.
TextCleaning::Outcome appendCleanedAlphaNotPlain(
    TextBuffer& row, std::span<const std::uint8_t> field, const codepage::AsciiFold& ascii);

// How the cleaning takes long texts: in chunks, by the widest instructions the processor has, or byte by
// byte. The fastest way is chosen when the program starts; every way gives the same bytes and report.
enum class TextChunkWay : std::uint8_t { Bytes, Ssse3, Avx512 };
// The ways this processor can take, Bytes first and the fastest last.
std::vector<TextChunkWay> textChunkWays();
// The way taken.
TextChunkWay textChunkWay();
// For the tests, which check each way against the byte loop: the way taken from now on. A way the processor
// cannot take is an internal error.
void setTextChunkWay(TextChunkWay way);

// A binary literal given in pieces: "0x" before the first, then two hex digits per byte; null when no
// piece came. The same bytes as appendValue gives for the whole value of a BinaryFieldTypes blob.
class HexLiteral {
public:
    void feed(TextBuffer& row, std::string_view piece);
    void finish(TextBuffer& row);

private:
    bool m_started = false;
};

// The rendering of one open query's records, planned when it is built: each field's treatment drawn
// from its type once, values appended to the row without a text built for each, blob values read in
// pieces. The same RowText as renderRowText over the values' AsString texts, but for ftString and ftMemo,
// whose text is folded to ASCII from the characters of the table's code page.
class RowRenderer {
public:
    // Once the row grows beyond this, it is handed to the spill and emptied, so that a record of large
    // values is never held whole.
    static constexpr std::size_t kSpillSize = std::size_t { 1 } << 20;
    using Spill = std::function<void(std::string_view)>;

    // With a report, every text value the cleaning changes is counted in it (see TextReport.h).
    explicit RowRenderer(TQuery& query, TextReport* report = nullptr);
    // Puts the RowText of the query's current record into `row` (its earlier content dropped). With a
    // spill, the RowText is what the spill was given, in order, followed by `row`. A field that cannot be
    // read or rendered throws ExportFailure naming the table file, the record and the field, with the data
    // layer's or appendValue's failure as its cause.
    void render(TextBuffer& row, const Spill& spill = {});
    // render() after what `row` holds: the spill is given that too.
    void appendTo(TextBuffer& row, const Spill& spill = {});

private:
    // Float, Long, Short, Day, Timestamp, Time and Logical: the value decoded from the field's bytes and
    // written by ValueText.h, the text AppendAsString gives; the other numbers take AppendAsString's text,
    // and so does a value of these whose text cannot be written, so that it fails as that text does.
    enum class Step : std::uint8_t {
        Float,
        Long,
        Short,
        Number,
        Day,
        Timestamp,
        Time,
        Logical,
        String,
        Text,
        BinaryBlob,
        Other
    };
    struct Field {
        TField* field;
        TFieldType type;
        Step step;
        const codepage::AsciiFold* ascii; // Text: the fold of its bytes above 127
    };
    void appendField(const Field& field, TextBuffer& row, const Spill& spill);
    static void appendDataLayerDate(const Field& field, TextBuffer& row);
    void appendOther(const Field& field, TextBuffer& row);
    void note(const Field& field, const TextCleaning::Outcome& outcome);
    TextExample example(const Field& field) const;

    TQuery* m_query;
    TextReport* m_report;
    std::vector<Field> m_plan;
    TextBuffer m_text; // the value text of the field in hand, for the steps that need it whole
};

// The RowText of the query's current record, over all its fields, into `row`. A field that cannot be read
// or rendered throws ExportFailure naming the table file, the record and the field, with the data layer's
// or appendValue's failure as its cause.
void renderRowText(TQuery& query, TextBuffer& row);

} // namespace kv
