#include "export/RowText.h"

#include "base/Text.h"

namespace kv {

namespace {

// RowRenderer writes a value by the kind of its decoding alone: each decoding must belong to the one
// treatment that writes its kind so (a blob, cleaned or binary, by its type's treatment).
constexpr bool decodingFitsTreatment(ValueDecoding decoding, Treatment treatment)
{
    switch (decoding) {
    case ValueDecoding::None:
        return true; // the data layer gives no field of the type
    case ValueDecoding::Short:
    case ValueDecoding::Long:
    case ValueDecoding::Double:
    case ValueDecoding::Bcd:
        return treatment == Treatment::Number;
    case ValueDecoding::Day:
    case ValueDecoding::Timestamp:
        return treatment == Treatment::Date;
    case ValueDecoding::Time:
        return treatment == Treatment::Quoted;
    case ValueDecoding::Logical:
        return treatment == Treatment::Boolean;
    case ValueDecoding::Characters:
        return treatment == Treatment::Text;
    case ValueDecoding::Bytes:
        return treatment == Treatment::Bytes;
    case ValueDecoding::Blob:
        return treatment == Treatment::Text || treatment == Treatment::Binary;
    }
    return false;
}

static_assert(
    [] {
        for (const FieldTypeRow& row : kFieldTypes) {
            if (!decodingFitsTreatment(row.decoding, treatmentOf(row.type)))
                return false;
        }
        return true;
    }(),
    "a field type's decoding and its treatment agree");

void appendHexDigits(TextBuffer& row, std::string_view bytes)
{
    char* out = row.room(2 * bytes.size());
    for (const char c : bytes)
        out = writeHexByte(out, static_cast<unsigned char>(c));
    row.setEnd(out);
}

} // namespace

void appendHexLiteral(TextBuffer& row, std::string_view bytes)
{
    row.append("0x");
    appendHexDigits(row, bytes);
}

void HexLiteral::feed(TextBuffer& row, std::string_view piece)
{
    if (piece.empty())
        return;
    if (!m_started)
        row.append("0x");
    m_started = true;
    appendHexDigits(row, piece);
}

void HexLiteral::finish(TextBuffer& row)
{
    if (!m_started)
        appendNull(row);
    m_started = false;
}

} // namespace kv
