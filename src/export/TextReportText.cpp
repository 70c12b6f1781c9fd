/*
 * Builds the English lines that tell a user what the cleaning did to the text and which sqlcmd
 * options the script needs. One path goes from a table's TextReport through textReportLines and
 * countLine, and runTextLines gathers those lines over the tables of a run. The other goes from a
 * SqlcmdAdvice through sqlcmdNotices to one function per notice. Both name a position through
 * placeText, so a place reads the same in either. Nothing here keeps state or prints: an empty
 * vector means there is nothing to tell.
 */
#include "export/TextReportText.h"

#include "base/Text.h"
#include "export/ScriptFrame.h"

namespace kv {

std::string placeText(const TextPlace& place)
{
    return (place.record == 0 ? std::string("the name of field ")
                              : "record " + std::to_string(place.record) + ", field ")
        + place.field;
}

namespace {

std::string countLine(const char* what, const TextChangeCount& count)
{
    std::string line
        = std::string(what) + " in " + std::to_string(count.values) + (count.values == 1 ? " value" : " values");
    if (count.first) {
        const TextExample& first = *count.first;
        // asRead gets its quotes here, while asWritten goes in bare: it already carries the
        // script's own quotes, or is the word null, which quotes would turn into text.
        line += "; first: " + placeText(first.place) + ": \"" + first.asRead + "\" is written " + first.asWritten;
    }
    return line;
}

} // namespace

std::vector<std::string> textReportLines(const TextReport& report)
{
    std::vector<std::string> lines;
    if (report.replaced.values != 0)
        lines.push_back(countLine("letters replaced", report.replaced));
    if (report.dropped.values != 0)
        lines.push_back(countLine("characters dropped", report.dropped));
    if (report.punctuation.values != 0)
        lines.push_back(countLine("punctuation removed", report.punctuation));
    if (report.nulled.values != 0)
        lines.push_back(countLine("written as null, nothing left", report.nulled));
    return lines;
}

std::string substitutionNotice(const std::string& table, const TextPlace& place, const std::string& scriptName)
{
    return "The script holds \"$(\" (first in table " + table + ", " + placeText(place)
        + "), which sqlcmd takes for the start of a scripting variable: run it with sqlcmd -x -i " + scriptName
        + " so that the text stays as it is.";
}

std::string largeBatchNotice(const std::string& table, std::uint64_t record)
{
    // The figure comes from a default-constructed ScriptLimits, so the notice follows a change of
    // that default but not limits set otherwise for one run.
    return "A batch of the script passes " + groupedNumber(ScriptLimits {}.largeBatchBytes) + " bytes (first in table "
        + table + ", record " + std::to_string(record)
        + "), more than the server takes with sqlcmd's default network packet: run it with sqlcmd -a 32767.";
}

std::string nameBeyondAsciiNotice(const std::string& table, const std::string& field)
{
    return "The script holds column names beyond ASCII, in UTF-8 (first in table " + table + ", field " + field
        + "): run it with sqlcmd -f 65001, or sqlcmd reads it in the system's code page and the names do not "
          "match their columns.";
}

std::vector<std::string> runTextLines(const std::vector<TableResult>& tables)
{
    std::vector<std::string> lines;
    for (const TableResult& result : tables) {
        for (const std::string& line : textReportLines(result.figures.text)) {
            // The heading waits for the first line of any table, so a run without changes returns
            // an empty vector, not a lone heading.
            if (lines.empty())
                lines.emplace_back("What the cleaning changed in the text, beyond trimming:");
            lines.push_back("  " + result.table + ": " + line);
        }
    }
    return lines;
}

std::vector<std::string> sqlcmdNotices(const SqlcmdAdvice& advice, const std::string& scriptName)
{
    std::vector<std::string> notices;
    // Only substitution is tested, yet substitutionTable is dereferenced too: whoever fills the
    // advice must set both together. The same holds for nameBeyondAsciiField and its table below.
    if (advice.substitution)
        notices.push_back(substitutionNotice(*advice.substitutionTable, *advice.substitution, scriptName));
    if (advice.largeBatch)
        notices.push_back(largeBatchNotice(advice.largeBatch->table, advice.largeBatch->record));
    if (advice.nameBeyondAsciiField)
        notices.push_back(nameBeyondAsciiNotice(*advice.nameBeyondAsciiTable, *advice.nameBeyondAsciiField));
    return notices;
}

} // namespace kv
