// The command line's reports and usage: what check and the summary show, wrong words and paths named for
// what they are, singular counts and --quiet.

#include "CliRun.h"

#include <gtest/gtest.h>

namespace {

using namespace kv::test::cli;

// Export and check run over the same large set and are held to the same expected strings, so the
// two commands cannot describe one cleaning in different words. The JSON form must then give the
// same counts: 6 values with letters replaced and 214 with punctuation removed in Appacc.
TEST_F(Cli, TheSummaryAndCheckShowWhatTheCleaningChanged)
{
    const std::string replaced = "letters replaced in 6 values; first: record 98, field Cities: \"San Jos\xC3\xA9\" "
                                 "is written 'San Jose'\n";
    const std::string script = m_out.path() + "/KelvatropeV4Data.sql";
    const Result result
        = kelvatrope("export --source " + quoted(source("large")) + " --output " + quoted(script), m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Heading and first line are searched for as one string, so nothing may come between them and
    // Appacc must be the first table listed.
    EXPECT_NE(result.err.find("\nWhat the cleaning changed in the text, beyond trimming:\n  Appacc: " + replaced),
        std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("sqlcmd"), std::string::npos) << result.err;

    // The commas of the cities' lists, counted by hand from the table's values: 214 in Appacc, 145 in Appchgst.
    const std::string punctuation = "punctuation removed in 214 values; first: record 1, field Cities: \"Hackensack, "
                                    "Jersey City (201/551 overlay)\" is written 'Hackensack Jersey City (201/551 "
                                    "overlay)'\n";
    // The summary repeats the table's name on each of its lines, while check below prints it once
    // and starts the lines under it with "text:". The expected sentence brings its own line end,
    // so the line for Appchgst must follow directly.
    EXPECT_NE(result.err.find("  Appacc: " + punctuation + "  Appchgst: punctuation removed in 145 values;"),
        std::string::npos)
        << result.err;

    const Result check = kelvatrope("check --source " + quoted(source("large")), m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The search runs on into "AppChg: ", which shows that Appacc has these two text lines and no
    // others.
    EXPECT_NE(check.out.find("Appacc: APPACC.db, 370 records, 1 statement\n  text: " + replaced
                  + "  text: " + punctuation + "AppChg: "),
        std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("Appitems: Appitems.DB, 43,185 records, 48 statements\nAppclose: "), std::string::npos)
        << check.out;

    const Result json = kelvatrope("check --json --source " + quoted(source("large")), m_out.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto whole = nlohmann::json::parse(json.out);
    EXPECT_EQ(whole["schemaVersion"], 1);
    EXPECT_EQ(whole["program"]["name"], "kelvatrope");
    EXPECT_EQ(whole["program"]["version"], KV_VERSION);
    // The JSON gives the folder in normal form with a closing slash, whatever form was typed, so
    // the expected value is built the same way.
    EXPECT_EQ(whole["source"], fs::path(source("large")).lexically_normal().string() + "/");
    // The object is compared whole, so an added key fails here just as a wrong count does.
    // Appitems alone gives 48 of the 57 statements, which leaves 9 for the other seven tables.
    EXPECT_EQ(whole["totals"],
        nlohmann::json(
            { { "tables", 8 }, { "records", 47062 }, { "statements", 57 }, { "problems", 0 }, { "lockFiles", 0 } }));
    // An assertion that stops the test, because indexing a const JSON array past its end is
    // undefined behaviour and the lines below reach in by position.
    ASSERT_EQ(whole["tables"].size(), 8U);
    EXPECT_EQ(whole["problems"], 0);
    EXPECT_EQ(whole["exportable"], true);
    EXPECT_EQ(whole["salvageLosses"], nlohmann::json::array());
    // Tables are found by their place in the list, not by name: Appacc is at 2 and Appres, in
    // later tests, at 5. The name is compared first, so that a changed order shows as such and not
    // as a puzzling count.
    const auto& appacc = whole["tables"][2];
    EXPECT_EQ(appacc["table"], "Appacc");
    EXPECT_EQ(appacc["records"], 370);
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["values"], 6);
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["first"]["asRead"], "San Jos\xC3\xA9");
    // "asRead" is the bare text in UTF-8, "asWritten" the SQL literal with its quotes.
    EXPECT_EQ(appacc["text"]["lettersReplaced"]["first"]["asWritten"], "'San Jose'");
    EXPECT_EQ(appacc["text"]["charactersDropped"]["values"], 0);
    EXPECT_EQ(appacc["text"]["punctuationRemoved"]["values"], 214);
    EXPECT_EQ(appacc["text"]["punctuationRemoved"]["first"]["record"], 1);
    // Having nothing to report is an explicit null, not a key left out. A key that is absent may
    // not be looked up in a const JSON object at all.
    EXPECT_TRUE(appacc["text"]["sqlcmdVariable"].is_null());
    EXPECT_TRUE(appacc["problem"].is_null());
}

// A made-up Appres table takes the place of the one in a copied set; export, check and the JSON
// must then all point at the same record and field.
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

    // Only the second record's Price holds "$(", so that is the one place the message can name.
    // The shared text stops before the script's name, because the rest is compared for export
    // alone.
    const std::string advice = "The script holds \"$(\" (first in table Appres, record 2, field Price), which sqlcmd "
                               "takes for the start of a scripting variable: run it with sqlcmd -x -i ";
    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(advice + "KelvatropeV4Data.sql so that the text stays as it is.\n"), std::string::npos)
        << result.err;
    // The advice is all that happens: the text goes into the script unchanged.
    EXPECT_NE(readFile(m_out.path() + "/KelvatropeV4Data.sql").find("('Suite','Price $(USD)')"), std::string::npos);

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find(advice), std::string::npos) << check.out;
    const Result json = kelvatrope("check --json", m_out.path());
    // Taken as a copy, because the parsed document is a temporary that is gone after this
    // statement.
    const auto appres = nlohmann::json::parse(json.out)["tables"][5];
    EXPECT_EQ(appres["text"]["sqlcmdVariable"]["field"], "Price");
    EXPECT_EQ(appres["text"]["sqlcmdVariable"]["record"], 2);
}

// Replaces the scalar-types set's appres.db by a cp437 table of the given field names (A fields) and one
// record.
void putCp437Appres(const std::string& folder, const std::vector<std::string>& names)
{
    kv::test::TableSpec spec;
    spec.codePage = 437;
    spec.sortOrderName = "ascii";
    std::vector<kv::test::Value> record;
    for (const std::string& name : names) {
        spec.fields.push_back({ name, 'A', 20 });
        // Byte 0x82 is é in code page 437, so each value reads as "Café": export writes it as
        // 'Cafe', dump as UTF-8. Field and value are added in the same pass, which keeps the
        // record as long as the list of fields.
        record.push_back(kv::test::Value::text("Caf\x82"));
    }
    fs::remove(folder + "/appres.db");
    kv::test::saveTable(kv::test::writeTable(spec, { record }), folder + "/appres.db");
}

TEST_F(Cli, ColumnNamesBeyondAsciiAreWrittenInUtf8WithTheSqlcmdAdvice)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    putCp437Appres(folder, { "Nom", "Mari\x82" });

    // "Nom" comes first in the table but is plain ASCII, so the field to be named is the second
    // one.
    const std::string advice = "The script holds column names beyond ASCII, in UTF-8 (first in table Appres, field "
                               "Mari\xC3\xA9): run it with sqlcmd -f 65001, or sqlcmd reads it in the system's "
                               "code page and the names do not match their columns.\n";
    // The advice must appear with -q too: without it the user would run the script in a way that
    // fails to match the columns.
    for (const char* quiet : { "", " -q" }) {
        const Result result = kelvatrope(std::string("export") + quiet, m_out.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find(advice), std::string::npos) << result.err;
    }
    // The name in UTF-8, the value folded to ASCII: the only bytes beyond ASCII are the name's é.
    const std::string script = readFile(m_out.path() + "/KelvatropeV4Data.sql");
    EXPECT_NE(
        script.find("\r\nINSERT INTO Appres([Nom],[Mari\xC3\xA9]) VALUES \r\n('Cafe','Cafe')\r\n"), std::string::npos);
    // Where char is signed, the bytes of é are negative and would never pass 127. As unsigned
    // values they are 0xC3 and 0xA9, which makes the 2 expected here.
    EXPECT_EQ(
        std::count_if(script.begin(), script.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }), 2);

    const Result check = kelvatrope("check --fields", m_out.path());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("  field 2: Mari\xC3\xA9 ftString(20)\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(advice), std::string::npos) << check.out;
    const auto tables = nlohmann::json::parse(kelvatrope("check --json", m_out.path()).out)["tables"];
    // Position 5 is Appres; its neighbour at 4 has ASCII names only and must give null.
    EXPECT_EQ(tables[5]["nameBeyondAscii"], "Mari\xC3\xA9");
    EXPECT_TRUE(tables[4]["nameBeyondAscii"].is_null());

    // ASCII names only: no advice.
    putCp437Appres(folder, { "Nom", "Marie" });
    const Result ascii = kelvatrope("export", m_out.path());
    EXPECT_EQ(ascii.exitCode, 0) << ascii.err;
    EXPECT_EQ(ascii.err.find("65001"), std::string::npos) << ascii.err;
}

TEST_F(Cli, NamesTheServerTakesForOneColumnRefuseTheTableButDumpShowsIt)
{
    const std::string folder = m_out.path() + "/V4SourceFiles";
    copyFolder(source("scalar-types"), folder);
    // Byte 0xE1 is ß in code page 437. The literal is split because a hex escape swallows every
    // hex digit after it: with the "e" attached it would be one number too large for a char.
    putCp437Appres(folder,
        { "Nom",
            "Stra\xE1"
            "e",
            "STRASSE " });
    // The two names differ in three ways, and all must be levelled for them to clash: ß counts as
    // SS, letter case is ignored and the blank at the end of "STRASSE " is dropped. Fields are
    // counted from 1, so "Nom" is field 1 and the pair is 2 and 3.
    const std::string cause = "fields 2 and 3, \"Stra\xC3\x9F"
                              "e\" and \"STRASSE \", have the same name to the "
                              "server, which compares names without regard to letter case or trailing blanks";
    const std::string refusal = "appres.db: " + cause + "\n";

    const Result result = kelvatrope("export", m_out.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kelvatrope: error: " + refusal), std::string::npos) << result.err;
    // The listing shows that the refusal left no script, no report and no temporary file.
    EXPECT_EQ(listFolder(m_out.path()), std::vector<std::string> { "V4SourceFiles" });

    const Result check = kelvatrope("check", m_out.path());
    EXPECT_EQ(check.exitCode, 1);
    // The line for Appres has no counts, and "Appbldgadd: " right after the problem shows that
    // check goes on to the next table.
    EXPECT_NE(check.out.find("Appres: appres.db\n  problem: " + refusal + "Appbldgadd: "), std::string::npos)
        << check.out;
    const Result fields = kelvatrope("check --fields", m_out.path());
    EXPECT_EQ(fields.exitCode, 1);
    EXPECT_NE(fields.out.find("  problem: " + refusal + "  field 1: Nom ftString(20)\n"), std::string::npos)
        << fields.out;
    // Of the two blanks after STRASSE the first belongs to the name and the second separates it
    // from the type.
    EXPECT_NE(fields.out.find("  field 3: STRASSE  ftString(20)\n"), std::string::npos) << fields.out;

    // The clash concerns the server only, so dump still reads the table and exits with 0. It gives
    // the cause in its first line, without the file's name in front.
    const Result dump = kelvatrope("dump " + quoted(folder + "/appres.db"), m_out.path());
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    const std::size_t lineEnd = dump.out.find('\n');
    // Without a line end, lineEnd + 1 would wrap round to 0 and the comparison of the record would
    // silently take in the whole output.
    ASSERT_NE(lineEnd, std::string::npos) << dump.out;
    EXPECT_EQ(nlohmann::json::parse(dump.out.substr(0, lineEnd))["problem"], cause);
    EXPECT_EQ(dump.out.substr(lineEnd + 1),
        "{\"Nom\":\"Caf\xC3\xA9\",\"Stra\xC3\x9F"
        "e\":\"Caf\xC3\xA9\",\"STRASSE \":\"Caf\xC3\xA9\"}\n");
}

TEST_F(Cli, CheckReportsRecordsAndFieldsWithoutWritingAScript)
{
    const Result result = kelvatrope("check --source " + quoted(source("scalar-types")), m_out.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // One line per table: the fields only when asked for.
    EXPECT_NE(result.out.find("Appitems: appitems.db, 224 records, 1 statement\nAppclose: appclose.db, 5 records, "),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("  field 1: "), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("All 8 tables can be exported.\n")) << result.out;
    const Result fields = kelvatrope("check --fields -s " + quoted(source("scalar-types")), m_out.path());
    EXPECT_EQ(fields.exitCode, 0) << fields.err;
    EXPECT_NE(fields.out.find("Appres: appres.db, 3 records, 1 statement\n  field 1: "), std::string::npos)
        << fields.out;
    // The program ran in this folder, where export puts its script by default, so an empty listing
    // shows that check wrote nothing.
    EXPECT_TRUE(listFolder(m_out.path()).empty());
}

TEST_F(Cli, WrongUsageExitsWithTwoNamingTheWrongWord)
{
    struct Case {
        const char* arguments;
        const char* message;
        const char* help; // the help the message points at
    };
    // A mistake made before a command is recognised points at the general help; once the command
    // is known, the hint names that command's own help.
    const Case cases[] = {
        { "", "kelvatrope: a command is required: export, check or dump\n", "kelvatrope --help" },
        { "frobnicate", "kelvatrope: unknown command 'frobnicate' (the commands are export, check and dump)\n",
            "kelvatrope --help" },
        { "--bogus", "kelvatrope: unknown option '--bogus'\n", "kelvatrope --help" },
        { "export --bogus", "kelvatrope: the following argument was not expected: --bogus\n",
            "kelvatrope export --help" },
        { "export --source", "kelvatrope: --source: 1 required DIR missing\n", "kelvatrope export --help" },
        { "export -o", "kelvatrope: --output: 1 required FILE missing\n", "kelvatrope export --help" },
        { "export --output -",
            "kelvatrope: --output: must name the script's file (it cannot be standard output: the script is written "
            "beside itself and put in place once whole)\n",
            "kelvatrope export --help" },
        { "export --report r.txt --no-report", "kelvatrope: --report excludes --no-report\n",
            "kelvatrope export --help" },
        { "check extra", "kelvatrope: the following argument was not expected: extra\n", "kelvatrope check --help" },
        { "check -s", "kelvatrope: --source: 1 required DIR missing\n", "kelvatrope check --help" },
        { "dump", "kelvatrope: TABLE is required\n", "kelvatrope dump --help" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = kelvatrope(c.arguments, m_out.path());
        EXPECT_EQ(result.exitCode, 2);
        // Standard error is compared whole: the message, the hint and nothing more.
        EXPECT_EQ(result.err, std::string(c.message) + "Run '" + c.help + "' for more.\n");
    }
    for (const char* arguments : { "-V", "--version" }) {
        const Result version = kelvatrope(arguments, m_out.path());
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, "kelvatrope " KV_VERSION "\n");
    }
    // Help names the program, not its path, ends with examples and the exit codes, and fits in 80 columns.
    for (const char* arguments : { "--help", "export --help", "check --help", "dump --help" }) {
        SCOPED_TRACE(arguments);
        const Result help = kelvatrope(arguments, m_out.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Usage: kelvatrope"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\nExamples:\n  kelvatrope export "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\nExit codes:\n  0  done"), std::string::npos) << help.out;
        // Each line is measured without its line end, so 80 characters pass and 81 fail. The count
        // is in bytes, which equals columns only while the help is ASCII. Text after the last line
        // end is not measured.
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
        // A wrong path is a failure of the run and exits with 1; code 2 is kept for words the
        // command line cannot parse.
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
    // Read before the attempts, as is the listing above, so that both can be compared once all
    // three have been refused.
    const std::string appres = readFile(m_out.path() + "/V4SourceFiles/appres.db");
    // The last path takes a detour through "..", so comparing the paths as typed would not
    // recognise the source folder.
    for (const char* output :
        { "V4SourceFiles/appres.db", "V4SourceFiles/APPRES.MB", "./V4SourceFiles/../V4SourceFiles/Appacc.DB" }) {
        SCOPED_TRACE(output);
        const Result result = kelvatrope(std::string("export --output ") + output, m_out.path());
        EXPECT_EQ(result.exitCode, 1);
        // The message repeats the path exactly as the user gave it, detour included.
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
    // The blank in front matters: without it a correct "11 records" or "21 records" would match as
    // well.
    EXPECT_EQ(check.out.find(" 1 records"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find(" 1 statements"), std::string::npos) << check.out;

    const Result quietExport = kelvatrope("export --quiet", m_out.path());
    EXPECT_EQ(quietExport.exitCode, 0);
    EXPECT_EQ(quietExport.err, "");
    EXPECT_EQ(quietExport.out, "");
    // Quiet changes what is printed, not what is written: the script must still equal the expected
    // one of the set.
    EXPECT_EQ(readFile(m_out.path() + "/KelvatropeV4Data.sql"),
        readFile(kExports + "/scalar-types/expected/KelvatropeV4Data.sql"));
    const Result quietCheck = kelvatrope("check -q", m_out.path());
    EXPECT_EQ(quietCheck.exitCode, 0);
    EXPECT_EQ(quietCheck.out + quietCheck.err, "");

    // Quiet still tells what fails.
    fs::resize_file(folder + "/appitems.db", 9000);
    const Result failing = kelvatrope("check --quiet", m_out.path());
    EXPECT_EQ(failing.exitCode, 1);
    // Approoms is still in order, and quiet leaves out the lines of such tables while the problem
    // below is shown.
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
    // On Linux this device opens like any file and then fails each write as a full disk would. A
    // system without it skips the test.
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
        // Output this short can sit in a buffer until the program ends, so the failure is noticed
        // only if the final flush is checked before the exit code is chosen.
        EXPECT_EQ(help.exitCode, 1);
        EXPECT_EQ(help.err, "kelvatrope: error: cannot write to standard output\n");
    }
}

} // namespace
