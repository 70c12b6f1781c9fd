// The test table writer's encoding of values: the field layout, numbers, BCD and blob references.

#include "support/TableWriterParts.h"

#include <array>
#include <bit>

namespace kv::test {

namespace writer {

namespace {

// Turns a list of fields into byte offsets and widths, and then turns values into the bytes of
// those fields. layoutFields looks each type letter up in kTypes and sets the fields end to end;
// encodeField takes one such layout, clears the field and writes the value in the form its letter
// calls for. The Value factories tag a value with its kind, and a kind that does not suit the
// letter is refused with an exception. Blobs kept outside the record go to the caller's MbBuilder,
// and their places are noted in mbBlobs.
struct TypeInfo {
    char letter;
    std::uint8_t code;
    std::uint32_t fixedWidth; // 0: the size gives the width
};

constexpr std::array<TypeInfo, 17> kTypes { {
    { 'A', 0x01, 0 },
    { 'D', 0x02, 4 },
    { 'S', 0x03, 2 },
    { 'I', 0x04, 4 },
    { '$', 0x05, 8 },
    { 'N', 0x06, 8 },
    { 'L', 0x09, 1 },
    { 'M', 0x0C, 0 },
    { 'B', 0x0D, 0 },
    { 'F', 0x0E, 0 },
    { 'O', 0x0F, 0 },
    { 'G', 0x10, 0 },
    { 'T', 0x14, 4 },
    { '@', 0x15, 8 },
    { '+', 0x16, 4 },
    { '#', 0x17, 17 },
    { 'Y', 0x18, 0 },
} };

bool isBlobLetter(char letter)
{
    return std::string_view("MBFOG").find(letter) != std::string_view::npos;
}

// The most significant byte comes first, so comparing bytes compares values: 0x8005 in two bytes
// becomes 80 05.
void putBigEndian(std::uint8_t* out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

// Packs a decimal text into a lead byte and 32 digits, right-aligned, two to a byte. "-12.5" with
// 2 decimals gives the digits 1250, so the last two bytes would be 12 50; being negative they are
// stored inverted as ED AF, after a lead byte of 42. A text without digits encodes as zero.
void encodeBcd(std::uint8_t* out, const std::string& text, std::uint8_t decimals)
{
    bool negative = false;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    std::string whole;
    std::string fraction;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else
            throw std::invalid_argument("not a decimal text: " + text);
    }
    // Extra decimals are refused, not rounded. The check must stand before the padding, where the
    // unsigned subtraction would wrap.
    if (fraction.size() > decimals)
        throw std::invalid_argument("more decimals than the field holds: " + text);
    fraction.append(decimals - fraction.size(), '0');
    const std::string digits = whole + fraction;
    // Leading zeros count too. More than 32 digits would put the start of the copy below before
    // the array.
    if (digits.size() > 32)
        throw std::invalid_argument("more than 32 digits: " + text);
    std::array<std::uint8_t, 32> nibbles {};
    std::transform(digits.begin(), digits.end(), nibbles.end() - static_cast<std::ptrdiff_t>(digits.size()),
        [](char c) { return static_cast<std::uint8_t>(c - '0'); });
    // The top bit is set for zero and above, which sorts them after the negatives. The decimals,
    // at most 32, fit below the 0x40 bit.
    out[0] = static_cast<std::uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    for (std::size_t i = 0; i < 16; ++i) {
        auto b = static_cast<std::uint8_t>((nibbles[2 * i] << 4) | nibbles[2 * i + 1]);
        // Inverting makes a larger negative amount sort before a smaller one.
        out[1 + i] = negative ? static_cast<std::uint8_t>(~b) : b;
    }
}

} // namespace

// Keeps the order of the fields; each offset is the sum of the widths before it. An A of size 10,
// an S and a # lie at 0, 10 and 12, and make a record of 29 bytes.
std::vector<FieldLayout> layoutFields(const std::vector<FieldSpec>& fields)
{
    if (fields.empty())
        throw std::invalid_argument("a table needs at least one field");
    std::vector<FieldLayout> layout;
    std::uint32_t offset = 0;
    for (const FieldSpec& field : fields) {
        const auto type
            = std::find_if(kTypes.begin(), kTypes.end(), [&](const TypeInfo& t) { return t.letter == field.type; });
        if (type == kTypes.end())
            throw std::invalid_argument("unknown field type letter for " + field.name);
        FieldLayout f { field.type, type->code, 0, type->fixedWidth, offset };
        // Tested before the fixed widths: a # field is always 17 bytes wide, but its size byte
        // holds the number of decimals.
        if (type->letter == '#') {
            if (field.size < 0 || field.size > 32)
                throw std::invalid_argument("a # field has 0..32 decimals: " + field.name);
            f.sizeByte = static_cast<std::uint8_t>(field.size);
        } else if (type->fixedWidth != 0) {
            // The size given in the spec is ignored for these types.
            f.sizeByte = static_cast<std::uint8_t>(type->fixedWidth);
        } else {
            // A blob field ends in a 10-byte reference, and encodeField subtracts those 10 from
            // the width, so a narrower field cannot be allowed.
            const int minimum = isBlobLetter(field.type) ? 10 : 1;
            if (field.size < minimum || field.size > 255)
                throw std::invalid_argument("impossible size for field " + field.name);
            f.sizeByte = static_cast<std::uint8_t>(field.size);
            f.width = f.sizeByte;
        }
        offset += f.width;
        layout.push_back(f);
    }
    // The table header keeps the record size in 16 bits.
    if (offset > 0xFFFF)
        throw std::invalid_argument("records longer than 65535 bytes");
    return layout;
}

// Writes exactly field.width bytes at `out`. `referenceOffset` is where a blob's reference will
// lie in the .db; it is only noted in mbBlobs, so that the reference can be found again later.
void encodeField(std::uint8_t* out, const FieldLayout& field, const Value& value, MbBuilder& mb,
    std::size_t referenceOffset, std::vector<MbBlob>& mbBlobs)
{
    std::memset(out, 0, field.width);
    using Kind = Value::Kind;
    // A blank is all zero bytes, whatever the type.
    if (value.kind == Kind::Blank)
        return;
    // Raw bytes skip the check of kind against letter and the encoding; a shorter value stays
    // padded with zeros.
    if (value.kind == Kind::Raw) {
        if (value.bytes.size() > field.width)
            throw std::invalid_argument("raw bytes longer than the field");
        std::memcpy(out, value.bytes.data(), value.bytes.size());
        return;
    }
    auto wrongKind
        = [&] { return std::invalid_argument(std::string("wrong value kind for a field of type ") + field.letter); };
    switch (field.letter) {
    case 'A':
    case 'Y':
        if (value.kind != Kind::Text)
            throw wrongKind();
        if (value.bytes.size() > field.width)
            throw std::invalid_argument("text longer than its field");
        std::memcpy(out, value.bytes.data(), value.bytes.size());
        return;
    case 'S':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        // Flipping the sign bit puts negatives first in byte order: -1 becomes 7F FF, 0 becomes 80
        // 00 and 1 becomes 80 01. A stored zero thus differs from a blank.
        putBigEndian(out, static_cast<std::uint16_t>(value.intValue) ^ 0x8000u, 2);
        return;
    case 'D':
    case 'I':
    case '+':
    case 'T':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        putBigEndian(out, static_cast<std::uint32_t>(value.intValue) ^ 0x80000000u, 4);
        return;
    case 'L':
        if (value.kind != Kind::Integer)
            throw wrongKind();
        // False is 0x80 and not 0, which would read as a blank.
        out[0] = value.intValue != 0 ? 0x81 : 0x80;
        return;
    case 'N':
    case '$':
    case '@': {
        if (value.kind != Kind::Number)
            throw wrongKind();
        std::uint64_t raw = std::bit_cast<std::uint64_t>(value.numberValue);
        // A negative number has all its bits inverted, any other only gains the top bit, so the
        // bytes sort as the numbers do: 1.0 starts with BF F0, -1.0 with 40 0F.
        raw = (raw & 0x8000000000000000u) != 0 ? ~raw : raw | 0x8000000000000000u;
        putBigEndian(out, raw, 8);
        return;
    }
    case '#':
        if (value.kind != Kind::Bcd)
            throw wrongKind();
        encodeBcd(out, value.bytes, field.sizeByte);
        return;
    default:
        break;
    }
    // Blob fields: a leader, then offset word, length and modification number.
    if (value.kind != Kind::Blob)
        throw wrongKind();
    const std::size_t leader = field.width - 10;
    const bool graphic = field.letter == 'G';
    std::string stored = value.bytes;
    // A graphic is stored behind an 8-byte prefix that ends in its own length, low byte first. A
    // 300-byte graphic ends its prefix with 2C 01 00 00 and counts as 308 bytes from here on.
    if (graphic) {
        std::string prefix = { '\x01', '\x00', '\x00', '\x01', 0, 0, 0, 0 };
        const auto length = static_cast<std::uint32_t>(value.bytes.size());
        for (int i = 0; i < 4; ++i)
            prefix[4 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
        stored = prefix + value.bytes;
    }
    if (stored.size() > 0xFFFFFFF0u)
        throw std::invalid_argument("a blob too long for its reference");
    const auto length = static_cast<std::uint32_t>(stored.size());
    BlobPlace place = value.place;
    // The prefix counts here: with a leader of 10, a 5-byte graphic is 13 bytes long and goes to
    // the .mb, while a 5-byte memo stays in the record.
    if (place == BlobPlace::Auto)
        place = length <= leader ? BlobPlace::Leader : length <= kSlotThreshold ? BlobPlace::Slot : BlobPlace::Block;
    std::uint8_t* reference = out + leader;
    // The leader holds the value's first bytes (for a graphic, the bytes after its prefix).
    std::memcpy(out, value.bytes.data(), std::min(leader, value.bytes.size()));
    // The word stays 0 for a value held whole in its leader.
    std::uint32_t word = 0;
    if (place == BlobPlace::Leader) {
        if (length > leader)
            throw std::invalid_argument("a blob longer than its leader cannot be held there");
    } else {
        int slot = 0;
        std::uint64_t block = 0;
        word = mb.add(stored, place == BlobPlace::Slot, slot, block);
        mbBlobs.push_back({ referenceOffset, block, slot, length });
    }
    // Unlike the number fields, the reference is stored low byte first.
    for (int i = 0; i < 4; ++i) {
        reference[i] = static_cast<std::uint8_t>(word >> (8 * i));
        reference[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    reference[8] = 1;
}

} // namespace writer

Value Value::text(std::string bytes)
{
    Value v;
    v.kind = Kind::Text;
    v.bytes = std::move(bytes);
    return v;
}

Value Value::integer(std::int64_t value)
{
    Value v;
    v.kind = Kind::Integer;
    v.intValue = value;
    return v;
}

Value Value::number(double value)
{
    Value v;
    v.kind = Kind::Number;
    v.numberValue = value;
    return v;
}

// Keeps the text as given; it is parsed in encodeBcd, so a malformed number throws there and not
// here.
Value Value::bcd(std::string decimal)
{
    Value v;
    v.kind = Kind::Bcd;
    v.bytes = std::move(decimal);
    return v;
}

Value Value::blob(std::string bytes, BlobPlace place)
{
    Value v;
    v.kind = Kind::Blob;
    v.bytes = std::move(bytes);
    v.place = place;
    return v;
}

Value Value::raw(std::string bytes)
{
    Value v;
    v.kind = Kind::Raw;
    v.bytes = std::move(bytes);
    return v;
}

// Counts days so that 1 January of year 1 is day 1. For 1 March 2000 the 1999 full years give
// 730119 days, January and February 59, the leap day 1 and the day itself 1: 730180. The month
// must be 1 to 12, as it indexes the table.
std::int64_t dayNumber(int year, int month, int day)
{
    static constexpr int kDaysBefore[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    const std::int64_t y = year - 1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day;
}

// Milliseconds since midnight: 01:02:03.004 gives 3723004.
std::int64_t timeOfDay(int hour, int minute, int second, int millisecond)
{
    return ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
}

// Milliseconds on the same day count as dayNumber, as a double because an @ field takes a Number.
// Present-day values are near 6.3e13, far below 2^53, so they are exact.
double timestamp(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return static_cast<double>(dayNumber(year, month, day) * 86400000LL + timeOfDay(hour, minute, second, millisecond));
}

} // namespace kv::test
