#include "export/RowText.h"

#include "base/Exceptions.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

// What the text cleaning does with each byte: drop it, keep it, count it as a blank, or put its ASCII
// replacement in its place (every byte above 127; the replacement is cleaned in turn). Blanks are the
// blank itself, the comma (made a blank), and line feed and carriage return (which the row replacements
// make blanks); runs of them collapse to one and they are trimmed at both ends of the value. Dropped: the
// control bytes (every byte below 32 but line feed and carriage return), the quote marks ' and ", and the
// brackets. The dollar sign is kept; it has a class of its own so that "$(" is looked for only in text that
// holds one.
enum ByteClass : std::uint8_t { kKeep, kDollar, kControl, kBlank, kFold, kDrop };

constexpr std::array<std::uint8_t, 256> kTextByteClass = [] {
    std::array<std::uint8_t, 256> classes {};
    classes.fill(kControl);
    for (int byte = 128; byte <= 255; ++byte)
        classes[static_cast<std::size_t>(byte)] = kFold;
    for (int byte = 33; byte <= 127; ++byte)
        classes[static_cast<std::size_t>(byte)] = kKeep;
    for (const char c : { '\'', '"', '[', ']' })
        classes[static_cast<unsigned char>(c)] = kDrop;
    for (const char c : { ' ', ',', '\n', '\r' })
        classes[static_cast<unsigned char>(c)] = kBlank;
    classes[static_cast<unsigned char>('$')] = kDollar;
    return classes;
}();

#if defined(__SSE2__)
// How many of the 16 bytes at `in` form a run of bytes kept, a single blank between two of them included
// (the byte before `in` is one), and whether the run holds a "$". Sixteen bytes at a time: the most of a
// text's bytes lie in such runs.
struct KeptRun {
    int length;
    bool dollar;
};

KeptRun keptRun(const char* in)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto equal = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    // Signed: the bytes above 127 are below 33 too.
    const __m128i notKept = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(33)), equal(',')),
        _mm_or_si128(_mm_or_si128(equal('\''), equal('"')), _mm_or_si128(equal('['), equal(']'))));
    const auto other = static_cast<unsigned>(_mm_movemask_epi8(notKept)) | 0x10000U; // what follows is unknown
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(equal(' ')));
    const unsigned keptBits = ~other;
    const unsigned stop = other & ~(blanks & (keptBits >> 1) & ((keptBits << 1) | 1U));
    const int kept = __builtin_ctz(stop);
    const auto dollars = static_cast<unsigned>(_mm_movemask_epi8(equal('$')));
    return { kept, (dollars & ((1U << kept) - 1U)) != 0 };
}
#endif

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

void appendNull(std::string& row)
{
    row.append("null");
}

} // namespace

// A whole value: the cleaning in pieces given one piece, so that one cleaning decides every value's text
// and what it changed.
TextCleaning::Outcome appendCleanedText(std::string& row, std::string_view text, const codepage::AsciiFold& ascii)
{
    return TextCleaning(ascii).whole(row, text);
}

namespace {

// Text types: cleaned, quoted, null when nothing is left. No quote mark survives the cleaning, so none
// needs doubling.
void appendText(std::string& row, std::string_view text, const codepage::AsciiFold& ascii)
{
    appendCleanedText(row, text, ascii);
}

// Any other value that goes through the row replacements: line feed and carriage return become blanks,
// runs of blanks one blank, and (between quotes) every single quote is written twice.
void appendReplaced(std::string& row, std::string_view text, bool quoted)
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

void appendHexDigits(std::string& row, std::string_view bytes)
{
    const std::size_t start = row.size();
    row.resize(start + 2 * bytes.size());
    char* out = row.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0x0F];
    }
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

void appendHex(std::string& row, std::string_view bytes)
{
    row.append("0x");
    appendHexDigits(row, bytes);
}

} // namespace

inline char* TextCleaning::openRun(char* out)
{
    if (!m_started)
        *out++ = '\'';
    else if (m_blankPending)
        *out++ = ' ';
    // A control byte between two bytes kept joins them: a tab between two words.
    m_dropped = m_dropped || m_controlPending;
    m_started = true;
    m_blankPending = false;
    m_controlPending = false;
    return out;
}

char* TextCleaning::skip(char* out, char c)
{
    switch (kTextByteClass[static_cast<unsigned char>(c)]) {
    case kBlank:
        m_blankPending = m_started; // leading blanks are trimmed, a trailing one is never written
        break;
    case kControl:
        m_controlPending = m_started; // trimmed at the ends; between bytes kept, a character lost
        break;
    case kDrop:
        m_content = true;
        break;
    case kFold: {
        const std::string_view replacement = (*m_ascii)[static_cast<unsigned char>(c) - 128];
        if (replacement.empty()) {
            m_content = true;
            m_dropped = true;
        }
        for (const char r : replacement) {
            if (kTextByteClass[static_cast<unsigned char>(r)] <= kDollar) {
                out = openRun(out);
                *out++ = r;
                m_replaced = true; // a letter, not the blank of a no-break space
                m_dollarWritten = m_dollarWritten || r == '$';
            } else {
                out = skip(out, r);
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

char* TextCleaning::clean(char* out, const char* in, const char* const end)
{
    const auto classOf = [](char c) { return kTextByteClass[static_cast<unsigned char>(c)]; };
    bool dollar = false;
    while (in != end) {
        // Blanks, dropped bytes, dollar signs and bytes above 127 up to the next byte kept; a byte above 127 is
        // its replacement, cleaned as it is.
        for (; in != end; ++in) {
            const std::uint8_t byteClass = classOf(*in);
            if (byteClass == kKeep)
                break;
            if (byteClass == kBlank) {
                m_blankPending = m_started; // the most common case, without a call
            } else if (byteClass == kDollar) {
                out = openRun(out);
                *out++ = '$';
                dollar = true;
            } else {
                out = skip(out, *in);
            }
        }
        if (in == end)
            break;
        out = openRun(out);
        // A run of bytes kept, copied as they stand. A single blank between two of them is a blank written
        // in the run (what openRun would write for it), so that the run goes on over the words of a text.
        for (;;) {
#if defined(__SSE2__)
            while (end - in >= 16) {
                const KeptRun run = keptRun(in);
                const int kept = run.length;
                dollar = dollar || run.dollar;
                std::memcpy(out, in, 16); // there is room: at least 16 more bytes of the piece are still to come
                in += kept;
                out += kept;
                if (kept != 16)
                    break;
            }
#endif
            for (; in != end && classOf(*in) == kKeep; ++in)
                *out++ = *in;
            if (end - in < 2 || classOf(in[0]) != kBlank || classOf(in[1]) != kKeep)
                break;
            *out++ = ' ';
            *out++ = in[1];
            in += 2;
        }
    }
    m_dollarWritten = m_dollarWritten || dollar;
    return out;
}

void TextCleaning::feed(std::string& row, std::string_view piece)
{
    // At most each byte's longest replacement and one more (the opening quote, or a blank that an earlier
    // piece left pending) are written: room is made once, the bytes written through a pointer.
    const std::size_t start = row.size();
    row.resize(start + piece.size() * m_growth + 1);
    char* const first = row.data() + start;
    char* const out = clean(first, piece.data(), piece.data() + piece.size());
    noteSubstitution(first, out);
    row.resize(static_cast<std::size_t>(out - row.data()));
}

void TextCleaning::noteSubstitution(const char* first, const char* end)
{
    if (m_substitution || first == end)
        return;
    // "$(" within what was written, or across the end of the earlier piece.
    if (m_dollarLast && *first == '(') {
        m_substitution = true;
        return;
    }
    for (const char* at = first; m_dollarWritten
         && (at = static_cast<const char*>(std::memchr(at, '$', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (at + 1 != end && at[1] == '(') {
            m_substitution = true;
            return;
        }
    }
    m_dollarWritten = false;
    m_dollarLast = end[-1] == '$';
}

TextCleaning::Outcome TextCleaning::outcome() const
{
    Outcome outcome;
    if (m_started) {
        outcome.replaced = m_replaced;
        outcome.dropped = m_dropped;
        outcome.substitution = m_substitution;
    } else {
        outcome.nulled = m_content;
    }
    return outcome;
}

TextCleaning::Outcome TextCleaning::finish(std::string& row)
{
    if (m_started)
        row.push_back('\'');
    else
        appendNull(row);
    const Outcome done = outcome();
    *this = TextCleaning(*m_ascii);
    return done;
}

TextCleaning::Outcome TextCleaning::whole(std::string& row, std::string_view text)
{
    // feed() and finish() in one: the room made for the text holds the closing quote too.
    const std::size_t start = row.size();
    row.resize(start + text.size() * m_growth + 2);
    char* const first = row.data() + start;
    char* out = clean(first, text.data(), text.data() + text.size());
    noteSubstitution(first, out);
    if (m_started)
        *out++ = '\'';
    row.resize(static_cast<std::size_t>(out - row.data()));
    if (!m_started)
        appendNull(row);
    return outcome();
}

void HexLiteral::feed(std::string& row, std::string_view piece)
{
    if (piece.empty())
        return;
    if (!m_started)
        row.append("0x");
    m_started = true;
    appendHexDigits(row, piece);
}

void HexLiteral::finish(std::string& row)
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

void finishQuotedDate(std::string& row, std::size_t quote)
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

void finishDataLayerDate(std::string& row, std::size_t quote)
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

void appendValue(std::string& row, TFieldType type, std::string_view text, const codepage::AsciiFold& ascii)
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

void renderRowText(std::span<const FieldText> fields, std::string& row)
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
