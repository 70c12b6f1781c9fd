#pragma once
// The cleaning of an A field, inline where the export renders a record: plain text (bytes kept as they
// stand, single blanks between words, nothing to trim, nothing above 127), the most of the A fields, is the
// value as written, quoted, copied sixteen bytes at a time. Any other text is the cleaning's.

#include "base/Compiler.h"
#include "base/TextBuffer.h"
#include "export/RowText.h"
#include "export/TextByteClass.h"

#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

// The bytes that bytesNotKept finds, one at a time: the class table's bytes not kept as they stand.
constexpr bool notKeptAsItStands(unsigned char byte)
{
    return static_cast<signed char>(byte) < 33 || byte == ',' || byte == '\'' || byte == '"' || byte == '['
        || byte == ']';
}
static_assert(
    [] {
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (notKeptAsItStands(static_cast<unsigned char>(byte)) == keptAsItStands(static_cast<unsigned char>(byte)))
                return false;
        }
        return true;
    }(),
    "bytesNotKept tests the bytes of the class table");

#if defined(__SSE2__)
// The bytes of the sixteen that the cleaning does not keep as they stand: those below 33 (the blank among
// them), those above 127 (below 33 too, compared as signed), the comma, the quote marks and the brackets.
KV_ALWAYS_INLINE __m128i bytesNotKept(__m128i bytes)
{
    const auto equal = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    return _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(33)), equal(',')),
        _mm_or_si128(_mm_or_si128(equal('\''), equal('"')), _mm_or_si128(equal('['), equal(']'))));
}
#endif

// Copies `count` bytes, fewer than 16, from `from` to `to`, by loads of 8, 4, 2 or 1 bytes that may overlap.
KV_ALWAYS_INLINE void copyShort(char* to, const char* from, std::size_t count)
{
    const auto copyEnds = [&](auto word) {
        constexpr std::size_t kSize = sizeof word;
        decltype(word) first {};
        decltype(word) last {};
        std::memcpy(&first, from, kSize);
        std::memcpy(&last, from + count - kSize, kSize);
        std::memcpy(to, &first, kSize);
        std::memcpy(to + count - kSize, &last, kSize);
    };
    if (count >= 8)
        copyEnds(std::uint64_t {});
    else if (count >= 4)
        copyEnds(std::uint32_t {});
    else if (count >= 2)
        copyEnds(std::uint16_t {});
    else if (count == 1)
        *to = *from;
}

// Writes the value of an A field as stored (its characters up to the first NUL) and returns true when it
// is plain text (or empty: null); else writes nothing and returns false, and the cleaning takes the value.
KV_ALWAYS_INLINE bool appendPlainAlpha(TextBuffer& row, std::span<const std::uint8_t> stored)
{
#if defined(__SSE2__)
    const char* const field = reinterpret_cast<const char*>(stored.data());
    const std::size_t width = stored.size();
    char* const out = row.room(width + 18); // the quotes, and a store of sixteen bytes from the last
    char* write = out + 1;
    bool blankBefore = true; // a blank at the start is trimmed: not plain
    char padded[16];
    for (std::size_t at = 0;; at += 16) {
        const char* chunkAt = field + at;
        bool last = width - at <= 16;
        if (width - at < 16) {
            // The field's last bytes, followed by NULs as if it went on: read in two loads that may overlap,
            // never a byte beyond the field (a call of memcpy costs more than the text of a short field).
            std::memset(padded, 0, sizeof padded);
            copyShort(padded, chunkAt, width - at);
            chunkAt = padded;
        }
        // Looked at and written from this one load: the file may be changing under a read in place.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunkAt));
        // A "$" is the cleaning's too, which looks for "$(".
        const __m128i notKept = _mm_or_si128(bytesNotKept(bytes), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('$')));
        const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
        const auto other = static_cast<unsigned>(_mm_movemask_epi8(notKept)) & ~blanks;
        const int length = nuls != 0 ? __builtin_ctz(nuls) : 16;
        const unsigned before = (1U << length) - 1U;
        const unsigned blanksBefore = blanks & before;
        // Anything to drop, fold or look at, two blanks in a row, or a blank after one that ended the chunk
        // before: the cleaning's.
        if ((other & before) != 0 || (blanksBefore & (blanksBefore >> 1)) != 0
            || (blankBefore && (blanksBefore & 1U) != 0))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write), bytes);
        write += length;
        last = last || nuls != 0;
        if (last) {
            // A blank at the end is trimmed: not plain.
            if (write != out + 1 && write[-1] == ' ')
                return false;
            if (write == out + 1) {
                row.setEnd(out);
                appendNull(row);
            } else {
                *out = '\'';
                *write++ = '\'';
                row.setEnd(write);
            }
            return true;
        }
        blankBefore = (blanksBefore >> 15) != 0;
    }
#else
    static_cast<void>(row);
    static_cast<void>(stored);
    return false;
#endif
}

// appendCleanedText for the bytes of an A field as stored: its characters are those before the first NUL
// (all of them when it has none). Plain text here, the rest by the cleaning.
KV_ALWAYS_INLINE TextCleaning::Outcome appendCleanedAlpha(
    TextBuffer& row, std::span<const std::uint8_t> stored, const codepage::AsciiFold& ascii)
{
    if (appendPlainAlpha(row, stored))
        return {};
    return appendCleanedAlphaNotPlain(row, stored, ascii);
}

} // namespace kv
