#pragma once
// The state of the cleaning after a chunk of text, from the classes of its bytes: the one step that every
// SIMD kernel takes after classifying a chunk (Ssse3.cpp, Avx512.cpp), which leaves the state as the scalar
// byte loop of TextCleaning.cpp leaves it.

#include "base/Compiler.h"
#include "export/RowText.h"

#include <cstdint>

namespace kv {

// What a chunk of text writes, from the classes of its bytes: the mask of the bytes written, the opening quote
// or a blank the chunk before left pending written at `out` before them, and the state left as the byte loop
// leaves it.
KV_ALWAYS_INLINE std::uint64_t TextCleaning::chunkWritten(char*& out, const ChunkClasses& chunk)
{
    // Bytes past the valid ones (the NULs after the end of a text) are none of these.
    const std::uint64_t blanks = chunk.blanks & chunk.valid;
    const std::uint64_t controls = chunk.controls & chunk.valid;
    const std::uint64_t gone = chunk.gone & chunk.valid;
    const std::uint64_t kept = chunk.valid & ~(blanks | gone);
    m_content = m_content || chunk.punctuation;
    m_punctuation = m_punctuation || chunk.punctuation;
    if (kept == 0) {
        // Nothing kept: a blank or a control byte after the text so far waits for the next byte kept.
        m_blankPending = m_blankPending || (m_started && blanks != 0);
        m_controlPending = m_controlPending || (m_started && controls != 0);
        return 0;
    }
    // The blanks written: the first blank of each run of blanks and bytes that go, when a byte kept comes
    // before the run (bit 0: the text before the chunk ends in one) and another after it. Bytes that go
    // are passed by a carry: adding the first bit of their run carries through it to the byte after it.
    const std::uint64_t afterKept = (kept << 1) | (m_started && !m_blankPending ? 1U : 0U);
    const std::uint64_t afterKeptPastGone = (afterKept & ~gone) | ((gone + (afterKept & gone)) ^ gone);
    const std::uint64_t firstBlanks = blanks & afterKeptPastGone;
    const std::uint64_t lastKept = std::uint64_t { 1 } << (63 - __builtin_clzll(kept));
    const std::uint64_t beforeLastKept = lastKept - 1;
    const std::uint64_t written = kept | (firstBlanks & beforeLastKept);
    // A control byte between two bytes kept is a character lost (one at either end is trimmed).
    const std::uint64_t afterFirstKept = m_started ? ~std::uint64_t { 0 } : ~((kept & (0 - kept)) - 1);
    m_dropped = m_dropped || m_controlPending || (controls & beforeLastKept & afterFirstKept) != 0;
    m_dollarWritten = m_dollarWritten || chunk.dollars;

    if (!m_started)
        *out++ = '\'';
    else if (m_blankPending)
        *out++ = ' ';
    m_started = true;
    m_blankPending = (firstBlanks & ~beforeLastKept) != 0;
    m_controlPending = (controls & ~beforeLastKept) != 0;
    return written;
}

} // namespace kv
