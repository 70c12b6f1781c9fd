/*
 * Decodes a table's field names and checks them against the server's column-name rules. Each name
 * is decoded twice, into code points for the checks and into UTF-8 for the result and the
 * messages, the two lists sharing one index. A byte that cannot be decoded throws and ends the
 * work, while a broken naming rule is only returned as text in `problem`, beside the complete list
 * of names.
 */
#include "data/FieldNames.h"

#include "base/Exceptions.h"
#include "data/CaseFold.h"
#include "paradox/Bytes.h"
#include "paradox/Table.h"

#include <algorithm>

namespace kv {

namespace {

using paradox::bytes::hex;
using paradox::bytes::num;

std::string pageText(const paradox::TableInfo& info)
{
    // Called once the converter is known to be usable, so code page 0 has a character set to name
    // here.
    return info.codePage == 0 ? std::string("HP Roman-8") : "code page " + num(info.codePage);
}

// Why a byte above 127 of a name cannot be read.
std::string unreadable(const paradox::TableInfo& info, const codepage::Converter& converter, unsigned char byte)
{
    if (!converter.known() && info.codePage == 0)
        return "it holds the byte " + hex(byte) + ", and the table gives no code page (code page 0, sort order \""
            + info.sortOrderName + "\")";
    if (!converter.known())
        return "it holds the byte " + hex(byte) + ", and the table's code page, " + num(info.codePage)
            + ", is not one the export reads";
    return "its byte " + hex(byte) + " is no character of " + pageText(info);
}

// The name as the server compares it: without its trailing blanks, case-folded.
std::u32string comparedName(const std::u32string& name)
{
    // For "ID  " `end` is 1 and two characters are kept; for a name of blanks it is npos, and the
    // result is empty.
    const std::size_t end = name.find_last_not_of(U' ');
    return casefold::caseFolded(std::u32string_view(name).substr(0, end == std::u32string::npos ? 0 : end + 1));
}

std::optional<std::string> namesProblem(const std::vector<std::u32string>& names, const std::vector<std::string>& utf8)
{
    std::vector<std::u32string> compared;
    compared.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string which = "the name of field " + num(i + 1) + ", \"" + utf8[i] + "\",";
        // Counts code points, not UTF-8 bytes, and before trimming, so trailing blanks count
        // towards the limit.
        if (names[i].size() > kLongestColumnName)
            return which + " has " + num(names[i].size()) + " characters, and the server takes at most "
                + num(kLongestColumnName);
        compared.push_back(comparedName(names[i]));
        if (compared.back().empty())
            return which + " is only blanks, which the server takes for no column name";
        // Searches just the i names before this one, since the name itself already stands at index
        // i; a result equal to the end of that range means no twin.
        const auto* twin = std::find(compared.data(), compared.data() + i, compared.back());
        if (twin != compared.data() + i) {
            const std::size_t j = static_cast<std::size_t>(twin - compared.data());
            return "fields " + num(j + 1) + " and " + num(i + 1) + ", \"" + utf8[j] + "\" and \"" + utf8[i]
                + "\", have the same name to the server, which compares names without regard to letter case or "
                  "trailing blanks";
        }
    }
    return std::nullopt;
}

} // namespace

FieldNames decodeFieldNames(const paradox::Table& table, const codepage::Converter& converter)
{
    const paradox::TableInfo& info = table.info();
    const std::vector<paradox::FieldInfo>& fields = table.fields();
    FieldNames result;
    std::vector<std::u32string> names;
    names.reserve(fields.size());
    result.utf8.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::u32string name;
        for (const char c : fields[i].name) {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes below 128 skip the test, so a plain ASCII name passes even when the code page
            // is unknown.
            if (byte >= 128 && !converter.definesCharacter(byte))
                throw EDatabaseError(DataPlace { table.fileName(), 0, {} },
                    "the name of field " + num(i + 1) + " cannot be read: " + unreadable(info, converter, byte));
            name.push_back(converter.character(byte));
        }
        names.push_back(std::move(name));
        result.utf8.push_back(converter.toUtf8(fields[i].name));
    }
    result.problem = namesProblem(names, result.utf8);
    return result;
}

} // namespace kv
