#pragma once
// The rendering of one record into RowText: each value written as an SQL value, joined by "," without
// blanks, with no line break in it, so that SQLFileCreate can frame it as "(" RowText ")" on one line.
//
// How a value is written depends only on its field type, through the constant sets below:
//   - TextFieldTypes (quoted): the cleaning of text, the one rule of it: each byte above 127 its ASCII
//     replacement from the value's code page (an accented letter its base letter; ftBlob and ftFmtMemo,
//     which have no code page, and text of a page we do not know, lose every such byte), other bytes outside
//     32..127 (line feed and carriage return excepted) dropped, "," made a blank, the quote marks ' and "
//     and the brackets [ ] removed, bytes below 33 trimmed at both ends;
//   - DateFieldTypes (quoted): the date as "yyyy-mm-dd" (the time of day is dropped); a day outside the
//     years 1 to 9999, whose value text is "day <n>", fails as a date that cannot be read;
//   - ftTime (quoted): "hh:nn:ss", a literal the server reads as a time of day;
//   - BinaryFieldTypes (unquoted): a T-SQL binary literal, 0x and two upper-case hex digits per stored
//     byte, so that no byte of a value (a NUL, a quote, a line break) can end it or reach the script raw;
//   - ftBoolean: 1 or 0; numbers: the data layer's text as it is.
// An empty value is the bare word null (ftBytes is never empty: it always holds the field's bytes).
// Then, over the whole row: line feed and carriage return become blanks and every run of two or more
// blanks becomes one.
//
// Only the boolean field becomes 1 or 0: a text such as "Trueman" or "FALSE alarm" is written as it is.
//
// RowRenderer is the export's fast path: it writes each value from the data layer's decoding of it (TField::Value)
// and cleans text as it goes. The same rules applied step by step to the value texts are its reference
// (RowTextReference.h), which the tests and the fuzzer hold it to.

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

// How the script writes a value of each field type: one row per type, in the order of TFieldType. The
// constant sets below are drawn from these rows.
enum class Treatment : std::uint8_t {
    None, // no field is of the type: the data layer gives none
    Text, // cleaned as text, quoted
    Date, // the date alone, quoted
    Quoted, // the value text, quoted
    Bytes, // a binary literal, never null (a blank ftBytes value is its zero bytes)
    Binary, // a binary literal
    Boolean, // 1 or 0
    Number, // the value text as it is
};
struct FieldTreatmentRow {
    TFieldType type;
    Treatment treatment;
};
inline constexpr FieldTreatmentRow kFieldTreatments[] = {
    { ftUnknown, Treatment::None },
    { ftString, Treatment::Text },
    { ftSmallint, Treatment::Number },
    { ftInteger, Treatment::Number },
    { ftWord, Treatment::Number },
    { ftBoolean, Treatment::Boolean },
    { ftFloat, Treatment::Number },
    { ftCurrency, Treatment::Number },
    { ftBCD, Treatment::Number },
    { ftDate, Treatment::Date },
    { ftTime, Treatment::Quoted }, // a literal the server reads as a time of day
    { ftDateTime, Treatment::Date },
    { ftBytes, Treatment::Bytes },
    { ftVarBytes, Treatment::Binary },
    { ftAutoInc, Treatment::Number },
    { ftBlob, Treatment::Text },
    { ftMemo, Treatment::Text },
    { ftGraphic, Treatment::Binary },
    { ftFmtMemo, Treatment::Text },
    { ftParadoxOle, Treatment::Binary },
    { ftDBaseOle, Treatment::Binary },
    { ftTypedBinary, Treatment::Quoted },
    { ftCursor, Treatment::None },
    { ftFixedChar, Treatment::Text },
    { ftWideString, Treatment::Text },
    { ftLargeint, Treatment::Number },
    { ftADT, Treatment::None },
    { ftArray, Treatment::None },
    { ftReference, Treatment::None },
    { ftDataSet, Treatment::None },
};
static_assert(std::size(kFieldTreatments) == kFieldTypeCount, "one row for each field type");
static_assert(
    [] {
        for (int i = 0; i < kFieldTypeCount; ++i) {
            if (kFieldTreatments[i].type != i)
                return false;
        }
        return true;
    }(),
    "row i is the field type i");

// The treatment of `type`; None for a value outside the enumeration.
constexpr Treatment treatmentOf(TFieldType type)
{
    return type >= 0 && type < kFieldTypeCount ? kFieldTreatments[type].treatment : Treatment::None;
}

// A constant set of field types: those whose treatment is one of `treatments`.
class FieldTypeSet {
public:
    constexpr FieldTypeSet(std::initializer_list<Treatment> treatments)
    {
        for (const FieldTreatmentRow& row : kFieldTreatments) {
            for (const Treatment treatment : treatments) {
                if (row.treatment == treatment)
                    m_bits |= std::uint32_t { 1 } << row.type;
            }
        }
    }
    constexpr bool contains(TFieldType type) const
    {
        return type >= 0 && type < kFieldTypeCount && ((m_bits >> type) & 1U) != 0;
    }

private:
    std::uint32_t m_bits = 0;
};
static_assert(kFieldTypeCount <= 32, "FieldTypeSet holds the field types in 32 bits");

// Values written between single quotes: ftString, ftDate, ftTime, ftDateTime, ftBlob, ftMemo, ftFmtMemo,
// ftTypedBinary, ftFixedChar, ftWideString. ftBytes is not among them (it is a binary literal); ftTime is.
inline constexpr FieldTypeSet QuotedFieldTypes { Treatment::Text, Treatment::Date, Treatment::Quoted };
// Values cleaned as text: ftString, ftBlob, ftMemo, ftFmtMemo, ftFixedChar, ftWideString.
inline constexpr FieldTypeSet TextFieldTypes { Treatment::Text };
// Values rewritten as dates: ftDate, ftDateTime. ftTime is not a member.
inline constexpr FieldTypeSet DateFieldTypes { Treatment::Date };
// Values written as binary literals 0x... without quotes: ftBytes, ftVarBytes, ftGraphic, ftParadoxOle,
// ftDBaseOle.
inline constexpr FieldTypeSet BinaryFieldTypes { Treatment::Bytes, Treatment::Binary };
// Values written as the data layer's text without quotes: ftSmallint, ftInteger, ftWord, ftAutoInc,
// ftLargeint, ftFloat, ftCurrency, ftBCD.
inline constexpr FieldTypeSet NumberFieldTypes { Treatment::Number };

// The bare word that stands for a value with nothing in it.
inline void appendNull(TextBuffer& row)
{
    row.append("null");
}

// The text cleaning of one value given in pieces: the same bytes for the whole text of a TextFieldTypes
// value, whatever the pieces (a run of blanks may span pieces). Nothing is held back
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
    // Both write at `out` and return where writing goes on, so that the place is passed along, not stored.
    char* openRun(char* out);
    char* skip(char* out, char c);
    // Cleans the bytes from `in` to `end` into `out`; returns the end of what it wrote.
    template <bool kToNul> char* clean(char* out, const char* in, const char* end);
    // clean() a byte at a time (with kRuns, a run of bytes kept sixteen at a time).
    template <bool kToNul, bool kRuns> char* cleanBytes(char* out, const char* in, const char* end);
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
// quotes or null included, and what the cleaning changed.
TextCleaning::Outcome appendCleanedText(TextBuffer& row, std::string_view text, const codepage::AsciiFold& ascii);

// The cleaning of an A field as stored (its characters up to the first NUL) that is not plain text: what
// appendCleanedAlpha (PlainText.h) gives for it when appendPlainAlpha does not take it.
TextCleaning::Outcome appendCleanedAlphaNotPlain(
    TextBuffer& row, std::span<const std::uint8_t> field, const codepage::AsciiFold& ascii);

// The kernels that clean long texts: a plain byte loop (the scalar kernel, with no intrinsics: the
// reference every other kernel is tested against), and chunks of 16 to 64 bytes by the instructions of SSSE3
// or of AVX-512 (kernels/). Every kernel gives the same bytes and the same report. The fastest one this
// processor has is chosen when text is first cleaned; KV_TEXT_KERNEL=scalar|ssse3|avx512 forces one, and a
// kernel the processor lacks (or a name that is none) gives the fastest it has, said once on stderr. Short
// texts (A fields) are tested for plain text sixteen bytes at a time (PlainText.h) whatever the kernel.
enum class TextKernel : std::uint8_t { Scalar, Ssse3, Avx512 };
// "scalar", "ssse3", "avx512".
std::string_view textKernelName(TextKernel kernel);
// The kernels this processor can run, Scalar first and the fastest last.
std::vector<TextKernel> availableTextKernels();
// The kernel for KV_TEXT_KERNEL=`forced` (null or empty: none asked) among `available`, and what to say
// when it cannot be that one.
struct TextKernelChoice {
    TextKernel kernel;
    std::string notice; // empty when the kernel is the one asked for, or none was
};
TextKernelChoice chooseTextKernel(const char* forced, const std::vector<TextKernel>& available);
namespace detail {
extern TextKernel g_textKernel;
extern bool g_textKernelChosen;
TextKernel chooseTextKernelOnce();
} // namespace detail
// The kernel in use, chosen on the first call.
inline TextKernel textKernel()
{
    return detail::g_textKernelChosen ? detail::g_textKernel : detail::chooseTextKernelOnce();
}
// For the tests, which check each kernel against the scalar one: the kernel from now on. A kernel the
// processor cannot run is an internal error.
void setTextKernel(TextKernel kernel);
// Puts the kernel in use when it was made back in use when it ends, however the scope is left: a test or
// the fuzzer that goes through every kernel leaves the one KV_TEXT_KERNEL chose for what runs after it.
class TextKernelScope {
public:
    TextKernelScope()
        : m_saved(textKernel())
    {
    }
    ~TextKernelScope() { setTextKernel(m_saved); }
    TextKernelScope(const TextKernelScope&) = delete;
    TextKernelScope& operator=(const TextKernelScope&) = delete;

private:
    TextKernel m_saved;
};

// A binary literal: "0x" and two upper-case hex digits per byte of `bytes`.
void appendHexLiteral(TextBuffer& row, std::string_view bytes);

// A binary literal given in pieces: "0x" before the first, then two hex digits per byte; null when no
// piece came. The same bytes as appendHexLiteral gives for the whole value.
class HexLiteral {
public:
    void feed(TextBuffer& row, std::string_view piece);
    void finish(TextBuffer& row);

private:
    bool m_started = false;
};

// The rendering of one open query's records, planned when it is built: each value written from its
// decoding (TField::Value), without a text built for it, blob values read in pieces. The RowText of the
// reference (RowTextReference.h) over the value texts, text of ftString and ftMemo folded to ASCII from the
// characters of the table's code page.
class RowRenderer {
public:
    // Once the row grows beyond this, it is handed to the spill and emptied, so that a record of large
    // values is never held whole.
    static constexpr std::size_t kSpillSize = std::size_t { 1 } << 20;
    using Spill = std::function<void(std::string_view)>;

    // With a report, every text value the cleaning changes is counted in it (see TextReport.h).
    explicit RowRenderer(TQuery& query, TextReport* report = nullptr);
    ~RowRenderer();
    RowRenderer(const RowRenderer&) = delete;
    RowRenderer& operator=(const RowRenderer&) = delete;
    // Puts the RowText of the query's current record into `row` (its earlier content dropped). With a
    // spill, the RowText is what the spill was given, in order, followed by `row`. A field that cannot be
    // read or rendered throws ExportFailure naming the table file, the record and the field, with the data
    // layer's failure, or EConvertError for a date that is none, as its cause.
    void render(TextBuffer& row, const Spill& spill = {});
    // render() after what `row` holds: the spill is given that too.
    void appendTo(TextBuffer& row, const Spill& spill = {});

private:
    // What one field's rendering needs, planned once (RowTextQuery.cpp, which has the data layer).
    struct Field;
    void appendField(const Field& field, TextBuffer& row, const Spill& spill);
    void appendLiteral(const Field& field, const FieldValue& value, TextBuffer& row, const Spill& spill);
    void appendBlob(const Field& field, TextBuffer& row, const Spill& spill);
    void note(const Field& field, const TextCleaning::Outcome& outcome);
    TextExample example(const Field& field) const;

    TQuery* m_query;
    TextReport* m_report;
    std::vector<Field> m_plan;
};

// The RowText of the query's current record, over all its fields, into `row`. A field that cannot be read
// or rendered throws ExportFailure naming the table file, the record and the field, with the data layer's
// failure, or EConvertError for a date that is none, as its cause.
void renderRowText(TQuery& query, TextBuffer& row);

} // namespace kv
