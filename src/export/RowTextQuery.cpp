// The rendering over the query's current record: each value written from the data layer's decoding of it.

#include "base/Compiler.h"
#include "base/Exceptions.h"
#include "data/Database.h"
#include "data/ValueText.h"
#include "export/ExportFailure.h"
#include "export/PlainText.h"
#include "export/RowText.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace kv {

struct RowRenderer::Field {
    // A copy of the query's field, not a pointer to it: the rendering of each value then reaches the field's
    // place in the record and its decoding straight from the plan, with no load of a pointer between, and
    // the compiler keeps one pointer (to the plan's entry) in a register for the loop, not two.
    TField field;
    TFieldType type;
    bool textBlob; // a blob cleaned as text (else a binary literal)
    const codepage::AsciiFold* ascii; // text: the fold of its bytes above 127
};

RowRenderer::RowRenderer(TQuery& query, TextReport* report)
    : m_query(&query)
    , m_report(report)
{
    const int count = query.FieldCount();
    m_plan.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TField& field = query.Fields(i);
        const TFieldType type = field.DataType();
        // Text of the table's code page is folded from its characters as stored: converting it to
        // Windows-1252 first would lose the letters that page lacks (a Polish ą of a cp852 table). Blobs and
        // formatted memos have no code page: their bytes above 127 are dropped.
        const bool paged = type == ftString || type == ftMemo;
        m_plan.push_back(
            { field, type, TextFieldTypes.contains(type), paged ? &query.CodePage().ascii() : &codepage::asciiOnly() });
    }
}

RowRenderer::~RowRenderer() = default;

namespace {

// Where the pieces of one value go: `Literal` (TextCleaning or HexLiteral) into the row, which is handed
// to the spill once it has grown beyond kSpillSize. Taken by the piece callback through one pointer, so
// that the callback is held without an allocation.
template <typename Literal> struct PieceSink {
    Literal literal;
    TextBuffer& row;
    const RowRenderer::Spill& spill;

    void take(std::string_view piece)
    {
        literal.feed(row, piece);
        if (spill && row.size() > RowRenderer::kSpillSize) {
            spill(row);
            row.clear();
        }
    }
};

// A value's text of at most `size` bytes between quotes, `write` putting it at a pointer and returning its
// end.
template <typename Write> KV_ALWAYS_INLINE void appendQuoted(TextBuffer& row, std::size_t size, const Write& write)
{
    char* const quote = row.room(size + 2);
    *quote = '\'';
    char* const end = write(quote + 1);
    *end = '\'';
    row.setEnd(end + 1);
}

void appendQuotedDate(TextBuffer& row, std::int32_t day)
{
    appendQuoted(row, valuetext::kDateTextSize, [day](char* at) { return valuetext::writeDateText(at, day); });
}

// A day or a timestamp outside the years 1 to 9999: its value text, "day <n>", is no date. Given the parts
// of the value, not the value: the address of a value taken would make the compiler build each day and
// timestamp in memory before its test, not only the rare one that fails.
[[noreturn]] void throwNotADate(FieldValue::Kind kind, std::int64_t integer, double number)
{
    TextBuffer text;
    valuetext::appendValueText(text, FieldValue { kind, integer, number, {} });
    throw EConvertError("'" + text.str() + "' is not a valid date and time");
}

} // namespace

// Inlined into render(): a call for each value costs more than the value itself.
KV_ALWAYS_INLINE void RowRenderer::appendField(const Field& field, TextBuffer& row, const Spill& spill)
{
    field.field.VisitValue(
        [&](const FieldValue& value) KV_ALWAYS_INLINE_LAMBDA { appendLiteral(field, value, row, spill); });
}

KV_ALWAYS_INLINE void RowRenderer::appendLiteral(
    const Field& field, const FieldValue& value, TextBuffer& row, const Spill& spill)
{
    using Kind = FieldValue::Kind;
    switch (value.kind) {
    case Kind::Blank:
        appendNull(row);
        return;
    case Kind::Integer:
        valuetext::appendIntegerText(row, value.integer);
        return;
    case Kind::Float:
        valuetext::appendFiniteFloatText(row, value.number);
        return;
    case Kind::Bcd:
        valuetext::appendBcdText(row, value.integer);
        return;
    case Kind::Logical:
        row.push_back(value.integer != 0 ? '1' : '0');
        return;
    case Kind::Day:
        if (const auto day = static_cast<std::int32_t>(value.integer); valuetext::isDateTextDay(day))
            appendQuotedDate(row, day);
        else
            throwNotADate(value.kind, value.integer, value.number);
        return;
    case Kind::Timestamp:
        if (const std::optional<valuetext::DatedTimestamp> dated = valuetext::datedTimestamp(value.number))
            appendQuotedDate(row, dated->day); // the script takes the date alone
        else
            throwNotADate(value.kind, value.integer, value.number);
        return;
    case Kind::Time: {
        const auto ms = static_cast<std::int32_t>(value.integer);
        appendQuoted(row, valuetext::kTimeTextSize, [ms](char* at) { return valuetext::writeTimeText(at, ms); });
        return;
    }
    case Kind::Characters: {
        // Plain text, the most of the values, returns at once: it has nothing to report.
        if (appendPlainAlpha(row, value.bytes))
            return;
        const TextCleaning::Outcome outcome = appendCleanedAlphaNotPlain(row, value.bytes, *field.ascii);
        if (m_report != nullptr && outcome.any())
            note(field, outcome);
        return;
    }
    case Kind::Bytes:
        appendHexLiteral(row, { reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size() });
        return;
    case Kind::Blob:
        appendBlob(field, row, spill);
        return;
    }
}

void RowRenderer::appendBlob(const Field& field, TextBuffer& row, const Spill& spill)
{
    if (field.textBlob) {
        PieceSink<TextCleaning> sink { TextCleaning(*field.ascii), row, spill };
        field.field.ReadStoredText([&sink](std::string_view piece) { sink.take(piece); });
        const TextCleaning::Outcome outcome = sink.literal.finish(row);
        if (m_report != nullptr && outcome.any())
            note(field, outcome);
        return;
    }
    PieceSink<HexLiteral> sink { HexLiteral(), row, spill };
    field.field.ReadStoredText([&sink](std::string_view piece) { sink.take(piece); });
    sink.literal.finish(row);
}

void RowRenderer::note(const Field& field, const TextCleaning::Outcome& outcome)
{
    const auto count = [&](bool happened, TextChangeCount& kind) {
        if (!happened)
            return;
        ++kind.values;
        if (!kind.first)
            kind.first = example(field);
    };
    count(outcome.replaced, m_report->replaced);
    count(outcome.dropped, m_report->dropped);
    count(outcome.punctuation, m_report->punctuation);
    count(outcome.nulled, m_report->nulled);
    if (outcome.substitution && !m_report->substitution)
        m_report->substitution = TextPlace { field.field.FieldName(), m_query->RecNo() };
}

TextExample RowRenderer::example(const Field& field) const
{
    // Read again and written by the same rendering: only the first value of each kind comes here. Only
    // what the example shows is kept, so that a large value is not held whole here either.
    std::string stored;
    TextBuffer written;
    TextCleaning cleaning(*field.ascii);
    bool writtenCut = false;
    field.field.ReadStoredText([&](std::string_view piece) {
        if (stored.size() <= kTextExampleBytes)
            stored += piece.substr(0, kTextExampleBytes + 1 - stored.size());
        if (!writtenCut) {
            cleaning.feed(written, piece);
            writtenCut = written.size() > kTextExampleBytes;
        }
    });
    if (!writtenCut)
        cleaning.finish(written);
    TextExample example;
    example.place = TextPlace { field.field.FieldName(), m_query->RecNo() };
    const bool cut = stored.size() > kTextExampleBytes;
    stored.resize(std::min(stored.size(), kTextExampleBytes));
    // Blobs and formatted memos have no code page: their bytes above 127 are shown as \xNN.
    const bool paged = field.type == ftString || field.type == ftMemo;
    example.asRead = (paged ? m_query->CodePage() : codepage::Converter {}).toShownText(stored) + (cut ? "..." : "");
    if (written.size() > kTextExampleBytes) {
        written.resize(kTextExampleBytes);
        written += "...";
    }
    example.asWritten = written.str();
    return example;
}

void RowRenderer::render(TextBuffer& row, const Spill& spill)
{
    row.clear();
    appendTo(row, spill);
}

void RowRenderer::appendTo(TextBuffer& row, const Spill& spill)
{
    // The plan's ends are taken once: a write to the row could be a write to the plan, for all the compiler
    // knows, which would then load them again for each field.
    const Field* const first = m_plan.data();
    const Field* const end = first + m_plan.size();
    const Field* field = first;
    try {
        for (; field != end; ++field) {
            if (field != first)
                row.push_back(',');
            appendField(*field, row, spill);
        }
    } catch (...) {
        throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, {},
            DataPlace { m_query->TableFileName(), m_query->RecNo(), field->field.FieldName() }));
    }
}

void renderRowText(TQuery& query, TextBuffer& row)
{
    RowRenderer(query).render(row);
}

} // namespace kv
