// Decoding of stored values: flipped big-endian integers and doubles, logicals, text, BCD, blob references
// and what counts as blank.

#include "paradox/FieldDecode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kv::paradox;
using Bytes = std::vector<std::uint8_t>;

TEST(FieldDecode, IntegersAreBigEndianWithTheTopBitFlipped)
{
    // The bytes are joined high byte first and the top bit is then flipped: 0x8001 becomes 0x0001,
    // which is 1, and 0x7FFF becomes 0xFFFF, which is -1.
    EXPECT_EQ(decodeShort(Bytes { 0x80, 0x01 }), 1);
    EXPECT_EQ(decodeShort(Bytes { 0x7F, 0xFF }), -1);
    EXPECT_EQ(decodeShort(Bytes { 0xFF, 0xFF }), 32767);
    // By the same rule zero bytes would be -32768; that pattern means blank instead, so the result
    // is an empty optional.
    EXPECT_FALSE(decodeShort(Bytes { 0x00, 0x00 }).has_value());
    EXPECT_EQ(decodeLong(Bytes { 0x80, 0x00, 0x00, 0x00 }), 0) << "midnight, day 0: a value, not a blank";
    // 0x7FFFFE92 with its top bit flipped is 0xFFFFFE92, which is -366 in two's complement.
    EXPECT_EQ(decodeLong(Bytes { 0x7F, 0xFF, 0xFE, 0x92 }), -366);
    // 0x0b3db7 is 736695, a day count in which 0001-01-01 is day 1.
    EXPECT_EQ(decodeLong(Bytes { 0x80, 0x0b, 0x3d, 0xb7 }), 736695); // 2018-01-01
    EXPECT_FALSE(decodeLong(Bytes { 0, 0, 0, 0 }).has_value());
}

TEST(FieldDecode, DoublesPositiveHaveTheTopBitSetNegativeAreInverted)
{
    // With the top bit cleared the bytes are 40 56 60 00 ..., the IEEE double 89.5.
    EXPECT_EQ(decodeDouble(Bytes { 0xC0, 0x56, 0x60, 0, 0, 0, 0, 0 }), 89.5);
    // A clear top bit marks a negative number, and all bits are inverted: C0 17 00 ... is -5.75.
    EXPECT_EQ(decodeDouble(Bytes { 0x3f, 0xe8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }), -5.75);
    EXPECT_EQ(decodeDouble(Bytes { 0x80, 0, 0, 0, 0, 0, 0, 0 }), 0.0);
    EXPECT_FALSE(decodeDouble(Bytes { 0, 0, 0, 0, 0, 0, 0, 0 }).has_value());
    // Only all eight bytes zero is blank.
    EXPECT_TRUE(decodeDouble(Bytes { 0, 0, 0, 0, 0, 0, 0, 1 }).has_value());
}

TEST(FieldDecode, LogicalAndAlpha)
{
    EXPECT_EQ(decodeLogical(Bytes { 0x80 }), false);
    EXPECT_EQ(decodeLogical(Bytes { 0x81 }), true);
    EXPECT_FALSE(decodeLogical(Bytes { 0x00 }).has_value());
    // Text ends at the first zero byte, so the stray 'x' behind it is dropped. Text that fills its
    // field has no zero byte, as the next case shows.
    EXPECT_EQ(decodeAlpha(Bytes { 'T', 'r', 'u', 'e', 0, 'x' }), "True");
    EXPECT_EQ(decodeAlpha(Bytes { '9', '9', '9', '5', '0' }), "99950");
    EXPECT_EQ(decodeAlpha(Bytes { 0, 'x' }), "");
}

TEST(FieldDecode, BcdSignBlankFlagAndComplementedDigits)
{
    // Byte 0 holds the sign in bit 7, the not-blank flag in bit 6 and the decimals below. The
    // other 16 bytes hold 32 digits, two to a byte, so bytes 15 and 16 are digits 28 to 31: 0, 1,
    // 2, 3, or 1.23 with two decimals.
    Bytes positive(17, 0);
    positive[0] = 0xC2;
    positive[15] = 0x01;
    positive[16] = 0x23;
    auto value = decodeBcd(positive, 2);
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(value->negative);
    EXPECT_EQ(value->digits[29], 1);
    EXPECT_EQ(value->digits[30], 2);
    EXPECT_EQ(value->digits[31], 3);

    // The same number negated: bit 7 is clear and the digit bytes are complemented, so 0xFE 0xDC
    // stands for 0x01 0x23 and the 0xFF filler for zeros.
    Bytes negative(17, 0xFF);
    negative[0] = 0x42;
    negative[15] = 0xFE;
    negative[16] = 0xDC;
    value = decodeBcd(negative, 2);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->negative);
    EXPECT_EQ(value->digits[0], 0);
    EXPECT_EQ(value->digits[29], 1);
    EXPECT_EQ(value->digits[31], 3);

    // Blank: all zero, or bit 6 of byte 0 clear (a real table stores 06 00 ... 00).
    EXPECT_FALSE(decodeBcd(Bytes(17, 0), 2).has_value());
    Bytes decimalsOnly(17, 0);
    decimalsOnly[0] = 0x06;
    EXPECT_FALSE(decodeBcd(decimalsOnly, 6).has_value());

    // Nibbles above 9 are handed on as they are, for the caller to judge.
    Bytes odd(17, 0);
    // 0xE0 has bits 7 and 6 set and 32 in its low six bits, equal to the decimals passed in.
    odd[0] = 0xE0;
    odd[16] = 0x4A;
    value = decodeBcd(odd, 32);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->digits[31], 0xA);
    EXPECT_EQ(value->decimals, 32);
}

} // namespace

TEST(FieldDecode, TheBlobReferenceFollowsTheLeader)
{
    // A 14-byte memo field: 4 bytes of leader, then offset 0x1200 | slot 5, length 300, modification 7.
    const Bytes field { 'a', 'b', 'c', 'd', 0x05, 0x12, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x07, 0x00 };
    // The reference is the last ten bytes, so the leader is 14 - 10 = 4 bytes. The first four of
    // the ten, little-endian, are 0x1205: the low byte is the slot, the rest the block offset. The
    // length 0x012C is 300.
    const BlobReference reference = decodeBlobReference(field);
    EXPECT_EQ(reference.leader.size(), 4u);
    EXPECT_EQ(reference.leader[0], 'a');
    EXPECT_EQ(reference.blockOffset, 0x1200u);
    EXPECT_EQ(reference.slot, 5);
    EXPECT_EQ(reference.length, 300u);
}

TEST(FieldDecode, BlankIsDecidedByTheFieldsType)
{
    const auto field = [](FieldCode code, std::uint8_t sizeByte) { return FieldInfo { "F", code, sizeByte, 0, 0 }; };
    Bytes leaderOnly(14, 0);
    leaderOnly[0] = 'x'; // a leader left behind by an emptied memo: the length says blank
    Bytes bcdDecimals(17, 0);
    bcdDecimals[0] = 0x02;
    const struct {
        FieldInfo field;
        Bytes bytes;
        bool blank;
    } cases[] = {
        { field(FieldCode::Memo, 14), leaderOnly, true },
        { field(FieldCode::Memo, 14), Bytes { 0, 0, 0, 0, 0xFF, 0x10, 0, 0, 1, 0, 0, 0, 0, 0 }, false },
        { field(FieldCode::Bcd, 2), bcdDecimals, true },
        { field(FieldCode::Alpha, 3), Bytes { 0, 'x', 'y' }, true },
        { field(FieldCode::Alpha, 3), Bytes { ' ', 0, 0 }, false },
        { field(FieldCode::Long, 4), Bytes { 0x80, 0, 0, 0 }, false },
        { field(FieldCode::Bytes, 2), Bytes { 0, 1 }, false },
        { field(FieldCode::Bytes, 2), Bytes { 0, 0 }, true },
    };
    // The pairs share a type and differ in the deciding byte: a memo goes by its length and text
    // by its first byte, so a space is a value, while raw bytes are blank when all are zero.
    for (const auto& c : cases)
        EXPECT_EQ(isBlank(c.field, c.bytes), c.blank) << fieldLetter(c.field.code) << " case " << (&c - cases);
}
