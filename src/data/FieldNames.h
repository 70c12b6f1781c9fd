#pragma once
// The field names of a table as the version-5 server will take them: decoded from the table's code page,
// so that a column keeps every letter in the script (written in UTF-8), and checked against the server's
// rules for the column names of one table.

#include "data/CodePage.h"

#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace paradox {
class Table;
}

// The server compares column names by this many characters at most.
inline constexpr std::size_t kLongestColumnName = 128;

struct FieldNames {
    std::vector<std::string> utf8; // in field order
    // Why the server cannot take the names as the columns of one table, the first reason found: two names
    // that it compares as one (without regard to case, for every letter, and to trailing blanks), a name
    // of blanks only, or one of more than kLongestColumnName characters. None when it can.
    std::optional<std::string> problem;
};

// The names of `table`'s fields decoded by `converter` (the table's code page). Throws EDatabaseError
// "<file>: the name of field N cannot be read: ..." for a name that holds a byte above 127 in a table
// whose code page is not one we know, or a byte that its code page leaves undefined.
FieldNames decodeFieldNames(const paradox::Table& table, const codepage::Converter& converter);

} // namespace kv
