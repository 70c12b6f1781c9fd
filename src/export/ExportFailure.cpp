#include "export/ExportFailure.h"

#include "base/Exceptions.h"
#include "base/Text.h"

#include <utility>

namespace kv {

namespace {

// "the disk is write-protected": the cause in words where its code has them, else the library's text.
std::string causeText(const FailureRecord& record)
{
    return record.ioCode == 0 ? record.cause : EInOutError::explained(record.ioCode);
}

// "cannot replace <path>: <cause>. <what is unchanged>": access denied to an existing file is most often
// another program's hold on it, which the words of code 5 do not say.
std::string replaceText(const FailureRecord& record, const std::string& path, const std::string& unchanged)
{
    const std::string text = "cannot replace " + shownName(path) + ": ";
    if (record.ioCode == iocode::kAccessDenied)
        return text + causeText(record) + ". Is it open in another program? " + unchanged;
    return text + causeText(record) + ". " + unchanged;
}

} // namespace

ExportFailure::ExportFailure(FailureRecord record)
    : Exception(failureText(record))
    , m_record(std::move(record))
{
}

std::string failureText(const FailureRecord& record)
{
    const std::string script = shownName(record.script);
    switch (record.step) {
    case ExportStep::ExportingTable: {
        std::string where = placeText(record.place);
        if (where.empty())
            where = "table " + record.table;
        // The script, not the table, failed to take a line: say so, and where the export was.
        if (record.ioCode != 0 && !script.empty())
            return "cannot write the script " + script + " (at " + where + "): " + causeText(record);
        return where + ": " + record.cause;
    }
    case ExportStep::CheckingScript:
        if (record.ioCode != 0)
            return replaceText(record, record.script, "The earlier script is unchanged.");
        return "cannot write the script " + script + ": " + causeText(record);
    case ExportStep::CreatingScript:
        return "cannot write the script " + script + ": " + causeText(record);
    case ExportStep::ClosingScript:
        return "cannot complete the script " + script + ": " + causeText(record) + "; the earlier script is unchanged";
    case ExportStep::CheckingReport:
        if (record.ioCode != 0)
            return replaceText(record, record.report, "The earlier script and report are unchanged.");
        return "cannot write the report " + shownName(record.report) + ": " + causeText(record);
    case ExportStep::WritingReport:
        return "cannot write the report " + shownName(record.report) + ": " + causeText(record)
            + "; the earlier script and report are unchanged";
    case ExportStep::ReplacingReport:
        return replaceText(record, record.report, "The earlier script and report are unchanged.");
    case ExportStep::ReplacingScript:
        // With a report, reportRestored says what became of it; without one, the script is all there is.
        if (record.reportRestored.empty())
            return replaceText(record, record.script, "The earlier script is unchanged.");
        return replaceText(record, record.script, "The earlier script is unchanged; " + record.reportRestored + ".");
    }
    return record.cause;
}

FailureRecord failureRecord(std::exception_ptr error, ExportStep step, const std::string& table, DataPlace place)
{
    FailureRecord record;
    record.step = step;
    record.table = table;
    record.place = std::move(place);
    try {
        std::rethrow_exception(std::move(error));
    } catch (const ExportFailure& failure) {
        FailureRecord known = failure.record();
        if (known.table.empty())
            known.table = table;
        return known;
    } catch (const EDatabaseError& failure) {
        // What the reader names of its place it knows best; the run adds the record in hand where the
        // reader's place has none (a block that cannot be read on the move from that record).
        const DataPlace& known = failure.place();
        if (!known.file.empty())
            record.place.file = known.file;
        if (known.record != 0 || known.wholeTable)
            record.place.record = known.record;
        if (!known.field.empty())
            record.place.field = known.field;
        record.cause = failure.cause();
        record.sourceIoCode = failure.ioCode();
    } catch (const EInOutError& failure) {
        record.cause = failure.message();
        record.ioCode = failure.code();
    } catch (const std::exception& failure) {
        record.cause = failure.what();
    }
    return record;
}

} // namespace kv
