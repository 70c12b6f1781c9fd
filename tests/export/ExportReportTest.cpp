// The report beside the script: its text from the figures of a run, and its way into place with the script
// (its temporary file and rename, the order of the two renames, and what a failure of either leaves).

#include "export/ExportReport.h"
#include "SourceFolderCheck.h"
#include "export/TextReportText.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kv::test::FakeScriptWriter;
using kv::test::kSep;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::RecordingWindow;
using kv::test::SourceFolderCheck;
using kv::test::writeFile;

kv::TableResult table(const std::string& name, std::uint64_t records, std::uint64_t statements)
{
    kv::TableResult result;
    result.table = name;
    result.figures.records = records;
    result.figures.statements = statements;
    return result;
}

std::vector<kv::TableResult> eightTables()
{
    std::vector<kv::TableResult> tables;
    for (const auto& exported : kv::ExportTables)
        tables.push_back(table(std::string(exported.name), 0, 0));
    return tables;
}

TEST(ExportReport, IsNamedAfterTheScript)
{
    const struct {
        const char* script;
        const char* report;
    } cases[] = {
        { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt" },
        { "/srv/site 7/KelvatropeV4Data.sql", "/srv/site 7/KelvatropeV4Data.txt" },
        { "C:\\Tools\\EXPORT.SQL", "C:\\Tools\\EXPORT.txt" }, { "out", "out.txt" },
        { "/data/.sql", "/data/.sql.txt" }, // a name that is all extension keeps it
        { "/data.sql/script", "/data.sql/script.txt" }, // the folder's ".sql" is not the file's
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::reportPathFor(c.script), c.report) << c.script;
}

// -x always; -f 65001 and -a 32767 where the script needs them; a name with a blank in quotes.
TEST(ExportReport, TheSqlcmdLineHasTheFlagsTheScriptNeeds)
{
    kv::SqlcmdAdvice plain;
    EXPECT_EQ(kv::sqlcmdLine(plain, "KelvatropeV4Data.sql"), "sqlcmd -S SERVER -E -b -x -i KelvatropeV4Data.sql");
    kv::SqlcmdAdvice large;
    large.largeBatch = kv::LargeBatch { "AppChg", 41 };
    EXPECT_EQ(kv::sqlcmdLine(large, "site 7.sql"), "sqlcmd -S SERVER -E -b -x -a 32767 -i \"site 7.sql\"");
    kv::SqlcmdAdvice both = large;
    both.nameBeyondAsciiTable = "AppChg";
    both.nameBeyondAsciiField = "Mari\xC3\xA9";
    EXPECT_EQ(kv::sqlcmdLine(both, "a.sql"), "sqlcmd -S SERVER -E -b -x -f 65001 -a 32767 -i a.sql");

    // From a run's figures: the first table that holds "$(" and the first large batch.
    std::vector<kv::TableResult> tables = eightTables();
    tables[3].figures.text.substitution = kv::TextPlace { "Notes", 7 };
    tables[5].figures.text.substitution = kv::TextPlace { "Later", 1 };
    tables[6].figures.largeBatchRecord = 90210;
    const kv::SqlcmdAdvice advice = kv::sqlcmdAdvice(tables);
    ASSERT_TRUE(advice.substitution.has_value());
    EXPECT_EQ(advice.substitutionTable, "AppChg");
    EXPECT_EQ(advice.substitution->record, 7U);
    ASSERT_TRUE(advice.largeBatch.has_value());
    EXPECT_EQ(advice.largeBatch->table, "Appbldgadd");
    EXPECT_EQ(advice.largeBatch->record, 90210U);
    EXPECT_FALSE(advice.nameBeyondAsciiField);
    tables[7].figures.nameBeyondAscii = "N\xC2\xB0 Licence";
    tables[4].figures.nameBeyondAscii = "Mari\xC3\xA9";
    EXPECT_EQ(kv::sqlcmdAdvice(tables).nameBeyondAsciiTable, "Appchgst");
    EXPECT_EQ(kv::sqlcmdAdvice(tables).nameBeyondAsciiField, "Mari\xC3\xA9");
}

// The whole text of a report whose run changed text, lost values to salvage, found lock files and needs the
// larger packet: each part in its place, the cleaning in the lines the command line prints.
TEST(ExportReport, SaysWhatTheRunWroteChangedAndNeeds)
{
    kv::ExportReportFacts facts;
    facts.when = "2026-12-19 09:41:07 +01:00";
    facts.sourceFolder = "/srv/site/V4SourceFiles/";
    facts.scriptPath = "/srv/site/KelvatropeV4Data.sql";
    facts.tables = eightTables();
    facts.tables[0] = table("Appitems", 1234567, 1371);
    facts.tables[2] = table("Appacc", 642, 1);
    facts.tables[2].figures.losses.missingRecords = 15;
    facts.tables[3] = table("AppChg", 2, 1);
    facts.tables[3].figures.text.replaced.values = 3;
    kv::TextExample example; // member by member: GCC 12 at -O3 takes the braced form for uninitialized
    example.place.field = "City";
    example.place.record = 12;
    example.asRead = "Guaruj\xC3\xA1";
    example.asWritten = "'Guaruja'";
    facts.tables[3].figures.text.replaced.first = example;
    facts.tables[3].figures.text.substitution = kv::TextPlace { "Cost$(x)", 0 };
    facts.tables[3].figures.largeBatchRecord = 2;
    facts.tables[3].figures.nameBeyondAscii = "Mari\xC3\xA9";
    facts.lockFiles = { "/srv/site/V4SourceFiles/PDOXUSRS.LCK" };

    const std::vector<std::string> expected = {
        "Kelvatrope V4 data export",
        "",
        "Exported: 2026-12-19 09:41:07 +01:00",
        "From:     /srv/site/V4SourceFiles/",
        "Script:   /srv/site/KelvatropeV4Data.sql",
        "",
        "  table          records  statements",
        "  Appitems       1234567        1371",
        "  Appclose             0           0",
        "  Appacc             642           1",
        "  AppChg               2           1",
        "  Appchgst             0           0",
        "  Appres               0           0",
        "  Appbldgadd           0           0",
        "  Approoms             0           0",
        "  total          1235211        1373",
        "",
        "What the cleaning changed in the text, beyond trimming:",
        "  AppChg: letters replaced in 3 values; first: record 12, field City: \"Guaruj\xC3\xA1\" is written 'Guaruja'",
        "",
        "Left out by --salvage (the script is not whole):",
        "  Appacc: 642 of 657 records; 15 records that the header counts are not in the file",
        "",
        "Paradox lock files were in the source folder:",
        "  /srv/site/V4SourceFiles/PDOXUSRS.LCK",
        "A program may have had the tables open: close every program that uses these tables, delete the lock files "
        "from the copy (never from the V4 installation) and copy the tables again if they were copied while in use.",
        "",
        "Run the script on the version-5 server with sqlcmd, SERVER being the server's name:",
        "  sqlcmd -S SERVER -E -b -x -f 65001 -a 32767 -i KelvatropeV4Data.sql",
        "  -E signs in as you (-U NAME for a SQL Server login: sqlcmd asks for its password);",
        "  -b makes sqlcmd end with an error code at the first error.",
        "  -x keeps sqlcmd from reading \"$(\" in the data as the start of a scripting variable: the script holds one,",
        "  first in table AppChg, the name of field Cost$(x).",
        "  -f 65001 has sqlcmd read the script as UTF-8: column names in it are beyond ASCII",
        "  (first in table AppChg, field Mari\xC3\xA9), and read in the system's code page they would not match their "
        "columns.",
        "  -a 32767 sends the script in larger packets: a batch of it is longer than 100000000 bytes",
        "  (first at table AppChg, record 2), more than packets of the default size carry.",
        "In SQL Server Management Studio, open the script and execute it, not in SQLCMD mode.",
    };
    EXPECT_EQ(kv::exportReportLines(facts), expected);
    EXPECT_EQ(kv::runTextLines(facts.tables), std::vector<std::string>(expected.begin() + 17, expected.begin() + 19));

    // The file: a byte-order mark, then each line ended by CR LF.
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : expected)
        text += line + "\r\n";
    EXPECT_EQ(kv::exportReportText(facts), text);
}

TEST(ExportReport, ARunThatChangedNothingSaysSo)
{
    kv::ExportReportFacts facts;
    facts.tables = eightTables();
    const std::vector<std::string> lines = kv::exportReportLines(facts);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("The cleaning changed nothing in the text beyond trimming."));
    EXPECT_TRUE(has("No Paradox lock files were in the source folder."));
    EXPECT_TRUE(has("  -x keeps sqlcmd from reading \"$(\" in the data as the start of a scripting variable."));
    EXPECT_FALSE(has("Left out by --salvage (the script is not whole):"));
}

// File operations that record the renames and fail the ones a test names.
class RecordingFiles : public kv::FileOperations {
public:
    std::vector<std::string> renamed; // the target of each rename, in order
    std::function<int(const std::string& to)> failRename; // an input/output code, or 0
    int failWrite = 0; // writing a new file fails with this code

    void writeNewFile(const std::string& path, const std::string& bytes) override
    {
        if (failWrite != 0)
            throw kv::EInOutError(failWrite);
        FileOperations::writeNewFile(path, bytes);
    }
    int replaceFile(const std::string& from, const std::string& to) override
    {
        renamed.push_back(kv::platform::fileNameOf(to));
        if (failRename) {
            if (const int code = failRename(to); code != 0)
                return code;
        }
        return FileOperations::replaceFile(from, to);
    }
};

class ReportRunTest : public SourceFolderCheck {
protected:
    void SetUp() override
    {
        putTables(allTables());
        writeFile(scriptPath(), kEarlierScript);
        writeFile(reportPath(), kEarlierReport);
        m_session.setScriptWriter(std::make_unique<FakeScriptWriter>());
        auto files = std::make_unique<RecordingFiles>();
        m_files = files.get();
        m_session.setFileOperations(std::move(files));
        ASSERT_TRUE(m_session.FormCreate(exePath()).exportEnabled);
    }
    std::string scriptPath() const { return exePath() + "KelvatropeV4Data.sql"; }
    std::string reportPath() const { return exePath() + "KelvatropeV4Data.txt"; }
    // Runs the export and returns the message of the failure that leaves it ("" for none).
    std::string press() { return kv::test::pressExport(m_session, m_window, m_failure); }
    std::vector<std::string> folder() const { return listFolder(m_scratch.path()); }

    static constexpr const char* kEarlierScript = "an earlier script\r\n";
    static constexpr const char* kEarlierReport = "\xEF\xBB\xBFthe earlier script's report\r\n";
    const std::vector<std::string> m_pair { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt", "V4SourceFiles" };
    kv::ExportSession m_session;
    RecordingFiles* m_files = nullptr;
    RecordingWindow m_window;
    std::optional<kv::FailureRecord> m_failure;
};

// The report goes in place first and the script last, each through its temporary file; the end message
// names both.
TEST_F(ReportRunTest, TheReportIsPutInPlaceBeforeTheScript)
{
    EXPECT_EQ(press(), "");
    EXPECT_EQ(m_files->renamed, (std::vector<std::string> { "KelvatropeV4Data.txt", "KelvatropeV4Data.sql" }));
    EXPECT_EQ(folder(), m_pair);
    const std::string report = readFile(reportPath());
    EXPECT_EQ(report.rfind("\xEF\xBB\xBFKelvatrope V4 data export\r\n", 0), 0U);
    EXPECT_NE(report.find("\r\nFrom:     " + sourceFolder() + "\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nScript:   " + scriptPath() + "\r\n"), std::string::npos);
    EXPECT_EQ(m_window.messages(),
        std::vector<std::string> {
            "Finished converting.\nThe script is " + scriptPath() + ", its report " + reportPath() + "." });
}

// When the script cannot take its place, the earlier report is put back beside the earlier script, or,
// where there was none, the new report is removed: the report beside a script is always its own.
TEST_F(ReportRunTest, AScriptThatCannotBeReplacedPutsTheEarlierReportBack)
{
    // The earlier report comes back as its owner kept it, read by no one else.
    fs::permissions(reportPath(), fs::perms::owner_read | fs::perms::owner_write);
    const fs::perms kept = fs::status(reportPath()).permissions();
    m_files->failRename = [](const std::string& to) { return to.ends_with(".sql") ? 32 : 0; };
    EXPECT_EQ(press(),
        "cannot replace " + scriptPath()
            + ": another program holds the file open. The earlier script is unchanged; the earlier report is put "
              "back.");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::ReplacingScript);
    EXPECT_EQ(readFile(scriptPath()), kEarlierScript);
    EXPECT_EQ(readFile(reportPath()), kEarlierReport);
    EXPECT_EQ(fs::status(reportPath()).permissions(), kept);
    EXPECT_EQ(folder(), m_pair);

    fs::remove(reportPath());
    EXPECT_EQ(press(),
        "cannot replace " + scriptPath()
            + ": another program holds the file open. The earlier script is unchanged; the new report is removed.");
    EXPECT_EQ(folder(), (std::vector<std::string> { "KelvatropeV4Data.sql", "V4SourceFiles" }));
    EXPECT_TRUE(m_window.messages().empty());
}

// A report that cannot be written or put in place fails the run before the script's rename: the earlier
// script and report stay a pair, and no temporary file is left.
TEST_F(ReportRunTest, AReportThatCannotBeWrittenLeavesTheEarlierPair)
{
    m_files->failWrite = 101;
    EXPECT_EQ(press(),
        "cannot write the report " + reportPath() + ": the disk is full; the earlier script and report are unchanged");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::WritingReport);
    EXPECT_TRUE(m_files->renamed.empty());
    EXPECT_EQ(readFile(scriptPath()), kEarlierScript);
    EXPECT_EQ(readFile(reportPath()), kEarlierReport);
    EXPECT_EQ(folder(), m_pair);

    m_files->failWrite = 0;
    m_files->failRename = [](const std::string& to) { return to.ends_with(".txt") ? 5 : 0; };
    EXPECT_EQ(press(),
        "cannot replace " + reportPath()
            + ": access is denied. Is it open in another program? The earlier script and report are unchanged.");
    ASSERT_TRUE(m_failure);
    EXPECT_EQ(m_failure->step, kv::ExportStep::ReplacingReport);
    EXPECT_EQ(m_files->renamed, std::vector<std::string> { "KelvatropeV4Data.txt" });
    EXPECT_EQ(readFile(scriptPath()), kEarlierScript);
    EXPECT_EQ(readFile(reportPath()), kEarlierReport);
    EXPECT_EQ(folder(), m_pair);
}

// An export that fails writes no report and leaves the earlier one as it is.
TEST_F(ReportRunTest, AFailedExportLeavesTheEarlierReport)
{
    auto writer = std::make_unique<FakeScriptWriter>();
    writer->failTable = "Appres";
    m_session.setScriptWriter(std::move(writer));
    EXPECT_EQ(press(), "appres.db: record 3, field Amount: damaged");
    EXPECT_EQ(readFile(reportPath()), kEarlierReport);
    EXPECT_EQ(folder(), m_pair);
}

// Every check of the script's path is made of the report's, before any table: nothing is written when it
// fails, and the window hears nothing.
TEST_F(ReportRunTest, TheReportsPathIsCheckedAsTheScriptsIs)
{
    const std::string longName(250, 'r');
    const struct {
        const char* what;
        std::string report;
        std::string message; // after "cannot write the report <path>: "
    } cases[] = {
        { "a missing folder", exePath() + "missing" + kSep + "report.txt",
            "the folder " + exePath() + "missing" + kSep + " does not exist" },
        { "a folder at the path", exePath() + "V4SourceFiles", "it is a folder" },
        { "a table it reads", sourceFolder() + "APPRES.DB",
            "it would take the place of appres.db in the source folder, which the export reads" },
        { "the script's own path", scriptPath(), "it is the script's own path" },
        { "a name too long for its temporary file (the check's own words)", exePath() + longName,
            "the name is too long: the temporary script beside it, " + longName + "."
                + std::to_string(kv::platform::processId()) + ".tmp, would have more than 255 characters" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_session.setReportPath(c.report);
        const auto before = folder();
        m_window.calls.clear();
        EXPECT_EQ(press(), "cannot write the report " + c.report + ": " + c.message);
        ASSERT_TRUE(m_failure);
        EXPECT_EQ(m_failure->step, kv::ExportStep::CheckingReport);
        EXPECT_TRUE(m_window.calls.empty());
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(readFile(scriptPath()), kEarlierScript);
    }
}

// --report puts the report elsewhere (and leaves the one beside the script alone); --no-report writes none
// and removes the one beside the script, which would describe another script.
TEST_F(ReportRunTest, AReportElsewhereOrNone)
{
    fs::create_directory(exePath() + "reports");
    const std::string elsewhere = exePath() + "reports" + kSep + "site 7.txt";
    m_session.setReportPath(elsewhere);
    EXPECT_EQ(press(), "");
    EXPECT_EQ(readFile(reportPath()), kEarlierReport);
    EXPECT_NE(readFile(elsewhere).find("Kelvatrope V4 data export"), std::string::npos);
    EXPECT_EQ(listFolder(exePath() + "reports"), std::vector<std::string> { "site 7.txt" });

    kv::ExportSession none;
    none.setScriptWriter(std::make_unique<FakeScriptWriter>());
    ASSERT_TRUE(none.FormCreate(exePath()).exportEnabled);
    none.setNoReport();
    RecordingWindow window;
    none.ConvertBtnClick(window);
    EXPECT_EQ(folder(), (std::vector<std::string> { "KelvatropeV4Data.sql", "V4SourceFiles", "reports" }));
    EXPECT_EQ(
        window.messages(), std::vector<std::string> { "Finished converting.\nThe script is " + scriptPath() + "." });
    EXPECT_TRUE(none.ReportNotice().empty());
}

// A killed run's temporary report is removed by the next run, as its temporary script is.
TEST_F(ReportRunTest, AKilledRunsTemporaryReportGoes)
{
    writeFile(reportPath() + "." + std::to_string(kv::platform::processId()) + ".tmp", "half a report");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(folder(), m_pair);
}

} // namespace
