/*
 * Turns a record into one comma-separated line of SQL literals, building a new string for each
 * rule so that every rule can be read and checked alone. Both renderRowText overloads clear the
 * row and pass each value to appendValue, which picks the rules by the field type's treatment.
 * Text is cleaned first, then an empty result becomes null, and what remains is written as hex, a
 * date, a bit, a number or quoted text. Failures are thrown as EConvertError; the overload that
 * reads a query wraps them in an ExportFailure that names the place.
 */
#include "export/RowTextReference.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/RowText.h"

#include <array>
#include <exception>
#include <vector>

namespace kv::reference {

namespace {

[[noreturn]] void throwInvalidDate(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

// The data layer gives the query's result no field of these types (ftUnknown, ftCursor, ftADT, ...).
[[noreturn]] void throwUnwritableType(TFieldType type)
{
    throw EConvertError("A field of type " + std::string(fieldTypeName(type)) + " cannot be written to the script");
}

// The number of `count` digits at text[at]; -1 when they are not all digits.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    // There is no bounds check here, so the caller must have made sure that text holds at + count
    // characters. A sign or a blank counts as a non-digit and gives -1, which falls below every
    // lower bound that rewrittenDate tests.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The month must already be in 1..12, as it indexes the table. 1900 divides by 100 but not by 400,
// so its February has 28 days; 2000 divides by 400 and has 29.
int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month != 2)
        return kDays[static_cast<std::size_t>(month - 1)];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

// Every occurrence of `pattern` in `text` replaced by `replacement`, scanning on after each.
std::string replaced(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    // The pattern must not be empty: it would be found at the same place forever. Replacements are
    // not scanned again, so one pass over four blanks with two blanks to one leaves two.
    std::string result;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(pattern, at)) != std::string_view::npos; at = found + pattern.size())
        result.append(text.substr(at, found - at)).append(replacement);
    result.append(text.substr(at));
    return result;
}

// The cleaning of a text value, step by step: the bytes above 127 folded to ASCII, then what
// StrippedOfNonAscii keeps, "," made a blank, the quote marks and brackets removed, bytes below 33 trimmed at
// both ends.
std::string cleanedText(std::string_view text, const codepage::AsciiFold& ascii)
{
    // The fold has to come before the stripping, which would otherwise remove the bytes above 127
    // before they got their replacements. The cast to unsigned keeps the index in 0..127 where
    // char is signed.
    std::string folded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 128)
            folded += ascii[byte - 128];
        else
            folded += c;
    }
    std::string cleaned = replaced(StrippedOfNonAscii(folded), ",", " ");
    for (const std::string_view gone : { "'", "\"", "[", "]" })
        cleaned = replaced(cleaned, gone, "");
    // Trimming comes last because the steps before it can bare new blanks at the ends: "[ a],",
    // quotes not included, becomes " a " and only then "a". A value made only of such characters
    // ends up empty.
    const auto below33 = [](char c) { return static_cast<unsigned char>(c) < 33; };
    while (!cleaned.empty() && below33(cleaned.front()))
        cleaned.erase(0, 1);
    while (!cleaned.empty() && below33(cleaned.back()))
        cleaned.pop_back();
    return cleaned;
}

// A value's text through the row replacements, quoted or not: line feed and carriage return become
// blanks, every run of blanks one blank, and (between quotes) every single quote is written twice.
void appendReplaced(TextBuffer& row, std::string_view text, bool quoted)
{
    std::string replacedText = replaced(replaced(text, "\n", " "), "\r", " ");
    // One pass only halves a run, so it is repeated until no pair is left: five blanks become
    // three, then two, then one. Line breaks are made blanks beforehand, so that a CR LF pair also
    // ends as a single blank.
    while (replacedText.find("  ") != std::string::npos)
        replacedText = replaced(replacedText, "  ", " ");
    if (quoted) {
        row.push_back('\'');
        row.append(replaced(replacedText, "'", "''"));
        row.push_back('\'');
    } else {
        row.append(replacedText);
    }
}

void appendHex(TextBuffer& row, std::string_view bytes)
{
    // The prefix is written even when there are no bytes, so an empty value gives a bare 0x.
    row.append("0x");
    for (const char c : bytes) {
        char digits[2];
        writeHexByte(digits, static_cast<unsigned char>(c));
        row.append(digits, 2);
    }
}

} // namespace

std::string StrippedOfNonAscii(std::string_view text)
{
    std::string kept;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Other control characters vanish without leaving a blank: a tab between a and b gives
        // "ab". Byte 127 is kept.
        if ((byte >= 32 && byte <= 127) || byte == '\n' || byte == '\r')
            kept.push_back(c);
    }
    return kept;
}

std::string rewrittenDate(std::string_view text)
{
    constexpr std::size_t kDateLength = 10; // yyyy-mm-dd
    constexpr std::size_t kDateTimeLength = 19; // yyyy-mm-dd hh:nn:ss
    // The length is settled first, as the fixed positions read below rely on it.
    if (text.size() != kDateLength && text.size() != kDateTimeLength)
        throwInvalidDate(text);
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    // The month is tested before daysInMonth is called, which the short-circuit order guarantees.
    if (text[4] != '-' || text[7] != '-' || year < 1 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        throwInvalidDate(text);
    // The time is checked although it is not returned: "2024-01-31 24:00:00" fails rather than
    // giving its date.
    if (text.size() == kDateTimeLength) {
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 || minute < 0 || minute > 59
            || second < 0 || second > 59)
            throwInvalidDate(text);
    }
    return std::string(text.substr(0, kDateLength));
}

void appendValue(TextBuffer& row, TFieldType type, std::string_view text, const codepage::AsciiFold& ascii)
{
    const Treatment treatment = treatmentOf(type);
    // Tested ahead of the value, so a type that cannot be written fails even when its text is
    // empty.
    if (treatment == Treatment::None)
        throwUnwritableType(type);
    if (treatment == Treatment::Bytes) {
        appendHex(row, text); // never null: a blank Bytes value is its zero bytes
        return;
    }
    const std::string cleaned = treatment == Treatment::Text ? cleanedText(text, ascii) : std::string(text);
    // An empty date or boolean must become null here, since the conversions below would throw for
    // it. Only text was trimmed, so a single blank of another treatment is not empty.
    if (cleaned.empty()) {
        row.append("null");
        return;
    }
    switch (treatment) {
    case Treatment::Binary:
        appendHex(row, cleaned);
        break;
    case Treatment::Date:
        appendReplaced(row, rewrittenDate(cleaned), true);
        break;
    case Treatment::Boolean:
        // The comparison is exact: "true" or "1" throws.
        if (cleaned == "True")
            row.push_back('1');
        else if (cleaned == "False")
            row.push_back('0');
        else
            throw EConvertError("'" + cleaned + "' is not a valid boolean value");
        break;
    case Treatment::Number:
        appendReplaced(row, cleaned, false);
        break;
    default: // Text, Quoted
        // Cleaned text has no single quotes left, so the doubling of quotes matters only for the
        // Quoted treatment.
        appendReplaced(row, cleaned, true);
        break;
    }
}

void renderRowText(std::span<const FieldText> fields, TextBuffer& row)
{
    // A value that throws leaves the row with the values before it and the comma already written,
    // so the row is not usable after a failure.
    row.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            row.push_back(',');
        const FieldText& field = fields[i];
        appendValue(row, field.type, field.text, field.ascii != nullptr ? *field.ascii : codepage::asciiOnly());
    }
}

void renderRowText(TQuery& query, TextBuffer& row)
{
    row.clear();
    // Declared outside the try block so that the handler can still name the field that failed.
    int i = 0;
    try {
        for (; i < query.FieldCount(); ++i) {
            const TField& field = query.Fields(i);
            const TFieldType type = field.DataType();
            if (i != 0)
                row.push_back(',');
            // The table's fold is indexed by the bytes as stored, so these two types must not go
            // through AsString. The others take the default fold, which drops bytes above 127.
            if (type == ftString || type == ftMemo)
                appendValue(row, type, field.StoredText(), query.CodePage().ascii());
            else
                appendValue(row, type, field.AsString());
        }
    } catch (...) {
        throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, {},
            DataPlace { query.TableFileName(), query.RecNo(), query.Fields(i).FieldName() }));
    }
}

} // namespace kv::reference
