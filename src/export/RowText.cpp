#include "export/RowText.h"

#include "base/Exceptions.h"

#include <array>

namespace kv {

namespace {

// Each field type's treatment, drawn from the constant sets once.
enum class Treatment : std::uint8_t { None, Text, Date, Quoted, Bytes, Binary, Boolean, Number };

constexpr std::array<Treatment, kFieldTypeCount> kTreatments = [] {
    std::array<Treatment, kFieldTypeCount> treatments {};
    for (int i = 0; i < kFieldTypeCount; ++i) {
        const auto type = static_cast<TFieldType>(i);
        Treatment& treatment = treatments[static_cast<std::size_t>(i)];
        if (TextFieldTypes.contains(type))
            treatment = Treatment::Text;
        else if (DateFieldTypes.contains(type))
            treatment = Treatment::Date;
        else if (QuotedFieldTypes.contains(type))
            treatment = Treatment::Quoted;
        else if (type == ftBytes)
            treatment = Treatment::Bytes;
        else if (BinaryFieldTypes.contains(type))
            treatment = Treatment::Binary;
        else if (type == ftBoolean)
            treatment = Treatment::Boolean;
        else if (NumberFieldTypes.contains(type))
            treatment = Treatment::Number;
    }
    return treatments;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Text types: cleaned, quoted, null when nothing is left. No quote mark survives the cleaning, so none
// needs doubling.
void appendText(TextBuffer& row, std::string_view text, const codepage::AsciiFold& ascii)
{
    appendCleanedText(row, text, ascii);
}

// Any other value that goes through the row replacements: line feed and carriage return become blanks,
// runs of blanks one blank, and (between quotes) every single quote is written twice.
void appendReplaced(TextBuffer& row, std::string_view text, bool quoted)
{
    // Numbers and times hold none of these bytes: they go in whole.
    bool plain = true;
    for (const char c : text)
        plain = plain && c != '\n' && c != '\r' && c != ' ' && c != '\'';
    if (plain) {
        if (quoted) {
            row.push_back('\'');
            row.append(text);
            row.push_back('\'');
        } else {
            row.append(text);
        }
        return;
    }
    if (quoted)
        row.push_back('\'');
    char previous = quoted ? '\'' : '\0';
    for (char c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
        if (c == ' ' && previous == ' ')
            continue;
        row.push_back(c);
        if (quoted && c == '\'')
            row.push_back(c);
        previous = c;
    }
    if (quoted)
        row.push_back('\'');
}

void appendHexDigits(TextBuffer& row, std::string_view bytes)
{
    char* out = row.room(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0x0F];
    }
    row.setEnd(out);
}

[[noreturn]] void throwInvalidDate(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

// The data layer gives the query's result no field of these types (ftUnknown, ftCursor, ftADT, ...).
[[noreturn]] void throwUnwritableType(TFieldType type)
{
    throw EConvertError("A field of type " + std::string(fieldTypeName(type)) + " cannot be written to the script");
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of `count` digits at text[at]; -1 when they are not all digits.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    // Without a branch for each digit: a date is read for every date value written.
    int value = 0;
    bool digits = true;
    for (std::size_t i = at; i < at + count; ++i) {
        digits = digits & isDigit(text[i]);
        value = value * 10 + (text[i] - '0');
    }
    return digits ? value : -1;
}

int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month != 2)
        return kDays[static_cast<std::size_t>(month - 1)];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

// The date part of a valid "yyyy-mm-dd[ hh:nn:ss]" text.
std::string_view validDatePart(std::string_view text)
{
    constexpr std::size_t kDateLength = 10; // yyyy-mm-dd
    constexpr std::size_t kDateTimeLength = 19; // yyyy-mm-dd hh:nn:ss
    if (text.size() != kDateLength && text.size() != kDateTimeLength)
        throwInvalidDate(text);
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (text[4] != '-' || text[7] != '-' || year < 1 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        throwInvalidDate(text);
    if (text.size() == kDateTimeLength) {
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 || minute < 0 || minute > 59
            || second < 0 || second > 59)
            throwInvalidDate(text);
    }
    return text.substr(0, kDateLength);
}

void appendHex(TextBuffer& row, std::string_view bytes)
{
    row.append("0x");
    appendHexDigits(row, bytes);
}

} // namespace

void HexLiteral::feed(TextBuffer& row, std::string_view piece)
{
    if (piece.empty())
        return;
    if (!m_started)
        row.append("0x");
    m_started = true;
    appendHexDigits(row, piece);
}

void HexLiteral::finish(TextBuffer& row)
{
    if (!m_started)
        appendNull(row);
    m_started = false;
}

std::string StrippedOfNonAscii(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 32 && byte <= 127) || byte == '\n' || byte == '\r')
            kept.push_back(c);
    }
    return kept;
}

void finishQuotedDate(TextBuffer& row, std::size_t quote)
{
    if (row.size() == quote + 1) {
        row.resize(quote);
        appendNull(row);
        return;
    }
    const std::size_t length = validDatePart(std::string_view(row).substr(quote + 1)).size();
    row.resize(quote + 1 + length);
    row.push_back('\'');
}

void finishDataLayerDate(TextBuffer& row, std::size_t quote)
{
    // Reading back each date the data layer wrote a moment ago cost more than writing it.
    constexpr std::size_t kDateLength = 10;
    const std::size_t length = row.size() - quote - 1;
    if ((length == kDateLength || length == kDateLength + 9) && isDigit(row[quote + 1])) {
        row.resize(quote + 1 + kDateLength);
        row.push_back('\'');
        return;
    }
    finishQuotedDate(row, quote);
}

std::string rewrittenDate(std::string_view text)
{
    return std::string(validDatePart(text));
}

void appendValue(TextBuffer& row, TFieldType type, std::string_view text, const codepage::AsciiFold& ascii)
{
    const auto index = static_cast<std::size_t>(type);
    const Treatment treatment = index < kTreatments.size() ? kTreatments[index] : Treatment::None;
    if (treatment == Treatment::Text) {
        appendText(row, text, ascii);
        return;
    }
    if (treatment == Treatment::Bytes) {
        appendHex(row, text); // never null: a blank Bytes value is its zero bytes
        return;
    }
    if (treatment == Treatment::None)
        throwUnwritableType(type);
    if (text.empty()) {
        appendNull(row);
        return;
    }
    switch (treatment) {
    case Treatment::Binary:
        appendHex(row, text);
        break;
    case Treatment::Date:
        row.push_back('\'');
        row.append(validDatePart(text));
        row.push_back('\'');
        break;
    case Treatment::Boolean:
        if (text == "True")
            row.push_back('1');
        else if (text == "False")
            row.push_back('0');
        else
            throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
        break;
    case Treatment::Quoted: // ftTime, ftTypedBinary
        appendReplaced(row, text, true);
        break;
    default: // numbers
        appendReplaced(row, text, false);
        break;
    }
}

void renderRowText(std::span<const FieldText> fields, TextBuffer& row)
{
    row.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            row.push_back(',');
        const FieldText& field = fields[i];
        appendValue(row, field.type, field.text, field.ascii != nullptr ? *field.ascii : codepage::asciiOnly());
    }
}

} // namespace kv
