// The command line as a user runs it: the built kelvatrope on the fixture folders, with its exit codes,
// its messages and what it leaves on disk.

#include "support/ExportRunSupport.h"
#include "support/TableWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using kv::test::copyFolder;
using kv::test::listFolder;
using kv::test::readFile;
using kv::test::ScratchFolder;
using kv::test::SmallDisk;
using kv::test::writeFile;

const std::string kExports = std::string(KV_FIXTURES_DIR) + "/exports";
constexpr const char* kEarlierScript = "an earlier script\r\nGO\r\n";

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs kelvatrope with `arguments` (already quoted) in `folder`; or, when `commandLine` is given, that.
Result kelvatrope(const std::string& arguments, const std::string& folder, const std::string& commandLine = {})
{
    ScratchFolder capture;
    const std::string out = capture.path() + "/out";
    const std::string err = capture.path() + "/err";
    const std::string program = commandLine.empty() ? "'" KV_KELVATROPE "' " + arguments : commandLine;
    const std::string command = "cd '" + folder + "' && " + program + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    Result result;
#ifdef _WIN32
    result.exitCode = status;
#else
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The sets of tables, with or without an expected script.
std::vector<std::string> exportSets(bool failing)
{
    std::vector<std::string> sets;
    if (!fs::is_directory(kExports))
        return sets;
    for (const auto& entry : fs::directory_iterator(kExports)) {
        if (fs::exists(entry.path() / "expected" / "FAIL.txt") == failing)
            sets.push_back(entry.path().filename().string());
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kExports))
            GTEST_SKIP() << "the shared fixture folder " << kExports << " is not there";
    }
    static std::string source(const std::string& set) { return kExports + "/" + set + "/V4SourceFiles"; }
    ScratchFolder m_out;
};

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
        EXPECT_EQ(listFolder(out.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
        EXPECT_NE(result.err.find("Finished converting.\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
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
TEST_F(Cli, AnExportEndedBySignalLeavesNoTemporaryScriptAndTheEarlierOne)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder out;
        const std::string script = out.path() + "/KelvatropeV4Data.sql";
        writeFile(script, kEarlierScript);
        const std::string sourceFolder = source("large");
        bool caught = false;
        // The export takes a tenth of a second; the signal must come while the temporary script is there.
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDERR_FILENO);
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
        }
        EXPECT_TRUE(caught) << "the export never ran long enough to be interrupted";
    }
}

// A run killed without a chance to clean up left its <script>.<process>.tmp; the next run removes it and
// nothing else.
TEST_F(Cli, TheNextRunRemovesTheTemporaryScriptOfAKilledRun)
{
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "KelvatropeV4Data.sql." + std::to_string(gone) + ".tmp";
    const std::string running = "KelvatropeV4Data.sql." + std::to_string(::getpid()) + ".tmp";
    const std::vector<std::string> kept
        = { "KelvatropeV4Data.sql.12x.tmp", "Other.sql." + std::to_string(gone) + ".tmp",
              "kelvatropev4data.sql." + std::to_string(gone) + ".tmp", running };
    copyFolder(source("all-empty"), m_out.path() + "/V4SourceFiles");
    writeFile(m_out.path() + "/" + dead, "half a script");
    for (const auto& name : kept)
        writeFile(m_out.path() + "/" + name, "not ours to remove");
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected = kept;
    expected.push_back("KelvatropeV4Data.sql");
    expected.push_back("V4SourceFiles");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(m_out.path()), expected);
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
    EXPECT_NE(salvaged.err.find("Script written: KelvatropeV4Data.sql\n" + report), std::string::npos) << salvaged.err;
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
    EXPECT_TRUE(script.ends_with("GO\r\n"));
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "KelvatropeV4Data.sql", "V4SourceFiles" }));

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
    EXPECT_NE(result.err.find("): the disk is full (Disk full)\n"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(script), kEarlierScript);
    EXPECT_EQ(listFolder(disk.path()), std::vector<std::string> { "KelvatropeV4Data.sql" });
}

TEST_F(Cli, TheDefaultsAreTheFolderAndScriptOfTheCurrentFolder)
{
    copyFolder(source("all-empty"), m_out.path() + "/V4SourceFiles");
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"),
        "DECLARE @RC int\r\nEXECUTE @RC=[dbo].[uspIMPORT_ALL]\r\nGO\r\n");
    EXPECT_NE(result.err.find("Exporting V4SourceFiles/ to KelvatropeV4Data.sql\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Appres: 0 records, 0 statements\n"), std::string::npos) << result.err;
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
    EXPECT_NE(result.out.find("\rAppitems: 4096 of 43185 records (9%)\rAppitems: 8192 of 43185 records (18%)"),
        std::string::npos)
        << result.out;
    // The last state of each table stays on its line.
    EXPECT_NE(result.out.find("\rAppitems: 43185 of 43185 records (100%), 48 statements\r\n"), std::string::npos)
        << result.out;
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
}

TEST_F(Cli, AMissingSourceFolderIsAnErrorAndIsNotCreated)
{
    const Result result = kelvatrope("export --source nowhere", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "kelvatrope: error: the source folder nowhere does not exist\n");
    EXPECT_TRUE(listFolder(m_out.path()).empty());
    EXPECT_EQ(kelvatrope("check --source nowhere", m_out.path()).exitCode, 1);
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
}

TEST_F(Cli, TheSummaryAndCheckShowWhatTheCleaningChanged)
{
    const std::string replaced = "letters replaced in 6 values; first: record 98, field Cities: \"San Jos\xC3\xA9\" "
                                 "is written 'San Jose'\n";
    const std::string script = m_out.path() + "/KelvatropeV4Data.sql";
    const Result result
        = kelvatrope("export --source " + quoted(source("large")) + " --output " + quoted(script), m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("\nWhat the cleaning changed in the text, beyond trimming:\n  Appacc: " + replaced),
        std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("sqlcmd"), std::string::npos) << result.err;

    const Result check = kelvatrope("check --source " + quoted(source("large")), m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("  text: " + replaced + "  ok\n"), std::string::npos) << check.out;

    const Result json = kelvatrope("check --json --source " + quoted(source("large")), m_out.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto whole = nlohmann::json::parse(json.out);
    ASSERT_EQ(whole["tables"].size(), 8U);
    EXPECT_EQ(whole["problems"], 0);
    EXPECT_EQ(whole["exportable"], true);
    const auto& appacc = whole["tables"][2];
    EXPECT_EQ(appacc["table"], "Appacc");
    EXPECT_EQ(appacc["records"], 370);
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["values"], 6);
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["first"]["asRead"], "San Jos\xC3\xA9");
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["first"]["asWritten"], "'San Jose'");
    EXPECT_EQ(appacc["text"]["charactersDropped"]["values"], 0);
    EXPECT_TRUE(appacc["text"]["sqlcmdVariable"].is_null());
    EXPECT_TRUE(appacc["problem"].is_null());
}

TEST_F(Cli, AScriptHoldingDollarParenthesisComesWithTheSqlcmdAdvice)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    kv::test::TableSpec spec;
    spec.fields = { { "Name", 'A', 20 }, { "Price", 'A', 20 } };
    fs::remove(folder + "/appres.db");
    kv::test::saveTable(kv::test::writeTable(spec,
                            { { kv::test::Value::text("Room"), kv::test::Value::text("12") },
                                { kv::test::Value::text("Suite"), kv::test::Value::text("Price $(USD)") } }),
        folder + "/appres.db");

    const std::string advice = "The script holds \"$(\" (first in table Appres, record 2, field Price), which sqlcmd "
                               "takes for the start of a scripting variable: run it with sqlcmd -x -i ";
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(advice + "KelvatropeV4Data.sql so that the text stays as it is.\n"), std::string::npos)
        << result.err;
    EXPECT_NE(readFile(m_out.path() + "/KelvatropeV4Data.sql").find("('Suite','Price $(USD)')"), std::string::npos);

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find(advice), std::string::npos) << check.out;
    const Result json = kelvatrope("check --json", m_out.path());
    const auto appres = nlohmann::json::parse(json.out)["tables"][5];
    EXPECT_EQ(appres["text"]["sqlcmdVariable"]["field"], "Price");
    EXPECT_EQ(appres["text"]["sqlcmdVariable"]["record"], 2);
}

TEST_F(Cli, CheckReportsRecordsAndFieldsWithoutWritingAScript)
{
    const Result result = kelvatrope("check --source " + quoted(source("scalar-types")), m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Appitems: appitems.db, 224 records, 1 statement\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  field 1: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("All 8 tables can be exported.\n"), std::string::npos) << result.out;
    EXPECT_TRUE(listFolder(m_out.path()).empty());
}

TEST_F(Cli, WrongUsageExitsWithTwoNamingTheWrongWord)
{
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        { "", "kelvatrope: a command is required: export, check or dump\n" },
        { "frobnicate", "kelvatrope: unknown command 'frobnicate' (the commands are export, check and dump)\n" },
        { "--bogus", "kelvatrope: unknown option '--bogus'\n" },
        { "export --bogus", "kelvatrope: the following argument was not expected: --bogus\n" },
        { "export --source", "kelvatrope: --source: 1 required TEXT missing\n" },
        { "check extra", "kelvatrope: the following argument was not expected: extra\n" },
        { "dump", "kelvatrope: TABLE is required\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = kelvatrope(c.arguments, m_out.path());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, std::string(c.message) + "Run 'kelvatrope --help' for more.\n");
    }
    // Help names the program, not its path, and fits in 80 columns.
    for (const char* arguments : { "--help", "export --help", "check --help", "dump --help" }) {
        SCOPED_TRACE(arguments);
        const Result help = kelvatrope(arguments, m_out.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Usage: kelvatrope"), std::string::npos) << help.out;
        std::size_t start = 0;
        for (std::size_t end = help.out.find('\n'); end != std::string::npos; end = help.out.find('\n', start)) {
            EXPECT_LE(end - start, 80U) << help.out.substr(start, end - start);
            start = end + 1;
        }
    }
    EXPECT_TRUE(listFolder(m_out.path()).empty());
}

TEST_F(Cli, APathOfTheWrongKindIsNamedForWhatItIs)
{
    copyFolder(source("all-empty"), m_out.path() + "/V4SourceFiles");
    writeFile(m_out.path() + "/file.txt", "not a folder");
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        { "export --output -",
            "kelvatrope: error: --output must name the script's file (it cannot be standard output: the script is "
            "written beside itself and put in place once whole)\n" },
        { "export --source file.txt",
            "kelvatrope: error: the source file.txt is not a folder; --source names the folder that holds the "
            "tables\n" },
        { "check --source file.txt",
            "kelvatrope: error: the source file.txt is not a folder; --source names the folder that holds the "
            "tables\n" },
        { "dump V4SourceFiles",
            "kelvatrope: V4SourceFiles is a folder; dump reads one table file, such as V4SourceFiles/appres.db\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = kelvatrope(c.arguments, m_out.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.message);
    }
    EXPECT_EQ(listFolder(m_out.path()), (std::vector<std::string> { "V4SourceFiles", "file.txt" }));

    // A folder where the script goes is no earlier script that stays as it was.
    fs::create_directory(m_out.path() + "/KelvatropeV4Data.sql");
    const Result folderThere = kelvatrope("export", m_out.path());
    EXPECT_EQ(folderThere.exitCode, 1);
    EXPECT_NE(folderThere.err.find("kelvatrope: error: cannot write the script KelvatropeV4Data.sql: it is a folder\n"
                                   "No script was written.\n"),
        std::string::npos)
        << folderThere.err;

    // The script never takes the place of a file the export reads, nor becomes its case twin.
    const std::vector<std::string> tables = listFolder(m_out.path() + "/V4SourceFiles");
    const std::string appres = readFile(m_out.path() + "/V4SourceFiles/appres.db");
    for (const char* output :
        { "V4SourceFiles/appres.db", "V4SourceFiles/APPRES.MB", "./V4SourceFiles/../V4SourceFiles/Appacc.DB" }) {
        SCOPED_TRACE(output);
        const Result result = kelvatrope(std::string("export --output ") + output, m_out.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(std::string("kelvatrope: error: cannot write the script ") + output
                      + ": it would take the place of "),
            std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(" in the source folder, which the export reads\n"), std::string::npos) << result.err;
    }
    EXPECT_EQ(listFolder(m_out.path() + "/V4SourceFiles"), tables);
    EXPECT_EQ(readFile(m_out.path() + "/V4SourceFiles/appres.db"), appres);
}

TEST_F(Cli, CountsOfOneAreSingularAndQuietPrintsOnlyErrors)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_NE(check.out.find("Approoms: approoms.db, 2 records, 1 statement\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find(" 1 records"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find(" 1 statements"), std::string::npos) << check.out;

    const Result quietExport = kelvatrope("export --quiet", m_out.path());
    EXPECT_EQ(quietExport.exitCode, 0);
    EXPECT_EQ(quietExport.err, "");
    EXPECT_EQ(quietExport.out, "");
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"),
        readFile(kExports + "/scalar-types/expected/KelvatropeV4Data.sql"));
    const Result quietCheck = kelvatrope("check -q", m_out.path());
    EXPECT_EQ(quietCheck.exitCode, 0);
    EXPECT_EQ(quietCheck.out + quietCheck.err, "");

    // Quiet still tells what fails.
    fs::resize_file(folder + "/appitems.db", 9000);
    const Result failing = kelvatrope("check --quiet", m_out.path());
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_EQ(failing.out.find("Approoms"), std::string::npos) << failing.out;
    EXPECT_NE(failing.out.find("  problem: appitems.db: block 4 (offset 0x2000) is cut short"), std::string::npos)
        << failing.out;
    const Result failingExport = kelvatrope("export -q", m_out.path());
    EXPECT_EQ(failingExport.exitCode, 1);
    EXPECT_NE(failingExport.err.find("kelvatrope: error: appitems.db: block 4"), std::string::npos)
        << failingExport.err;
}

TEST_F(Cli, AReportThatCannotBeWrittenFailsWithAMessage)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The group's own redirection of standard output wins over the one the helper adds after it.
    const Result result = kelvatrope(
        "", m_out.path(), "{ '" KV_KELVATROPE "' check --source " + quoted(source("scalar-types")) + " >/dev/full; }");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kelvatrope: error: cannot write to standard output\n"), std::string::npos) << result.err;
    for (const char* arguments : { "--help", "--version" }) {
        SCOPED_TRACE(arguments);
        const Result help
            = kelvatrope("", m_out.path(), std::string("{ '" KV_KELVATROPE "' ") + arguments + " >/dev/full; }");
        EXPECT_EQ(help.exitCode, 1);
        EXPECT_EQ(help.err, "kelvatrope: error: cannot write to standard output\n");
    }
}

} // namespace
