// The script's frame over tables of our own writer: where statements end, where batches break, the guards'
// numbers, and (where Python and the shared checkers are at hand) what the server would make of the script.

#include "export/ScriptFrame.h"
#include "base/Exceptions.h"
#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "platform/Platform.h"
#include "support/ExportRunSupport.h"
#include "support/TableWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace kv;
using namespace kv::test;
namespace fs = std::filesystem;

namespace {

// What a script is made of, read back from its lines: the records of each INSERT statement in order, and
// after which statement (counted over the whole script) each break stands, with its guard's number.
struct ScriptShape {
    std::vector<std::uint64_t> statements;
    std::vector<std::pair<std::size_t, std::uint64_t>> breaks; // (statements before it, guard number)
    std::vector<std::string> lastLines; // the last 11 lines: the closing break and lines
};

ScriptShape shapeOf(const std::string& script)
{
    ScriptShape shape;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < script.size()) {
        const std::size_t end = script.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << at;
        if (end == std::string::npos)
            break;
        lines.push_back(script.substr(at, end - at));
        at = end + 2;
    }
    const std::string guardStart = "IF @@TRANCOUNT <> ";
    for (const std::string& line : lines) {
        if (line.rfind("INSERT INTO ", 0) == 0)
            shape.statements.push_back(0);
        else if (line.rfind("(", 0) == 0)
            ++shape.statements.back();
        else if (line.rfind(guardStart, 0) == 0)
            shape.breaks.emplace_back(shape.statements.size(), std::stoull(line.substr(guardStart.size())));
    }
    for (std::size_t i = lines.size() >= 11 ? lines.size() - 11 : 0; i < lines.size(); ++i)
        shape.lastLines.push_back(lines[i]);
    return shape;
}

// The shared checkers of a written script, where they and Python are at hand (not under Wine).
std::string sharedTool(const std::string& name)
{
#ifdef _WIN32
    static_cast<void>(name);
    return {};
#else
    const fs::path tool = fs::path(KV_FIXTURES_DIR) / ".." / "tools" / name;
    if (!fs::exists(tool) || std::system("python3 --version >/dev/null 2>&1") != 0)
        return {};
    return tool.string();
#endif
}

struct ToolRun {
    int exitCode;
    std::string output;
};

ToolRun runTool(const std::string& command, const fs::path& folder)
{
#ifdef _WIN32
    static_cast<void>(command);
    static_cast<void>(folder);
    return { -1, "no shared checkers under Windows" };
#else
    const fs::path output = folder / "tool-output.txt";
    const int status = std::system((command + " >" + output.string() + " 2>&1").c_str());
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(output) };
#endif
}

// One table of the script: its name, how many records, and the length of each record's memo text.
struct TableOfMemos {
    std::string name;
    std::uint64_t records;
    std::size_t textLength; // 0: a table of one I field instead, holding 1 in every record
    std::uint64_t duplicateOf = 0; // a record (1-based) whose N repeats record 1's, 0 for none
};

class ScriptFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path()
            / ("kv-scriptframe-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void writeTables(const std::vector<TableOfMemos>& tables)
    {
        for (const TableOfMemos& table : tables) {
            std::string file = table.name + ".db";
            for (char& c : file)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            TableSpec spec;
            if (table.textLength == 0) {
                spec.fields = { { "N", 'I' } };
                writeTableFile((m_folder / file).string(), spec, table.records,
                    [](std::uint64_t) { return std::vector<Value> { Value::integer(1) }; });
                continue;
            }
            spec.fields = { { "N", 'I' }, { "Text", 'M', 11 } };
            const std::string text(table.textLength, 'a');
            writeTableFile((m_folder / file).string(), spec, table.records, [&](std::uint64_t i) {
                const std::uint64_t n = i + 1 == table.duplicateOf ? 1 : i + 1;
                return std::vector<Value> { Value::integer(static_cast<std::int64_t>(n)), Value::blob(text) };
            });
        }
    }

    // The whole script of the tables, framed as the export frames it.
    std::string exportTables(const std::vector<TableOfMemos>& tables, const ScriptLimits& limits = {})
    {
        writeTables(tables);
        TDatabase database;
        database.Params = { "path=" + m_folder.string() };
        database.Open();
        TQuery query(database);
        ScriptFile script;
        script.create(scriptPath());
        ScriptFrame frame(script, limits);
        frame.writeOpening();
        for (const TableOfMemos& table : tables)
            SQLFileCreate(query, script, table.name, nullptr, &frame);
        frame.writeClosing();
        script.close();
        database.Close();
        return readFile(scriptPath());
    }

    std::string scriptPath() const { return (m_folder / "KelvatropeV4Data.sql").string(); }

    fs::path m_folder;
};

const std::vector<std::string> kClosing = {
    "BEGIN TRANSACTION",
    "GO",
    "",
    "GO",
    "WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION",
    "SET XACT_ABORT OFF",
    "DECLARE @RC int",
    "EXECUTE @RC=[dbo].[uspIMPORT_ALL]",
    "GO",
    "SET NOEXEC OFF",
    "GO",
};

} // namespace

// The rules at a thousandth of the export's sizes, so that the cases stay small: statements of 8 KiB and
// batches of 32 KiB. A memo of 1,000 letters is a RowText of 1,004 or 1,005 bytes with its number: nine of
// them pass 8 KiB, and the fourth statement of nine passes 32 KiB of the batch.
const ScriptLimits kSmallLimits { 8 * 1024, 32 * 1024, 100'000'000, 1'000'000'000 };

TEST_F(ScriptFrameTest, StatementsEndAt901RecordsOrAtTheirSizeAndBatchesBreakAfterTheStatementThatPassesTheirs)
{
    struct Case {
        const char* what;
        std::vector<TableOfMemos> tables;
        std::vector<std::uint64_t> statements;
        std::vector<std::pair<std::size_t, std::uint64_t>> breaks;
        ScriptLimits limits = kSmallLimits;
    };
    const Case cases[] = {
        { "a table of one-byte values: the 901 rule alone", { { "Appitems", 2000, 0 } }, { 901, 901, 198 },
            { { 3, 2 } } },
        { "a statement cut by size", { { "Appitems", 20, 1000 } }, { 9, 9, 2 }, { { 3, 2 } } },
        { "values that reach the size exactly end their statement", { { "Appitems", 3, 4096 - 4 } }, { 2, 1 },
            { { 2, 2 } } },
        { "a break after the statement that passes the batch's size, none before, and the closing one",
            { { "Appitems", 40, 1000 } }, { 9, 9, 9, 9, 4 }, { { 4, 2 }, { 5, 3 } } },
        { "the closing break is the one the rule has just written", { { "Appitems", 36, 1000 }, { "Appclose", 0, 0 } },
            { 9, 9, 9, 9 }, { { 4, 2 } } },
        { "the batches go on across tables, the guards counting up",
            { { "Appitems", 36, 1000 }, { "Appclose", 0, 0 }, { "Appacc", 38, 1000 } }, { 9, 9, 9, 9, 9, 9, 9, 9, 2 },
            { { 4, 2 }, { 8, 3 }, { 9, 4 } } },
        { "the export's own sizes: 8 MiB statements, 32 MiB batches", { { "Appitems", 40, 1'000'000 } },
            { 9, 9, 9, 9, 4 }, { { 4, 2 }, { 5, 3 } }, ScriptLimits {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const ScriptShape shape = shapeOf(exportTables(c.tables, c.limits));
        EXPECT_EQ(shape.statements, c.statements);
        EXPECT_EQ(shape.breaks, c.breaks);
        std::vector<std::string> closing = kClosing;
        closing[2] = breakGuard(c.breaks.back().second);
        EXPECT_EQ(shape.lastLines, closing);
    }
}

TEST_F(ScriptFrameTest, AScriptOfEmptyTablesIsTheFrameAlone)
{
    const std::string script = exportTables({ { "Appitems", 0, 0 }, { "Appclose", 0, 0 } });
    std::string expected;
    for (const std::string_view line : kOpeningLines)
        expected += std::string(line) + "\r\n";
    for (std::string line : kClosing)
        expected += (line.empty() ? breakGuard(2) : line) + "\r\n";
    EXPECT_EQ(script, expected);
}

TEST(ScriptFrame, ABatchPast100MillionBytesIsNotedAndOnePastAMilliardFails)
{
    ScriptFile nowhere;
    nowhere.create(platform::kNullDevice);
    ScriptFrame frame(nowhere);
    frame.writeOpening();
    const std::uint64_t large = ScriptLimits {}.largeBatchBytes;
    const std::uint64_t longest = ScriptLimits {}.longestBatchBytes;
    const std::string part(std::size_t { 16 } * 1024 * 1024, 'x');
    std::uint64_t record = 0;
    while (nowhere.bytesWritten() <= large) {
        EXPECT_FALSE(frame.largeBatch().has_value());
        nowhere.write(part);
        frame.checkBatchSize("Appres", ++record);
    }
    ASSERT_TRUE(frame.largeBatch().has_value());
    EXPECT_EQ(frame.largeBatch()->table, "Appres");
    EXPECT_EQ(frame.largeBatch()->record, 6U);
    try {
        while (nowhere.bytesWritten() <= longest + part.size()) {
            nowhere.write(part);
            frame.checkBatchSize("Approoms", ++record);
        }
        ADD_FAILURE() << "a batch of " << nowhere.bytesWritten() << " bytes was taken";
    } catch (const Exception& error) {
        EXPECT_GT(nowhere.bytesWritten(), longest);
        EXPECT_LE(nowhere.bytesWritten(), longest + part.size());
        EXPECT_NE(std::string(error.what()).find("longer than 1,000,000,000 bytes"), std::string::npos);
    }
    // The first table and record whose batch passed the mark stay the ones named.
    EXPECT_EQ(frame.largeBatch()->table, "Appres");
    nowhere.abandon();
}

// A record of one blob of 50 MB is 100 MB of hexadecimal digits in the script, in one batch.
TEST_F(ScriptFrameTest, TheTableAndRecordWhoseBatchPasses100MillionBytesAreInItsFigures)
{
    TableSpec spec;
    spec.fields = { { "N", 'I' }, { "Picture", 'G', 11 } };
    writeTableFile((m_folder / "appres.db").string(), spec, 3, [](std::uint64_t i) {
        return std::vector<Value> { Value::integer(static_cast<std::int64_t>(i)),
            Value::blob(std::string(i == 1 ? 50'000'000 : 10, '\x7f')) };
    });
    TDatabase database;
    database.Params = { "path=" + m_folder.string() };
    database.Open();
    TQuery query(database);
    ScriptFile nowhere;
    nowhere.create(platform::kNullDevice);
    ScriptFrame frame(nowhere);
    frame.writeOpening();
    const TableFigures figures = SQLFileCreate(query, nowhere, "Appres", nullptr, &frame);
    ASSERT_TRUE(figures.largeBatchRecord.has_value());
    EXPECT_EQ(*figures.largeBatchRecord, 2U);
    nowhere.abandon();
    database.Close();
}

// The shared checkers: the line grammar, and a load modelling the server's transactions in which a middle
// batch fails at run time (a duplicate key) or does not compile (a column the server's table lacks).
TEST_F(ScriptFrameTest, ASharedCheckerAcceptsTheScriptAndALoadThatFailsInAMiddleBatchLeavesTheTablesAsTheyWere)
{
    const std::string lint = sharedTool("tsql_format_lint");
    const std::string load = sharedTool("tsql_sqlite_load");
    if (lint.empty() || load.empty())
        GTEST_SKIP() << "the shared checkers or python3 are not at hand";
    exportTables({ { "Appitems", 36, 1000 }, { "Appclose", 38, 1000, 30 } }, kSmallLimits);
    const ToolRun linted = runTool("python3 " + lint + " " + scriptPath(), m_folder);
    EXPECT_EQ(linted.exitCode, 0) << linted.output;
    EXPECT_NE(linted.output.find("(3 breaks)"), std::string::npos) << linted.output;

    const std::string before
        = "INSERT INTO Appitems VALUES (7, 'before'); INSERT INTO Appclose VALUES (7, 'before');\n";
    struct Case {
        const char* what;
        std::string schema; // empty: no schema, the load completes
        int exitCode;
    };
    const Case cases[] = {
        { "no failure", "", 0 },
        { "a duplicate key in the second batch",
            "CREATE TABLE Appitems(N INTEGER PRIMARY KEY, Text); CREATE TABLE Appclose(N INTEGER PRIMARY KEY, Text);\n"
                + before,
            1 },
        { "a column the server lacks in the second batch",
            "CREATE TABLE Appitems(N INTEGER, Text); CREATE TABLE Appclose(N INTEGER);\n"
            "INSERT INTO Appitems VALUES (7, 'before'); INSERT INTO Appclose VALUES (7);\n",
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string command = "python3 " + load + " " + scriptPath();
        if (!c.schema.empty()) {
            std::ofstream(m_folder / "schema.sql") << c.schema;
            command += " --schema " + (m_folder / "schema.sql").string();
        }
        const ToolRun run = runTool(command, m_folder);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.exitCode == 0) {
            EXPECT_NE(run.output.find("EXECUTE: line"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("ran"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(run.output.find("not run"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("as they were"), std::string::npos) << run.output;
        }
    }
}
