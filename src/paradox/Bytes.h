#pragma once
// Inside the reader: numbers read from the files' bytes (little-endian), and numbers as the reader's
// messages write them.

#include "base/Text.h"

#include <cstdint>
#include <string>

namespace kv::paradox::bytes {

inline std::uint16_t u16At(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t u32At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// 0x1A2B: offsets, type codes and versions.
inline std::string hex(std::uint64_t value)
{
    return hexNumber(value);
}

inline std::string num(std::uint64_t value)
{
    return std::to_string(value);
}

} // namespace kv::paradox::bytes
