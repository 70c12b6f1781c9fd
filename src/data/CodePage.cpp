#include "data/CodePage.h"

#include "base/Text.h"
#include "data/CodePageTables.h"

namespace kv::codepage {

namespace {

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

const AsciiFold& Converter::ascii() const
{
    return m_page != nullptr ? m_page->ascii : asciiOnly();
}

char32_t Converter::character(unsigned char byte) const
{
    if (byte < 128)
        return byte;
    return m_page != nullptr ? m_page->characters[byte - 128] : kNoCharacter;
}

Converter Converter::forTable(std::uint16_t codePage, std::string_view sortOrderName)
{
    Converter converter;
    // Code page 0 means "none given"; only with the Roman-8 sort order do we know what the bytes are.
    if (codePage == 0 && !equalsIgnoringAsciiCase(sortOrderName, "BLROM800"))
        return converter;
    for (const auto& page : singleBytePages()) {
        if (page.number == codePage) {
            converter.m_page = &page;
            break;
        }
    }
    return converter;
}

std::string Converter::toWindows1252(std::string_view text) const
{
    TextBuffer result;
    appendWindows1252(result, text);
    return result.str();
}

void Converter::appendWindows1252(TextBuffer& out, std::string_view text) const
{
    // Written through a pointer into room made beforehand: no byte grows more than it takes.
    char* write = out.room(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128) {
            *write++ = c;
        } else if (m_page != nullptr) {
            const std::int16_t mapped = m_page->upper[byte - 128];
            if (mapped >= 0)
                *write++ = static_cast<char>(static_cast<unsigned char>(mapped));
        }
    }
    out.setEnd(write);
}

std::string Converter::toUtf8(std::string_view text) const
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128)
            result.push_back(c);
        else
            appendUtf8(result, character(byte));
    }
    return result;
}

std::string Converter::toShownText(std::string_view text) const
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            result += "\\\\";
        else if (byte < 32 || byte == 127 || (byte >= 128 && !definesCharacter(byte)))
            appendEscapedByte(result, byte);
        else if (byte < 128)
            result.push_back(c);
        else
            appendUtf8(result, m_page->characters[byte - 128]);
    }
    return result;
}

} // namespace kv::codepage
