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
        } else if (type == ftString || type == ftMemo) {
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

void RowRenderer::appendField(const Field& field, std::string& row, const Spill& spill)
{
    // Hands the row to the spill once it has grown beyond kSpillSize.
    const auto spillIfLarge = [&] {
        if (spill && row.size() > kSpillSize) {
            spill(row);
            row.clear();
        }
    };
    switch (field.step) {
    case Step::Number: {
        const std::size_t start = row.size();
        field.field->AppendAsString(row);
        if (row.size() == start)
            row.append("null");
        return;
    }
    case Step::Text: {
        TextCleaning cleaning(*field.ascii);
        field.field->ReadStoredText([&](std::string_view piece) {
            cleaning.feed(row, piece);
            spillIfLarge();
        });
        cleaning.finish(row);
        return;
    }
    case Step::BinaryBlob: {
        HexLiteral literal;
        field.field->ReadAsString([&](std::string_view piece) {
            literal.feed(row, piece);
            spillIfLarge();
        });
        literal.finish(row);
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
