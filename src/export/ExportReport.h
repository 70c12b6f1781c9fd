#pragma once
// The report beside the script: what one export wrote and what the script needs to run, for the person who
// runs it on the server and for support, who receive it with the script and check the server against it.
// Written by the export run through a temporary file and a rename, as the script is, in UTF-8 with a
// byte-order mark (so that any Notepad shows the examples' letters) and with CR LF line ends.

#include "export/ExportRun.h"
#include "export/ScriptFrame.h"
#include "export/TextReport.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

// The report's path for a script's: its ".sql" (in any letter case) made ".txt", or ".txt" added to a name
// without it.
std::string reportPathFor(const std::string& scriptPath);

// What the script asks of sqlcmd beyond its defaults. -x is always given: a value may hold "$(", which
// sqlcmd would otherwise read as the start of a scripting variable.
struct SqlcmdAdvice {
    std::optional<std::string> substitutionTable; // where the script first holds "$(", if it does
    std::optional<TextPlace> substitution;
    // -f 65001: a column name in the script is beyond ASCII (the first table and field), and sqlcmd reads
    // the script in the system's code page unless told that it is UTF-8.
    std::optional<std::string> nameBeyondAsciiTable;
    std::optional<std::string> nameBeyondAsciiField;
    // -a 32767: a batch passed ScriptLimits::largeBatchBytes, which the default network packet cannot carry.
    std::optional<LargeBatch> largeBatch;
};

// The advice for the tables of a run or of a check (each with its `table` and `figures`): each option for
// the first table that needs it.
template <typename Tables> SqlcmdAdvice sqlcmdAdvice(const Tables& tables)
{
    SqlcmdAdvice advice;
    for (const auto& result : tables) {
        if (result.figures.text.substitution && !advice.substitution) {
            advice.substitutionTable = result.table;
            advice.substitution = result.figures.text.substitution;
        }
        if (result.figures.largeBatchRecord && !advice.largeBatch)
            advice.largeBatch = LargeBatch { result.table, *result.figures.largeBatchRecord };
        if (result.figures.nameBeyondAscii && !advice.nameBeyondAsciiField) {
            advice.nameBeyondAsciiTable = result.table;
            advice.nameBeyondAsciiField = result.figures.nameBeyondAscii;
        }
    }
    return advice;
}

// "sqlcmd -S SERVER -E -b -x -i KelvatropeV4Data.sql", with -f 65001 and -a 32767 where they apply.
std::string sqlcmdLine(const SqlcmdAdvice& advice, const std::string& scriptName);

// What the report tells of one export.
struct ExportReportFacts {
    std::string when; // the run's start, local time: "2026-12-19 09:41:07 +01:00"
    std::string sourceFolder;
    std::string scriptPath;
    std::vector<TableResult> tables; // every table of the run, in export order
    std::vector<std::string> lockFiles; // the Paradox lock files in the source folder, as paths
};

// The report's lines, without their line ends.
std::vector<std::string> exportReportLines(const ExportReportFacts& facts);
// The report file's bytes: the byte-order mark, then every line ended by CR LF.
std::string exportReportText(const ExportReportFacts& facts);

} // namespace kv
