// The dump command: its JSON Lines on real tables, and the program's exit codes and messages.

#include "cli/DumpCommand.h"

#include "base/Exceptions.h"
#include "platform/Platform.h"
#include "support/FileContents.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

// KV_FIXTURES_DIR has to come from the build. The folder itself may be absent, since each test
// that reads from it skips first.
const fs::path kFixtures { KV_FIXTURES_DIR };
const fs::path kLeonhad = kFixtures / "tables/leonhad+paradoxdriver/src/test/resources";

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper it would end only the helper. The caller supplies the closing semicolon.
#define SKIP_WITHOUT_FIXTURES()                                                                                        \
    if (!fs::is_directory(kFixtures))                                                                                  \
    GTEST_SKIP() << "the shared fixture tables are not at " << kFixtures

// An exception from dumpTable passes through to the caller, and the lines written before it are
// lost with the stream. The refusal test below relies on catching it.
std::string dump(const fs::path& table)
{
    std::ostringstream out;
    kv::cli::dumpTable(table.string(), out);
    return out.str();
}

TEST(Dump, DescribesTheTableThenGivesOneLinePerRecord)
{
    SKIP_WITHOUT_FIXTURES();
    // The whole output is compared, so key order, spacing and the final newline are all fixed
    // here. The newlines are separate ordinary literals because a raw string would keep the
    // backslash and the n as two characters. Blank dates and times come out as "", not null.
    EXPECT_EQ(dump(kLeonhad / "fields/date7.db"),
        R"({"table":"date7.db","fileVersion":"5.x","keyed":false,"recordCount":5,"codePage":850,)"
        R"("sortOrder":"ascii","blockSize":2048,"fields":[{"name":"DATE","paradoxType":"D","type":"ftDate",)"
        R"("size":0},{"name":"TIME","paradoxType":"T","type":"ftTime","size":0}],"problem":null})"
        "\n"
        R"({"DATE":"2018-01-01","TIME":"10:00:00"})"
        "\n"
        R"({"DATE":"2018-02-01","TIME":"10:30:00"})"
        "\n"
        R"({"DATE":"2018-01-02","TIME":"09:25:25"})"
        "\n"
        R"({"DATE":"","TIME":"10:00:00"})"
        "\n"
        R"({"DATE":"2018-01-01","TIME":""})"
        "\n");
}

TEST(Dump, TextAsUtf8AndBinaryValuesAsHex)
{
    SKIP_WITHOUT_FIXTURES();
    // HP Roman-8 bytes eb f8 be f4 are "Š½ƒ¶".
    const std::string roman8 = dump(kLeonhad / "db/ROMAN8.db");
    // The newlines at both ends make this match a complete record line, not part of a longer one.
    EXPECT_NE(roman8.find("\n{\"A\":\"\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6\"}\n"), std::string::npos) << roman8;

    // Y255 holding 31 00 32 00 33 00 and zeros: every byte, as hex.
    const std::string bytes = dump(kLeonhad / "fields/bytes.db");
    // 255 bytes give 510 hex digits: the 12 written out, then 498 zeros.
    EXPECT_NE(bytes.find("\n{\"BYTES\":\"0x310032003300" + std::string(498, '0') + "\"}\n"), std::string::npos)
        << bytes;

    // A graphic without its 8-byte prefix; a blank BCD as "".
    EXPECT_NE(dump(kLeonhad / "fields/graphic240.db").find("\"Graph\":\"0x424D6E4E0000"), std::string::npos);
    // A holds zero and prints "0", which keeps it distinct from the blank B.
    EXPECT_NE(dump(kLeonhad / "fields/bcd.db").find("{\"A\":\"0\",\"B\":\"\",\"C\":\"0.9999\"}"), std::string::npos);
}

TEST(Dump, NamesAndTextAreTheCharactersOfTheTablesCodePage)
{
    // A cp437 name "Café" and a cp852 "ą", which Windows-1252 cannot hold; text is shown as read, not folded.
    kv::test::TableSpec spec;
    spec.codePage = 437;
    spec.sortOrderName = "ascii";
    spec.fields = { { "Caf\x82", 'A', 10 } };
    const kv::test::TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "cafe.db");
    kv::test::saveTable(kv::test::writeTable(spec, { { kv::test::Value::text("\x82t\x82") } }), path);
    EXPECT_NE(dump(path).find("\n{\"Caf\xC3\xA9\":\"\xC3\xA9t\xC3\xA9\"}\n"), std::string::npos) << dump(path);

    spec.codePage = 852;
    spec.sortOrderName = "intl";
    spec.fields = { { "Miasto", 'A', 10 } };
    // 9D A2 64 AB is "Łódź" in cp852. The d is written \x64 because a plain d after \xA2 would be
    // read as another digit of that escape. The path is the one used above, so this table must
    // replace the first.
    kv::test::saveTable(kv::test::writeTable(spec, { { kv::test::Value::text("\x9D\xA2\x64\xAB") } }), path);
    EXPECT_NE(dump(path).find("\n{\"Miasto\":\"\xC5\x81\xC3\xB3\x64\xC5\xBA\"}\n"), std::string::npos) << dump(path);
}

TEST(Dump, ATableTheExportRefusesForItsNamesIsShownWithTheProblem)
{
    // The same name twice: the second value is keyed by its field's number too, so that it is not lost.
    kv::test::TableSpec spec;
    spec.fields = { { "Rate", 'S' }, { "Rate", 'S' } };
    const kv::test::TempFolder folder;
    const std::string path = kv::platform::joinPath(folder.path(), "twins.db");
    kv::test::saveTable(
        kv::test::writeTable(spec, { { kv::test::Value::integer(1), kv::test::Value::integer(2) } }), path);
    const std::string text = dump(path);
    // The search text stops partway through the message, so the wording after "to the server" is
    // not checked.
    EXPECT_NE(
        text.find(",\"problem\":\"fields 1 and 2, \\\"Rate\\\" and \\\"Rate\\\", have the same name to the server"),
        std::string::npos)
        << text;
    // The first field keeps its plain name, and field numbers count from 1. The record still
    // follows the header: this problem is reported, not thrown.
    EXPECT_NE(text.find("\n{\"Rate\":\"1\",\"Rate (field 2)\":\"2\"}\n"), std::string::npos) << text;
}

TEST(Dump, RefusesATableWhoseNameTheQueryCannotCarry)
{
    SKIP_WITHOUT_FIXTURES();
    const fs::path table = kLeonhad / "joins/paradox-ascii.db";
    try {
        dump(table);
        // Without this, a dump that threw nothing would let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const kv::EDatabaseError& e) {
        // The hyphen is what makes the name unacceptable. This message starts with the full path
        // as it was given.
        EXPECT_EQ(std::string(e.what()),
            table.string()
                + ": the converter opens tables by name, and \"paradox-ascii\" is not a plain table name "
                  "(letters, digits and \"_\" before \".db\")");
    }
}

#ifndef _WIN32
struct ProgramRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs kelvatrope with `arguments` (already quoted for the shell).
ProgramRun kelvatrope(const std::string& arguments)
{
    const kv::test::TempFolder folder;
    const std::string out = folder.path() + "/out";
    const std::string err = folder.path() + "/err";
    // std::system returns a wait status, not the exit code, so it has to be unpacked below.
    const int status = std::system(
        (std::string("'") + KV_KELVATROPE + "' " + arguments + " >'" + out + "' 2>'" + err + "'").c_str());
    // -1 marks a run that did not exit normally and equals none of the codes expected below. Both
    // files are read before the folder object is destroyed, as locals outlive the building of the
    // return value.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, kv::test::readFile(out), kv::test::readFile(err) };
}

TEST(Program, ExitCodesAndMessages)
{
    const ProgramRun help = kelvatrope("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("dump"), std::string::npos) << help.out;

    const ProgramRun version = kelvatrope("--version");
    EXPECT_EQ(version.exitCode, 0);
    // KV_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    EXPECT_EQ(version.out, "kelvatrope " KV_VERSION "\n");

    // Code 2 is for a wrong command line: no command, no table, two tables or an unknown command.
    // Code 1 below is for a well-formed command that fails.
    EXPECT_EQ(kelvatrope("").exitCode, 2);
    EXPECT_EQ(kelvatrope("dump").exitCode, 2);
    EXPECT_EQ(kelvatrope("dump a.db b.db").exitCode, 2);
    EXPECT_EQ(kelvatrope("frobnicate").exitCode, 2);

    const kv::test::TempFolder folder;
    const ProgramRun missing = kelvatrope("dump '" + folder.path() + "/appres.db'");
    EXPECT_EQ(missing.exitCode, 1);
    // Nothing may reach standard output, not even the table line, when the table cannot be found.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
        "kelvatrope: " + folder.path()
            + "/appres.db: the table does not exist (no file of that name in any letter case)\n");
}

TEST(Program, ADamagedTableFailsAfterTheLinesBeforeIt)
{
    SKIP_WITHOUT_FIXTURES();
    const ProgramRun encrypted = kelvatrope("dump '" + (kLeonhad / "encrypt/encrypted.db").string() + "'");
    EXPECT_EQ(encrypted.exitCode, 1);
    // Here the message names only the file, while the one for a missing table gives its whole
    // path.
    EXPECT_EQ(encrypted.err,
        "kelvatrope: encrypted.db: the table is password-protected; remove its password in Paradox and copy "
        "it again\n");

    const ProgramRun ok = kelvatrope("dump '" + (kLeonhad / "fields/logical.db").string() + "'");
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.err, "");
    // Each line ends in a newline, so 5 means the table line and four records.
    EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 5);
}
#endif

} // namespace
