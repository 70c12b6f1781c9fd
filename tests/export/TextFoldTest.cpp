// Text values folded to ASCII from the characters of their table's code page, through the data layer and
// the rendering, over tables that the test writer builds.

#include "data/CodePageTables.h"
#include "data/Database.h"
#include "export/RowText.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "export/TextReport.h"
#include "platform/Platform.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"
#include "support/TextReportExpect.h"
#include "support/WrittenQuery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kv;
using kv::test::Value;
using kv::test::WrittenQuery;

// The RowText of the one record of a table of one field, written with the given page and sort order.
std::string renderedAlone(char letter, std::uint16_t codePage, const std::string& sortOrder, const std::string& stored)
{
    kv::test::TableSpec spec;
    spec.codePage = codePage;
    spec.sortOrderName = sortOrder;
    spec.fields = { { "Value", letter, letter == 'A' ? 60 : 20 } };
    WrittenQuery written(spec, { { letter == 'A' ? Value::text(stored) : Value::blob(stored) } });
    TextBuffer row;
    renderRowText(written.open(), row);
    return row.str();
}

TEST(TextFold, LettersKeepTheirBaseLetterFromTheTablesCodePage)
{
    struct Case {
        const char* what;
        char letter;
        std::uint16_t codePage;
        const char* sortOrder;
        std::string stored;
        const char* written;
    };
    const Case cases[] = {
        { "accented letters", 'A', 1252, "ANSIINTL", "Guaruj\xE1, S\xE3o Paulo, Montr\xE9\x61l",
            "'Guaruja Sao Paulo Montreal'" },
        { "letters spelled out", 'A', 1252, "ANSIINTL", "\xC6sir \xDF \xDEorn \x8C\x9C \xF8",
            "'AEsir ss THorn OEoe o'" },
        { "no-break space, dashes, ellipsis", 'A', 1252, "ANSIINTL", "a\xA0\xA0\x62 \x96 c\x97\x64\x85",
            "'a b - c-d...'" },
        { "characters without a replacement", 'A', 1252, "ANSIINTL", "\xA9 1\xBD \x80\x35 N\xBA", "'1 5 N'" },
        { "nothing left", 'A', 1252, "ANSIINTL", "\xA9\xA0\x80", "null" },
        { "cp852: letters Windows-1252 lacks", 'A', 852, "intl", "\x9D\xA2\x64\xAB \xA5\xA9", "'Lodz ae'" },
        { "cp437: letters, box drawing dropped", 'A', 437, "ascii", "Caf\x82 \xE1 \xCE|", "'Cafe ss |'" },
        { "cp866: Cyrillic dropped", 'A', 866, "cyrr", "\x8C\xAE\xE1\xAA\xA2\xA0 1", "'1'" },
        { "Roman-8 (code page 0, BLROM800)", 'A', 0, "BLROM800", "\xD3r\xD6", "'AEro'" },
        { "code page 0 otherwise: not known", 'A', 0, "ascii", "\xD3r\xD6", "'r'" },
        { "double-byte 936: only ASCII", 'A', 936, "china", "x\xC4\xE3y", "'xy'" },
        { "cp857: Turkish letters, the dotted capital I too", 'A', 857, "intl",
            "\x98LKADAM \x9E\x98\x9EL\x98 \x9A\xA6\x80\x8D", "'ILKADAM SISLI UGCi'" },
        { "cp775: Baltic letters", 'A', 775, "intl", "Kaunas \xBEiauliai Klaip\xD3\x64\x61",
            "'Kaunas Siauliai Klaipeda'" },
        { "cp861: Icelandic letters", 'A', 861, "intl", "\x8D\xA2r\x8Cur", "'THordur'" },
        { "cp864: bytes below 128 stay ASCII, the percent sign too", 'A', 864, "intl", "50% \xC1\xA5", "'50%'" },
        { "cp874: Thai dropped, the ellipsis kept", 'A', 874, "intl", "\xA1\xA1 ok\x85", "'ok...'" },
        { "cp737: Greek dropped", 'A', 737, "intl", "\x80\x81 1", "'1'" },
        { "cp855: Cyrillic dropped", 'A', 855, "intl", "\xA1\x80 2", "'2'" },
        { "cp862: Hebrew dropped", 'A', 862, "intl", "\x80 3", "'3'" },
        // Russian cp1251 text in a table that says 1252 comes out as the Latin letters of those bytes.
        { "mislabelled table", 'A', 1252, "ANSIINTL", "\xC3\xEE\xF1\xF2\xE8\xED\xE8\xF6\xE0", "'Ainoeieoa'" },
        { "memo", 'M', 850, "intl", "Gar\x87on\r\n\x82t\x82", "'Garcon ete'" },
        { "blob: no code page, not folded", 'B', 1252, "ANSIINTL", "Caf\xE9 \xC6", "'Caf'" },
        { "formatted memo: not folded", 'F', 1252, "ANSIINTL", "Caf\xE9 \xC6", "'Caf'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderedAlone(c.letter, c.codePage, c.sortOrder, c.stored), c.written) << c.what;
}

TEST(TextFold, TheFoldOfEachPageIsTheFoldTableOfItsCharacters)
{
    // The table the fold was generated from, as the project was given it.
    const std::string path = std::string(KV_FIXTURES_DIR) + "/../ascii-fold.tsv";
    std::ifstream in(path);
    if (!in)
        GTEST_SKIP() << "no fold table at " << path;
    std::map<char32_t, std::string> fold;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        const std::size_t tab3 = line.find('\t', tab2 + 1);
        fold[static_cast<char32_t>(std::stoul(line.substr(2, tab1 - 2), nullptr, 16))]
            = line.substr(tab2 + 1, tab3 - tab2 - 1);
    }
    ASSERT_GT(fold.size(), 100U);
    for (const codepage::SingleBytePage& page : codepage::singleBytePages()) {
        for (std::size_t i = 0; i < 128; ++i) {
            const auto found = fold.find(page.characters[i]);
            EXPECT_EQ(page.ascii[i], found == fold.end() ? std::string() : found->second)
                << "code page " << page.number << ", byte " << i + 128;
        }
    }
}

} // namespace

namespace {

// The report of rendering every record of a table written with `spec`.
kv::TextReport reportOf(const kv::test::TableSpec& spec, const std::vector<std::vector<Value>>& records)
{
    WrittenQuery written(spec, records);
    kv::TextReport report;
    RowRenderer renderer(written.open(), &report);
    TextBuffer row;
    for (; !written.query().Eof(); written.query().Next())
        renderer.render(row);
    return report;
}

} // namespace

TEST(CleaningReport, CountsEachKindOfChangeWithItsFirstExample)
{
    kv::test::TableSpec spec;
    spec.codePage = 852;
    spec.sortOrderName = "intl";
    spec.fields = { { "Miasto", 'A', 40 }, { "Notes", 'M', 20 }, { "Data", 'B', 20 } };
    const std::vector<std::vector<Value>> records = {
        // Punctuation removed (a quote, a comma, brackets); blanks, line breaks and a tab only trimmed.
        { Value::text("  O'Brien, [Pat] "), Value::blob("\r\nfirst\r\nsecond\t"), Value::blank() },
        // Replaced (Ł, ó, ź), and dropped without a replacement (the box-drawing ╬, and a tab between words).
        { Value::text("\x9D\xA2\x64\xAB"), Value::blob("a\tb \xCE"), Value::blob("ok") },
        // Nothing left: a box-drawing character alone; quote marks alone. A no-break space alone is only
        // a blank.
        { Value::text("\xCE"), Value::blob("''"), Value::blob("\xFF") },
        { Value::text("\x9D\xCE"), Value::blob("Caf\x82 \xCE"), Value::blob("\xFF") },
        // A letter replaced and a comma made a blank: both kinds. A comma alone: only null.
        { Value::text("Jos\x82, Ana"), Value::blob(","), Value::blank() },
    };
    const kv::TextReport report = reportOf(spec, records);
    kv::test::expectFirstChange(report.replaced, 4, "Miasto", 2, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "'Lodz'");
    // Record 4 counts in both: its name and its note each have a letter replaced and lose ╬; its blob,
    // like record 3's, becomes null. The tab is shown as an escape.
    kv::test::expectFirstChange(report.dropped, 3, "Notes", 2, "a\\tb \xE2\x95\xAC", "'ab'");
    kv::test::expectFirstChange(report.punctuation, 2, "Miasto", 1, "  O'Brien, [Pat] ", "'OBrien Pat'");
    kv::test::expectFirstChange(report.nulled, 5, "Miasto", 3, "\xE2\x95\xAC", "null");
    EXPECT_FALSE(report.substitution);
}

TEST(CleaningReport, FindsTheFirstDollarParenthesisAsWritten)
{
    kv::test::TableSpec spec;
    spec.fields = { { "Price", 'A', 20 }, { "Notes", 'M', 11 } };
    // "$ (" and "$" at the end of a value are not a variable; "$'(" is once the quote is removed, and a
    // memo stored in the .mb is read in pieces.
    const std::vector<std::vector<Value>> records = {
        { Value::text("$ (USD) $"), Value::blob("($)") },
        { Value::text("12 USD"), Value::blob(std::string(70000, 'x') + "$'(USD)") },
        { Value::text("$(USD)"), Value::blank() },
    };
    const kv::TextReport report = reportOf(spec, records);
    ASSERT_TRUE(report.substitution.has_value());
    EXPECT_EQ(report.substitution->field, "Notes");
    EXPECT_EQ(report.substitution->record, 2U);

    // Across the pieces of a value, as written: "$" ending one piece, "(" beginning the next.
    for (const auto& [second, found] :
        { std::pair { "(b", true }, std::pair { " (b", false }, std::pair { "'(", true } }) {
        TextBuffer row;
        TextCleaning cleaning;
        cleaning.feed(row, "a$");
        cleaning.feed(row, second);
        EXPECT_EQ(cleaning.finish(row).substitution, found) << row;
    }

    // A field's name is written as it stands: record 0 is the name.
    spec.fields = { { "Cost$(x)", 'A', 20 } };
    WrittenQuery written(spec, { { Value::text("1") } });
    const kv::test::TempFolder folder;
    ScriptFile script;
    script.create(platform::joinPath(folder.path(), "script.sql"));
    const TableFigures figures = SQLFileCreate(written.open(), script, "Appres");
    script.close();
    ASSERT_TRUE(figures.text.substitution.has_value());
    EXPECT_EQ(figures.text.substitution->field, "Cost$(x)");
    EXPECT_EQ(figures.text.substitution->record, 0U);
}

TEST(CleaningReport, AMislabelledTableShowsBothFormsOfItsText)
{
    // Russian cp1251 text in a table that says 1252: the example shows the Latin letters read and written.
    kv::test::TableSpec spec;
    spec.fields = { { "Hotel", 'A', 20 } };
    const kv::TextReport report
        = reportOf(spec, { { Value::text("\xC3\xEE\xF1\xF2\xE8\xED\xE8\xF6\xE0") }, { Value::text("\xCC\xE8\xF0") } });
    kv::test::expectFirstChange(report.replaced, 2, "Hotel", 1,
        "\xC3\x83\xC3\xAE\xC3\xB1\xC3\xB2\xC3\xA8\xC3\xAD\xC3\xA8\xC3\xB6\xC3\xA0", "'Ainoeieoa'");
    EXPECT_EQ(report.dropped.values, 0U);
}
