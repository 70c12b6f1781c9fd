#pragma once
// Error messages are part of the interface: tests check their exact text.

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
