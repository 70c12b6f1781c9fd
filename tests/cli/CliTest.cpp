// The command line as a user runs it: the built kelvatrope on the fixture folders, with its exit codes,
// its messages and what it leaves on disk.

#include "CliRun.h"
#include "support/TableWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

namespace {

using namespace kv::test::cli;
using kv::test::TableSpec;
using kv::test::Value;
using kv::test::writeTableFile;

// The rows of a table of counts ("Appitems  20  1") in a text, as its words, whatever the columns' widths
// and whether the thousands are grouped ("43,185" is 43185).
std::vector<std::vector<std::string>> countRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row { std::istream_iterator<std::string>(words), {} };
        for (std::size_t i = 1; i < row.size(); ++i)
            row[i].erase(std::remove(row[i].begin(), row[i].end(), ','), row[i].end());
        if (row.size() == 3 && std::all_of(row[1].begin(), row[1].end(), ::isdigit)
            && std::all_of(row[2].begin(), row[2].end(), ::isdigit))
            rows.push_back(row);
    }
    return rows;
}

// The report beside the script says what the summary says: the same counts per table, and the cleaning's
// lines word for word (in CR LF lines).
void expectReportAsSummary(const std::string& report, const std::string& summary)
{
    EXPECT_EQ(report.rfind("\xEF\xBB\xBF", 0), 0U);
    std::string lf = report;
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    EXPECT_EQ(lf.find('\r'), std::string::npos) << "a line end other than CR LF";
    EXPECT_EQ(countRows(summary).size(), kv::ExportTables.size() + 1) << "the eight tables and the total";
    EXPECT_EQ(countRows(lf), countRows(summary));
    const std::string heading = "What the cleaning changed in the text, beyond trimming:\n";
    const std::size_t from = summary.find(heading);
    if (from == std::string::npos) {
        EXPECT_NE(lf.find("The cleaning changed nothing in the text beyond trimming.\n"), std::string::npos);
        return;
    }
    const std::string cleaning = summary.substr(from, summary.find("\nFinished", from) + 1 - from);
    EXPECT_NE(lf.find(cleaning), std::string::npos) << cleaning;
}

TEST_F(Cli, TheGoldenFoldersGiveTheirScriptsByteForByte)
{
    const auto sets = exportSets(false);
    ASSERT_FALSE(sets.empty());
    for (const auto& set : sets) {
        SCOPED_TRACE(set);
        ScratchFolder out;
        const std::string script = out.path() + "/KelvatropeV4Data.sql";
        writeFile(script, kEarlierScript);
        const Result result
            = kelvatrope("export --source " + quoted(source(set)) + " --output " + quoted(script), out.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(readFile(script) == readFile(kExports + "/" + set + "/expected/KelvatropeV4Data.sql"))
            << "the script differs from the expected one";
        EXPECT_EQ(
            listFolder(out.path()), (std::vector<std::string> { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt" }));
        EXPECT_NE(result.err.find("Finished converting.\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        expectReportAsSummary(readFile(out.path() + "/KelvatropeV4Data.txt"), result.err);
    }
}

// The report beside the script by default, elsewhere with --report, none with --no-report, which removes the
// one beside the script (it would describe another script).
TEST_F(Cli, TheReportIsBesideTheScriptElsewhereOrNone)
{
    copyFolder(source("scalar-types"), m_out.path() + "/V4SourceFiles");
    const Result beside = kelvatrope("export --output site.sql", m_out.path());
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "V4SourceFiles", "site.sql", "site.txt" }));
    EXPECT_NE(beside.err.find("Report written: site.txt\n"), std::string::npos) << beside.err;

    fs::create_directory(m_out.path() + "/reports");
    const Result elsewhere = kelvatrope("export --output site.sql --report reports/site-7.txt", m_out.path());
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
    EXPECT_EQ(listFolder(m_out.path() + "/reports"), std::vector<std::string> { "site-7.txt" });
    EXPECT_NE(readFile(m_out.path() + "/reports/site-7.txt").find("\r\nScript:   site.sql\r\n"), std::string::npos);

    const Result none = kelvatrope("export --output site.sql --no-report", m_out.path());
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.err.find("Report written"), std::string::npos) << none.err;
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "V4SourceFiles", "reports", "site.sql" }));
}

TEST_F(Cli, TheFailingFoldersExitWithOneNamingTheTableAndLeaveTheEarlierScript)
{
    const auto sets = exportSets(true);
    ASSERT_FALSE(sets.empty());
    for (const auto& set : sets) {
        SCOPED_TRACE(set);
        // FAIL.txt holds the other implementation's text, which ours begins with ("appchg.db: ...").
        std::string why = readFile(kExports + "/" + set + "/expected/FAIL.txt");
        why = why.substr(0, why.find_first_of("\r\n"));
        for (const bool earlier : { true, false }) {
            ScratchFolder out;
            const std::string script = out.path() + "/KelvatropeV4Data.sql";
            if (earlier)
                writeFile(script, kEarlierScript);
            const Result result
                = kelvatrope("export --source " + quoted(source(set)) + " --output " + quoted(script), out.path());
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find("\nkelvatrope: error: " + why), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("Finished converting."), std::string::npos) << result.err;
            if (earlier) {
                EXPECT_EQ(readFile(script), kEarlierScript);
                EXPECT_EQ(listFolder(out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
            } else {
                EXPECT_TRUE(listFolder(out.path()).empty()) << "a script or temporary file was left";
            }
        }
    }
}

TEST_F(Cli, TheFailureNamesTheTableTheRecordAndTheField)
{
    const Result result = kelvatrope("export --source " + quoted(source("fail-missing-mb")) + " --output "
            + quoted(m_out.path() + "/KelvatropeV4Data.sql"),
        m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kelvatrope: error: appchg.db: record 1, field Memo: the value is "
                              "stored in appchg.mb, which is missing\nNo script was written.\n"),
        std::string::npos)
        << result.err;
}

TEST_F(Cli, ADamagedTableAmongTheEightFailsTheExport)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    // appitems.db ends in the middle of its fourth block.
    fs::resize_file(folder + "/appitems.db", 9000);
    writeFile(m_out.path() + "/KelvatropeV4Data.sql", kEarlierScript);

    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kelvatrope: error: appitems.db: block 4 (offset 0x2000) is cut "
                              "short"),
        std::string::npos)
        << result.err;
    EXPECT_NE(
        result.err.find("No script was written; the earlier KelvatropeV4Data.sql is as it was.\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"), kEarlierScript);
    // A failed export writes no report either.
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "KelvatropeV4Data.sql", "V4SourceFiles" }));

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("Appitems: appitems.db\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("  problem: appitems.db: block 4 (offset 0x2000) is cut short"), std::string::npos)
        << check.out;
    // The other seven are read to their end all the same.
    EXPECT_NE(check.out.find("Approoms: approoms.db, 2 records, 1 statement\n"), std::string::npos) << check.out;
    EXPECT_NE(check.err.find("kelvatrope: 1 of 8 tables cannot be exported"), std::string::npos) << check.err;

    const Result json = kelvatrope("check --json", m_out.path());
    EXPECT_EQ(json.exitCode, 1);
    const auto whole = nlohmann::json::parse(json.out);
    EXPECT_EQ(whole["problems"], 1);
    EXPECT_EQ(whole["exportable"], false);
    EXPECT_EQ(whole["tables"][0]["files"], nlohmann::json::array({ "appitems.db" }));
    EXPECT_NE(whole["tables"][0]["problem"].get<std::string>().find("block 4 (offset 0x2000) is cut short"),
        std::string::npos);
    EXPECT_TRUE(whole["tables"][7]["problem"].is_null());
    EXPECT_EQ(whole["tables"][7]["records"], 2);
}

TEST_F(Cli, AFieldNameWithALineBreakIsRefusedByExportAndCheck)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    // The field name "Ship VIA" becomes one that would put a GO line of its own into the script.
    std::string table = readFile(folder + "/appitems.db");
    const std::size_t at = table.find(std::string("Ship VIA\0", 9));
    ASSERT_NE(at, std::string::npos);
    table.replace(at, 8, "x\r\nGO\r\nX");
    writeFile(folder + "/appitems.db", table);

    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    const std::string refusal
        = "appitems.db: the name of field 5 holds the control character 0xD, which no field name may hold\n";
    EXPECT_NE(result.err.find("kelvatrope: error: " + refusal), std::string::npos) << result.err;
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "V4SourceFiles" });

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("  problem: " + refusal), std::string::npos) << check.out;
}

// A real export ended from outside: the signal ends it as it would, and no temporary script is left.
// (SIGPIPE does not end it: a closed pipe for the progress is no reason to stop, see below.)
TEST_F(Cli, AnExportEndedBySignalLeavesNoTemporaryScriptAndTheEarlierOne)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder out;
        const std::string script = out.path() + "/KelvatropeV4Data.sql";
        writeFile(script, kEarlierScript);
        const std::string sourceFolder = source("large");
        ScratchFolder capture;
        const std::string errors = capture.path() + "/stderr";
        bool caught = false;
        // The export takes a tenth of a second; the signal must come while the temporary script is there.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int log = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(log, STDERR_FILENO);
                ::execl(KV_KELVATROPE, "kelvatrope", "export", "--source", sourceFolder.c_str(), "--output",
                    script.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const std::string temporary = script + "." + std::to_string(child) + ".tmp";
            int status = 0;
            while (::waitpid(child, &status, WNOHANG) == 0) {
                if (fs::exists(temporary)) {
                    ::kill(child, signal);
                    ::waitpid(child, &status, 0);
                    caught = true;
                    break;
                }
            }
            if (!caught)
                continue;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            EXPECT_EQ(readFile(script), kEarlierScript);
            EXPECT_EQ(listFolder(out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
            // Ctrl-C is the user's own: it gets a line that says what it left.
            const std::string said = readFile(errors);
            if (signal == SIGINT)
                EXPECT_TRUE(said.ends_with("\ninterrupted: no script written; the earlier script is unchanged\n"))
                    << said;
            else
                EXPECT_EQ(said.find("interrupted"), std::string::npos) << said;
        }
        EXPECT_TRUE(caught) << "the export never ran long enough to be interrupted";
    }
}

// A run killed without a chance to clean up left its <script>.<process>.tmp; the next run removes it and
// nothing else. Whether a temporary is stale is told by its lock, not by the process id in its name: an
// export in another container, or on another machine writing to a shared folder, has an id that means
// nothing here, and one that runs here may have the id of a killed run.
TEST_F(Cli, TheNextRunRemovesTheTemporaryScriptOfAKilledRunAndNoLiveOne)
{
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "KelvatropeV4Data.sql." + std::to_string(gone) + ".tmp";
    // A process that runs, but wrote no temporary of an export that lives.
    const std::string deadOfARunningId = "KelvatropeV4Data.sql." + std::to_string(::getppid()) + ".tmp";
    // The live temporary of an export whose id is of no process here.
    const std::string live = "KelvatropeV4Data.sql.999999999.tmp";
    const std::vector<std::string> kept = { "KelvatropeV4Data.sql.12x.tmp",
        "Other.sql." + std::to_string(gone) + ".tmp", "kelvatropev4data.sql." + std::to_string(gone) + ".tmp" };
    copyFolder(source("all-empty"), m_out.path() + "/V4SourceFiles");
    writeFile(m_out.path() + "/" + dead, "half a script");
    writeFile(m_out.path() + "/" + deadOfARunningId, "half a script");
    for (const auto& name : kept)
        writeFile(m_out.path() + "/" + name, "not ours to remove");

    // The other export: a second process that creates its temporary as every export does and holds it
    // open until it is told to end.
    int toHolder[2];
    int fromHolder[2];
    ASSERT_EQ(::pipe(toHolder), 0);
    ASSERT_EQ(::pipe(fromHolder), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        kv::platform::OutputFile file;
        const char created
            = file.create(m_out.path() + "/" + live, kv::platform::OutputFile::Mode::CreateNew) == 0 ? 'y' : 'n';
        static_cast<void>(::write(fromHolder[1], &created, 1));
        char end = 0;
        static_cast<void>(::read(toHolder[0], &end, 1));
        ::_exit(0);
    }
    char created = 0;
    ASSERT_EQ(::read(fromHolder[0], &created, 1), 1);
    ASSERT_EQ(created, 'y');
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected = kept;
    expected.push_back(live);
    expected.push_back("KelvatropeV4Data.sql");
    expected.push_back("KelvatropeV4Data.txt");
    expected.push_back("V4SourceFiles");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(m_out.path()), expected);

    // Once that export has ended, its temporary is stale too.
    static_cast<void>(::write(toHolder[1], "x", 1));
    ::waitpid(holder, nullptr, 0);
    for (const int fd : { toHolder[0], toHolder[1], fromHolder[0], fromHolder[1] })
        ::close(fd);
    EXPECT_EQ(kelvatrope("export", m_out.path()).exitCode, 0);
    expected.erase(std::find(expected.begin(), expected.end(), live));
    EXPECT_EQ(listFolder(m_out.path()), expected);
}

// The progress and the report into a pipe whose reader is gone (| head -1): the export does not stop at
// the first line it cannot show; the script is written whole and the exit code is 0.
TEST_F(Cli, AClosedPipeForTheProgressDoesNotStopTheExport)
{
    copyFolder(source("large"), m_out.path() + "/V4SourceFiles");
    for (const char* reader : { "head -1", "true" }) {
        SCOPED_TRACE(reader);
        fs::remove(m_out.path() + "/KelvatropeV4Data.sql");
        const Result result = kelvatrope(
            {}, m_out.path(), "bash -o pipefail -c \"'" KV_KELVATROPE "' export 2>&1 | " + std::string(reader) + "\"");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(readFile(m_out.path() + "/KelvatropeV4Data.sql")
            == readFile(kExports + "/large/expected/KelvatropeV4Data.sql"));
    }
}

// The records of a block chain that the header counts: a table cut short, and a table whose .mb is
// missing. Without --salvage both fail; with it the script is written, each loss reported, exit code 3.
TEST_F(Cli, SalvageWritesWhatTheTablesHoldAndReportsWhatItLeftOut)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("fail-missing-mb"), folder);
    // appacc.db's header counts 15 records more than its chain holds.
    std::string table = readFile(folder + "/appacc.db");
    ASSERT_EQ(static_cast<unsigned char>(table[6]), 10U);
    table[6] = static_cast<char>(25);
    writeFile(folder + "/appacc.db", table);
    writeFile(m_out.path() + "/KelvatropeV4Data.sql", kEarlierScript);

    const Result plain = kelvatrope("export", m_out.path());
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(
        plain.err.find("kelvatrope: error: appacc.db: the block chain holds 10 records, but the header says 25\n"),
        std::string::npos)
        << plain.err;
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"), kEarlierScript);

    const std::string report = "Left out by --salvage:\n"
                               "  Appacc: 10 of 25 records; 15 records that the header counts are not in the file\n"
                               "  AppChg: 2 memo values and 6 graphic values written as null: the value is stored in "
                               "appchg.mb, which is missing\n";
    const Result salvaged = kelvatrope("export --salvage", m_out.path());
    EXPECT_EQ(salvaged.exitCode, 3) << salvaged.err;
    // appchg.db (MEMBRE.DB, code page 437) has the field names "Mari\x82" and "N\xF8 Licence".
    const std::string names = "The script holds column names beyond ASCII, in UTF-8 (first in table AppChg, field "
                              "Mari\xC3\xA9): run it with sqlcmd -f 65001, or sqlcmd reads it in the system's code "
                              "page and the names do not match their columns.\n";
    EXPECT_NE(salvaged.err.find("Finished converting.\n" + names + report
                  + "Report written: KelvatropeV4Data.txt\nScript written in "),
        std::string::npos)
        << salvaged.err;
    // The report beside the script says the same, in its CR LF lines, and asks for -f 65001.
    const std::string written = readFile(m_out.path() + "/KelvatropeV4Data.txt");
    EXPECT_NE(written.find("Left out by --salvage (the script is not whole):\r\n"
                           "  Appacc: 10 of 25 records; 15 records that the header counts are not in the file\r\n"),
        std::string::npos);
    EXPECT_NE(written.find("  sqlcmd -S SERVER -E -b -x -f 65001 -i KelvatropeV4Data.sql\r\n"), std::string::npos)
        << written;
    const std::string script = readFile(m_out.path() + "/KelvatropeV4Data.sql");
    auto block = [&script](const std::string& name) {
        const std::size_t from = script.find("DELETE FROM " + name + ";");
        return from == std::string::npos ? std::string() : script.substr(from, script.find("\r\n;\r\n", from) - from);
    };
    auto recordLines = [](const std::string& text) {
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\n("); at != std::string::npos; at = text.find("\r\n(", at + 1))
            ++lines;
        return lines;
    };
    EXPECT_EQ(recordLines(block("Appacc")), 10U);
    EXPECT_EQ(recordLines(block("AppChg")), 6U);
    EXPECT_NE(block("AppChg").find(",[Mari\xC3\xA9],"), std::string::npos);
    EXPECT_NE(block("AppChg").find(",[N\xC2\xB0 Licence],"), std::string::npos);
    EXPECT_TRUE(script.ends_with("GO\r\n"));
    EXPECT_EQ(listFolder(m_out.path()),
        (std::vector<std::string> { "KelvatropeV4Data.sql", "KelvatropeV4Data.txt", "V4SourceFiles" }));

    const Result check = kelvatrope("check --salvage", m_out.path());
    EXPECT_EQ(check.exitCode, 3);
    EXPECT_NE(
        check.out.find("  salvage leaves out: Appacc: 10 of 25 records; 15 records that the header counts are not "
                       "in the file\n"),
        std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("  salvage leaves out: AppChg: 2 memo values and 6 graphic values written as null: "),
        std::string::npos)
        << check.out;
    EXPECT_EQ(kelvatrope("check", m_out.path()).exitCode, 1);

    // For scripts: each loss an object, the values written as null by field with the records they are in
    // (appchg.db's six records each have a photo; the first and the fourth a memo).
    const Result json = kelvatrope("check --salvage --json", m_out.path());
    EXPECT_EQ(json.exitCode, 3);
    const auto losses = nlohmann::json::parse(json.out)["salvageLosses"];
    EXPECT_EQ(losses, nlohmann::json::parse(R"([
            {"table": "Appacc", "field": null, "kind": "missingRecords", "count": 15, "records": null},
            {"table": "AppChg", "field": "Memo", "kind": "nullMemo", "count": 2, "records": [1, 4]},
            {"table": "AppChg", "field": "Photo", "kind": "nullGraphic", "count": 6, "records": [1, 2, 3, 4, 5, 6]}
        ])"));
}

TEST_F(Cli, AFullDiskFailsWithDiskFullAndKeepsTheEarlierScript)
{
    // The large set writes some megabytes; a 64 KB disk holds the earlier script and little more.
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string script = disk.path() + "/KelvatropeV4Data.sql";
    writeFile(script, kEarlierScript);

    const Result result
        = kelvatrope("export --source " + quoted(source("large")) + " --output " + quoted(script), m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kelvatrope: error: cannot write the script " + script + " (at Appitems.DB: record "),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("): the disk is full\n"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(script), kEarlierScript);
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}

TEST_F(Cli, TheDefaultsAreTheFolderAndScriptOfTheCurrentFolder)
{
    copyFolder(source("all-empty"), m_out.path() + "/V4SourceFiles");
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"),
        readFile(kExports + "/all-empty/expected/KelvatropeV4Data.sql"));
    EXPECT_NE(result.err.find("Exporting V4SourceFiles/ to KelvatropeV4Data.sql\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Appres: 0 records, 0 statements\n"), std::string::npos) << result.err;
    // The summary ends with the time taken and the script's size.
    const std::string size = std::to_string(fs::file_size(m_out.path() + "/KelvatropeV4Data.sql"));
    EXPECT_NE(result.err.find("\nScript written in "), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with(" s: KelvatropeV4Data.sql, " + size + " bytes\n")) << result.err;
}

TEST_F(Cli, OnATerminalTheProgressIsOneLineRewrittenInPlace)
{
    // script(1) gives the program a terminal; its output is what the terminal received.
    if (std::system("script --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) from util-linux is not installed";
    const std::string script = m_out.path() + "/KelvatropeV4Data.sql";
    const std::string command
        = "'" KV_KELVATROPE "' export --source " + quoted(source("large")) + " --output " + quoted(script);
    const Result result = kelvatrope("", m_out.path(), "script -qec " + quoted(command) + " /dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("\rAppitems: 4,096 of 43,185 records (9%)\rAppitems: 8,192 of 43,185 records (18%)"),
        std::string::npos)
        << result.out;
    // The last state of each table stays on its line.
    EXPECT_NE(result.out.find("\rAppitems: 43,185 of 43,185 records (100%), 48 statements\r\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Script written in "), std::string::npos) << result.out;
}

TEST_F(Cli, AMissingTableIsNamed)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    fs::remove(folder + "/approoms.db");
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
        "kelvatrope: error: V4SourceFiles/approoms.db is missing (Not all the data files are at "
        "V4SourceFiles/)\n");
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "V4SourceFiles" });

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("Approoms: missing\n  problem: no file approoms.db (in any letter case) in "
                             "V4SourceFiles/\n"),
        std::string::npos)
        << check.out;
    // A missing table has no records at all, which is not the 0 of an empty one.
    const Result json = kelvatrope("check --json", m_out.path());
    EXPECT_EQ(json.exitCode, 1);
    const auto whole = nlohmann::json::parse(json.out);
    EXPECT_TRUE(whole["tables"][7]["records"].is_null()) << json.out;
    EXPECT_EQ(whole["tables"][7]["files"], nlohmann::json::array());
    EXPECT_EQ(whole["tables"][6]["records"], 3);
    EXPECT_EQ(whole["totals"]["problems"], 1);
    EXPECT_EQ(whole["exportable"], false);
}

// A folder that is not there is named with its full path; when the program has V4SourceFiles beside it
// (a user who ran it from another folder), that folder is suggested.
TEST_F(Cli, AMissingSourceFolderIsNamedInFullAndIsNotCreated)
{
    const std::string missing = m_out.path() + "/nowhere";
    const Result result = kelvatrope("export --source nowhere", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "kelvatrope: error: the source folder " + missing + " does not exist\n");
    EXPECT_TRUE(listFolder(m_out.path()).empty());
    EXPECT_EQ(kelvatrope("check --source nowhere", m_out.path()).exitCode, 1);
    EXPECT_EQ(kelvatrope("export -s ./a/../nowhere/", m_out.path()).err,
        "kelvatrope: error: the source folder " + missing + "/ does not exist\n");

    // check --json says so in JSON too, for the script that reads it.
    const Result json = kelvatrope("check --json -s nowhere", m_out.path());
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(json.out),
        nlohmann::json({ { "schemaVersion", 1 }, { "error", "the source folder " + missing + " does not exist" } }));

    ScratchFolder programFolder;
    const std::string program = programFolder.path() + "/kelvatrope";
    fs::copy_file(KV_KELVATROPE, program);
    fs::create_directory(programFolder.path() + "/V4SourceFiles");
    const std::string beside = programFolder.path() + "/V4SourceFiles";
    const Result suggested = kelvatrope("", m_out.path(), quoted(program) + " export");
    EXPECT_EQ(suggested.exitCode, 1);
    EXPECT_EQ(suggested.err,
        "kelvatrope: error: the source folder " + m_out.path()
            + "/V4SourceFiles does not exist; the folder beside "
              "the program is "
            + beside + ": give it with --source \"" + beside + "\"\n");
}

// A check of tables that read well but lie beside lock files ends with a warning, not with the all-clear.
TEST_F(Cli, CheckEndsWithAWarningLineWhenLockFilesAreThere)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    const Result clean = kelvatrope("check", m_out.path());
    EXPECT_TRUE(clean.out.ends_with("All 8 tables can be exported.\n")) << clean.out;
    writeFile(folder + "/PDOXUSRS.LCK", "");
    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_TRUE(check.out.ends_with("Warning: All 8 tables can be exported, but the folder holds 1 Paradox lock "
                                    "file: close the V4 program, copy the tables again and delete the lock files "
                                    "of the copy.\n"))
        << check.out;
    EXPECT_EQ(check.out.find("All 8 tables can be exported.\n"), std::string::npos) << check.out;
    EXPECT_NE(
        check.err.find("kelvatrope: warning: V4SourceFiles/PDOXUSRS.LCK is a Paradox lock file"), std::string::npos)
        << check.err;
    const Result json = kelvatrope("check --json", m_out.path());
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out)["totals"]["lockFiles"], 1);
    EXPECT_EQ(json.err, "");
}

TEST_F(Cli, LockFilesInAnyCaseAreWarnedOf)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("all-empty"), folder);
    writeFile(folder + "/pdoxusrs.lck", "");
    writeFile(folder + "/Paradox.Lck", "");
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(
        result.err.find("kelvatrope: warning: V4SourceFiles/pdoxusrs.lck is a Paradox lock file"), std::string::npos)
        << result.err;
    EXPECT_NE(
        result.err.find("kelvatrope: warning: V4SourceFiles/Paradox.Lck is a Paradox lock file"), std::string::npos)
        << result.err;
    // The check for scripts names them too.
    const Result json = kelvatrope("check --json", m_out.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["lockFiles"],
        nlohmann::json::array({ "V4SourceFiles/pdoxusrs.lck", "V4SourceFiles/Paradox.Lck" }));
}

} // namespace

// A picture of 50 MB is 100 MB of hexadecimal digits in one batch: more than sqlcmd's default packet takes.
TEST_F(Cli, ABatchPast100MillionBytesIsNamedWithTheSqlcmdAdviceByExportAndCheck)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("all-empty"), folder);
    fs::remove(folder + "/appres.db");
    TableSpec spec;
    spec.fields = { { "N", 'I' }, { "Picture", 'G', 11 } };
    writeTableFile(folder + "/appres.db", spec, 2, [](std::uint64_t i) {
        return std::vector<Value> { Value::integer(static_cast<std::int64_t>(i)),
            Value::blob(std::string(i == 1 ? 50'000'000 : 10, '\x7f')) };
    });
    const std::string advice = "A batch of the script passes 100,000,000 bytes (first in table Appres, record 2), "
                               "more than the server takes with sqlcmd's default network packet: run it with "
                               "sqlcmd -a 32767.\n";

    const Result exported = kelvatrope("export -q --output " + quoted(m_out.path() + "/out.sql"), m_out.path());
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.err.find(advice), std::string::npos) << exported.err;

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find(advice), std::string::npos) << check.out;
    const Result json = kelvatrope("check --json", m_out.path());
    EXPECT_EQ(nlohmann::json::parse(json.out)["tables"][5]["largeBatchRecord"], 2) << json.out;
}
