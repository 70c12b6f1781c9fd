/*
 * Connects a database to a folder of Paradox tables or to tables in memory, and runs queries that
 * walk one table forward, record by record. Opening a query reduces its text to a table name,
 * connects the database if needed, finds and opens the table, prepares types, names and fields,
 * then moves to the first record. Database and queries point at each other without ownership: a
 * query registers itself when built and unregisters when destroyed, and a database destroyed first
 * clears its queries' pointers. A closing query reports back, and the database may disconnect.
 */
#include "data/Database.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/FieldNames.h"
#include "paradox/BlobFile.h"
#include "paradox/Table.h"
#include "platform/Platform.h"

#include <algorithm>

namespace kv {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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
        // Trailing blanks leave `start` at the end of the text, so they add no empty word.
        if (i > start)
            words.emplace_back(text.data() + start, i - start);
    }
    // Exactly four words must remain: "SELECT * from AppRes" gives "AppRes", while "select *from
    // appres" has three words and "select * from appres;" fails on the semicolon, so both give an
    // empty name.
    if (words.size() != 4 || !equalsIgnoringAsciiCase(words[0], "select") || words[1] != "*"
        || !equalsIgnoringAsciiCase(words[2], "from") || !isTableName(words[3]))
        return {};
    return std::string(words[3]);
}

EDatabaseError tableMissing(const std::string& folder, const std::string& fileName)
{
    return EDatabaseError(shownName(platform::joinPath(folder, fileName))
        + ": the table does not exist (no file of that name in any letter case)");
}

struct FoundTable {
    std::unique_ptr<paradox::Table> table;
    std::string fileName; // as found
};

// The table file `wanted` ("appres.db") found in `folder` in any letter case, and opened: its blob file is
// looked for beside it in the same way, and both are checked for a change while they are read
// (paradox::Table::openFile).
FoundTable openInFolder(const std::string& folder, const std::string& wanted, bool salvage)
{
    const std::vector<std::string> found = platform::findFiles(folder, wanted);
    // Asked only when no file matched, so that a folder bearing the table's name gets its own
    // message instead of "does not exist".
    if (const auto other = found.empty() ? platform::somethingElseNamed(folder, wanted) : std::nullopt)
        throw EDatabaseError(platform::notARegularFile(platform::joinPath(folder, *other)));
    if (found.empty())
        throw tableMissing(folder, wanted);
    if (found.size() > 1)
        throw EDatabaseError(platform::caseTwinsMessage(folder, found));
    return { paradox::Table::openFile(platform::joinPath(folder, found[0]), salvage), found[0] };
}

// The same lookup among tables in memory, which never change.
FoundTable openInMemory(const MemoryFolder& tables, const std::string& wanted, bool salvage)
{
    const std::vector<std::string> found = tables.find(wanted);
    if (found.empty())
        throw tableMissing(tables.name(), wanted);
    if (found.size() > 1)
        throw EDatabaseError(platform::caseTwinsMessage(tables.name(), found));
    // Derived from the name as found, not as wanted. With no blob file, or several, the table is
    // opened without one.
    const std::vector<std::string> blobFiles = tables.find(paradox::blobFileName(found[0]));
    const bool oneBlobFile = blobFiles.size() == 1;
    std::unique_ptr<paradox::Table> table = paradox::Table::open(tables.source(found[0]), found[0],
        oneBlobFile ? tables.source(blobFiles[0]) : nullptr, oneBlobFile ? blobFiles[0] : std::string(), salvage);
    // Refused once the table itself is known to be sound, as beside a file, so that its own damage is
    // reported first.
    if (blobFiles.size() > 1)
        throw EDatabaseError(platform::caseTwinsMessage(tables.name(), blobFiles));
    return { std::move(table), found[0] };
}

} // namespace

bool isTableName(std::string_view name)
{
    // The ranges are compared directly, so the locale has no say. Neither a dot nor a path
    // separator passes, so NAME carries no folder or extension.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::array<std::string, 2> filesReadFor(const std::string& tableFile)
{
    return { tableFile, paradox::blobFileName(tableFile) };
}

// TDatabase

TDatabase::~TDatabase()
{
    // The queries close while their pointers are still set, since each reports to this database;
    // clearing the pointers afterwards keeps a query that outlives it from detaching from a
    // destroyed object.
    Close();
    for (TQuery* query : m_queries)
        query->m_database = nullptr;
}

void TDatabase::Open()
{
    // While connected, the folder stays as it is: changed Params count only at the next
    // connection.
    if (m_connected)
        return;
    if (MemoryTables) {
        m_connectedToMemory = true;
        m_folder = MemoryTables->name();
        m_connected = true;
        return;
    }
    const std::string what = "Database " + DatabaseName + ": ";
    std::vector<std::string> folders;
    for (const std::string& line : Params) {
        const std::size_t equals = line.find('=');
        // Only the first "=" divides the line and the key must match whole: "PATH=/data/a=b" names
        // "/data/a=b", while " path=/data" with a leading blank is passed over.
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
    // Set only after every check has passed, so a refused folder leaves the database unconnected.
    m_connectedToMemory = false;
    m_folder = folder;
    m_connected = true;
}

void TDatabase::Close()
{
    // Each open query calls queryClosed(), which may already disconnect but leaves the list
    // unchanged, so the loop may go on.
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
    // The reporting query has already dropped its table, so it no longer counts as active here.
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
    // Closes before detaching, so the database is told while this query is still in its list.
    Close();
    if (m_database != nullptr)
        m_database->detach(this);
}

void TQuery::Open()
{
    if (Active())
        return;
    KV_ASSERT(m_database != nullptr, "TQuery::Open: the query's database no longer exists");

    std::string text;
    for (const std::string& line : SQL) {
        // The lines "select *" and "from appres" become "select * from appres"; empty lines at the
        // start add no blank.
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
    const std::string wanted = name + ".db";
    KV_ASSERT(!m_database->m_connectedToMemory || m_database->MemoryTables,
        "TQuery::Open: the tables in memory that the database connected to were taken away");
    // Chosen by what the database connected to, not by whether MemoryTables is set now.
    FoundTable found = m_database->m_connectedToMemory ? openInMemory(*m_database->MemoryTables, wanted, Salvage)
                                                       : openInFolder(m_database->folder(), wanted, Salvage);
    std::unique_ptr<paradox::Table> table = std::move(found.table);
    m_losses = SalvageLosses {};
    // A header counting 100 records over a chain of 97 gives 3. The losses are reset here and not
    // in Close(), so they can still be read after closing.
    m_losses.missingRecords = table->info().recordCount - table->chainRecordCount();
    const paradox::TableInfo& info = table->info();
    m_types.clear();
    for (const paradox::FieldInfo& field : table->fields())
        m_types.push_back(fieldTypeForCode(field.code));
    m_converter = codepage::Converter::forTable(info.codePage, info.sortOrderName);
    // May throw for an unreadable name; m_table is not yet set, so the query then stays inactive.
    FieldNames names = decodeFieldNames(*table, m_converter);
    m_fieldNames = std::move(names.utf8);
    m_fieldNamesProblem = std::move(names.problem);
    m_fileName = std::move(found.fileName);
    m_table = std::move(table);
    // Must precede the fields: each one's constructor reads m_fieldInfos and m_types.
    m_fieldInfos = &m_table->fields();
    m_fields.clear();
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_fields.emplace_back(*this, i);
    try {
        First();
    } catch (...) {
        // The query already counts as active here, so a failed first move has to be undone before
        // the error goes on.
        Close();
        throw;
    }
    // Taken once, after the first move, so IsEmpty() stays false when a table with records is read
    // to its end.
    m_empty = m_eof;
}

void TQuery::Close()
{
    if (!Active())
        return;
    // Dropped before queryClosed(), which judges by Active(); the record and fields refer to the
    // table's data and are cleared with it.
    m_table.reset();
    m_fieldInfos = nullptr;
    m_record = {};
    m_fields.clear();
    m_types.clear();
    m_fieldNames.clear();
    m_fieldNamesProblem.reset();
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
    // Cleared before the move, so that if it throws, no field reads the previous record's bytes.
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
    // Past the end the record stays empty, and m_recordNumber keeps the last record's number.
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
    // The header's count, which can exceed the records Next() reaches when salvaging.
    return Active() ? m_table->info().recordCount : 0;
}

int TQuery::FieldCount() const
{
    return static_cast<int>(m_fields.size());
}

TField& TQuery::Fields(int index)
{
    // The sign is tested before the cast. A closed query has no fields, so no index passes.
    KV_ASSERT(index >= 0 && static_cast<std::size_t>(index) < m_fields.size(),
        "field index " + std::to_string(index) + " out of range: the query has " + std::to_string(m_fields.size())
            + " fields");
    return m_fields[static_cast<std::size_t>(index)];
}

const paradox::TableInfo& TQuery::TableInfo() const
{
    if (!Active())
        throw EDatabaseError("The query is not open: it has no table");
    return m_table->info();
}

const std::string& TQuery::TableFileName() const
{
    // Close() leaves the name in place, so it still names the last table opened.
    return m_fileName;
}

} // namespace kv
