#include "export/ExportFailure.h"

#include "base/Text.h"

#include <utility>

namespace kv {

namespace {

// "the disk is write-protected (I/O error 19)": the words first, the library's text kept at the end.
std::string causeText(const FailureRecord& record)
{
    return record.ioCode == 0 ? record.cause : EInOutError::explained(record.ioCode);
}

std::string replaceText(const FailureRecord& record)
{
    const std::string text = "cannot replace " + shownName(record.script) + ": ";
    if (record.ioCode == 5)
        return text + record.cause + ". Is it open in another program? The earlier script is unchanged.";
    return text + causeText(record) + ". The earlier script is unchanged.";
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
            return replaceText(record);
        return "cannot write the script " + script + ": " + causeText(record);
    case ExportStep::CreatingScript:
        return "cannot write the script " + script + ": " + causeText(record);
    case ExportStep::ClosingScript:
        return "cannot complete the script " + script + ": " + causeText(record) + "; the earlier script is unchanged";
    case ExportStep::ReplacingScript:
        return replaceText(record);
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
    } catch (const EInOutError& failure) {
        record.cause = failure.message();
        record.ioCode = failure.code();
    } catch (const std::exception& failure) {
        record.cause = failure.what();
    }
    return record;
}

} // namespace kv
