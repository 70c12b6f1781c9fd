#pragma once
// Where the reader's bytes come from: a file, or bytes in memory for tests and the fuzzer.

#include <cstdint>
#include <memory>
#include <vector>

namespace kv::platform {
class InputFile;
}

namespace kv::paradox {

// A source of bytes read at offsets.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset` into `buffer`; returns false when the source is shorter or
    // the read fails.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
};

// Bytes in memory.
std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes);
// An open file; short reads are continued until the count is read or the file ends.
std::unique_ptr<ByteSource> fileSource(platform::InputFile file);

} // namespace kv::paradox
