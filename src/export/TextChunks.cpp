// The cleaning of long texts in chunks of 16 to 64 bytes, by the widest instructions the processor has: the
// same bytes and the same state as the byte loop of TextCleaning.cpp, which takes every chunk holding a byte
// above 127 (its replacement) and whatever this processor cannot take in chunks.
// A chunk is classified and written from one load of it, since the file may be changing under a read in place.

#include "export/RowText.h"

#include "base/Assert.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kv {

namespace {

#if defined(__SSE2__)
// For each set of the eight bytes of a half chunk, the places of those bytes in order, to gather them
// with one shuffle; and how many they are.
struct HalfPack {
    std::array<std::array<std::uint8_t, 16>, 256> places {};
    std::array<std::uint8_t, 256> counts {};
};

constexpr HalfPack kHalfPack = [] {
    HalfPack pack;
    for (unsigned set = 0; set < 256; ++set) {
        std::uint8_t count = 0;
        for (std::uint8_t place = 0; place < 8; ++place) {
            if ((set >> place) & 1U)
                pack.places[set][count++] = place;
        }
        pack.counts[set] = count;
    }
    return pack;
}();

#endif

// The widest way this processor has: the shuffle that gathers the bytes kept is an instruction of SSSE3,
// the compress of 64 bytes one of AVX-512 VBMI2, which not every x86-64 processor has.
std::vector<TextChunkWay> processorWays()
{
    std::vector<TextChunkWay> ways { TextChunkWay::Bytes };
#if defined(__SSE2__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3") != 0)
        ways.push_back(TextChunkWay::Ssse3);
    if (__builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0
        && __builtin_cpu_supports("popcnt") != 0)
        ways.push_back(TextChunkWay::Avx512);
#endif
    return ways;
}

TextChunkWay g_textChunkWay = processorWays().back();

} // namespace

std::vector<TextChunkWay> textChunkWays()
{
    return processorWays();
}

TextChunkWay textChunkWay()
{
    return g_textChunkWay;
}

void setTextChunkWay(TextChunkWay way)
{
    const std::vector<TextChunkWay> ways = processorWays();
    KV_ASSERT(std::find(ways.begin(), ways.end(), way) != ways.end(), "this processor cannot clean text that way");
    g_textChunkWay = way;
}

// What a chunk of text writes, from the classes of its bytes: the mask of the bytes written, the opening quote
// or a blank the chunk before left pending written at `out` before them, and the state left as the byte loop
// leaves it.
[[gnu::always_inline]] inline std::uint64_t TextCleaning::chunkWritten(char*& out, const ChunkClasses& chunk)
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

#if defined(__SSE2__)
// kVectors times sixteen bytes of text at once, when none is above 127 (their replacements are the byte
// loop's): the bytes kept are gathered, the first blank, comma or line break of a run after a byte kept
// becomes one blank and the rest of the run goes, and the state is left as the byte loop leaves it. Returns
// where writing goes on, or null when the bytes are the byte loop's.
template <int kVectors>
__attribute__((target("ssse3"))) char* TextCleaning::cleanChunk(char* out, const char* in, std::uint64_t valid)
{
    static_assert(kVectors >= 1 && kVectors <= 4, "the bits of a chunk's bytes are held in 64 bits");
    constexpr std::uint64_t kAll = kVectors == 4 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << (16 * kVectors)) - 1;
    // Each byte's classes by two table lookups, one for each half of the byte (bytes above 127 aside): a
    // class bit is set in the lookup of the low half for the low halves of its members, and in the lookup
    // of the high half for the high half they share.
    constexpr std::uint8_t kBlank0 = 0x01; // \n \r
    constexpr std::uint8_t kControl0 = 0x02; // 0x00-0x0F but \n \r
    constexpr std::uint8_t kControl1 = 0x04; // 0x10-0x1F
    constexpr std::uint8_t kBlank2 = 0x08; // blank, comma
    constexpr std::uint8_t kDrop2 = 0x10; // " '
    constexpr std::uint8_t kDollar2 = 0x20; // $
    constexpr std::uint8_t kDrop5 = 0x40; // [ ]
    // The comma apart, to count it as punctuation: the top bit, which a movemask reads as it stands.
    constexpr std::uint8_t kComma2 = 0x80;
    const __m128i lowHalves
        = _mm_setr_epi8(kControl0 | kControl1 | kBlank2, kControl0 | kControl1, kControl0 | kControl1 | kDrop2,
            kControl0 | kControl1, kControl0 | kControl1 | kDollar2, kControl0 | kControl1, kControl0 | kControl1,
            kControl0 | kControl1 | kDrop2, kControl0 | kControl1, kControl0 | kControl1, kBlank0 | kControl1,
            kControl0 | kControl1 | kDrop5, static_cast<char>(kControl0 | kControl1 | kBlank2 | kComma2),
            kBlank0 | kControl1 | kDrop5, kControl0 | kControl1, kControl0 | kControl1);
    const __m128i highHalves = _mm_setr_epi8(kBlank0 | kControl0, kControl1,
        static_cast<char>(kBlank2 | kDrop2 | kDollar2 | kComma2), 0, 0, kDrop5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i lowFour = _mm_set1_epi8(0x0F);
    // A class's bits of a byte made its top bit, for the byte masks.
    const auto topBitOf = [](__m128i classes, std::uint8_t bits) {
        return _mm_add_epi8(_mm_and_si128(classes, _mm_set1_epi8(static_cast<char>(bits))), _mm_set1_epi8(0x7F));
    };
    __m128i cleaned[kVectors];
    std::uint64_t blanks = 0;
    std::uint64_t controls = 0;
    std::uint64_t gone = 0;
    __m128i anyClasses = _mm_setzero_si128();
    for (int v = 0; v < kVectors; ++v) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::ptrdiff_t { 16 } * v));
        if (_mm_movemask_epi8(bytes) != 0)
            return nullptr; // a byte above 127
        const __m128i classes = _mm_and_si128(_mm_shuffle_epi8(lowHalves, _mm_and_si128(bytes, lowFour)),
            _mm_shuffle_epi8(highHalves, _mm_and_si128(_mm_srli_epi16(bytes, 4), lowFour)));
        anyClasses = _mm_or_si128(anyClasses, classes);
        const auto bitsOf = [v](__m128i vector) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(vector))) << (16 * v);
        };
        const __m128i notBlank
            = _mm_cmpeq_epi8(_mm_and_si128(classes, _mm_set1_epi8(kBlank0 | kBlank2)), _mm_setzero_si128());
        blanks |= ~bitsOf(notBlank) & (std::uint64_t { 0xFFFF } << (16 * v));
        controls |= bitsOf(topBitOf(classes, kControl0 | kControl1));
        gone |= bitsOf(topBitOf(classes, kControl0 | kControl1 | kDrop2 | kDrop5));
        cleaned[v] = _mm_or_si128(_mm_and_si128(notBlank, bytes), _mm_andnot_si128(notBlank, _mm_set1_epi8(' ')));
    }
    // (The padding after a short chunk's bytes is NULs, never punctuation.)
    const bool punctuation = _mm_movemask_epi8(_mm_or_si128(anyClasses, topBitOf(anyClasses, kDrop2 | kDrop5))) != 0;
    const bool dollars = _mm_movemask_epi8(topBitOf(anyClasses, kDollar2)) != 0;
    const std::uint64_t written = chunkWritten(out, { kAll & valid, blanks, controls, gone, punctuation, dollars });
    if (written == 0)
        return out;
    // Eight bytes at a time, each half of a vector gathered by one shuffle.
    for (int half = 0; half < 2 * kVectors; ++half) {
        const auto set = static_cast<unsigned>((written >> (8 * half)) & 0xFFU);
        __m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHalfPack.places[set].data()));
        if (half % 2 != 0)
            places = _mm_add_epi8(places, _mm_set1_epi8(8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(cleaned[half / 2], places));
        out += kHalfPack.counts[set];
    }
    return out;
}

// Up to 64 bytes of text (`count`) at once, the bytes kept compressed together by one instruction; the
// bytes past `count` are neither read nor written. Returns as cleanChunk does.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) char* TextCleaning::cleanChunkWide(
    char* out, const char* in, std::size_t count)
{
    const __mmask64 valid = count >= 64 ? ~__mmask64 { 0 } : (__mmask64 { 1 } << count) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(valid, in);
    if (_mm512_movepi8_mask(bytes) != 0)
        return nullptr; // a byte above 127
    // (A lambda would not be compiled for these instructions.)
    const __mmask64 commas = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(','));
    const __mmask64 blanks = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' ')) | commas
        | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    const __mmask64 controls = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(33)) & ~blanks;
    const __mmask64 drops = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\''))
        | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('"')) | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('['))
        | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(']'));
    const __mmask64 dollars = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('$'));
    const std::uint64_t written = chunkWritten(
        out, { valid, blanks, controls, controls | drops, ((drops | commas) & valid) != 0, dollars != 0 });
    if (written == 0)
        return out;
    const __m512i cleaned = _mm512_mask_blend_epi8(blanks, bytes, _mm512_set1_epi8(' '));
    const auto length = static_cast<unsigned>(__builtin_popcountll(written));
    const __mmask64 stored = length >= 64 ? ~__mmask64 { 0 } : (__mmask64 { 1 } << length) - 1;
    _mm512_mask_storeu_epi8(out, stored, _mm512_maskz_compress_epi8(written, cleaned));
    return out + length;
}
#else
template <int kVectors> char* TextCleaning::cleanChunk(char*, const char*, std::uint64_t)
{
    return nullptr;
}

char* TextCleaning::cleanChunkWide(char*, const char*, std::size_t)
{
    return nullptr;
}
#endif

template char* TextCleaning::cleanChunk<1>(char* out, const char* in, std::uint64_t valid);
template char* TextCleaning::cleanChunk<4>(char* out, const char* in, std::uint64_t valid);

} // namespace kv
