// The fields of the query's current record: their names, types and values as text.

#include "data/Database.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "data/ValueText.h"
#include "paradox/Table.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

// An A field's characters: up to the first NUL.
std::string_view alphaCharacters(std::span<const std::uint8_t> bytes)
{
    const char* const begin = reinterpret_cast<const char*>(bytes.data());
    const std::size_t size = bytes.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time within the field, the last sixteen overlapping the ones before: a call of
    // memchr costs more than the search in a field of a few dozen bytes, and one is made for every value.
    if (size >= 16) {
        const auto nulsAt = [begin](std::size_t at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
        };
        for (std::size_t at = 0;; at += 16) {
            if (at > size - 16)
                at = size - 16;
            if (const unsigned nuls = nulsAt(at); nuls != 0)
                return { begin, at + static_cast<std::size_t>(__builtin_ctz(nuls)) };
            if (at == size - 16)
                return { begin, size };
        }
    }
#endif
    const void* const nul = std::memchr(begin, 0, size);
    return { begin, nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - begin) };
}

} // namespace

TField::TField(TQuery& query, std::size_t index)
    : m_query(&query)
    , m_index(index)
    , m_info(&(*query.m_fieldInfos)[index])
    , m_offset(m_info->offset)
    , m_width(m_info->width)
    , m_decoding(fieldTypeRow(query.m_types[index]).decoding)
    , m_sizeByte(m_info->sizeByte)
{
}

const std::string& TField::FieldName() const
{
    return m_query->m_fieldNames[m_index];
}

char TField::ParadoxType() const
{
    return paradox::fieldLetter(m_info->code);
}

TFieldType TField::DataType() const
{
    return m_query->m_types[m_index];
}

int TField::Size() const
{
    switch (DataType()) {
    case ftString:
    case ftBytes:
    case ftBCD:
        return m_info->sizeByte;
    default:
        return paradox::isBlob(m_info->code) ? m_info->sizeByte : 0;
    }
}

bool TField::IsNull() const
{
    if (m_query->m_eof)
        return true;
    return paradox::isBlank(*m_info, heldBytes());
}

std::span<const std::uint8_t> TField::storedBytesOfTable() const
{
    KV_ASSERT(!m_query->m_eof, "StoredBytes() asked of " + FieldName() + " past the last record");
    return heldBytes();
}

std::span<const std::uint8_t> TField::heldBytes() const
{
    const TQuery& query = *m_query;
    if (query.m_record.empty())
        return query.m_table->fieldBytes(m_index);
    return query.m_record.subspan(m_offset, m_width);
}

std::string TField::AsString() const
{
    TextBuffer text;
    AppendAsString(text);
    return text.str();
}

void TField::AppendAsString(TextBuffer& out) const
{
    const TQuery& query = *m_query;
    KV_ASSERT(!query.m_eof,
        query.m_fileName + ": field '" + FieldName() + "' has no value: the query is past its last record");
    const FieldValue value = Value();
    switch (value.kind) {
    case FieldValue::Kind::Characters:
        m_query->m_converter.appendWindows1252(out, alphaCharacters(value.bytes));
        return;
    case FieldValue::Kind::Blob:
        if (DataType() == ftMemo)
            readBlob([&](std::string_view stored) { m_query->m_converter.appendWindows1252(out, stored); });
        else
            readBlob([&out](std::string_view stored) { out += stored; });
        return;
    default:
        valuetext::appendValueText(out, value);
        return;
    }
}

valuetext::ValueContext TField::valueContext() const
{
    const TQuery& query = *m_query;
    return { query.m_fileName, query.m_record.empty() ? query.m_table->recordNumber() : query.m_recordNumber,
        FieldName() };
}

void TField::ReadStoredText(const std::function<void(std::string_view)>& piece) const
{
    KV_ASSERT(!m_query->m_eof,
        m_query->m_fileName + ": field '" + FieldName() + "' has no value: the query is past its last record");
    // A blob's pieces at once: the export reads every memo so, and a blank one gives none.
    if (m_decoding == ValueDecoding::Blob) {
        readBlob(piece);
        return;
    }
    const FieldValue value = Value();
    switch (value.kind) {
    case FieldValue::Kind::Characters:
        if (const std::string_view characters = alphaCharacters(value.bytes); !characters.empty())
            piece(characters);
        return;
    default: {
        TextBuffer text;
        valuetext::appendValueText(text, value);
        if (!text.empty())
            piece(text);
        return;
    }
    }
}

std::string TField::StoredText() const
{
    std::string text;
    ReadStoredText([&text](std::string_view piece) { text += piece; });
    return text;
}

void TField::readBlob(const std::function<void(std::string_view)>& piece) const
{
    bool delivered = false;
    try {
        m_query->m_table->readBlob(m_index, [&](std::string_view stored) {
            delivered = delivered || !stored.empty();
            piece(stored);
        });
    } catch (const EDatabaseError& error) {
        // Salvage: a value that cannot be read is blank, so the script holds a null; the loss is counted
        // and its first cause kept for the report. A value of which a part was handed on fails all the same.
        if (!m_query->Salvage || delivered)
            throw;
        TQuery::SalvageLosses& losses = m_query->m_losses;
        if (losses.nullValues() == 0)
            losses.firstCause = error.cause();
        const TFieldType type = DataType();
        if (type == ftMemo || type == ftFmtMemo)
            ++losses.nullMemos;
        else if (type == ftGraphic)
            ++losses.nullGraphics;
        else
            ++losses.nullBlobs;
        auto found = std::find_if(losses.fields.begin(), losses.fields.end(),
            [this](const TQuery::SalvageLosses::FieldLoss& loss) { return loss.field == m_index; });
        if (found == losses.fields.end())
            found = losses.fields.insert(found, { m_index, 0, {} });
        ++found->values;
        if (found->firstRecords.size() < TQuery::SalvageLosses::kFirstRecords)
            found->firstRecords.push_back(m_query->RecNo());
    }
}

} // namespace kv
