#include "data/CaseFold.h"

#include <algorithm>

namespace kv::casefold {

std::u32string caseFolded(std::u32string_view text)
{
    const std::span<const CaseFoldRow> rows = caseFoldRows();
    std::u32string folded;
    folded.reserve(text.size());
    for (const char32_t c : text) {
        const auto row = std::lower_bound(
            rows.begin(), rows.end(), c, [](const CaseFoldRow& r, char32_t wanted) { return r.character < wanted; });
        if (row == rows.end() || row->character != c) {
            folded.push_back(c);
            continue;
        }
        for (const char32_t f : row->folded) {
            if (f == 0)
                break;
            folded.push_back(f);
        }
    }
    return folded;
}

} // namespace kv::casefold
