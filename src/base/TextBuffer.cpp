#include "base/TextBuffer.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace kv {

void TextBuffer::grow(std::size_t count)
{
    constexpr std::size_t kFirstCapacity = 256;
    const std::size_t size = this->size();
    const std::size_t capacity = static_cast<std::size_t>(m_limit - m_begin);
    const std::size_t wanted = std::max({ size + count, 2 * capacity, kFirstCapacity });
    // Not value-initialised: the room is written before it is read.
    std::unique_ptr<char[]> storage(new char[wanted]);
    std::memcpy(storage.get(), m_begin, size);
    release();
    m_begin = storage.release();
    m_end = m_begin + size;
    m_limit = m_begin + wanted;
}

std::ostream& operator<<(std::ostream& out, const TextBuffer& buffer)
{
    return out << buffer.view();
}

} // namespace kv
