// The rendering over the query's current record; apart from RowText.cpp so that the rendering of values
// stands on its own, without the data layer.

#include "data/Database.h"
#include "data/ValueText.h"
#include "export/ExportFailure.h"
#include "export/PlainText.h"
#include "export/RowText.h"
#include "paradox/FieldDecode.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace kv {

RowRenderer::RowRenderer(TQuery& query, TextReport* report)
    : m_query(&query)
    , m_report(report)
{
    const int count = query.FieldCount();
    m_plan.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TField& field = query.Fields(i);
        const TFieldType type = field.DataType();
        Step step = Step::Other;
        // Text of the table's code page is folded from its characters as stored: converting it to
        // Windows-1252 first would lose the letters that page lacks (a Polish ą of a cp852 table). Blobs and
        // formatted memos have no code page: their bytes above 127 are dropped.
        const codepage::AsciiFold* ascii = &codepage::asciiOnly();
        if (type == ftFloat || type == ftCurrency) {
            step = Step::Float;
        } else if (type == ftInteger || type == ftAutoInc) {
            step = Step::Long;
        } else if (type == ftSmallint) {
            step = Step::Short;
        } else if (NumberFieldTypes.contains(type)) {
            step = Step::Number; // digits, ".", "-" and "E" only: nothing for the cleaning or the replacements
        } else if (type == ftDate) {
            step = Step::Day;
        } else if (type == ftDateTime) {
            step = Step::Timestamp;
        } else if (type == ftTime) {
            step = Step::Time;
        } else if (type == ftBoolean) {
            step = Step::Logical;
        } else if (type == ftString) {
            step = Step::String;
            ascii = &query.CodePage().ascii();
        } else if (type == ftMemo) {
            step = Step::Text;
            ascii = &query.CodePage().ascii();
        } else if (isBlobType(type)) {
            step = TextFieldTypes.contains(type) ? Step::Text : Step::BinaryBlob;
        }
        m_plan.push_back({ &field, type, step, ascii });
    }
}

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

// A whole number decoded from a field, null when blank.
template <typename Integer> void appendInteger(TextBuffer& row, const std::optional<Integer>& value)
{
    if (value)
        valuetext::appendIntegerText(row, *value);
    else
        appendNull(row);
}

// A value's text of at most `size` bytes between quotes, `write` putting it at a pointer and returning its
// end: for the dates of the years 1 to 9999 and the times of day, which are always valid, so written at
// once and never read back.
template <typename Write> void appendQuoted(TextBuffer& row, std::size_t size, const Write& write)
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

} // namespace

// Any value by its AppendAsString text, as appendValue writes it.
void RowRenderer::appendOther(const Field& field, TextBuffer& row)
{
    m_text.clear();
    field.field->AppendAsString(m_text);
    appendValue(row, field.type, m_text);
}

// A DateFieldTypes value by the data layer's text, read back.
void RowRenderer::appendDataLayerDate(const Field& field, TextBuffer& row)
{
    const std::size_t quote = row.size();
    row.push_back('\'');
    field.field->AppendAsString(row);
    finishDataLayerDate(row, quote);
}

// Inlined into render(): a call for each value costs more than the value itself.
[[gnu::always_inline]] inline void RowRenderer::appendField(const Field& field, TextBuffer& row, const Spill& spill)
{
    switch (field.step) {
    case Step::Float:
        if (const std::optional<double> value = paradox::decodeDouble(field.field->StoredBytes()); !value)
            appendNull(row);
        else if (std::isfinite(*value))
            valuetext::appendFiniteFloatText(row, *value);
        else
            field.field->AppendAsString(row); // throws the damaged value's error
        return;
    case Step::Long:
        appendInteger(row, paradox::decodeLong(field.field->StoredBytes()));
        return;
    case Step::Short:
        appendInteger(row, paradox::decodeShort(field.field->StoredBytes()));
        return;
    case Step::Number: {
        const std::size_t start = row.size();
        field.field->AppendAsString(row);
        if (row.size() == start)
            appendNull(row);
        return;
    }
    case Step::Day: {
        const std::optional<std::int32_t> day = paradox::decodeLong(field.field->StoredBytes());
        if (!day)
            appendNull(row);
        else if (valuetext::isDateTextDay(*day))
            appendQuotedDate(row, *day);
        else
            appendDataLayerDate(field, row); // "day <n>", which fails as no date
        return;
    }
    case Step::Timestamp: {
        const std::optional<double> value = paradox::decodeDouble(field.field->StoredBytes());
        if (!value)
            appendNull(row);
        else if (const std::optional<valuetext::DatedTimestamp> dated = valuetext::datedTimestamp(*value))
            appendQuotedDate(row, dated->day); // the script takes the date alone
        else
            appendDataLayerDate(field, row); // NaN or an infinity (damaged), or "day <n>": fails as before
        return;
    }
    case Step::Time: {
        const std::optional<std::int32_t> value = paradox::decodeLong(field.field->StoredBytes());
        if (!value) {
            appendNull(row);
        } else if (valuetext::isTimeOfDay(*value)) {
            const std::int32_t ms = *value;
            appendQuoted(row, valuetext::kTimeTextSize, [ms](char* at) { return valuetext::writeTimeText(at, ms); });
        } else {
            appendOther(field, row); // throws the damaged value's error
        }
        return;
    }
    case Step::Logical:
        if (const std::optional<bool> value = paradox::decodeLogical(field.field->StoredBytes()))
            row.push_back(*value ? '1' : '0');
        else
            appendNull(row);
        return;
    case Step::String: {
        // appendCleanedAlpha, the plain text's way apart: it has nothing to report, and returning at once
        // saves a test of the outcome for each of the most of the values.
        const std::span<const std::uint8_t> stored = field.field->StoredBytes();
        if (appendPlainAlpha(row, stored))
            return;
        const TextCleaning::Outcome outcome = appendCleanedAlphaNotPlain(row, stored, *field.ascii);
        if (m_report != nullptr && outcome.any())
            note(field, outcome);
        return;
    }
    case Step::Text: {
        // A blank value has nothing to read: the most of the memos of many tables.
        if (field.field->IsNull()) {
            appendNull(row);
            return;
        }
        PieceSink<TextCleaning> sink { TextCleaning(*field.ascii), row, spill };
        field.field->ReadStoredText([&sink](std::string_view piece) { sink.take(piece); });
        const TextCleaning::Outcome outcome = sink.literal.finish(row);
        if (m_report != nullptr && outcome.any())
            note(field, outcome);
        return;
    }
    case Step::BinaryBlob: {
        if (field.field->IsNull()) {
            appendNull(row);
            return;
        }
        PieceSink<HexLiteral> sink { HexLiteral(), row, spill };
        field.field->ReadAsString([&sink](std::string_view piece) { sink.take(piece); });
        sink.literal.finish(row);
        return;
    }
    case Step::Other:
        appendOther(field, row);
        return;
    }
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
        m_report->substitution = TextPlace { field.field->FieldName(), m_query->RecNo() };
}

TextExample RowRenderer::example(const Field& field) const
{
    // Read again and written by the same rendering: only the first value of each kind comes here. Only
    // what the example shows is kept, so that a large value is not held whole here either.
    std::string stored;
    TextBuffer written;
    TextCleaning cleaning(*field.ascii);
    bool writtenCut = false;
    field.field->ReadStoredText([&](std::string_view piece) {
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
    example.place = TextPlace { field.field->FieldName(), m_query->RecNo() };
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
    std::size_t i = 0;
    try {
        for (; i < m_plan.size(); ++i) {
            if (i != 0)
                row.push_back(',');
            appendField(m_plan[i], row, spill);
        }
    } catch (...) {
        throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, {},
            DataPlace { m_query->TableFileName(), m_query->RecNo(), m_plan[i].field->FieldName() }));
    }
}

void renderRowText(TQuery& query, TextBuffer& row)
{
    RowRenderer(query).render(row);
}

} // namespace kv
