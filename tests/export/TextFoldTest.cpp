// Text values folded to ASCII from the characters of their table's code page, through the data layer and
// the rendering, over tables that the test writer builds.

#include "data/CodePageTables.h"
#include "data/Database.h"
#include "export/RowText.h"
#include "platform/Platform.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using namespace kv;
using kv::test::Value;

// The RowText of the one record of a table of one field, written with the given page and sort order.
std::string renderedAlone(char letter, std::uint16_t codePage, const std::string& sortOrder, const std::string& stored)
{
    kv::test::TableSpec spec;
    spec.codePage = codePage;
    spec.sortOrderName = sortOrder;
    spec.fields = { { "Value", letter, letter == 'A' ? 60 : 20 } };
    const Value value = letter == 'A' ? Value::text(stored) : Value::blob(stored);
    kv::test::TempFolder folder;
    kv::test::saveTable(kv::test::writeTable(spec, { { value } }), platform::joinPath(folder.path(), "appres.db"));
    TDatabase database;
    database.Params = { "path=" + folder.path() };
    TQuery query(database);
    query.SQL = { "select * from appres" };
    query.Open();
    std::string row;
    renderRowText(query, row);
    return row;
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
