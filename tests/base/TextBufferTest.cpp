// The row buffer against std::string doing the same: room made without filling must never lose or
// change a byte written before it, across growths and moves.

#include "base/TextBuffer.h"
#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kv {
namespace {

TEST(TextBuffer, KeepsEveryByteAcrossGrowthsMovesAndCuts)
{
    std::mt19937 random(1218);
    TextBuffer buffer;
    std::string expected;
    for (int step = 0; step < 20000; ++step) {
        const auto what = random() % 6;
        const std::string text(random() % 700, static_cast<char>('a' + step % 26));
        if (what == 0) {
            buffer.push_back('#');
            expected.push_back('#');
        } else if (what == 1) {
            buffer.append(text);
            expected += text;
        } else if (what == 2) {
            // Room for more than is written, as the cleaning of a text makes it.
            char* out = buffer.room(2 * text.size() + 1);
            for (const char c : text)
                *out++ = c;
            buffer.setEnd(out);
            expected += text;
        } else if (what == 3 && !expected.empty()) {
            const std::size_t size = random() % expected.size();
            buffer.resize(size);
            expected.resize(size);
        } else if (what == 4) {
            TextBuffer moved(std::move(buffer));
            buffer = std::move(moved);
        } else if (expected.size() > 100000) {
            buffer.clear();
            expected.clear();
        }
        ASSERT_EQ(buffer.view(), expected) << "step " << step;
    }
    EXPECT_INTERNAL_ERROR(buffer.resize(buffer.size() + 1), "TextBuffer::resize cannot lengthen the text");

    TextBuffer empty;
    empty.append(std::string_view());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(TextBuffer(std::move(empty)).view(), "");
}

} // namespace
} // namespace kv
