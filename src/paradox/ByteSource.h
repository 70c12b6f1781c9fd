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
    // The `count` bytes at `offset` where they lie, without a copy, valid until the next call of inPlace;
    // null when this source gives its bytes only by copying (then readAt gives them) or they are not all
    // in it. A file is read in place through windows mapped into memory, so that only a window of it is
    // in memory at a time; where it cannot be mapped (on Windows), through windows read by copying, many
    // blocks in one read.
    virtual const std::uint8_t* inPlace(std::uint64_t offset, std::size_t count) const;
    // Whether bytes given in place cost only what is read of them (the file is mapped), not a whole window
    // read by copying: so whether a few bytes here and there are best read in place.
    virtual bool mapped() const { return false; }
    // Whether bytes given in place could not be read after all: a page of them could not be read (the disk
    // failed, or another program cut the file short under them), or, when `end` is not 0, the file now ends
    // before `end` (what lay beyond reads as zeros). Nothing read in place since can then be trusted.
    // Asking of the pages alone costs nothing; asking of the end, a call of the system.
    virtual bool unreadInPlace(std::uint64_t end) const;
    // Whether the file was changed or replaced since it was opened (its size, the time of its last write, or
    // the file its path names differ), so that what was read of it may not belong together. Never for bytes
    // in memory. A call of the system.
    virtual bool changedSinceOpened() const { return false; }

    // The `count` bytes at `offset`: in place when the source can give them so, else copied into
    // `buffer`; null when they cannot be read.
    const std::uint8_t* bytesAt(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& buffer) const;
};

// Bytes in memory, given only by copying (readAt).
std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes);
// Bytes in memory shared with whoever holds them, given in place and read as a mapped file is: a table
// held in memory is then read along the same path as the program reads a file.
std::unique_ptr<ByteSource> mappedMemorySource(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
// An open file; short reads are continued until the count is read or the file ends.
std::unique_ptr<ByteSource> fileSource(platform::InputFile file);

} // namespace kv::paradox
