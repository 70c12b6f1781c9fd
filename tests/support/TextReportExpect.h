#pragma once
// The expectation of one kind of change in a text report: how many values, and the first of them.

#include "export/TextReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kv::test {

inline void expectFirstChange(const TextChangeCount& count, std::uint64_t values, const std::string& field,
    std::uint64_t record, const std::string& asRead, const std::string& asWritten)
{
    EXPECT_EQ(count.values, values);
    ASSERT_TRUE(count.first.has_value());
    EXPECT_EQ(count.first->place.field, field);
    EXPECT_EQ(count.first->place.record, record);
    EXPECT_EQ(count.first->asRead, asRead);
    EXPECT_EQ(count.first->asWritten, asWritten);
}

} // namespace kv::test
