// Field names decoded from their table's code page and checked as the server compares column names, and
// the code page of a 3.x table told by its sort order, over tables that the test writer builds.

#include "base/Exceptions.h"
#include "data/CaseFold.h"
#include "data/CodePage.h"
#include "data/Database.h"
#include "support/TableWriter.h"
#include "support/WrittenQuery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kv;
using kv::test::TableSpec;
using kv::test::Value;
using kv::test::WrittenQuery;

// All fields get the same type because only their names matter here. The file version stays at the
// default of TableSpec, and a record written with this table needs one value for each name.
TableSpec tableOfNames(std::uint16_t codePage, const std::string& sortOrder, const std::vector<std::string>& names)
{
    TableSpec spec;
    spec.codePage = codePage;
    spec.sortOrderName = sortOrder;
    for (const std::string& name : names)
        spec.fields.push_back({ name, 'S' });
    return spec;
}

// The names are in field order, so comparing the whole list checks the order as well.
std::vector<std::string> namesOf(TQuery& query)
{
    std::vector<std::string> names;
    for (int i = 0; i < query.FieldCount(); ++i)
        names.push_back(query.Fields(i).FieldName());
    return names;
}

// The common end of the messages about two equal names; each case puts the field numbers and both
// names in front of it. Being a std::string, it can be joined to the literals with +.
const std::string kSameToTheServer
    = "have the same name to the server, which compares names without regard to letter case or trailing blanks";

// These names can all be read, so each table opens even when the server would refuse its columns.
// The objection comes from FieldNamesProblem() as a text, whereas a name that cannot be decoded
// makes Open itself throw, as the next test shows.
TEST(FieldNames, DecodedFromTheTablesCodePageAndCheckedAsTheServerComparesColumns)
{
    struct Case {
        const char* what;
        std::uint16_t codePage;
        const char* sortOrder;
        std::vector<std::string> stored;
        std::vector<std::string> utf8;
        std::string problem; // empty: none
    };
    const std::string long128(128, 'x');
    // Messages count fields from 1, and twins need not be neighbours: "Room" and "ROOM" are fields
    // 1 and 3. Names are compared after full case folding, so "Straße" and "STRASSE" both become
    // "strasse". Blanks at the end are ignored but one at the start counts, so "Name" and " Name"
    // stay apart. Literals such as "Stra\xE1" "e" are split because a hex escape takes every hex
    // digit that follows, and the e would become part of it.
    const Case cases[] = {
        { "ASCII names as they stand", 1252, "ANSIINTL", { "Room No", "a]b", " Lead" }, { "Room No", "a]b", " Lead" },
            "" },
        { "cp437", 437, "ascii",
            { "Mari\x82", "N\xF8",
                "Stra\xE1"
                "e" },
            { "Mari\xC3\xA9", "N\xC2\xB0",
                "Stra\xC3\x9F"
                "e" },
            "" },
        { "cp866", 866, "cyrr", { "\x88\xAC\xEF" }, { "\xD0\x98\xD0\xBC\xD1\x8F" }, "" }, // Имя
        { "cp857", 857, "intl", { "\x98LKADAM" }, { "\xC4\xB0LKADAM" }, "" }, // İLKADAM
        { "Roman-8", 0, "BLROM800", { "\xEB" }, { "\xC5\xA0" }, "" }, // Š
        { "a double-byte page with ASCII names", 936, "china", { "Code" }, { "Code" }, "" },
        { "names apart by a leading blank", 1252, "ANSIINTL", { "Name", " Name" }, { "Name", " Name" }, "" },
        { "a name of 128 characters", 1252, "ANSIINTL", { long128 }, { long128 }, "" },
        { "ASCII case twins", 1252, "ANSIINTL", { "Room", "Rate", "ROOM" }, { "Room", "Rate", "ROOM" },
            "fields 1 and 3, \"Room\" and \"ROOM\", " + kSameToTheServer },
        { "the same name twice", 1252, "ANSIINTL", { "Rate", "Rate" }, { "Rate", "Rate" },
            "fields 1 and 2, \"Rate\" and \"Rate\", " + kSameToTheServer },
        { "case twins beyond ASCII", 850, "intl", { "\x8Epfel", "\x84PFEL" }, { "\xC3\x84pfel", "\xC3\xA4PFEL" },
            "fields 1 and 2, \"\xC3\x84pfel\" and \"\xC3\xA4PFEL\", " + kSameToTheServer },
        { "sharp s folds to ss", 437, "ascii",
            { "Stra\xE1"
              "e",
                "STRASSE" },
            { "Stra\xC3\x9F"
              "e",
                "STRASSE" },
            "fields 1 and 2, \"Stra\xC3\x9F"
            "e\" and \"STRASSE\", "
                + kSameToTheServer },
        { "Cyrillic case twins", 866, "cyrr", { "\x88\xAC\xEF", "\x88\x8C\x9F" },
            { "\xD0\x98\xD0\xBC\xD1\x8F", "\xD0\x98\xD0\x9C\xD0\xAF" },
            "fields 1 and 2, \"\xD0\x98\xD0\xBC\xD1\x8F\" and \"\xD0\x98\xD0\x9C\xD0\xAF\", " + kSameToTheServer },
        { "trailing blanks", 1252, "ANSIINTL", { "Name", "x", "name  " }, { "Name", "x", "name  " },
            "fields 1 and 3, \"Name\" and \"name  \", " + kSameToTheServer },
        { "a name of blanks only", 1252, "ANSIINTL", { "Room", "   " }, { "Room", "   " },
            "the name of field 2, \"   \", is only blanks, which the server takes for no column name" },
        { "a name of 129 characters", 1252, "ANSIINTL", { "Room", long128 + "y" }, { "Room", long128 + "y" },
            "the name of field 2, \"" + long128 + "y\", has 129 characters, and the server takes at most 128" },
        // Counted before the trailing blanks are removed.
        { "128 characters and a trailing blank", 1252, "ANSIINTL", { long128 + " " }, { long128 + " " },
            "the name of field 1, \"" + long128 + " \", has 129 characters, and the server takes at most 128" },
        // Counted in characters, not in the bytes of UTF-8.
        { "128 letters beyond ASCII", 850, "intl", { std::string(128, '\x84') }, { [] {
             std::string utf8;
             // A loop, because the string constructor can repeat only a single byte and ä takes
             // two in UTF-8. The result has 128 characters in 256 bytes, so a limit counted in
             // bytes would wrongly refuse it.
             for (int i = 0; i < 128; ++i)
                 utf8 += "\xC3\xA4";
             return utf8;
         }() },
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One record of default values, as many as there are names; the values themselves are not
        // looked at.
        WrittenQuery written(tableOfNames(c.codePage, c.sortOrder, c.stored), { std::vector<Value>(c.stored.size()) });
        TQuery& query = written.open();
        // The names must be decoded correctly in the cases with a problem too, since the message
        // quotes them.
        EXPECT_EQ(namesOf(query), c.utf8);
        EXPECT_EQ(query.FieldNamesProblem().value_or(""), c.problem);
    }
}

// Open throws here, because a name with an unreadable byte cannot be given in UTF-8 at all. The
// message names the field, counted from 1, and the byte.
TEST(FieldNames, ANameThatCannotBeReadRefusesTheTableAtOpen)
{
    struct Case {
        const char* what;
        std::uint16_t codePage;
        const char* sortOrder;
        std::vector<std::string> stored;
        std::string message;
    };
    // It is the byte that is refused and not the page: "Code" alone passes under page 936 in the
    // test above, and here field 2 is the one named, with 0xC4, the first of its two bytes. The
    // wording tells three causes apart: a page the export does not read, a table that gives no
    // page, and a page that is read but has no character for the byte.
    const Case cases[] = {
        { "a double-byte page", 936, "china", { "Code", "\xC4\xE3" },
            "appres.db: the name of field 2 cannot be read: it holds the byte 0xC4, and the table's code page, 936, "
            "is not one the export reads" },
        { "an unknown page", 4711, "", { "Caf\xE9" },
            "appres.db: the name of field 1 cannot be read: it holds the byte 0xE9, and the table's code page, 4711, "
            "is not one the export reads" },
        { "code page 0 without Roman-8", 0, "ascii", { "A\xEB" },
            "appres.db: the name of field 1 cannot be read: it holds the byte 0xEB, and the table gives no code "
            "page (code page 0, sort order \"ascii\")" },
        { "a byte Thai leaves undefined", 874, "intl", { "Room", "x\xDB" },
            "appres.db: the name of field 2 cannot be read: its byte 0xDB is no character of code page 874" },
        { "a byte Windows-1252 leaves undefined", 1252, "ANSIINTL", { "\x81" },
            "appres.db: the name of field 1 cannot be read: its byte 0x81 is no character of code page 1252" },
        { "a control area of Roman-8", 0, "BLROM800", { "\x85" },
            "appres.db: the name of field 1 cannot be read: its byte 0x85 is no character of HP Roman-8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WrittenQuery written(tableOfNames(c.codePage, c.sortOrder, c.stored), { std::vector<Value>(c.stored.size()) });
        // Stays empty if Open does not throw, so the comparison below then fails and shows the
        // message that was expected. The table is written outside the try block, so an error from
        // the writer is not taken for the refusal.
        std::string message;
        try {
            written.open();
        } catch (const EDatabaseError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(FieldNames, FullCaseFoldingOfTheGeneratedTable)
{
    struct Case {
        // Can be longer than the text: ß gives two characters and U+0390 gives three, so folding
        // is not one character for one.
        std::u32string text;
        std::u32string folded;
    };
    // The cases aim at the edges of the table as well as at its special rows. U+0040 lies just
    // before A, the first row, and U+005B just after Z, so a search that is off by one would fold
    // them; U+1E921 must be found in the last row.
    const Case cases[] = {
        { U"Room 12", U"room 12" }, { U"Stra\u00DFe", U"strasse" }, // ß
        { U"\u1E9E", U"ss" }, // capital sharp s
        { U"\u0130", U"i\u0307" }, // İ: i and a combining dot
        { U"\u0131", U"\u0131" }, // ı folds to itself
        { U"\u0390", U"\u03B9\u0308\u0301" }, // ΐ, three characters
        { U"\u03A3\u03C3\u03C2", U"\u03C3\u03C3\u03C3" }, // Σσς
        { U"\u0418\u041C\u042F", U"\u0438\u043C\u044F" }, // ИМЯ
        { U"\uFB00", U"ff" }, // the last row of the Basic Multilingual Plane's ligatures
        { U"\U0001E921", U"\U0001E943" }, // the table's last row (Adlam)
        { U"\u0040\u005B", U"\u0040\u005B" }, // beside the first row, A
    };
    // The first character is printed as a number to tell which case failed, so no text may be
    // empty.
    for (const Case& c : cases)
        EXPECT_TRUE(casefold::caseFolded(c.text) == c.folded) << static_cast<std::uint32_t>(c.text[0]);
    const auto rows = casefold::caseFoldRows();
    // Strictly rising, so a character listed twice fails as well as one out of place. The loop
    // starts at 1 because each row is compared with the one before it.
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LT(rows[i - 1].character, rows[i].character) << "the rows are searched in their order";
}

// A 3.x table stores no code page; its sort order tells a Cyrillic one.
TEST(FieldNames, TheSortOrderOfA3xTableTellsItsCodePage)
{
    struct Case {
        std::uint8_t version;
        std::uint8_t sortOrder;
        std::uint16_t codePageAt0x6A; // written for 4.x and later only
        std::uint16_t codePage;
        std::string name; // of "\x88\xAC\xEF", Имя in cp866
    };
    // The same three bytes are read in each case, so the name shows which page was used. Pages 437
    // and 850 agree on the first two, ê and ¼, and differ only in 0xEF, which is ∩ in 437 and ´ in
    // 850. The last case has the Cyrillic order 0xC0 but version 9, so its stored page 850 wins.
    const Case cases[] = {
        { 3, 0xC0, 0, 866, "\xD0\x98\xD0\xBC\xD1\x8F" }, // 3.0, "cyrr"
        { 4, 0xC0, 0, 866, "\xD0\x98\xD0\xBC\xD1\x8F" }, // 3.5, "cyrr"
        { 3, 0x00, 0, 437, "\xC3\xAA\xC2\xBC\xE2\x88\xA9" }, // ascii: ê¼∩ in cp437
        { 4, 0xB7, 0, 437, "\xC3\xAA\xC2\xBC\xE2\x88\xA9" }, // intl
        { 9, 0xC0, 850, 850, "\xC3\xAA\xC2\xBC\xC2\xB4" }, // 4.x: the code page it stores, whatever the order
    };
    for (const Case& c : cases) {
        // The version and the sort order are 8-bit numbers, which a stream would print as
        // characters; to_string prints their digits.
        SCOPED_TRACE(std::to_string(c.version) + ", sort order " + std::to_string(c.sortOrder));
        TableSpec spec;
        spec.fileVersionId = c.version;
        spec.sortOrder = c.sortOrder;
        spec.codePage = c.codePageAt0x6A;
        // The same name in each case, even with the Cyrillic order number, so that a different
        // result can come only from the version, the order number or the stored page.
        spec.sortOrderName = "intl";
        spec.fields = { { "\x88\xAC\xEF", 'A', 20 } };
        // Russian in cp866: the Cyrillic letters that the export's cleaning drops, read as 437 they would be
        // Latin look-alikes.
        WrittenQuery written(spec, { { Value::text("\x8C\xAE\xE1\xAA\xA2\xA0 1") } });
        TQuery& query = written.open();
        EXPECT_EQ(query.TableInfo().codePage, c.codePage);
        EXPECT_EQ(query.Fields(0).FieldName(), c.name);
        // The stored bytes are converted to UTF-8 directly, because Windows-1252 has no Cyrillic
        // letters to compare. The first byte, 0x8C, is М in cp866 and gives D0 9C.
        if (c.codePage == 866) {
            EXPECT_EQ(query.CodePage().toUtf8(query.Fields(0).StoredText()),
                "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 1"); // Москва 1
        }
    }
}

TEST(FieldNames, TheNewPagesKeepASCIIAndGiveTheirCharacters)
{
    struct Case {
        std::uint16_t codePage;
        unsigned char byte;
        char32_t character;
    };
    // Each page is tried at a byte or two that tell it from its neighbours, and kNoCharacter
    // stands where the page defines nothing. Page 864 is tried on both sides of 127.
    const Case cases[] = {
        { 737, 0x80, U'\u0391' }, // Α
        { 775, 0x80, U'\u0106' }, // Ć
        { 855, 0xA1, U'\u0410' }, // А
        { 857, 0x98, U'\u0130' }, // İ
        { 857, 0xD5, codepage::kNoCharacter }, // undefined
        { 861, 0x8D, U'\u00DE' }, // Þ
        { 862, 0x80, U'\u05D0' }, // א
        { 864, 0x25, U'%' }, // a codec's U+066A ARABIC PERCENT SIGN: kept ASCII
        { 864, 0xC1, U'\uFE80' }, // ﺀ
        { 869, 0x86, U'\u0386' }, // Ά
        { 869, 0x80, codepage::kNoCharacter }, { 874, 0xA1, U'\u0E01' }, // ก
        { 874, 0x80, U'\u20AC' }, // €
    };
    for (const Case& c : cases) {
        const auto converter = codepage::Converter::forTable(c.codePage, "intl");
        // A page counts as known even if some of its bytes are undefined, as in 857 and 869.
        EXPECT_TRUE(converter.known()) << c.codePage;
        // Both sides are cast to plain numbers, so that a failure prints code points.
        EXPECT_EQ(static_cast<std::uint32_t>(converter.character(c.byte)), static_cast<std::uint32_t>(c.character))
            << "code page " << c.codePage << ", byte " << static_cast<int>(c.byte);
    }
    for (const int page : { 737, 775, 855, 857, 861, 862, 864, 869, 874 }) {
        const auto converter = codepage::Converter::forTable(static_cast<std::uint16_t>(page), "intl");
        // Covers the control characters and 0x7F as well as the printable ones. The bound has to
        // stay below 256: an unsigned char wraps to 0 after 255, and such a loop would never end.
        for (unsigned char byte = 0; byte < 128; ++byte)
            ASSERT_EQ(static_cast<std::uint32_t>(converter.character(byte)), byte) << page;
    }
}

} // namespace
