// The export's way to the values (RowRenderer over AppendAsString and ReadAsString, large values in
// pieces) against the plain one (renderRowText over each field's AsString).

#include "data/Database.h"
#include "export/RowText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// `text` cut at random places into pieces of 0 to `longest` bytes.
std::vector<std::string_view> randomPieces(std::string_view text, std::mt19937& random, std::size_t longest)
{
    std::vector<std::string_view> pieces;
    std::uniform_int_distribution<std::size_t> length(0, longest);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(length(random), text.size() - at);
        pieces.push_back(text.substr(at, n));
        at += n;
    }
    return pieces;
}

TEST(RowPieces, CleaningAndHexGiveTheSameBytesInPiecesAsWhole)
{
    // Texts of the bytes the cleaning treats apart (blanks, commas, line breaks, quotes, brackets, control
    // and high bytes, folded or not, tabs) among letters and the words True and False, with runs of blanks that cross
    // the edges between pieces.
    const std::vector<std::string> atoms { " ", "   ", ",", "\r\n", "\n", "\r", "'", "\"", "[", "]", "\t", "\x01",
        "\xE9", "\x85", "\xA0", "\xC6", "\x7F", "a", "Zq", "True", "FALSE", "false", "O'Brien, Pat",
        std::string(40, ' ') };
    std::mt19937 random(1218);
    std::uniform_int_distribution<std::size_t> pick(0, atoms.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = round % 40;
        for (int i = 0; i < count; ++i)
            text += atoms[pick(random)];

        TextBuffer whole;
        appendValue(whole, ftMemo, text);
        TextBuffer pieced;
        TextCleaning cleaning;
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            cleaning.feed(pieced, piece);
        cleaning.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";

        // Folded to ASCII: é e, the ellipsis "...", the no-break space a blank, Æ AE.
        const codepage::AsciiFold& western = codepage::Converter::forTable(1252, "ANSIINTL").ascii();
        whole.clear();
        appendValue(whole, ftMemo, text, western);
        pieced.clear();
        TextCleaning folding(western);
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            folding.feed(pieced, piece);
        folding.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";

        whole.clear();
        appendValue(whole, ftGraphic, text);
        pieced.clear();
        HexLiteral literal;
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            literal.feed(pieced, piece);
        literal.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";
    }
}

#ifdef KV_FIXTURES_DIR
// Every table of every export set of the fixtures: each value's AppendAsString and ReadAsString give its
// AsString, and each record's RowText is the same by both ways (text of ftString and ftMemo as stored,
// with its page's fold), or both fail with the same message.
TEST(RowRenderer, GivesTheRowTextOfTheFieldsAsStringOnEveryFixtureTable)
{
    const fs::path exports = fs::path(KV_FIXTURES_DIR) / "exports";
    if (!fs::exists(exports))
        GTEST_SKIP() << "no fixtures at " << exports;
    std::size_t records = 0;
    for (const fs::directory_entry& set : fs::directory_iterator(exports)) {
        const fs::path folder = set.path() / "V4SourceFiles";
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            std::string name = file.path().filename().string();
            if (name.size() < 4 || (name.substr(name.size() - 3) != ".db" && name.substr(name.size() - 3) != ".DB"))
                continue;
            name = name.substr(0, name.size() - 3);
            TDatabase database;
            database.Params = { "path=" + folder.string() };
            TQuery query(database);
            query.SQL = { "select * from " + name };
            try {
                query.Open();
            } catch (const std::exception&) {
                continue; // a table that cannot be opened has no values (the golden tests cover its message)
            }
            RowRenderer renderer(query);
            TextBuffer row;
            for (; !query.Eof(); query.Next(), ++records) {
                std::vector<std::string> texts;
                std::vector<std::string> stored; // of ftString and ftMemo, folded from the table's code page
                std::vector<FieldText> fields;
                TextBuffer plainRow;
                std::string plainError;
                try {
                    for (int i = 0; i < query.FieldCount(); ++i) {
                        TField& field = query.Fields(i);
                        texts.push_back(field.AsString());
                        TextBuffer appended("x");
                        field.AppendAsString(appended);
                        ASSERT_EQ(appended, "x" + texts.back()) << set.path() << " " << name << " field " << i;
                        std::string pieces;
                        field.ReadAsString([&pieces](std::string_view piece) { pieces += piece; });
                        ASSERT_EQ(pieces, texts.back()) << set.path() << " " << name << " field " << i;
                        stored.push_back(field.StoredText());
                    }
                    for (int i = 0; i < query.FieldCount(); ++i) {
                        const auto at = static_cast<std::size_t>(i);
                        const TFieldType type = query.Fields(i).DataType();
                        if (type == ftString || type == ftMemo)
                            fields.push_back({ type, stored[at], &query.CodePage().ascii() });
                        else
                            fields.push_back({ type, texts[at] });
                    }
                    renderRowText(fields, plainRow);
                } catch (const std::exception& e) {
                    plainError = e.what();
                }
                std::string renderedError;
                try {
                    renderer.render(row);
                } catch (const std::exception& e) {
                    renderedError = e.what();
                }
                ASSERT_EQ(renderedError, plainError) << set.path() << " " << name;
                if (plainError.empty()) {
                    ASSERT_EQ(row, plainRow) << set.path() << " " << name << " record " << query.RecNo();
                }
            }
        }
    }
    EXPECT_GT(records, 40000U);
}
#endif

} // namespace
