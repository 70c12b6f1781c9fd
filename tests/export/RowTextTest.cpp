// The rendering of values and records into RowText, over (type, text) pairs as the data layer gives them:
// the reference (RowTextReference.h), and the export's cleaning of text against it.

#include "export/RowText.h"
#include "base/Exceptions.h"
#include "export/PlainText.h"
#include "export/RowTextReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace kv;
using namespace kv::reference;
using namespace std::string_literals;

namespace {

// The buffer starts with text in it, so each expectation built on this helper also checks that
// renderRowText replaces what the row held and does not append to it. That goes for a record of no
// fields too, which has to leave the row empty.
std::string rowOf(std::vector<FieldText> fields)
{
    TextBuffer row("left over from an earlier record");
    renderRowText(fields, row);
    return row.str();
}

// Renders the value as a record of one field, so no comma is added and the replacements made on a
// whole row are included. The test of unreadable values calls appendValue directly instead.
std::string valueOf(TFieldType type, std::string_view text)
{
    return rowOf({ { type, text } });
}

} // namespace

TEST(FieldTypeSets, GiveEachTypeOneTreatment)
{
    for (int i = 0; i < kFieldTypeCount; ++i) {
        const auto type = static_cast<TFieldType>(i);
        // This holds one way only: text and date types must be quoted, but a quoted type may be
        // neither, as ftTime is.
        if (TextFieldTypes.contains(type) || DateFieldTypes.contains(type)) {
            EXPECT_TRUE(QuotedFieldTypes.contains(type)) << i;
        }
        EXPECT_FALSE(TextFieldTypes.contains(type) && DateFieldTypes.contains(type)) << i;
        // A value is written either between quotes or as a 0x literal, so no type may be in both
        // sets. Numbers are written bare, and ftBoolean is kept out of them because its words
        // become 1 and 0.
        EXPECT_FALSE(QuotedFieldTypes.contains(type) && BinaryFieldTypes.contains(type)) << i;
        EXPECT_FALSE(NumberFieldTypes.contains(type) && (QuotedFieldTypes.contains(type) || type == ftBoolean)) << i;
    }
    // ftTime is quoted but is no date type: a date type's text is cut down to its date, which
    // would lose the whole of a time such as 14:30:05.
    EXPECT_FALSE(DateFieldTypes.contains(ftTime));
    EXPECT_TRUE(QuotedFieldTypes.contains(ftTime));
    EXPECT_FALSE(QuotedFieldTypes.contains(ftBytes));
    EXPECT_TRUE(BinaryFieldTypes.contains(ftBytes));
    // The value one past the last type belongs to no type, and contains has to answer false for
    // it.
    EXPECT_FALSE(QuotedFieldTypes.contains(static_cast<TFieldType>(kFieldTypeCount)));
}

TEST(StrippedOfNonAscii, KeepsPrintableAsciiLineFeedAndCarriageReturn)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    // The input runs upwards from 0 to 255, so line feed (10) comes out before carriage return
    // (13), and both before 32 to 127.
    std::string expected = "\n\r";
    for (int byte = 32; byte <= 127; ++byte)
        expected.push_back(static_cast<char>(byte));
    EXPECT_EQ(StrippedOfNonAscii(all), expected);
    // The literal is split after \xE9 because the c that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(StrippedOfNonAscii("a\tb\xE9"
                                 "c\x7F"),
        "abc\x7F");
    EXPECT_EQ(StrippedOfNonAscii(""), "");
}

// An A field as stored (its characters up to the first NUL, then anything) is cleaned as its characters
// are, whatever its width, wherever the NUL and the blanks fall against the sixteen-byte steps.
TEST(TextCleaning, AFieldsAreCleanedAsTheirCharactersUpToTheFirstNul)
{
    // The NUL is built with a count because a plain "\0" literal would convert to an empty string.
    // The last atom is sixteen bytes long, so one atom can fill a whole step.
    const std::vector<std::string> atoms { "a", "Zz9", " ", "  ", ",", "'", "$", "$(", "[x]", "\t", "\xE9", "\xA0",
        "\n", std::string(1, '\0'), "\x7F", "abcdefghijklmnop" };
    const codepage::AsciiFold& western = codepage::Converter::forTable(1252, "ANSIINTL").ascii();
    std::mt19937 random(1219);
    for (int round = 0; round < 20000; ++round) {
        // Widths of 1 to 40 cover fields shorter than one sixteen-byte step, exact multiples of
        // it, and two steps with a rest of up to eight bytes.
        const std::size_t width = 1 + random() % 40;
        std::string field;
        while (field.size() < width)
            field += atoms[random() % atoms.size()];
        // Cutting to the width may split the last atom, for example leaving a "$" without its
        // bracket at the end of the field.
        field.resize(width);
        // Without a NUL, find gives npos and substr takes the whole field. With one, the atoms
        // behind it stay in the field as leftovers that must reach neither the text nor the
        // report.
        const std::string characters = field.substr(0, field.find('\0'));
        for (const codepage::AsciiFold* ascii : { &codepage::asciiOnly(), &western }) {
            // Both buffers begin with an earlier value and its comma, since cleaning appends to a
            // row already begun. Trimming or collapsing blanks must work on the new value alone.
            TextBuffer expected("1,");
            const TextCleaning::Outcome wanted = appendCleanedText(expected, characters, *ascii);
            TextBuffer written("1,");
            const TextCleaning::Outcome got = appendCleanedAlpha(
                written, { reinterpret_cast<const std::uint8_t*>(field.data()), field.size() }, *ascii);
            ASSERT_EQ(written, expected) << "field \"" << field << "\"";
            // The report is compared as well as the bytes, since two ways could write the same
            // text and still count its changes differently.
            ASSERT_EQ(std::tuple(got.replaced, got.dropped, got.punctuation, got.nulled, got.substitution),
                std::tuple(wanted.replaced, wanted.dropped, wanted.punctuation, wanted.nulled, wanted.substitution))
                << "field \"" << field << "\"";
        }
    }
}

// Every byte, wherever it stands among bytes kept, gets its own treatment (kept, a blank, or lost), and a
// "$(" is seen wherever it falls (the look for it is made only in text that holds a "$").
TEST(TextCleaning, EachByteIsCleanedWhereverItStandsAndEveryDollarBracketIsSeen)
{
    const std::string blanks = " ,\n\r";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Kept are 33 to 127 except quotes, brackets and the comma. The comma is also among the
        // blanks, which are looked at first below, so it becomes a blank and is not lost.
        const bool kept = byte >= 33 && byte <= 127 && std::string_view("'\"[],").find(c) == std::string_view::npos;
        // The byte is never first or last, so a blank is not trimmed away, and positions 15 to 17
        // lie around a sixteen-byte edge. At position 5 a comma gives five x, a blank and eighteen
        // x; a tab gives 23 x.
        for (std::size_t at = 1; at <= 17; ++at) {
            std::string text(24, 'x');
            text[at] = c;
            std::string expected = text;
            if (blanks.find(c) != std::string::npos)
                expected[at] = ' ';
            else if (!kept)
                expected.erase(at, 1);
            EXPECT_EQ(valueOf(ftString, text), "'" + expected + "'") << "byte " << byte << " at " << at;
        }
    }
    // Two blanks in a row (or a blank and a control byte), wherever they fall among bytes kept, are one.
    for (const char* pair : { "  ", " ,", ", ", "\r\n", " \t" }) {
        // The pair ends at index 38 at the latest, which leaves an x on both sides. Forty bytes
        // with two of them turned into one blank give the 39 expected.
        for (std::size_t at = 1; at + 3 <= 40; ++at) {
            std::string text(40, 'x');
            text.replace(at, 2, pair);
            std::string expected(39, 'x');
            expected[at] = ' ';
            EXPECT_EQ(valueOf(ftString, text), "'" + expected + "'") << pair << " at " << at;
        }
    }
    // Here the pair may also open or end the text, at 0 and at 22; at 15 it straddles a
    // sixteen-byte edge.
    for (std::size_t at = 0; at + 2 <= 24; ++at) {
        std::string text(24, 'x');
        text.replace(at, 2, "$(");
        TextBuffer row;
        EXPECT_TRUE(appendCleanedText(row, text, codepage::asciiOnly()).substitution) << at;
        // A "$" without the bracket is no substitution. The row still holds the "$(" written by
        // the call before, so this also shows that the outcome speaks only of the text given to
        // its own call.
        text[at + 1] = ')';
        EXPECT_FALSE(appendCleanedText(row, text, codepage::asciiOnly()).substitution) << at;
    }
}

struct ValueCase {
    const char* what;
    TFieldType type;
    // A std::string, so that it can hold NUL bytes; the cases that need them use the s suffix, as
    // a plain literal would end at the first NUL.
    std::string text;
    std::string expected;
};

// One fixture for the three lists of cases below, which differ only in the kind of type they
// cover.
class ValueRendering : public testing::TestWithParam<ValueCase> { };

TEST_P(ValueRendering, WritesTheValue)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(valueOf(c.type, c.text), c.expected) << c.what;
}

const std::string k1427Blanks(1427, ' ');

// Control bytes are dropped and do not become blanks, so a tab joins two words, while a line break
// gives one blank. A text with nothing left is null, not '': ",'\"[]" leaves only the comma's
// blank, which is trimmed. The words True and False stay text here; only ftBoolean turns them into
// 1 and 0. The formatted memo's literal is split after \x01 because the A of Arial is a hex digit.
INSTANTIATE_TEST_SUITE_P(TextValues, ValueRendering,
    testing::Values(ValueCase { "plain text", ftString, "A1", "'A1'" },
        ValueCase { "quote and comma", ftString, "O'Brien, Pat", "'OBrien Pat'" },
        ValueCase { "memo line break", ftMemo, "first line\r\nsecond line", "'first line second line'" },
        ValueCase { "lone carriage return", ftMemo, "a\rb", "'a b'" },
        ValueCase { "tab joins words", ftString, "two\twords", "'twowords'" },
        ValueCase { "byte above 127 disappears", ftString, "Caf\xE9 au lait", "'Caf au lait'" },
        ValueCase { "byte 127 stays", ftString, "a\x7F", "'a\x7F'" },
        ValueCase { "trimmed", ftFixedChar, " \r\n  padded \n\r ", "'padded'" },
        ValueCase { "brackets", ftString, "[A]", "'A'" },
        ValueCase { "double quotes", ftWideString, "say \"hi\"", "'say hi'" },
        ValueCase { "commas become blanks", ftString, "a,b,,c", "'a b c'" },
        ValueCase { "blank runs collapse", ftString, "a  b" + k1427Blanks + "c", "'a b c'" },
        ValueCase { "blank run of 1427 is one blank", ftMemo, "x" + k1427Blanks + "y", "'x y'" },
        ValueCase { "blob is cleaned as text", ftBlob, "\x01\x02text\x00"s, "'text'" },
        ValueCase { "formatted memo", ftFmtMemo,
            "\x01"
            "Arial\x00 body"s,
            "'Arial body'" },
        ValueCase { "Trueman stays", ftString, "Trueman", "'Trueman'" },
        ValueCase { "FALSE alarm stays", ftMemo, "FALSE alarm", "'FALSE alarm'" },
        ValueCase { "the word True stays", ftString, "True", "'True'" }, ValueCase { "empty", ftString, "", "null" },
        ValueCase { "only blanks", ftString, "   ", "null" },
        ValueCase { "only commas quotes brackets", ftString, ",'\"[]", "null" },
        ValueCase { "only control bytes", ftMemo, "\r\n\t\x01", "null" },
        ValueCase { "only bytes above 127", ftString, "\xE9\xFF", "null" }));

// Date types write the date part alone, numbers go out as their text without quotes, and an empty
// text is null. ftTypedBinary is quoted but not cleaned like text: its quote is doubled, a'b
// giving 'a''b', where a string would lose it.
INSTANTIATE_TEST_SUITE_P(OtherValues, ValueRendering,
    testing::Values(ValueCase { "date", ftDate, "1998-03-05", "'1998-03-05'" },
        ValueCase { "date and time drops the time", ftDateTime, "1998-03-05 14:30:00", "'1998-03-05'" },
        ValueCase { "date and time at midnight", ftDateTime, "2020-02-01", "'2020-02-01'" },
        ValueCase { "leap day", ftDate, "2000-02-29", "'2000-02-29'" },
        ValueCase { "year one", ftDate, "0001-01-01", "'0001-01-01'" }, ValueCase { "blank date", ftDate, "", "null" },
        ValueCase { "blank date and time", ftDateTime, "", "null" },
        ValueCase { "time", ftTime, "14:30:05", "'14:30:05'" },
        ValueCase { "midnight", ftTime, "00:00:00", "'00:00:00'" }, ValueCase { "blank time", ftTime, "", "null" },
        ValueCase { "true", ftBoolean, "True", "1" }, ValueCase { "false", ftBoolean, "False", "0" },
        ValueCase { "blank boolean", ftBoolean, "", "null" }, ValueCase { "float", ftFloat, "2.5", "2.5" },
        ValueCase { "small float", ftFloat, "1E-5", "1E-5" }, ValueCase { "whole float", ftFloat, "100", "100" },
        ValueCase { "negative integer", ftInteger, "-42", "-42" },
        ValueCase { "currency", ftCurrency, "-15.5", "-15.5" }, ValueCase { "bcd", ftBCD, "12.3456", "12.3456" },
        ValueCase { "smallint", ftSmallint, "-32768", "-32768" }, ValueCase { "word", ftWord, "65535", "65535" },
        ValueCase { "autoinc", ftAutoInc, "7", "7" },
        ValueCase { "largeint", ftLargeint, "-9223372036854775808", "-9223372036854775808" },
        ValueCase { "blank integer", ftInteger, "", "null" }, ValueCase { "blank float", ftFloat, "", "null" },
        ValueCase { "blank bcd", ftBCD, "", "null" },
        ValueCase { "typed binary quote doubled", ftTypedBinary, "a'b", "'a''b'" },
        ValueCase { "blank typed binary", ftTypedBinary, "", "null" }));

// Each byte becomes two upper-case hex digits, NUL included: 1, NUL, quote, FF and line feed give
// 0x310027FF0A. ftBytes is not null even when empty, which gives a bare 0x, whereas an empty
// graphic or OLE value is null.
INSTANTIATE_TEST_SUITE_P(BinaryValues, ValueRendering,
    testing::Values(ValueCase { "bytes with NUL and quote", ftBytes, "1\x00'\xFF\n"s, "0x310027FF0A" },
        ValueCase { "blank bytes are zeros, never null", ftBytes, "\x00\x00\x00"s, "0x000000" },
        ValueCase { "bytes of no length", ftBytes, "", "0x" },
        ValueCase { "graphic", ftGraphic, "\x01\x00\xAB\xcd"s, "0x0100ABCD" },
        ValueCase { "blank graphic", ftGraphic, "", "null" },
        ValueCase { "ole", ftParadoxOle, "Paradox Document", "0x50617261646F7820446F63756D656E74" },
        ValueCase { "blank ole", ftParadoxOle, "", "null" },
        ValueCase { "var bytes", ftVarBytes, "\x02\x00\x10\x20"s, "0x02001020" },
        ValueCase { "dbase ole", ftDBaseOle, "\x7F", "0x7F" },
        ValueCase { "blank dbase ole", ftDBaseOle, "", "null" }));

TEST(RowText, JoinsValuesWithCommas)
{
    EXPECT_EQ(rowOf({ { ftString, "A1" }, { ftInteger, "5" }, { ftDate, "" } }), "'A1',5,null");
    EXPECT_EQ(rowOf({ { ftString, "B2" }, { ftInteger, "" } }), "'B2',null");
    // The comma inside the text becomes a blank and merges with the one after it, so the commas
    // left in a row are those between values.
    EXPECT_EQ(
        rowOf({ { ftBoolean, "True" }, { ftString, "True, False" }, { ftBoolean, "False" } }), "1,'True False',0");
    EXPECT_EQ(rowOf({}), "");
    EXPECT_EQ(rowOf({ { ftString, "" }, { ftString, "" } }), "null,null");
}

TEST(RowText, RowReplacementsReachQuotedValuesButNeverBinaryLiterals)
{
    // A binary literal holds the line feed, carriage return and blank bytes as hex digits.
    EXPECT_EQ(rowOf({ { ftTypedBinary, "a\r\n  b" }, { ftBytes, "\r\n  " }, { ftTime, "10:00:00" } }),
        "'a b',0x0D0A2020,'10:00:00'");
    // No line break survives anywhere in the row.
    const std::string row = rowOf({ { ftMemo, "x\ny" }, { ftTypedBinary, "\r" }, { ftFloat, "1" } });
    // A typed binary's line break becomes a blank, but the value is neither trimmed nor made null;
    // a string of the same byte would give null.
    EXPECT_EQ(row, "'x y',' ',1");
}

struct BadValueCase {
    TFieldType type;
    std::string text;
    std::string message;
};

// The time is checked although only the date is written, so 24:00:00 fails. The text ending in a
// blank is nineteen characters long, like a valid one, so length alone does not admit it. 1900 has
// no leap day, while 2000, accepted above, has one. ftCursor fails even when empty: the type is
// refused before an empty text can become null.
TEST(RowText, UnreadableValuesRaiseEConvertError)
{
    const BadValueCase cases[] = {
        { ftDate, "1998-3-5", "'1998-3-5' is not a valid date and time" },
        { ftDate, "05.03.1998", "'05.03.1998' is not a valid date and time" },
        { ftDate, "1998-02-29", "'1998-02-29' is not a valid date and time" },
        { ftDate, "1900-02-29", "'1900-02-29' is not a valid date and time" },
        { ftDate, "1998-13-01", "'1998-13-01' is not a valid date and time" },
        { ftDate, "1998-00-01", "'1998-00-01' is not a valid date and time" },
        { ftDate, "1998-04-31", "'1998-04-31' is not a valid date and time" },
        { ftDate, "0000-01-01", "'0000-01-01' is not a valid date and time" },
        { ftDate, "garbage", "'garbage' is not a valid date and time" },
        { ftDateTime, "1998-03-05 24:00:00", "'1998-03-05 24:00:00' is not a valid date and time" },
        { ftDateTime, "1998-03-05 12:60:00", "'1998-03-05 12:60:00' is not a valid date and time" },
        { ftDateTime, "1998-03-05T12:00:00", "'1998-03-05T12:00:00' is not a valid date and time" },
        { ftDateTime, "1998-03-05 12:00", "'1998-03-05 12:00' is not a valid date and time" },
        { ftDateTime, "1998-03-05 2:00:00 ", "'1998-03-05 2:00:00 ' is not a valid date and time" },
        { ftBoolean, "yes", "'yes' is not a valid boolean value" },
        { ftCursor, "", "A field of type ftCursor cannot be written to the script" },
        { ftUnknown, "1", "A field of type ftUnknown cannot be written to the script" },
        { ftDataSet, "1", "A field of type ftDataSet cannot be written to the script" },
    };
    for (const BadValueCase& c : cases) {
        TextBuffer row;
        try {
            appendValue(row, c.type, c.text);
            ADD_FAILURE() << c.text << " was accepted as " << row;
        } catch (const EConvertError& error) {
            // The whole message is compared, without record or field, since appendValue knows only
            // the type and the text. An exception of another type is not caught here and fails the
            // test.
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(rewrittenDate("2020-02-01 01:00:01"), "2020-02-01");
}
