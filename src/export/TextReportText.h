#pragma once
// What the cleaning changed in a table's text, in lines for people: the command line's summary and check,
// and the report beside the script.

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

// The advice for a script that holds "$(": where it is first, and to run the script with sqlcmd -x.
std::string substitutionNotice(const std::string& table, const TextPlace& place, const std::string& scriptName);

// For the export's summary: per table, what the cleaning changed ("  Appacc: letters replaced in 6 values;
// ..."), under a heading; none when the cleaning changed nothing beyond trimming.
std::vector<std::string> runTextLines(const std::vector<TableResult>& tables);

// The sqlcmd advice for the first table whose text in the script holds "$(", if any.
std::optional<std::string> runSubstitutionNotice(const std::vector<TableResult>& tables, const std::string& scriptName);

// The sqlcmd advice for a script with a batch longer than the default network packet carries: where it
// passed ScriptLimits::largeBatchBytes, and to run the script with sqlcmd -a 32767.
std::string largeBatchNotice(const std::string& table, std::uint64_t record);

// largeBatchNotice for the table of the run whose batch passed ScriptLimits::largeBatchBytes first, if any.
std::optional<std::string> runLargeBatchNotice(const std::vector<TableResult>& tables);

// The sqlcmd advice for a script whose column names hold letters beyond ASCII (in UTF-8): the first table
// and field, and to run the script with sqlcmd -f 65001.
std::string nameBeyondAsciiNotice(const std::string& table, const std::string& field);

// nameBeyondAsciiNotice for the first table of the run whose InsertHeader holds such a name, if any.
std::optional<std::string> runNameBeyondAsciiNotice(const std::vector<TableResult>& tables);

} // namespace kv
