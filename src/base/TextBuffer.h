#pragma once
// A growing run of bytes that text is appended to: the row of a record as the export renders it, and the
// text of a value. Unlike std::string, it makes room without filling it: a value is written through a
// pointer into room made once (room(), then setEnd()), with no byte written twice and no check per byte.
// Millions of values pass through one buffer, so a value costs what its own bytes cost and little more.

#include "base/Assert.h"

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kv {

class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text) { append(text); }
    ~TextBuffer() { release(); }
    TextBuffer(TextBuffer&& other) noexcept
        : m_begin(other.m_begin)
        , m_end(other.m_end)
        , m_limit(other.m_limit)
    {
        other.m_begin = other.m_end = other.m_limit = emptyStorage();
    }
    TextBuffer& operator=(TextBuffer&& other) noexcept
    {
        if (this != &other) {
            release();
            m_begin = other.m_begin;
            m_end = other.m_end;
            m_limit = other.m_limit;
            other.m_begin = other.m_end = other.m_limit = emptyStorage();
        }
        return *this;
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_end == m_begin; }
    const char* data() const { return m_begin; }
    std::string_view view() const { return { m_begin, size() }; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    char operator[](std::size_t at) const { return m_begin[at]; }
    char back() const { return m_end[-1]; }

    // Drops the text; the room stays for the next.
    void clear() { m_end = m_begin; }
    // Cuts the text to its first `size` bytes (never lengthens it: room is made by room()).
    void resize(std::size_t size)
    {
        KV_ASSERT(size <= this->size(), "TextBuffer::resize cannot lengthen the text");
        m_end = m_begin + size;
    }
    void reserve(std::size_t capacity)
    {
        if (capacity > static_cast<std::size_t>(m_limit - m_begin))
            grow(capacity - size());
    }

    void push_back(char c)
    {
        if (m_end == m_limit)
            grow(1);
        *m_end++ = c;
    }
    void append(std::string_view text)
    {
        if (text.empty())
            return; // its data() may be null, which memcpy may not be given even for no bytes
        char* const at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        m_end = at + text.size();
    }
    void append(const char* bytes, std::size_t count) { append(std::string_view(bytes, count)); }
    void append(const char* first, const char* last) { append(first, static_cast<std::size_t>(last - first)); }
    void append(std::size_t count, char c)
    {
        char* const at = room(count);
        std::memset(at, c, count);
        m_end = at + count;
    }
    TextBuffer& operator+=(std::string_view text)
    {
        append(text);
        return *this;
    }
    TextBuffer& operator+=(char c)
    {
        push_back(c);
        return *this;
    }

    // Makes room for `count` more bytes after the text and returns where they go. The text is unchanged
    // until setEnd() says how far the bytes written there reach.
    char* room(std::size_t count)
    {
        if (count > static_cast<std::size_t>(m_limit - m_end))
            grow(count);
        return m_end;
    }
    // The text now ends at `end`, within the room the last room() made.
    void setEnd(char* end) { m_end = end; }

    friend bool operator==(const TextBuffer& buffer, std::string_view text) { return buffer.view() == text; }

private:
    // Where an empty buffer points: never null, so that copying no bytes to it is well defined.
    static char* emptyStorage()
    {
        static char empty = 0;
        return &empty;
    }
    void grow(std::size_t count);
    void release()
    {
        if (m_begin != emptyStorage())
            delete[] m_begin;
    }

    char* m_begin = emptyStorage();
    char* m_end = emptyStorage();
    char* m_limit = emptyStorage();
};

// The text, for the tests' messages (defined in TextBuffer.cpp, so that <ostream> stays out of the units
// that include this).
std::ostream& operator<<(std::ostream& out, const TextBuffer& buffer);

} // namespace kv
