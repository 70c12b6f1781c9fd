// The text of a failure as the window's error box and the command line show it, for each step and kind of
// cause.

#include "export/ExportFailure.h"
#include "export/SQLFileCreate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kv::DataPlace;
using kv::ExportStep;
using kv::FailureRecord;

// Builds a failure with a fixed script path. The report stays unset, as for a run without one; the
// cases that need it add it through withReport.
FailureRecord record(ExportStep step, const std::string& table, DataPlace place, const std::string& cause, int ioCode)
{
    FailureRecord r;
    r.step = step;
    r.table = table;
    r.place = std::move(place);
    r.cause = cause;
    r.ioCode = ioCode;
    r.script = "C:\\Tools\\KelvatropeV4Data.sql";
    return r;
}

// The step and the code choose the wording. With code 0 the cause is quoted as given. With a code
// that has a wording of its own, such as 101, the text comes from the code. A place is written as
// far as it is known: record 0 and an empty field are left out, and without a file the table's
// name stands in.
TEST(FailureText, NamesThePlaceAndKeepsTheCauseAtItsEnd)
{
    struct Case {
        FailureRecord failure;
        std::string text;
    };
    // Must be the same path that record() sets, since the expected texts are built from it.
    const std::string script = "C:\\Tools\\KelvatropeV4Data.sql";
    const std::string report = "C:\\Tools\\KelvatropeV4Data.txt";
    // Takes the failure by value and returns the changed copy. With a report set, the closing
    // words speak of the earlier script and report together; a note on what became of the report
    // takes the place of that where the script's own rename failed.
    auto withReport = [&](FailureRecord failure, const std::string& restored = {}) {
        failure.report = report;
        failure.reportRestored = restored;
        return failure;
    };
    // Codes 5 and 32 give "cannot replace" even at the checking step, because the file is there
    // but cannot be taken over; other causes at that step give "cannot write the script". Code
    // 1117 has no wording of its own, so its number is shown.
    const Case cases[] = {
        { record(ExportStep::ExportingTable, "Appres", { "appres.db", 3, "Datum" },
              "'day -366' is not a valid date and time", 0),
            "appres.db: record 3, field Datum: 'day -366' is not a valid date and time" },
        { record(
              ExportStep::ExportingTable, "Appacc", { "appacc.db", 3, {} }, "block 2 (offset 0xC00) cannot be read", 0),
            "appacc.db: record 3: block 2 (offset 0xC00) cannot be read" },
        { record(ExportStep::ExportingTable, "Appacc", { "appacc.db", 0, {} }, "the table is password-protected", 0),
            "appacc.db: the table is password-protected" },
        { record(ExportStep::ExportingTable, "AppChg", {}, "V4SourceFiles/appchg.db: the table does not exist", 0),
            "table AppChg: V4SourceFiles/appchg.db: the table does not exist" },
        // A line of the script that cannot be written is the script's failure, not the table's.
        { record(ExportStep::ExportingTable, "Appitems", { "appitems.db", 2230, {} }, "Disk full", 101),
            "cannot write the script " + script + " (at appitems.db: record 2230): the disk is full" },
        { record(ExportStep::CheckingScript, {}, {}, "the folder C:\\Tools\\ does not exist", 0),
            "cannot write the script " + script + ": the folder C:\\Tools\\ does not exist" },
        { record(ExportStep::CheckingScript, {}, {}, "File access denied", 5),
            "cannot replace " + script
                + ": access is denied. Is it open in another program? The earlier script is unchanged." },
        { record(ExportStep::CheckingScript, {}, {}, "I/O error 32", 32),
            "cannot replace " + script + ": another program holds the file open. The earlier script is unchanged." },
        { record(ExportStep::CreatingScript, {}, {}, "I/O error 19", 19),
            "cannot write the script " + script + ": the disk is write-protected" },
        { record(ExportStep::CreatingScript, {}, {}, "Invalid filename", 3),
            "cannot write the script " + script + ": the folder does not exist or the name is not valid" },
        { record(ExportStep::CreatingScript, {}, {}, "I/O error 1117", 1117),
            "cannot write the script " + script + ": I/O error 1117" },
        { record(ExportStep::ClosingScript, {}, {}, "Disk full", 101),
            "cannot complete the script " + script + ": the disk is full; the earlier script is unchanged" },
        { record(ExportStep::ReplacingScript, {}, {}, "File access denied", 5),
            "cannot replace " + script
                + ": access is denied. Is it open in another program? The earlier script is unchanged." },
        // The report beside the script: its own steps, and what became of it when the script's rename failed.
        { withReport(record(ExportStep::CheckingReport, {}, {}, "it is a folder", 0)),
            "cannot write the report " + report + ": it is a folder" },
        { withReport(record(ExportStep::CheckingReport, {}, {}, "I/O error 32", 32)),
            "cannot replace " + report
                + ": another program holds the file open. The earlier script and report are unchanged." },
        { withReport(record(ExportStep::WritingReport, {}, {}, "Disk full", 101)),
            "cannot write the report " + report + ": the disk is full; the earlier script and report are unchanged" },
        { withReport(record(ExportStep::ReplacingReport, {}, {}, "I/O error 32", 32)),
            "cannot replace " + report
                + ": another program holds the file open. The earlier script and report are unchanged." },
        { withReport(record(ExportStep::ReplacingScript, {}, {}, "I/O error 32", 32), "the earlier report is put back"),
            "cannot replace " + script
                + ": another program holds the file open. The earlier script is unchanged; the earlier report is put "
                  "back." },
    };
    for (const auto& c : cases) {
        // The exception must carry the same text as the function, so that it does not matter which
        // of the two a caller shows.
        EXPECT_EQ(kv::failureText(c.failure), c.text);
        EXPECT_EQ(kv::ExportFailure(c.failure).message(), c.text);
    }
}

// Missing records and values written as null are reported apart, each in one text at most, and a
// table without losses gives none. The total is the records written plus the missing ones: 642 and
// 15 make 657.
TEST(LossTexts, SayWhatSalvageLeftOutInTheUsersCounts)
{
    struct Case {
        std::uint64_t records;
        std::uint64_t missing;
        std::uint64_t memos, graphics, blobs;
        std::vector<std::string> texts;
    };
    // The cause belongs to the null values only. It is set in every case below, so the cases with
    // just missing records also show that it stays out of their text.
    const std::string why = "the value is stored in appchg.mb, which is missing";
    // The counts cover the singular and plural of nouns and verbs ("1 record ... is", "15 records
    // ... are") and lists of one, two and three kinds. A kind with a count of zero is not named.
    const Case cases[] = {
        { 5, 0, 0, 0, 0, {} },
        { 642, 15, 0, 0, 0, { "T: 642 of 657 records; 15 records that the header counts are not in the file" } },
        { 0, 1, 0, 0, 0, { "T: 0 of 1 record; 1 record that the header counts is not in the file" } },
        { 76, 0, 76, 0, 0, { "T: 76 memo values written as null: " + why } },
        { 3, 0, 0, 1, 0, { "T: 1 graphic value written as null: " + why } },
        { 3, 2, 0, 0, 1,
            { "T: 3 of 5 records; 2 records that the header counts are not in the file",
                "T: 1 blob value written as null: " + why } },
        { 6, 0, 2, 6, 0, { "T: 2 memo values and 6 graphic values written as null: " + why } },
        { 6, 0, 1, 1, 3, { "T: 1 memo value, 1 graphic value and 3 blob values written as null: " + why } },
    };
    for (const auto& c : cases) {
        // Made anew for each case, so no count carries over from the one before.
        kv::TableFigures figures;
        figures.records = c.records;
        figures.losses.missingRecords = c.missing;
        figures.losses.nullMemos = c.memos;
        figures.losses.nullGraphics = c.graphics;
        figures.losses.nullBlobs = c.blobs;
        figures.losses.firstCause = why;
        // The whole list is compared, so a surplus text fails as well as a missing one, and the
        // missing records must come before the null values.
        EXPECT_EQ(kv::lossTexts("T", figures), c.texts);
    }
}

} // namespace
