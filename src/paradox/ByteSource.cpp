// The byte sources: memory and files.

#include "paradox/ByteSource.h"

#include "platform/Platform.h"

#include <cstring>

namespace kv::paradox {

namespace {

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

private:
    platform::InputFile m_file;
};

} // namespace

std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<MemorySource>(std::move(bytes));
}

std::unique_ptr<ByteSource> fileSource(platform::InputFile file)
{
    return std::make_unique<FileSource>(std::move(file));
}

} // namespace kv::paradox
