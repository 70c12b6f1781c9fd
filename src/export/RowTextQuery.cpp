// The rendering over the query's current record; apart from RowText.cpp so that the rendering of values
// stands on its own, without the data layer.

#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/RowText.h"

#include <exception>

namespace kv {

RowRenderer::RowRenderer(TQuery& query)
    : m_query(&query)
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
        if (NumberFieldTypes.contains(type)) {
            step = Step::Number; // digits, ".", "-" and "E" only: nothing for the cleaning or the replacements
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

void RowRenderer::render(std::string& row, const Spill& spill)
{
    row.clear();
    for (std::size_t i = 0; i < m_plan.size(); ++i) {
        if (i != 0)
            row.push_back(',');
        const Field& field = m_plan[i];
        try {
            appendField(field, row, spill);
        } catch (...) {
            throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, {},
                DataPlace { m_query->TableFileName(), m_query->RecNo(), field.field->FieldName() }));
        }
    }
}

namespace {

// Where the pieces of one value go: `Literal` (TextCleaning or HexLiteral) into the row, which is handed
// to the spill once it has grown beyond kSpillSize. Taken by the piece callback through one pointer, so
// that the callback is held without an allocation.
template <typename Literal> struct PieceSink {
    Literal literal;
    std::string& row;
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

} // namespace

void RowRenderer::appendField(const Field& field, std::string& row, const Spill& spill)
{
    switch (field.step) {
    case Step::Number: {
        const std::size_t start = row.size();
        field.field->AppendAsString(row);
        if (row.size() == start)
            row.append("null");
        return;
    }
    case Step::String:
        appendCleanedText(row, field.field->StoredString(), *field.ascii);
        return;
    case Step::Text: {
        PieceSink<TextCleaning> sink { TextCleaning(*field.ascii), row, spill };
        field.field->ReadStoredText([&sink](std::string_view piece) { sink.take(piece); });
        sink.literal.finish(row);
        return;
    }
    case Step::BinaryBlob: {
        PieceSink<HexLiteral> sink { HexLiteral(), row, spill };
        field.field->ReadAsString([&sink](std::string_view piece) { sink.take(piece); });
        sink.literal.finish(row);
        return;
    }
    case Step::Other:
        m_text.clear();
        field.field->AppendAsString(m_text);
        appendValue(row, field.type, m_text);
        return;
    }
}

void renderRowText(TQuery& query, std::string& row)
{
    RowRenderer(query).render(row);
}

} // namespace kv
