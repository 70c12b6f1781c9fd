#include "base/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// The texts are the user's, fixed by the table of the run-time library's messages: a copy of that table
// here is the point, so that a changed text shows as a failing test. The codes it lacks are the rule.
TEST(InOutMessages, KnownCodesHaveTheirTextsAndOthersTheirNumber)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        { 2, "File not found" },
        { 3, "Invalid filename" },
        { 4, "Too many open files" },
        { 5, "File access denied" },
        { 100, "Read beyond end of file" },
        { 101, "Disk full" },
        { 106, "Invalid numeric input" },
        { 32, "I/O error 32" },
        { 112, "I/O error 112" },
    };
    for (const auto& c : cases) {
        const kv::EInOutError error(c.code);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.what(), c.message);
    }
}

} // namespace
