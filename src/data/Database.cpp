#include "data/Database.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/ValueText.h"
#include "paradox/FieldDecode.h"
#include "paradox/Table.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isTableName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The table name of "select * from NAME"; empty for any other text. Nothing else is ever interpreted.
std::string tableNameOfQuery(const std::string& text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.data() + start, i - start);
    }
    if (words.size() != 4 || !equalsIgnoringAsciiCase(words[0], "select") || words[1] != "*"
        || !equalsIgnoringAsciiCase(words[2], "from") || !isTableName(words[3]))
        return {};
    return std::string(words[3]);
}

// An A field's characters: up to the first NUL.
std::string_view alphaCharacters(std::span<const std::uint8_t> bytes)
{
    const char* const begin = reinterpret_cast<const char*>(bytes.data());
    const void* const nul = std::memchr(begin, 0, bytes.size());
    return { begin, nul == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(nul) - begin) };
}

} // namespace

// TDatabase

TDatabase::~TDatabase()
{
    Close();
    for (TQuery* query : m_queries)
        query->m_database = nullptr;
}

void TDatabase::Open()
{
    if (m_connected)
        return;
    const std::string what = "Database " + DatabaseName + ": ";
    std::vector<std::string> folders;
    for (const std::string& line : Params) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && equalsIgnoringAsciiCase(line.substr(0, equals), "path"))
            folders.push_back(line.substr(equals + 1));
    }
    if (folders.empty())
        throw EDatabaseError(what + "its parameters hold no \"path=\" line naming the folder of the tables");
    if (folders.size() > 1)
        throw EDatabaseError(what + "its parameters hold " + std::to_string(folders.size())
            + " \"path=\" lines; one must name the folder of the tables");
    const std::string& folder = folders.front();
    if (folder.empty())
        throw EDatabaseError(what + "its \"path=\" line names no folder");
    switch (platform::pathKind(folder)) {
    case platform::PathKind::Directory:
        break;
    case platform::PathKind::Missing:
        throw EDatabaseError(folder + ": the folder of the tables does not exist");
    default:
        throw EDatabaseError(folder + ": the path of the tables is not a folder");
    }
    m_folder = folder;
    m_connected = true;
}

void TDatabase::Close()
{
    for (TQuery* query : m_queries)
        query->Close();
    m_connected = false;
}

void TDatabase::attach(TQuery* query)
{
    m_queries.push_back(query);
}

void TDatabase::detach(TQuery* query)
{
    std::erase(m_queries, query);
}

void TDatabase::queryClosed()
{
    if (KeepConnection)
        return;
    if (std::none_of(m_queries.begin(), m_queries.end(), [](const TQuery* q) { return q->Active(); }))
        m_connected = false;
}

// TQuery

TQuery::TQuery(TDatabase& database)
    : m_database(&database)
{
    m_database->attach(this);
}

TQuery::~TQuery()
{
    Close();
    if (m_database != nullptr)
        m_database->detach(this);
}

void TQuery::Open()
{
    if (Active())
        return;
    if (m_database == nullptr)
        throw EDatabaseError("The query's database no longer exists");

    std::string text;
    for (const std::string& line : SQL) {
        if (!text.empty())
            text.push_back(' ');
        text += line;
    }
    const std::string name = tableNameOfQuery(text);
    if (name.empty())
        throw EDatabaseError("Query \"" + text
            + "\" is refused: the data layer runs only \"select * from NAME\", NAME a table name "
              "of letters, digits and \"_\"");

    m_database->Open();
    const std::string& folder = m_database->folder();
    const std::string wanted = name + ".db";
    const std::vector<std::string> found = platform::findFiles(folder, wanted);
    if (found.empty())
        throw EDatabaseError(platform::joinPath(folder, wanted)
            + ": the table does not exist (no file of that name in any letter case)");
    if (found.size() > 1)
        throw EDatabaseError(platform::caseTwinsMessage(folder, found));

    std::unique_ptr<paradox::Table> table = paradox::Table::openFile(platform::joinPath(folder, found[0]), Salvage);
    m_losses = SalvageLosses {};
    m_losses.missingRecords = table->info().recordCount - table->chainRecordCount();
    const paradox::TableInfo& info = table->info();
    m_types.clear();
    for (const paradox::FieldInfo& field : table->fields())
        m_types.push_back(fieldTypeForCode(field.code));
    m_converter = codepage::Converter::forTable(info.codePage, info.sortOrderName);
    m_fileName = found[0];
    m_table = std::move(table);
    m_fieldInfos = &m_table->fields();
    m_fields.clear();
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_fields.emplace_back(*this, i);
    try {
        First();
    } catch (...) {
        Close();
        throw;
    }
    m_empty = m_eof;
}

void TQuery::Close()
{
    if (!Active())
        return;
    m_table.reset();
    m_fieldInfos = nullptr;
    m_record = {};
    m_fields.clear();
    m_types.clear();
    m_eof = true;
    m_empty = true;
    if (m_database != nullptr)
        m_database->queryClosed();
}

bool TQuery::IsEmpty() const
{
    return !Active() || m_empty;
}

void TQuery::First()
{
    if (!Active())
        return;
    m_record = {};
    m_table->rewind();
    m_eof = !m_table->next();
    holdRecord();
}

void TQuery::Next()
{
    if (Active() && !m_eof) {
        m_record = {};
        m_eof = !m_table->next();
        holdRecord();
    }
}

void TQuery::holdRecord()
{
    if (m_eof)
        return;
    m_record = m_table->recordBytes();
    m_recordNumber = m_table->recordNumber();
}

std::uint64_t TQuery::RecNo() const
{
    return Active() ? m_table->recordNumber() : 0;
}

std::uint64_t TQuery::RecordCount() const
{
    return Active() ? m_table->info().recordCount : 0;
}

int TQuery::FieldCount() const
{
    return static_cast<int>(m_fields.size());
}

TField& TQuery::Fields(int index)
{
    KV_ASSERT(index >= 0 && static_cast<std::size_t>(index) < m_fields.size(),
        "field index " + std::to_string(index) + " out of range: the query has " + std::to_string(m_fields.size())
            + " fields");
    return m_fields[static_cast<std::size_t>(index)];
}

const std::string& TQuery::TableFileName() const
{
    return m_fileName;
}

// TField

TField::TField(TQuery& query, std::size_t index)
    : m_query(&query)
    , m_index(index)
{
}

const std::string& TField::FieldName() const
{
    return m_query->m_table->fields()[m_index].name;
}

TFieldType TField::DataType() const
{
    return m_query->m_types[m_index];
}

int TField::Size() const
{
    const paradox::FieldInfo& info = m_query->m_table->fields()[m_index];
    switch (DataType()) {
    case ftString:
    case ftBytes:
    case ftBCD:
        return info.sizeByte;
    default:
        return paradox::isBlob(info.code) ? info.sizeByte : 0;
    }
}

bool TField::IsNull() const
{
    const paradox::Table& table = *m_query->m_table;
    if (m_query->m_eof)
        return true;
    return paradox::isBlank(table.fields()[m_index], table.fieldBytes(m_index));
}

std::span<const std::uint8_t> TField::heldBytes() const
{
    const TQuery& query = *m_query;
    if (query.m_record.empty())
        return query.m_table->fieldBytes(m_index);
    const paradox::FieldInfo& info = (*query.m_fieldInfos)[m_index];
    return query.m_record.subspan(info.offset, info.width);
}

std::string TField::AsString() const
{
    std::string text;
    AppendAsString(text);
    return text;
}

void TField::AppendAsString(std::string& out) const
{
    const TQuery& query = *m_query;
    const paradox::FieldInfo& info = (*query.m_fieldInfos)[m_index];
    KV_ASSERT(
        !query.m_eof, query.m_fileName + ": field '" + info.name + "' has no value: the query is past its last record");
    const valuetext::ValueContext where { query.m_fileName,
        query.m_record.empty() ? query.m_table->recordNumber() : query.m_recordNumber, info.name };
    const std::span<const std::uint8_t> bytes = heldBytes();

    switch (DataType()) {
    case ftString:
        m_query->m_converter.appendWindows1252(out, alphaCharacters(bytes));
        return;
    case ftSmallint:
        if (const auto value = paradox::decodeShort(bytes))
            valuetext::appendIntegerText(out, *value);
        return;
    case ftInteger:
    case ftAutoInc:
        if (const auto value = paradox::decodeLong(bytes))
            valuetext::appendIntegerText(out, *value);
        return;
    case ftDate:
        if (const auto value = paradox::decodeLong(bytes))
            valuetext::appendDateText(out, *value);
        return;
    case ftTime:
        if (const auto value = paradox::decodeLong(bytes))
            out += valuetext::timeText(*value, where);
        return;
    case ftFloat:
    case ftCurrency:
        if (const auto value = paradox::decodeDouble(bytes))
            valuetext::appendFloatText(out, *value, where);
        return;
    case ftDateTime:
        if (const auto value = paradox::decodeDouble(bytes))
            valuetext::appendTimestampText(out, *value, where);
        return;
    case ftBoolean:
        if (const auto value = paradox::decodeLogical(bytes))
            out += valuetext::booleanText(*value);
        return;
    case ftBCD:
        if (const auto value = paradox::decodeBcd(bytes, info.sizeByte))
            out += valuetext::bcdText(*value, where);
        return;
    case ftBytes:
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return;
    case ftMemo:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftGraphic:
        ReadAsString([&out](std::string_view piece) { out += piece; });
        return;
    default:
        break;
    }
    assertionFailed(__FILE__, __LINE__,
        "the field type code " + std::to_string(static_cast<int>(info.code)) + " is not one the data layer knows");
}

void TField::ReadStoredText(const std::function<void(std::string_view)>& piece) const
{
    const TFieldType type = DataType();
    if ((type != ftString && type != ftMemo) || m_query->m_eof) {
        ReadAsString(piece);
        return;
    }
    if (type == ftMemo) {
        readBlob(piece);
        return;
    }
    if (const std::string_view text = StoredString(); !text.empty())
        piece(text);
}

std::string_view TField::StoredString() const
{
    KV_ASSERT(DataType() == ftString && !m_query->m_eof, "StoredString() asked of " + FieldName());
    return alphaCharacters(heldBytes());
}

std::string TField::StoredText() const
{
    std::string text;
    ReadStoredText([&text](std::string_view piece) { text += piece; });
    return text;
}

void TField::ReadAsString(const std::function<void(std::string_view)>& piece) const
{
    const TFieldType type = DataType();
    if (!isBlobType(type) || m_query->m_eof) {
        std::string text;
        AppendAsString(text);
        if (!text.empty())
            piece(text);
        return;
    }
    if (type != ftMemo) {
        readBlob(piece);
        return;
    }
    std::string converted;
    readBlob([&](std::string_view stored) {
        converted.clear();
        m_query->m_converter.appendWindows1252(converted, stored);
        if (!converted.empty())
            piece(converted);
    });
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
        if (losses.nullValues++ == 0) {
            losses.firstCause = error.cause();
            losses.firstType = DataType();
        }
    }
}

} // namespace kv
