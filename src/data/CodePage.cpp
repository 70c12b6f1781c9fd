#include "data/CodePage.h"

#include "base/Text.h"

namespace kv::codepage {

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
    std::string result;
    appendWindows1252(result, text);
    return result;
}

void Converter::appendWindows1252(std::string& out, std::string_view text) const
{
    // Written through a pointer into room made beforehand: no byte grows more than it takes.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* write = out.data() + start;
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
    out.resize(static_cast<std::size_t>(write - out.data()));
}

std::string windows1252ToUtf8(std::string_view text)
{
    // Windows-1252 bytes 0x80..0x9F; the others are Latin-1, the first 256 code points of Unicode.
    static constexpr std::array<char16_t, 32> k80to9F = {
        0x20AC,
        0x0081,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0x008D,
        0x017D,
        0x008F,
        0x0090,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0x009D,
        0x017E,
        0x0178,
    };
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t cp = (byte >= 0x80 && byte <= 0x9F) ? k80to9F[byte - 0x80] : byte;
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return result;
}

} // namespace kv::codepage
