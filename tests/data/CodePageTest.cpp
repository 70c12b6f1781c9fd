#include "data/CodePage.h"
#include "data/FieldType.h"
#include "paradox/Table.h"

#include <gtest/gtest.h>

namespace {

using kv::codepage::Converter;

TEST(CodePage, ConvertsToWindows1252AndDropsWhatItCannotHold)
{
    struct Case {
        std::uint16_t codePage;
        const char* sortOrder;
        std::string stored;
        std::string windows1252;
    };
    const Case cases[] = {
        { 850, "intl", "Caf\x82 \xA5", "Caf\xE9 \xD1" }, // é, Ñ
        { 437, "ascii",
            "a\xB3"
            "b\xE1",
            "ab\xDF" }, // a box-drawing line goes, ß stays
        { 866, "cyrr", "\x80\xA0 ok", " ok" }, // Cyrillic letters go
        { 1251, "ANCYRR", "\xC0\xA9", "\xA9" }, // А goes, © stays
        { 1252, "ANSIINTL", "\x80\x81\xFF", "\x80\x81\xFF" }, // every byte stays
        { 1250, "ANSII850", "\x8A\xB9", "\x8A" }, // Š stays, ą goes
        { 0, "BLROM800", "\xEB\xF8\xBE\xF4", "\x8A\xBD\x83\xB6" }, // ROMAN8.db: Š½ƒ¶
        { 0, "ascii", "A\xEB", "A" }, // code page 0 without Roman-8: unknown
        { 936, "china", "x\xC4\xE3y\x81\x40z", "xy@z" }, // double-byte: ASCII bytes stay, the rest goes
        { 4711, "", "ok\xE9", "ok" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converter::forTable(c.codePage, c.sortOrder).toWindows1252(c.stored), c.windows1252)
            << "code page " << c.codePage;
    }
    EXPECT_TRUE(Converter::forTable(0, "blrom800").known());
    EXPECT_FALSE(Converter::forTable(936, "china").known());
}

TEST(CodePage, TextAsUtf8)
{
    // Windows-1252's undefined bytes are the C1 controls of their number, as Windows maps them.
    EXPECT_EQ(
        Converter::forTable(1252, "ANSIINTL").toUtf8("a\xE9\x80\x81\x9F"), "a\xC3\xA9\xE2\x82\xAC\xC2\x81\xC5\xB8");
    EXPECT_EQ(Converter::forTable(852, "intl").toUtf8("\xA5"), "\xC4\x85"); // ą, which Windows-1252 lacks
    EXPECT_EQ(Converter::forTable(936, "china").toUtf8("x\xC4"), "x\xEF\xBF\xBD"); // not known: U+FFFD
}

// The text shown to a reader names every byte it cannot show as itself, so that the reader can tell them
// apart, and keeps to one line.
TEST(CodePage, ShownTextEscapesWhatItCannotShow)
{
    struct Case {
        std::uint16_t codePage;
        const char* sortOrder;
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        { 852, "intl", "\xA5 ok", "\xC4\x85 ok" }, // ą, as in UTF-8
        { 1250, "ANSII850",
            "a\x81"
            "b\x98",
            "a\\x81b\\x98" }, // two bytes Windows-1250 leaves undefined
        { 936, "china", "x\xC4\xE3", "x\\xC4\\xE3" }, // a page we do not read: every byte above 127
        { 1252, "ANSIINTL", "C:\\V4\\x41", "C:\\\\V4\\\\x41" }, // a backslash is doubled: \x41 as stored stays text
        { 1252, "ANSIINTL", "a\tb\r\nc\x01\x7F", "a\\tb\\r\\nc\\x01\\x7F" },
        // Bytes the page leaves undefined that the tables give as C1 controls (0x85 would break the line);
        // 0x80 is the euro sign.
        { 1252, "ANSIINTL",
            "a\x81"
            "b\x80",
            "a\\x81b\xE2\x82\xAC" },
        { 0, "BLROM800",
            "a\x85"
            "b",
            "a\\x85b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converter::forTable(c.codePage, c.sortOrder).toShownText(c.stored), c.shown) << c.stored;
}

TEST(FieldTypes, NamesAndTheTypeOfEachParadoxCode)
{
    using kv::paradox::FieldCode;
    EXPECT_EQ(kv::fieldTypeName(kv::ftUnknown), "ftUnknown");
    EXPECT_EQ(kv::fieldTypeName(kv::ftParadoxOle), "ftParadoxOle");
    EXPECT_EQ(kv::fieldTypeName(kv::ftDataSet), "ftDataSet");
    EXPECT_EQ(kv::kFieldTypeCount, 30);
    struct Case {
        FieldCode code;
        kv::TFieldType type;
    };
    const Case cases[] = {
        { FieldCode::Alpha, kv::ftString },
        { FieldCode::Date, kv::ftDate },
        { FieldCode::Short, kv::ftSmallint },
        { FieldCode::Long, kv::ftInteger },
        { FieldCode::AutoInc, kv::ftAutoInc },
        { FieldCode::Currency, kv::ftCurrency },
        { FieldCode::Number, kv::ftFloat },
        { FieldCode::Time, kv::ftTime },
        { FieldCode::Timestamp, kv::ftDateTime },
        { FieldCode::Logical, kv::ftBoolean },
        { FieldCode::Bcd, kv::ftBCD },
        { FieldCode::Bytes, kv::ftBytes },
        { FieldCode::Memo, kv::ftMemo },
        { FieldCode::Blob, kv::ftBlob },
        { FieldCode::FmtMemo, kv::ftFmtMemo },
        { FieldCode::Ole, kv::ftParadoxOle },
        { FieldCode::Graphic, kv::ftGraphic },
        { static_cast<FieldCode>(0x42), kv::ftUnknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::fieldTypeForCode(c.code), c.type) << static_cast<int>(c.code);
}

} // namespace
