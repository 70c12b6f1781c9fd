#pragma once
// Error messages are part of the interface: tests check their exact text.

#include "base/Assert.h"

#include <gtest/gtest.h>

#include <string>

// Expects `statement` to throw `exceptionType` whose what() is exactly `expected`.
#define EXPECT_THROW_MSG(statement, exceptionType, expected)                                                           \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "no exception from " #statement;                                                          \
        } catch (const exceptionType& e) {                                                                             \
            EXPECT_EQ(std::string(e.what()), expected);                                                                \
        }                                                                                                              \
    } while (false)

// Expects `statement` to fail a KV_ASSERT whose message is `expected` (the file and line before it vary).
#define EXPECT_INTERNAL_ERROR(statement, expected)                                                                     \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "no internal error from " #statement;                                                     \
        } catch (const kv::InternalError& e) {                                                                         \
            const std::string what = e.what();                                                                         \
            const std::string tail = std::string(": ") + (expected);                                                   \
            EXPECT_TRUE(what.rfind("internal error at ", 0) == 0 && what.size() > tail.size()                          \
                && what.compare(what.size() - tail.size(), tail.size(), tail) == 0)                                    \
                << what;                                                                                               \
        }                                                                                                              \
    } while (false)
