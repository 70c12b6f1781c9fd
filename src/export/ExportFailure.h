#pragma once
// The one failure of an export run: which step failed, where (the table, its file, the record and the
// field, or the script's file) and why. Every failure of a run leaves it as an ExportFailure, and its
// message is failureText: the text the window's error box, the command line and the tests show.

#include "base/Exceptions.h"

#include <cstdint>
#include <exception>
#include <string>

namespace kv {

enum class ExportStep {
    CheckingScript, // before any table: can the script be put in its place?
    CreatingScript, // creating the temporary script
    ExportingTable, // a table's block: opening, reading or rendering it, or writing its lines
    ClosingScript, // the closing lines and the close
    CheckingReport, // before any table: can the report be put in its place?
    WritingReport, // the script is closed; writing its report to a temporary file
    ReplacingReport, // putting the report in place of the earlier one, which comes before the script's
    ReplacingScript, // putting the finished script in place of the earlier one
};

struct FailureRecord {
    ExportStep step = ExportStep::ExportingTable;
    std::string table; // the table being exported ("AppChg"); empty for the script's steps
    DataPlace place; // ExportingTable: the table's file, the record in hand and the field, as far as known
    std::string script; // the script the run writes (its final path); empty for a check
    std::string report; // the report the run writes beside it (its final path); empty when none
    // ReplacingScript: what became of the report put in place just before ("the earlier report is put
    // back"), so that the message says whether the report still describes the script beside it.
    std::string reportRestored;
    std::string cause; // what went wrong, in the words of the layer that found it
    int ioCode = 0; // the input/output code when the cause is an EInOutError, else 0
    // The input/output code of a table or .mb file that could not be opened (EDatabaseError::ioCode), else 0.
    int sourceIoCode = 0;
    bool temporaryLeftBehind = false; // removing the unfinished temporary script failed too
    std::string temporaryPath; // the temporary script of the run (empty before it was named)
};

class ExportFailure : public Exception {
public:
    explicit ExportFailure(FailureRecord record);
    const FailureRecord& record() const { return m_record; }

private:
    FailureRecord m_record;
};

// The text of a failure, ending in the cause's own words: "appres.db: record 3, field Datum: 'day -366' is
// not a valid date and time", "cannot replace C:\Tools\KelvatropeV4Data.sql: File access denied. ...".
// The error box adds its full stop to the whole text.
std::string failureText(const FailureRecord& record);

// The record of `error` (the exception in flight) at `step`, with the place the run knows: what an
// EDatabaseError names of its place takes precedence (the reader knows it best); an EInOutError gives its
// code. An ExportFailure is taken as it is.
FailureRecord failureRecord(std::exception_ptr error, ExportStep step, const std::string& table, DataPlace place);

} // namespace kv
