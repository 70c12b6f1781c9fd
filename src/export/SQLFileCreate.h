#pragma once
// One source table becomes its block of statements in the script:
//
//   USE[KELVATROPEDB]
//   DELETE FROM <table>;
//   INSERT INTO <table>([field],[field]...) VALUES       <- the InsertHeader, ending in a blank
//   (<RowText>),
//   ...                                                  <- at most 901 records per statement
//   (<RowText>)
//   ;
//   INSERT INTO ... (the next statement)
//
// A statement ends after 901 records or once its records' values reach 8 MiB; the script's frame
// (ScriptFrame) may put a batch break after any ";".
//
// A table without records adds nothing, not even its USE line. The table is streamed: the InsertHeader,
// the current RowText and the line being written are all that is held, however many records it has.

#include "data/Database.h"
#include "export/ScriptFile.h"
#include "export/TextReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class ExportWindow;
class ScriptFrame;

// A statement holds at most this many records, which keeps it under the server's limit of 1000 rows
// in one VALUES list.
inline constexpr std::uint64_t kRecordsPerStatement = 901;

// What SQLFileCreate wrote for one table.
struct TableFigures {
    std::uint64_t records = 0; // records read and written
    std::uint64_t statements = 0; // INSERT statements written
    TQuery::SalvageLosses losses; // what a salvaging query left out
    TextReport text; // what the cleaning changed in the text values, and where "$(" is first written
    // The record whose line made its batch of the script longer than ScriptLimits::largeBatchBytes, when it was this
    // table's (the script then needs a larger network packet to run).
    std::optional<std::uint64_t> largeBatchRecord;
    // The first field whose name holds a character beyond ASCII, when the table's InsertHeader was written:
    // the script is then valid UTF-8 but not ASCII, and sqlcmd must be told to read it as UTF-8.
    std::optional<std::string> nameBeyondAscii;
};

// One line per kind of loss of a salvaged table, none when nothing was left out:
// "Appacc: 642 of 657 records; 15 records that the header counts are not in the file",
// "AppChg: 76 memo values written as null: the value is stored in appchg.mb, which is missing".
std::vector<std::string> lossTexts(const std::string& tableName, const TableFigures& figures);

// "INSERT INTO <table>(" + the "[name]" of every field of the open query joined by "," (every "]" in a
// name doubled) + ")" + " VALUES ".
std::string InsertHeader(TQuery& query, const std::string& tableName);

// Opens "select * from <tableName>" on `query` (closing it first) and appends the table's block to
// `scriptFile`. Leaves the query open, past its last record or empty. Catches nothing for itself: a failure
// ends the call at once, with the lines written so far left in the file (the record in hand is not
// written), and leaves as ExportFailure (step ExportingTable) naming the table, its file, the record in
// hand and the field being read, with the failure as its cause: the data layer's EDatabaseError (the table
// cannot be opened or read), the rendering's EConvertError, the script's EInOutError. `window`, when given,
// hears tableStarted, recordsWritten (every few thousand records) and tableFinished. `frame`, when given,
// is the script's frame: it hears of every statement's end, to break the batch when it is long enough, and
// of every record's bytes, to note a batch too long for the default network packet (largeBatchRecord) and
// to fail one that no packet size carries.
TableFigures SQLFileCreate(TQuery& query, ScriptFile& scriptFile, const std::string& tableName,
    ExportWindow* window = nullptr, ScriptFrame* frame = nullptr);

} // namespace kv
