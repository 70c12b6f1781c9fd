/*
 * Builds the message of a failed KV_ASSERT and throws it, so control never returns to the check.
 */
#include "base/Assert.h"

#include <string_view>

namespace kv {

void assertionFailed(const char* file, int line, const std::string& message)
{
    std::string_view name = file;
    // Either separator counts, so "src/base\Table.cpp" becomes "Table.cpp"; a name without one
    // stays whole.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    throw InternalError("internal error at " + std::string(name) + ":" + std::to_string(line) + ": " + message);
}

} // namespace kv
