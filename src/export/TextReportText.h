#pragma once
// What the cleaning changed in a table's text, in lines for people: the command line's summary and check,
// and the report beside the script.

#include "export/ExportReport.h"
#include "export/ExportRun.h"
#include "export/TextReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// One line per kind of change that happened: "letters replaced in 3 values; first: record 12, field City:
// "Guarujá" is written 'Guaruja'" (the value as read in its shown form, escapes and all). None when the
// cleaning changed nothing beyond trimming.
std::vector<std::string> textReportLines(const TextReport& report);

// Where a text is, in a notice: "record 12, field City", or "the name of field City".
std::string placeText(const TextPlace& place);

// The advice for a script that holds "$(": where it is first, and to run the script with sqlcmd -x.
std::string substitutionNotice(const std::string& table, const TextPlace& place, const std::string& scriptName);

// For the export's summary: per table, what the cleaning changed ("  Appacc: letters replaced in 6 values;
// ..."), under a heading; none when the cleaning changed nothing beyond trimming.
std::vector<std::string> runTextLines(const std::vector<TableResult>& tables);

// The sqlcmd advice for a script with a batch longer than the default network packet carries: where it
// passed ScriptLimits::largeBatchBytes, and to run the script with sqlcmd -a 32767.
std::string largeBatchNotice(const std::string& table, std::uint64_t record);

// The sqlcmd advice for a script whose column names hold letters beyond ASCII (in UTF-8): the first table
// and field, and to run the script with sqlcmd -f 65001.
std::string nameBeyondAsciiNotice(const std::string& table, const std::string& field);

// The notices of the sqlcmd options the script needs, for the export's summary and for check, in this
// order: -x for a "$(", -a 32767 for a large batch, -f 65001 for names beyond ASCII, each where it is first.
std::vector<std::string> sqlcmdNotices(const SqlcmdAdvice& advice, const std::string& scriptName);

} // namespace kv
