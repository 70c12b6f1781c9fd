#pragma once
// The data layer the program talks to, in place of the database components it was built on: a database
// connected to a folder of Paradox tables through one "path=" parameter (or, for the tests and the fuzzer,
// to tables held in memory), a forward query of the form "select * from NAME", and the fields of its
// current record with their values as text.
//
// Values as text are fixed here, never taken from the machine's locale: decimal separator ".", short date
// format "yyyy-mm-dd", long time format "hh:nn:ss" (24 hours).

#include "data/CodePage.h"
#include "data/FieldType.h"
#include "data/FieldValue.h"
#include "data/MemoryFolder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace paradox {
class Table;
struct FieldInfo;
struct TableInfo;
} // namespace paradox

class TQuery;

// One field of the query's current record. A copy is the same field of the same query, valid as long as
// the query's own: until the query closes.
class TField {
public:
    TField(TQuery& query, std::size_t index);
    // The field's name in UTF-8, decoded from the table's code page (an ASCII name as the table stores it).
    const std::string& FieldName() const;
    TFieldType DataType() const;
    // The letter of the field's Paradox type (A, N, M, ...).
    char ParadoxType() const;
    // The declared size: characters for ftString, bytes for ftBytes, decimals for ftBCD, the size in the
    // record (leader and reference) for the blob types, 0 where none.
    int Size() const;
    // The value as text (empty when blank; ftBytes: always the field's bytes), as ValueText.h gives it; text
    // of ftString and ftMemo in Windows-1252. Throws EDatabaseError for a damaged value, naming the file,
    // record and field, for a BCD value out of range ("Value of field '<name>' is out of range"), and when
    // the query has no current record.
    std::string AsString() const;
    // The same text appended to `out`.
    void AppendAsString(TextBuffer& out) const;
    // The piecewise read: the value's text before any conversion, given to `piece` in order, in pieces of at
    // most 64 KB (none when it is empty), so that a large blob value is never held whole: ftString and ftMemo
    // in the table's code page (TQuery::CodePage()), every other type as AsString gives it. Throws as
    // AsString does, and for a blob value that cannot be read (blank instead, and counted, when salvaging).
    void ReadStoredText(const std::function<void(std::string_view)>& piece) const;
    // The same, whole: what the dump and the export's reference read.
    std::string StoredText() const;
    // Whether the stored value is blank (ftBytes: all bytes zero, though AsString still gives them).
    bool IsNull() const;
    // The value decoded from the field's bytes in the current record (data/FieldValue.h): what AsString
    // writes, and the export too. Throws EDatabaseError for a damaged value, naming the file, record and
    // field, and for a BCD value out of range. Inline (below): the export asks it for every value.
    FieldValue Value() const;
    // Calls `write` with Value() and returns what it returns, the decoding of each type inlined apart: a
    // writer that looks at the value's kind is then folded into one step for each type, with no second test
    // of what the decoding already knew (the export writes every value so).
    template <typename Write> decltype(auto) VisitValue(const Write& write) const;
    // The field's bytes in the current record as the table stores them, without a copy; valid until the
    // query moves. What Value() decodes. Inline (below).
    std::span<const std::uint8_t> StoredBytes() const;

private:
    // The blob value in pieces, blank (and counted) where a salvaging query cannot read it.
    void readBlob(const std::function<void(std::string_view)>& piece) const;
    // The field's bytes in the current record, from the record the query holds.
    std::span<const std::uint8_t> heldBytes() const;
    // Where the value is, for the failure of a value that cannot be written.
    valuetext::ValueContext valueContext() const;

    // StoredBytes() when the query holds no record: past the end (a failure), or after a move that failed.
    std::span<const std::uint8_t> storedBytesOfTable() const;

    TQuery* m_query;
    std::size_t m_index;
    // What the reader knows of the field, the one way to it, taken when the query opens; where the field lies
    // in a record of the table (copied from it: read for every value) and how its value is decoded.
    const paradox::FieldInfo* m_info;
    std::uint32_t m_offset;
    std::uint32_t m_width;
    ValueDecoding m_decoding;
    std::uint8_t m_sizeByte;
};

// Whether `name` is a name the query takes ("select * from NAME"): letters, digits and "_", at least one.
bool isTableName(std::string_view name);

// The files a query reads for the table file `tableFile` ("appres.db"): the table, and the blob file beside
// it ("appres.mb"), each looked for in any letter case.
std::array<std::string, 2> filesReadFor(const std::string& tableFile);

class TDatabase {
public:
    TDatabase() = default;
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    std::string DatabaseName = "DOVREKDB";
    // DriverName and LoginPrompt are kept as the connection declares them; the data layer has one driver
    // and never asks for a log-in, so nothing reads them.
    std::string DriverName = "Standard";
    // When false, closing the last open query on this database disconnects it, and the next query to open
    // connects it again with the same Params, as the database components always did.
    bool KeepConnection = false;
    bool LoginPrompt = false;
    // At connection exactly one line "path=<folder>" (the folder may end in a separator).
    std::vector<std::string> Params;
    // Tables held in memory in place of the folder: when set, the database connects to them and reads no
    // "path=" line. A query looks its table up in them as they are when it opens, as in a folder; an open
    // query reads what it opened to its end, whatever is put in its place.
    std::optional<MemoryFolder> MemoryTables;

    bool Connected() const { return m_connected; }
    // Connects to the folder of the "path=" line, or to MemoryTables when they are set. Throws
    // EDatabaseError when Params holds no such line, or more than one, or the folder does not exist.
    void Open();
    // Disconnects; closes the queries on this database. Safe when not connected.
    void Close();
    // The connected folder, as the "path=" line gave it; for tables in memory, their name.
    const std::string& folder() const { return m_folder; }

private:
    friend class TQuery;
    void attach(TQuery* query);
    void detach(TQuery* query);
    void queryClosed();

    bool m_connected = false;
    std::string m_folder;
    bool m_connectedToMemory = false; // to MemoryTables, not a folder
    std::vector<TQuery*> m_queries;
};

class TQuery {
public:
    explicit TQuery(TDatabase& database);
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    std::string DatabaseName = "DOVREKDB";
    // The query text, one line per entry; joined with blanks when opened.
    std::vector<std::string> SQL;

    // Opens the query on its first record. Only "select * from NAME" is accepted (any letter case, blanks
    // between the words, NAME of letters, digits and "_"); NAME is looked up as NAME.db in the connected
    // folder (or tables in memory) without regard to letter case (a folder of that name is not the table),
    // its blob file as NAME.mb beside it in the same way. A database that is not connected is connected
    // first (TDatabase::Open). Throws EDatabaseError: another text, table missing (naming the file it looked
    // for), two files differing only in case (naming both), a table that cannot be read, or a field name
    // that cannot be read in the table's code page. Does nothing when the query is open.
    void Open();
    void Close();
    bool Active() const { return m_table != nullptr; }

    bool IsEmpty() const;
    void First();
    void Next();
    bool Eof() const { return m_eof; }
    // 1-based number of the current record.
    std::uint64_t RecNo() const;
    // The record count the table's header gives (for progress display).
    std::uint64_t RecordCount() const;

    // Salvage: a table whose block chain holds fewer records than its header counts is read as far as the
    // chain goes, and a blob value that cannot be read (its .mb file missing or damaged) is blank, so the
    // script holds a null; losses() says what was left out since the query was opened. Off by default:
    // then both are failures.
    bool Salvage = false;
    struct SalvageLosses {
        std::uint64_t missingRecords = 0; // counted by the header, not in the chain
        // Blob values that could not be read, by kind: the report names each kind with its own count.
        std::uint64_t nullMemos = 0; // ftMemo, ftFmtMemo
        std::uint64_t nullGraphics = 0; // ftGraphic
        std::uint64_t nullBlobs = 0; // ftBlob, ftParadoxOle
        std::string firstCause; // why the first of them could not be read
        // The same values by field, in the order of each field's first loss, with the first records.
        static constexpr std::size_t kFirstRecords = 10;
        struct FieldLoss {
            std::size_t field = 0; // the field's index
            std::uint64_t values = 0;
            std::vector<std::uint64_t> firstRecords; // 1-based, at most kFirstRecords
        };
        std::vector<FieldLoss> fields;
        std::uint64_t nullValues() const { return nullMemos + nullGraphics + nullBlobs; }
    };
    const SalvageLosses& losses() const { return m_losses; }

    int FieldCount() const;
    TField& Fields(int index);
    // The table file that the query opened ("appres.db" as found in the folder or in memory).
    const std::string& TableFileName() const;
    // The open table's code page, which its text values and field names are in.
    const codepage::Converter& CodePage() const { return m_converter; }
    // Why the server could not take the open table's field names as the columns of one table (two that it
    // compares as one, a name of blanks only, a name too long: FieldNames.h); none when it can. The export
    // refuses such a table; the data layer reads it all the same, for tools that show what it holds.
    const std::optional<std::string>& FieldNamesProblem() const { return m_fieldNamesProblem; }
    // The open table's header as the reader gives it, for tools that show what the reader sees (the dump
    // command). Throws EDatabaseError when the query is not open.
    const paradox::TableInfo& TableInfo() const;

private:
    friend class TField;
    friend class TDatabase;
    TDatabase* m_database;
    std::unique_ptr<paradox::Table> m_table;
    std::vector<TField> m_fields;
    std::vector<TFieldType> m_types;
    std::string m_fileName;
    codepage::Converter m_converter;
    std::vector<std::string> m_fieldNames; // UTF-8
    std::optional<std::string> m_fieldNamesProblem;
    bool m_eof = true;
    bool m_empty = true;
    // Taken from the table after each move, so that a value costs no call on the table: the current
    // record's bytes (empty after a move that failed: the table is asked then) and number, and the fields.
    void holdRecord();
    std::span<const std::uint8_t> m_record;
    std::uint64_t m_recordNumber = 0;
    const std::vector<paradox::FieldInfo>* m_fieldInfos = nullptr;
    SalvageLosses m_losses;
};

inline std::span<const std::uint8_t> TField::StoredBytes() const
{
    // The query holds a record only while it has a current one.
    const std::span<const std::uint8_t> record = m_query->m_record;
    if (!record.empty())
        return record.subspan(m_offset, m_width);
    return storedBytesOfTable();
}

template <typename Write> KV_ALWAYS_INLINE decltype(auto) TField::VisitValue(const Write& write) const
{
    const auto decoded = [this](ValueDecoding decoding) KV_ALWAYS_INLINE_LAMBDA {
        return decodeFieldValue(decoding, StoredBytes(), m_sizeByte, [this] { return valueContext(); });
    };
    switch (m_decoding) {
    case ValueDecoding::Short:
        return write(decoded(ValueDecoding::Short));
    case ValueDecoding::Long:
        return write(decoded(ValueDecoding::Long));
    case ValueDecoding::Day:
        return write(decoded(ValueDecoding::Day));
    case ValueDecoding::Time:
        return write(decoded(ValueDecoding::Time));
    case ValueDecoding::Double:
        return write(decoded(ValueDecoding::Double));
    case ValueDecoding::Timestamp:
        return write(decoded(ValueDecoding::Timestamp));
    case ValueDecoding::Logical:
        return write(decoded(ValueDecoding::Logical));
    case ValueDecoding::Bcd:
        return write(decoded(ValueDecoding::Bcd));
    case ValueDecoding::Characters:
        return write(decoded(ValueDecoding::Characters));
    case ValueDecoding::Bytes:
        return write(decoded(ValueDecoding::Bytes));
    case ValueDecoding::Blob:
        return write(decoded(ValueDecoding::Blob));
    case ValueDecoding::None:
        break;
    }
    return write(decoded(ValueDecoding::None)); // fails
}

inline FieldValue TField::Value() const
{
    return VisitValue([](const FieldValue& value) { return value; });
}

} // namespace kv
