// The byte sources: memory and files.

#include "paradox/ByteSource.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace kv::paradox {

const std::uint8_t* ByteSource::inPlace(std::uint64_t /*offset*/, std::size_t /*count*/) const
{
    return nullptr;
}

bool ByteSource::unreadInPlace(std::uint64_t /*end*/) const
{
    return false;
}

const std::uint8_t* ByteSource::bytesAt(
    std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& buffer) const
{
    if (const std::uint8_t* bytes = inPlace(offset, count))
        return bytes;
    buffer.resize(count);
    return readAt(offset, buffer.data(), count) ? buffer.data() : nullptr;
}

namespace {

// The window of a file mapped at a time: large enough that moving it costs little against reading it,
// small enough that the memory a table takes stays bounded whatever its size.
constexpr std::uint64_t kWindowSize = std::uint64_t { 2 } * 1024 * 1024;
// The window of a file that cannot be mapped, read by copying: many small blocks (or values) in one read,
// but little read in vain where the values of a .mb lie far apart.
constexpr std::uint64_t kReadWindowSize = std::uint64_t { 64 } * 1024;

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::uint64_t size() const override { return m_bytes.size(); }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            return false;
        if (count != 0)
            std::memcpy(buffer, m_bytes.data() + offset, count);
        return true;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Bytes in memory, shared, given in place as a mapped file gives them. They never change.
class MappedMemorySource final : public ByteSource {
public:
    explicit MappedMemorySource(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::uint64_t size() const override { return m_bytes->size(); }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        if (!holds(offset, count))
            return false;
        if (count != 0)
            std::memcpy(buffer, m_bytes->data() + offset, count);
        return true;
    }
    const std::uint8_t* inPlace(std::uint64_t offset, std::size_t count) const override
    {
        // As a file's: nothing for no bytes, or for bytes that are not all there.
        return count != 0 && holds(offset, count) ? m_bytes->data() + offset : nullptr;
    }
    bool mapped() const override { return true; }

private:
    bool holds(std::uint64_t offset, std::size_t count) const
    {
        return offset <= m_bytes->size() && count <= m_bytes->size() - offset;
    }

    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(platform::InputFile file)
        : m_file(std::move(file))
    {
    }
    std::uint64_t size() const override { return m_file.size(); }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (count > 0) {
            const std::int64_t got = m_file.readAt(offset, out, count);
            if (got <= 0)
                return false;
            const auto n = static_cast<std::size_t>(got);
            out += n;
            offset += n;
            count -= n;
        }
        return true;
    }
    const std::uint8_t* inPlace(std::uint64_t offset, std::size_t count) const override
    {
        if (m_view.holds(offset, count))
            return m_view.at(offset);
        if (offset >= m_readOffset && count <= m_read.size() && offset - m_readOffset <= m_read.size() - count)
            return m_read.data() + (offset - m_readOffset);
        const std::uint64_t size = m_file.size();
        if (count == 0 || offset > size || count > size - offset)
            return nullptr;
        if (m_mappable) {
            // Windows start at multiples of their size, so that reading along the file moves them seldom; a
            // span crossing a window's end takes the windows it touches.
            const std::uint64_t start = offset / kWindowSize * kWindowSize;
            const std::uint64_t end = std::min(size, (offset + count + kWindowSize - 1) / kWindowSize * kWindowSize);
            if (m_view.map(m_file, start, static_cast<std::size_t>(end - start))) {
                m_givenInPlace = true;
                return m_view.at(offset);
            }
            m_mappable = false; // read by copying from here on
        }
        // A window read from the span on.
        const auto length
            = static_cast<std::size_t>(std::min(size - offset, std::max<std::uint64_t>(count, kReadWindowSize)));
        m_read.resize(length);
        if (!readAt(offset, m_read.data(), length)) {
            m_read.clear();
            return nullptr;
        }
        m_readOffset = offset;
        m_givenInPlace = true;
        return m_read.data();
    }
    bool mapped() const override { return m_mappable; }
    bool changedSinceOpened() const override { return m_file.changedSinceOpened(); }
    bool unreadInPlace(std::uint64_t end) const override
    {
        if (!m_givenInPlace)
            return false;
        if (m_view.failed())
            return true;
        if (end == 0)
            return false;
        const std::int64_t now = m_file.currentSize();
        return now < 0 || static_cast<std::uint64_t>(now) < end;
    }

private:
    platform::InputFile m_file;
    mutable platform::FileView m_view;
    mutable bool m_mappable = true;
    // The window read by copying, where the file cannot be mapped, and its offset in the file.
    mutable std::vector<std::uint8_t> m_read;
    mutable std::uint64_t m_readOffset = 0;
    // Whether anything was given in place: what was given may be gone from the file since.
    mutable bool m_givenInPlace = false;
};

} // namespace

std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<ByteSource> mappedMemorySource(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
{
    return std::make_unique<MappedMemorySource>(std::move(bytes));
}

std::unique_ptr<ByteSource> fileSource(platform::InputFile file)
{
    return std::make_unique<FileSource>(std::move(file));
}

} // namespace kv::paradox
