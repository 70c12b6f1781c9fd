#include "export/RowText.h"

#include "base/Compiler.h"
#include "export/PlainText.h"
#include "export/TextByteClass.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kv {

namespace {

#if defined(__SSE2__)
// How many of the 16 bytes at `in` form a run of bytes kept, a single blank between two of them included
// (the byte before `in` is one), and whether the run holds a "$". Sixteen bytes at a time: the most of a
// text's bytes lie in such runs.
struct KeptRun {
    int length;
    bool dollar;
    __m128i bytes; // the 16 bytes as they were read: the run is written from them
};

KV_ALWAYS_INLINE KeptRun keptRun(const char* in)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto equal = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i notKept = bytesNotKept(bytes);
    const auto other = static_cast<unsigned>(_mm_movemask_epi8(notKept)) | 0x10000U; // what follows is unknown
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(equal(' ')));
    const unsigned keptBits = ~other;
    const unsigned stop = other & ~(blanks & (keptBits >> 1) & ((keptBits << 1) | 1U));
    const int kept = __builtin_ctz(stop);
    const auto dollars = static_cast<unsigned>(_mm_movemask_epi8(equal('$')));
    return { kept, (dollars & ((1U << kept) - 1U)) != 0, bytes };
}

#endif

} // namespace

// A whole value: the cleaning in pieces given one piece, so that one cleaning decides every value's text
// and what it changed.
TextCleaning::Outcome appendCleanedText(TextBuffer& row, std::string_view text, const codepage::AsciiFold& ascii)
{
    return TextCleaning(ascii).whole<false>(row, text);
}

TextCleaning::Outcome appendCleanedAlphaNotPlain(
    TextBuffer& row, std::span<const std::uint8_t> field, const codepage::AsciiFold& ascii)
{
    // The characters end at the first NUL, found by the cleaning as it goes: the bytes after them are
    // looked at no more than the blanks are.
    return TextCleaning(ascii).whole<true>(row, { reinterpret_cast<const char*>(field.data()), field.size() });
}

inline char* TextCleaning::openRun(char* out)
{
    if (!m_started)
        *out++ = '\'';
    else if (m_blankPending)
        *out++ = ' ';
    // A control byte between two bytes kept joins them: a tab between two words.
    m_dropped = m_dropped || m_controlPending;
    m_started = true;
    m_blankPending = false;
    m_controlPending = false;
    return out;
}

char* TextCleaning::skip(char* out, char c)
{
    switch (kTextByteClass[static_cast<unsigned char>(c)]) {
    case kBlank:
        m_blankPending = m_started; // leading blanks are trimmed, a trailing one is never written
        break;
    case kControl:
        m_controlPending = m_started; // trimmed at the ends; between bytes kept, a character lost
        break;
    case kComma:
        m_blankPending = m_started;
        m_content = true;
        m_punctuation = true;
        break;
    case kDrop:
        m_content = true;
        m_punctuation = true;
        break;
    case kFold: {
        const std::string_view replacement = (*m_ascii)[static_cast<unsigned char>(c) - 128];
        if (replacement.empty()) {
            m_content = true;
            m_dropped = true;
        }
        for (const char r : replacement) {
            if (kTextByteClass[static_cast<unsigned char>(r)] <= kDollar) {
                out = openRun(out);
                *out++ = r;
                m_replaced = true; // a letter, not the blank of a no-break space
                m_dollarWritten = m_dollarWritten || r == '$';
            } else {
                out = skip(out, r);
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

template <bool kToNul> char* TextCleaning::clean(char* out, const char* in, const char* end)
{
    const TextKernel kernel = textKernel();
    if (kernel == TextKernel::Scalar)
        return cleanBytes<kToNul, false>(out, in, end);
#if defined(__SSE2__)
    // Long texts (memos) 64, then 16 bytes at a time wherever they hold no byte above 127, and their last
    // bytes as sixteen, followed by NULs that the chunk leaves aside.
    if (!kToNul && kernel == TextKernel::Avx512 && end - in >= 16) {
        for (; in != end;) {
            const auto count = std::min<std::size_t>(64, static_cast<std::size_t>(end - in));
            if (char* const next = cleanChunkWide(out, in, count); next != nullptr)
                out = next;
            else
                out = cleanBytes<false, true>(out, in, in + count);
            in += count;
        }
        return out;
    }
    if (!kToNul && kernel == TextKernel::Ssse3 && end - in >= 16) {
        for (; end - in >= 64; in += 64) {
            if (char* const next = cleanChunk<4>(out, in, ~std::uint64_t { 0 }); next != nullptr)
                out = next;
            else
                out = cleanBytes<false, true>(out, in, in + 64);
        }
        for (; end - in >= 16; in += 16) {
            if (char* const next = cleanChunk<1>(out, in, 0xFFFF); next != nullptr)
                out = next;
            else
                out = cleanBytes<false, true>(out, in, in + 16);
        }
        if (in != end) {
            const auto count = static_cast<std::size_t>(end - in);
            char padded[16] = {};
            copyShort(padded, in, count);
            if (char* const next = cleanChunk<1>(out, padded, (std::uint64_t { 1 } << count) - 1); next != nullptr)
                return next;
        }
    }
#endif
    return cleanBytes<kToNul, true>(out, in, end);
}

// The bytes may lie in a file that another program is writing while it is read in place: each byte is
// looked at and written from one read of it (a run of sixteen from one load), so that no byte the cleaning
// did not see, a quote, say, can reach the script. Without kRuns (the scalar kernel) every byte is taken
// alone, with no intrinsics.
template <bool kToNul, bool kRuns> char* TextCleaning::cleanBytes(char* out, const char* in, const char* end)
{
    const auto classOf
        = [](char c) { return (kToNul ? kAlphaByteClass : kTextByteClass)[static_cast<unsigned char>(c)]; };
    bool dollar = false;
    while (in != end) {
        // Blanks, dropped bytes, dollar signs and bytes above 127 up to the next byte kept; a byte above 127 is
        // its replacement, cleaned as it is.
        for (; in != end; ++in) {
            const char c = *in;
            const std::uint8_t byteClass = classOf(c);
            if (byteClass == kKeep)
                break;
            if (byteClass == kBlank) {
                m_blankPending = m_started; // the most common case, without a call
            } else if (byteClass == kDollar) {
                out = openRun(out);
                *out++ = '$';
                dollar = true;
            } else if (kToNul && byteClass == kEnd) {
                end = in;
                break;
            } else {
                out = skip(out, c);
            }
        }
        if (in == end)
            break;
        out = openRun(out);
        // A run of bytes kept, copied as they stand. A single blank between two of them is a blank written
        // in the run (what openRun would write for it), so that the run goes on over the words of a text.
        for (;;) {
#if defined(__SSE2__)
            while (kRuns && end - in >= 16) {
                const KeptRun run = keptRun(in);
                const int kept = run.length;
                dollar = dollar || run.dollar;
                // There is room: at least 16 more bytes of the piece are still to come.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), run.bytes);
                in += kept;
                out += kept;
                if (kept != 16)
                    break;
            }
#endif
            for (; in != end; ++in) {
                const char c = *in;
                if (classOf(c) != kKeep)
                    break;
                *out++ = c;
            }
            if (end - in < 2)
                break;
            const char blank = in[0];
            const char next = in[1];
            if (classOf(blank) != kBlank || classOf(next) != kKeep)
                break;
            *out++ = ' ';
            *out++ = next;
            in += 2;
        }
    }
    m_dollarWritten = m_dollarWritten || dollar;
    return out;
}

void TextCleaning::feed(TextBuffer& row, std::string_view piece)
{
    // At most each byte's longest replacement and one more (the opening quote, or a blank that an earlier
    // piece left pending) are written: room is made once, the bytes written through a pointer.
    char* const first = row.room(piece.size() * m_growth + 1 + kChunkSlack);
    char* const out = clean<false>(first, piece.data(), piece.data() + piece.size());
    noteSubstitution(first, out);
    row.setEnd(out);
}

void TextCleaning::noteSubstitution(const char* first, const char* end)
{
    if (m_substitution || first == end)
        return;
    // "$(" within what was written, or across the end of the earlier piece.
    if (m_dollarLast && *first == '(') {
        m_substitution = true;
        return;
    }
    for (const char* at = first; m_dollarWritten
         && (at = static_cast<const char*>(std::memchr(at, '$', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (at + 1 != end && at[1] == '(') {
            m_substitution = true;
            return;
        }
    }
    m_dollarWritten = false;
    m_dollarLast = end[-1] == '$';
}

TextCleaning::Outcome TextCleaning::outcome() const
{
    Outcome outcome;
    if (m_started) {
        outcome.replaced = m_replaced;
        outcome.dropped = m_dropped;
        outcome.punctuation = m_punctuation;
        outcome.substitution = m_substitution;
    } else {
        outcome.nulled = m_content;
    }
    return outcome;
}

TextCleaning::Outcome TextCleaning::finish(TextBuffer& row)
{
    if (m_started)
        row.push_back('\'');
    else
        appendNull(row);
    const Outcome done = outcome();
    *this = TextCleaning(*m_ascii);
    return done;
}

template <bool kToNul> TextCleaning::Outcome TextCleaning::whole(TextBuffer& row, std::string_view text)
{
    // feed() and finish() in one: the room made for the text holds the closing quote too.
    char* const first = row.room(text.size() * m_growth + 2 + kChunkSlack);
    char* out = clean<kToNul>(first, text.data(), text.data() + text.size());
    noteSubstitution(first, out);
    if (m_started)
        *out++ = '\'';
    row.setEnd(out);
    if (!m_started)
        appendNull(row);
    return outcome();
}

} // namespace kv
