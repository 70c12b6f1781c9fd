// The data layer over tables that the test writer builds, for what the real tables lack: blank values of
// every type, midnight, dates outside the years 1 to 9999, NaN and infinities, BCD values out of range or
// with damaged digits, huge and tiny floats, and text in other code pages.

#include "base/Exceptions.h"
#include "data/Database.h"
#include "support/TableWriter.h"
#include "support/WrittenQuery.h"

#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kv;
using kv::test::Value;

// The table put into tables in memory and opened as "select * from appres", read by record number.
class WrittenTable {
public:
    // The table is written and its query opened once, here. Every later read goes through that one
    // query and its single current record.
    WrittenTable(const kv::test::TableSpec& spec, const std::vector<std::vector<Value>>& records)
        : m_written(spec, records)
        , m_query(m_written.open())
    {
    }
    TQuery& query() { return m_query; }
    // The texts of every field of record `number` (1-based).
    std::vector<std::string> texts(std::uint64_t number)
    {
        // Reading a row moves the query to it and leaves it there, so a field reached earlier
        // through field() then belongs to another current record.
        moveTo(number);
        std::vector<std::string> row;
        for (int i = 0; i < m_query.FieldCount(); ++i)
            row.push_back(m_query.Fields(i).AsString());
        return row;
    }
    // Moves the query to the record before handing out one of its fields. As the query has one
    // current record, callers read the value before they ask for another record.
    TField& field(std::uint64_t number, int index)
    {
        moveTo(number);
        return m_query.Fields(index);
    }

private:
    // Goes back to the first record and steps forward until RecNo() reaches the number, so records
    // can be asked for in any order. The cost grows with the number. A number of 0 stops at the
    // first record, since no record number is below it.
    void moveTo(std::uint64_t number)
    {
        m_query.First();
        while (!m_query.Eof() && m_query.RecNo() < number)
            m_query.Next();
        // A number beyond the last record ends the loop at Eof; throwing here keeps a test from
        // reading fields with no current record.
        if (m_query.Eof())
            throw std::runtime_error("no record " + std::to_string(number));
    }

    // Must stay declared before m_query: members are initialized in order of declaration, and
    // m_query is bound to what m_written.open() returns.
    kv::test::WrittenQuery m_written;
    TQuery& m_query;
};

// The order of the fields is relied on by index: the values, types and expected texts of the test
// below follow it, with Amount at 10 and Key at 11. A field added here needs an entry in each of
// those lists.
kv::test::TableSpec everyType()
{
    kv::test::TableSpec spec;
    spec.fields = {
        { "Name", 'A', 10 },
        { "Arrival", 'D' },
        { "Rooms", 'S' },
        { "Guest", 'I' },
        { "Id", '+' },
        { "Rate", '$' },
        { "Ratio", 'N' },
        { "Checkin", 'T' },
        { "Booked", '@' },
        { "Paid", 'L' },
        { "Amount", '#', 2 },
        { "Key", 'Y', 4 },
        { "Notes", 'M', 20 },
        { "Data", 'B', 20 },
        { "Styled", 'F', 20 },
        { "Object", 'O', 20 },
        { "Picture", 'G', 20 },
    };
    return spec;
}

TEST(WrittenTables, EveryTypeWithAValueAndBlank)
{
    // One value for each field, in the order of everyType(). The Key text has two characters for a
    // field of four bytes, and the timestamp carries 250 ms, to show what reading makes of both.
    const std::vector<Value> values = {
        Value::text("Caf\xE9"),
        Value::integer(kv::test::dayNumber(1998, 3, 5)),
        Value::integer(-32767),
        Value::integer(2147483647),
        Value::integer(1),
        Value::number(-5.75),
        Value::number(0.00001),
        Value::integer(0), // midnight is a time, not a blank
        Value::number(kv::test::timestamp(1998, 3, 5, 14, 30, 0, 250)),
        Value::integer(1),
        Value::bcd("-1.23"),
        Value::text("ab"),
        Value::blob("first line\r\nsecond line"),
        Value::blob(std::string("\0\x01\xFF", 3)),
        Value::blob("\x07\x00Arial"),
        Value::blob("\x01\x00\x00\x02Paradox Document"),
        Value::blob("BM\x36\x00"),
    };
    // The second record is made of default-constructed values, one per field, which are written as
    // blanks.
    WrittenTable t(everyType(), { values, std::vector<Value>(values.size()) });
    TQuery& q = t.query();
    ASSERT_EQ(q.FieldCount(), 17);
    const TFieldType types[] = { ftString, ftDate, ftSmallint, ftInteger, ftAutoInc, ftCurrency, ftFloat, ftTime,
        ftDateTime, ftBoolean, ftBCD, ftBytes, ftMemo, ftBlob, ftFmtMemo, ftParadoxOle, ftGraphic };
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_EQ(q.Fields(i).DataType(), types[i]) << q.Fields(i).FieldName();
    // Size() follows the type: characters for text, decimals for BCD, bytes for Bytes. A Date,
    // whose size the table description leaves out, gives 0.
    EXPECT_EQ(q.Fields(0).Size(), 10);
    EXPECT_EQ(q.Fields(10).Size(), 2);
    EXPECT_EQ(q.Fields(11).Size(), 4);
    EXPECT_EQ(q.Fields(1).Size(), 0);

    // The texts are not always the stored form: 0.00001 reads as 1E-5, the timestamp loses its 250
    // ms, and the two characters of Key are filled up with NULs to four bytes.
    EXPECT_EQ(t.texts(1),
        (std::vector<std::string> { "Caf\xE9", "1998-03-05", "-32767", "2147483647", "1", "-5.75", "1E-5", "00:00:00",
            "1998-03-05 14:30:00", "True", "-1.23", std::string("ab\0\0", 4), "first line\r\nsecond line",
            std::string("\0\x01\xFF", 3), "\x07\x00Arial", "\x01\x00\x00\x02Paradox Document", "BM\x36\x00" }));
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_FALSE(t.field(1, i).IsNull()) << q.Fields(i).FieldName();

    // Blank: an empty text, except Bytes, which always gives its full size.
    std::vector<std::string> blank(17);
    blank[11] = std::string(4, '\0');
    EXPECT_EQ(t.texts(2), blank);
    // The text alone cannot settle this: a blank Key gives four NULs, just as four stored zero
    // bytes would. Only IsNull() tells a blank apart.
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_TRUE(t.field(2, i).IsNull()) << q.Fields(i).FieldName();
}

TEST(WrittenTables, TextEndsAtItsFirstNulOrAtTheFieldsEnd)
{
    // Widths below, at and above sixteen, each text length from empty to full, and a NUL before bytes that
    // are not: the characters are those before the first NUL, whatever its place.
    for (const std::size_t width : { 1U, 15U, 16U, 17U, 31U, 32U, 33U, 40U }) {
        kv::test::TableSpec spec;
        // Rooms follows Name, so a read that ran past a text filling the whole width would pick up
        // bytes that are not its own.
        spec.fields = { { "Name", 'A', static_cast<int>(width) }, { "Rooms", 'S' } };
        std::vector<std::vector<Value>> records;
        std::vector<std::string> expected;
        // The full width is included. Each shorter length adds two records and the full one adds
        // one, so width 1 gives three: an empty text, a lone NUL and "a".
        for (std::size_t length = 0; length <= width; ++length) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>('a' + i % 26));
            records.push_back({ Value::text(text), Value::integer(1) });
            expected.push_back(text);
            if (length < width) {
                // Text, NUL and filler add up to exactly the width: at width 15 and length 4 they
                // are "abcd", one NUL and ten x. The check above keeps the unsigned subtraction
                // from wrapping at full length, where no NUL fits.
                std::string cut = text + std::string(1, '\0') + std::string(width - length - 1, 'x');
                records.push_back({ Value::raw(cut), Value::integer(1) });
                expected.push_back(text);
            }
        }
        WrittenTable t(spec, records);
        // The expected texts were added in step with the records, so entry i belongs to record i +
        // 1.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            TField& name = t.field(i + 1, 0);
            EXPECT_EQ(name.StoredText(), expected[i]) << "width " << width << ", record " << i + 1;
            EXPECT_EQ(name.AsString(), expected[i]) << "width " << width << ", record " << i + 1;
        }
    }
}

TEST(WrittenTables, DatesAndTimestampsOutsideTheYears1To9999GiveAnUnreadableText)
{
    kv::test::TableSpec spec;
    spec.fields = { { "Day", 'D' }, { "When", '@' } };
    // Milliseconds in a day. Timestamps count them from the same origin as the day numbers, so day
    // n begins at n * kDay. The largest value here, about 3.2E14, is still exact in a double.
    constexpr double kDay = 86400000;
    WrittenTable t(spec,
        {
            { Value::integer(-366), Value::number(-366 * kDay) },
            { Value::integer(0), Value::number(kDay - 1) },
            { Value::integer(1), Value::number(kDay) },
            { Value::integer(3652059), Value::number(3652060 * kDay - 1) },
            { Value::integer(3652060), Value::number(3652060 * kDay) },
            { Value::integer(kv::test::dayNumber(2020, 2, 1)),
                Value::number(kv::test::timestamp(2020, 2, 1, 0, 0, 0, 999)) },
        });
    EXPECT_EQ(t.texts(1), (std::vector<std::string> { "day -366", "day -366" }));
    // The last millisecond before day 1 still belongs to day 0, which has no calendar date.
    EXPECT_EQ(t.texts(2), (std::vector<std::string> { "day 0", "day 0" }));
    EXPECT_EQ(t.texts(3), (std::vector<std::string> { "0001-01-01", "0001-01-01" }));
    // Day 3652059 is the last with a date. Its timestamp is one millisecond short of day 3652060,
    // and the fraction is cut, not rounded up into the next day.
    EXPECT_EQ(t.texts(4), (std::vector<std::string> { "9999-12-31", "9999-12-31 23:59:59" }));
    EXPECT_EQ(t.texts(5), (std::vector<std::string> { "day 3652060", "day 3652060" }));
    // 999 ms after midnight gives the date alone: the time is left out when hours, minutes and
    // seconds are all zero, whatever the milliseconds.
    EXPECT_EQ(t.texts(6), (std::vector<std::string> { "2020-02-01", "2020-02-01" }));
}

TEST(WrittenTables, DamagedValuesNameTheFileRecordAndField)
{
    kv::test::TableSpec spec;
    spec.fields = { { "Ratio", 'N' }, { "Rate", '$' }, { "When", '@' }, { "Checkin", 'T' }, { "Amount", '#', 2 } };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // 1.23 with its units digit (the 30th) 0xA: byte 0 positive, non-blank, 2 decimals.
    std::string badDigit(17, '\0');
    badDigit[0] = '\xC2';
    // Byte n holds digits 2n - 1 and 2n, so the low half of byte 15 is digit 30 and byte 16 holds
    // the two decimals, 2 and 3.
    badDigit[15] = '\x0A';
    badDigit[16] = '\x23';
    // The first record holds values near the limits that still read, such as 86399999 ms, the last
    // of a day. The others step over them: 86400000 ms, and a BCD value with one more nine before
    // the point.
    WrittenTable t(spec,
        {
            { Value::number(1.5e20), Value::number(-2.5e-7), Value::number(1), Value::integer(86399999),
                Value::bcd("99999999999999.99") },
            { Value::number(nan), Value::number(-infinity), Value::number(nan), Value::integer(86400000),
                Value::bcd("999999999999999.99") },
            { Value::number(std::numeric_limits<double>::denorm_min()),
                Value::number(std::numeric_limits<double>::max()), Value::number(infinity), Value::integer(-1),
                Value::raw(badDigit) },
        });
    EXPECT_EQ(t.texts(1), (std::vector<std::string> { "1.5E20", "-2.5E-7", "day 0", "23:59:59", "99999999999999.99" }));
    // The smallest and largest doubles are extreme but not damaged: they read as text with 15
    // significant digits.
    EXPECT_EQ(t.field(3, 0).AsString(), "4.94065645841247E-324");
    EXPECT_EQ(t.field(3, 1).AsString(), "1.79769313486232E308");

    const std::string record2 = "appres.db: record 2, field ";
    const std::string record3 = "appres.db: record 3, field ";
    // Several fields of these records are damaged, yet each error names the field that was asked
    // for: the check is made when a field is read, not when the query reaches the record.
    EXPECT_THROW_MSG(t.field(2, 0).AsString(), EDatabaseError,
        record2 + "Ratio: damaged value: the stored number is not a number (NaN)");
    EXPECT_THROW_MSG(
        t.field(2, 1).AsString(), EDatabaseError, record2 + "Rate: damaged value: the stored number is infinite");
    EXPECT_THROW_MSG(t.field(2, 2).AsString(), EDatabaseError,
        record2 + "When: damaged value: the stored timestamp is not a number (NaN)");
    EXPECT_THROW_MSG(
        t.field(3, 2).AsString(), EDatabaseError, record3 + "When: damaged value: the stored timestamp is infinite");
    EXPECT_THROW_MSG(t.field(2, 3).AsString(), EDatabaseError,
        record2 + "Checkin: damaged value: the time of day is 86400000 ms, not within 0 to 24 hours");
    EXPECT_THROW_MSG(t.field(3, 3).AsString(), EDatabaseError,
        record3 + "Checkin: damaged value: the time of day is -1 ms, not within 0 to 24 hours");
    // Every digit of this value is a decimal one, so it is not reported as damaged, and the
    // message names the field without file or record.
    EXPECT_THROW_MSG(t.field(2, 4).AsString(), EDatabaseError, "Value of field 'Amount' is out of range");
    EXPECT_THROW_MSG(t.field(3, 4).AsString(), EDatabaseError,
        record3 + "Amount: damaged value: BCD digit 30 is 0xA, not a decimal digit");
}

TEST(WrittenTables, TextIsConvertedFromTheTablesCodePageToWindows1252AndNamesToUtf8)
{
    kv::test::TableSpec spec;
    spec.codePage = 850;
    spec.sortOrderName = "intl";
    spec.fields = { { "Pr\x82nom", 'A', 20 }, { "Notes", 'M', 15 } };
    WrittenTable dos(spec, { { Value::text("Ren\x82 \xB3"), Value::blob("Gar\x87on \xC4\xC4 fin") } });
    EXPECT_EQ(dos.query().Fields(0).FieldName(), "Pr\xC3\xA9nom"); // Prénom
    // Letters that Windows-1252 has are converted, as 0x82 to 0xE9. The box-drawing characters,
    // which it lacks, are dropped without a substitute, so the blanks on both sides of them
    // remain.
    EXPECT_EQ(dos.texts(1), (std::vector<std::string> { "Ren\xE9 ", "Gar\xE7on  fin" }));

    // The description is used again with another code page, so its sort order and fields are
    // replaced too: the old name bytes would mean other letters here.
    spec.codePage = 866;
    spec.sortOrderName = "cyrr";
    spec.fields = { { "\x88\xAC\xEF", 'A', 20 } };
    WrittenTable cyrillic(spec, { { Value::text("\x88\xA2\xA0\xAD 2") } });
    EXPECT_EQ(cyrillic.query().Fields(0).FieldName(), "\xD0\x98\xD0\xBC\xD1\x8F"); // Имя
    // Windows-1252 has no Cyrillic letters, so only the blank and the digit are left of the value,
    // while the field's name, given as UTF-8, keeps all of its letters.
    EXPECT_EQ(cyrillic.texts(1), (std::vector<std::string> { " 2" }));
}

} // namespace
