// The fixture folders exported by the export run, compared byte for byte with the script that an
// independent implementation wrote for each. A folder whose expected/FAIL.txt says it must fail has to
// throw. And what the run reports of the cleaning, on real tables.

#include "base/Exceptions.h"
#include "export/ExportRun.h"
#include "support/ExportRunSupport.h"
#include "support/TextReportExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using namespace kv;
using kv::test::readFile;
namespace fs = std::filesystem;

namespace {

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

// The script of the folder's eight tables, written to `scriptPath` by the export run of the window.
// Returns what the run wrote of each table; throws its ExportFailure.
std::vector<TableResult> exportFolder(const fs::path& sourceFolder, const std::string& scriptPath)
{
    ExportSession session;
    const FormCreateResult check = session.FormCreate(sourceFolder.string(), scriptPath);
    if (!check.exportEnabled)
        throw Exception(check.message.value_or("the folder is not connected"));
    kv::test::RecordingWindow window;
    session.ConvertBtnClick(window);
    return session.LastRun();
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
                          << " succeeded; it must fail: " << readFile(set / "expected" / "FAIL.txt");
        } catch (const Exception& error) {
            // Our text begins with the other implementation's: the same file, record, field and cause.
            std::string expected = readFile(set / "expected" / "FAIL.txt");
            while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
                expected.pop_back();
            EXPECT_EQ(error.message().substr(0, expected.size()), expected);
            RecordProperty("failure", error.message());
            std::cout << "  " << GetParam() << " fails as it must: " << error.message() << "\n";
        }
    } else {
        ASSERT_TRUE(fs::exists(expectedScript)) << expectedScript;
        exportFolder(set / "V4SourceFiles", scriptPath);
        const std::string difference = firstDifference(readFile(scriptPath), readFile(expectedScript));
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

namespace {

const TableResult& resultOf(const std::vector<TableResult>& run, const std::string& table)
{
    const auto found = std::find_if(run.begin(), run.end(), [&](const TableResult& r) { return r.table == table; });
    if (found == run.end())
        throw std::runtime_error("no table " + table + " in the run");
    return *found;
}

} // namespace

TEST(CleaningReport, CountsWhatTheCleaningChangedInRealTables)
{
    const fs::path exports = fs::path(KV_FIXTURES_DIR) / "exports";
    if (!fs::is_directory(exports))
        GTEST_SKIP() << "the fixture folder " << exports << " is not here";
    const kv::test::TempFolder out;

    // large: six accented cities in Appacc, nothing else changed anywhere.
    const std::vector<TableResult> large = exportFolder(exports / "large" / "V4SourceFiles", out.path() + "/large.sql");
    ASSERT_EQ(large.size(), 8U);
    for (const TableResult& result : large) {
        const TextReport& text = result.figures.text;
        EXPECT_EQ(text.replaced.values, result.table == "Appacc" ? 6U : 0U) << result.table;
        EXPECT_EQ(text.dropped.values + text.nulled.values, 0U) << result.table;
        EXPECT_FALSE(text.substitution) << result.table;
    }
    kv::test::expectFirstChange(
        resultOf(large, "Appacc").figures.text.replaced, 6, "Cities", 98, "San Jos\xC3\xA9", "'San Jose'");

    // versions-codepages: Roman-8 "Š½ƒ¶" keeps S and f and loses ½ and ¶; the double-byte table's memos
    // lose every character above 127, each byte shown as \xNN as read.
    const std::vector<TableResult> pages
        = exportFolder(exports / "versions-codepages" / "V4SourceFiles", out.path() + "/pages.sql");
    const TextReport& roman8 = resultOf(pages, "Appchgst").figures.text;
    const std::string roman8Read = "\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6";
    kv::test::expectFirstChange(roman8.replaced, 1, "A", 1, roman8Read, "'Sf'");
    kv::test::expectFirstChange(roman8.dropped, 1, "A", 1, roman8Read, "'Sf'");
    const TextReport& china = resultOf(pages, "Appbldgadd").figures.text;
    EXPECT_EQ(china.dropped.values, 2U);
    ASSERT_TRUE(china.dropped.first.has_value());
    EXPECT_EQ(china.dropped.first->asRead.substr(0, 2), "\\x");
    EXPECT_EQ(china.replaced.values, 0U);
}
