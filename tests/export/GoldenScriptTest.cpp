// The fixture folders exported table by table, in the export order, with the three closing lines, compared
// byte for byte with the script that an independent implementation wrote for each. A folder whose
// expected/FAIL.txt says it must fail has to throw.

#include "base/Exceptions.h"
#include "data/Database.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 8> kTables { "Appitems", "Appclose", "Appacc", "AppChg", "Appchgst", "Appres",
    "Appbldgadd", "Approoms" };

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string shortened(const std::string& line)
{
    constexpr std::size_t kShown = 160;
    return line.size() <= kShown ? line : line.substr(0, kShown) + "... (" + std::to_string(line.size()) + " bytes)";
}

// Empty when equal; else the number and both versions of the first line that differs.
std::string firstDifference(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return {};
    std::istringstream a(actual);
    std::istringstream e(expected);
    std::string lineA;
    std::string lineE;
    for (int number = 1;; ++number) {
        const bool gotA = static_cast<bool>(std::getline(a, lineA));
        const bool gotE = static_cast<bool>(std::getline(e, lineE));
        if (!gotA && !gotE)
            return "the files differ in their last bytes";
        if (!gotA || !gotE || lineA != lineE) {
            std::ostringstream out;
            out << "line " << number << " differs:\n  ours:     " << (gotA ? shortened(lineA) : "<end of file>")
                << "\n  expected: " << (gotE ? shortened(lineE) : "<end of file>");
            return out.str();
        }
    }
}

// The script of the folder's eight tables, written to `scriptPath`. Throws what SQLFileCreate throws.
void exportFolder(const fs::path& sourceFolder, const std::string& scriptPath)
{
    TDatabase database;
    database.Params = { "path=" + sourceFolder.string() };
    database.Open();
    TQuery query(database);
    ScriptFile script;
    script.create(scriptPath);
    try {
        for (const char* table : kTables)
            SQLFileCreate(query, script, table);
    } catch (const Exception&) {
        script.abandon();
        throw;
    }
    script.writeLine("DECLARE @RC int");
    script.writeLine("EXECUTE @RC=[dbo].[uspIMPORT_ALL]");
    script.writeLine("GO");
    script.close();
    database.Close();
}

constexpr std::array<const char*, 13> kSets { "all-empty", "blobs", "bytes-nul", "large", "more-3x-demo",
    "more-dates-graphics", "scalar-types", "versions-codepages", "fail-encrypted", "fail-encrypted-5x",
    "fail-encrypted-memo", "fail-missing-mb", "fail-short-mb" };

class GoldenScript : public testing::TestWithParam<const char*> { };

} // namespace

TEST_P(GoldenScript, MatchesTheExpectedScript)
{
    const fs::path set = fs::path(KV_FIXTURES_DIR) / "exports" / GetParam();
    if (!fs::is_directory(set))
        GTEST_SKIP() << "the fixture folder " << set << " is not here";
    const std::string scriptPath
        = (fs::temp_directory_path() / ("kv-golden-" + std::to_string(::getpid()) + "-" + GetParam() + ".sql"))
              .string();
    const fs::path expectedScript = set / "expected" / "KelvatropeV4Data.sql";
    if (fs::exists(set / "expected" / "FAIL.txt")) {
        try {
            exportFolder(set / "V4SourceFiles", scriptPath);
            ADD_FAILURE() << "the export of " << GetParam()
                          << " succeeded; it must fail: " << contentsOf(set / "expected" / "FAIL.txt");
        } catch (const Exception& error) {
            // Our text begins with the other implementation's: the same file, record, field and cause.
            std::string expected = contentsOf(set / "expected" / "FAIL.txt");
            while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
                expected.pop_back();
            EXPECT_EQ(error.message().substr(0, expected.size()), expected);
            RecordProperty("failure", error.message());
            std::cout << "  " << GetParam() << " fails as it must: " << error.message() << "\n";
        }
    } else {
        ASSERT_TRUE(fs::exists(expectedScript)) << expectedScript;
        exportFolder(set / "V4SourceFiles", scriptPath);
        const std::string difference = firstDifference(contentsOf(scriptPath), contentsOf(expectedScript));
        EXPECT_TRUE(difference.empty()) << GetParam() << ": " << difference;
    }
    std::error_code ignored;
    fs::remove(scriptPath, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenScript, testing::ValuesIn(kSets), [](const testing::TestParamInfo<const char*>& param) {
        std::string name = param.param;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST(GoldenScripts, EveryFixtureFolderIsExported)
{
    const fs::path exports = fs::path(KV_FIXTURES_DIR) / "exports";
    if (!fs::is_directory(exports))
        GTEST_SKIP() << "the fixture folder " << exports << " is not here";
    for (const fs::directory_entry& entry : fs::directory_iterator(exports)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(kSets.begin(), kSets.end(), name), kSets.end()) << name << " is not in the list";
    }
}
