// The SSSE3 kernel of the cleaning: sixteen to sixty-four bytes of text at once, classified by two table
// lookups each and gathered by shuffles. The whole file is compiled for SSSE3, which only a processor that
// has it runs (TextKernel.cpp chooses).

#include "base/Compiler.h"
#include "export/RowText.h"
#include "export/kernels/ByteClassTables.h"
#include "export/kernels/ChunkWritten.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>

namespace kv {

namespace {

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

} // namespace

using kernels::kNibbleTables;
using kernels::NibbleTables;

KV_BEGIN_TARGET("ssse3")

// kVectors times sixteen bytes of text at once, when none is above 127 (their replacements are the byte
// loop's): the bytes kept are gathered, the first blank, comma or line break of a run after a byte kept
// becomes one blank and the rest of the run goes, and the state is left as the byte loop leaves it. Returns
// where writing goes on, or null when the bytes are the byte loop's.
template <int kVectors> char* TextCleaning::cleanChunk(char* out, const char* in, std::uint64_t valid)
{
    static_assert(kVectors >= 1 && kVectors <= 4, "the bits of a chunk's bytes are held in 64 bits");
    constexpr std::uint64_t kAll = kVectors == 4 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << (16 * kVectors)) - 1;
    // Each byte's classes by the two lookups of ByteClassTables.h (bytes above 127 aside).
    constexpr NibbleTables kTables = kNibbleTables;
    // The blanks written as one: the blank, line feed, carriage return and comma.
    constexpr auto kBlanks = static_cast<std::uint8_t>(kTables.classBits[kBlank] | kTables.classBits[kComma]);
    constexpr std::uint8_t kCommas = kTables.classBits[kComma];
    constexpr std::uint8_t kControls = kTables.classBits[kControl];
    constexpr std::uint8_t kDrops = kTables.classBits[kDrop];
    constexpr std::uint8_t kDollars = kTables.classBits[kDollar];
    const __m128i lowHalves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTables.low.data()));
    const __m128i highHalves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTables.high.data()));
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
        const __m128i notBlank = _mm_cmpeq_epi8(_mm_and_si128(classes, _mm_set1_epi8(kBlanks)), _mm_setzero_si128());
        blanks |= ~bitsOf(notBlank) & (std::uint64_t { 0xFFFF } << (16 * v));
        controls |= bitsOf(topBitOf(classes, kControls));
        gone |= bitsOf(topBitOf(classes, static_cast<std::uint8_t>(kControls | kDrops)));
        cleaned[v] = _mm_or_si128(_mm_and_si128(notBlank, bytes), _mm_andnot_si128(notBlank, _mm_set1_epi8(' ')));
    }
    // The padding after a short chunk's bytes is NULs, never a comma, a quote mark or a bracket.
    const bool punctuation = _mm_movemask_epi8(topBitOf(anyClasses, static_cast<std::uint8_t>(kDrops | kCommas))) != 0;
    const bool dollars = _mm_movemask_epi8(topBitOf(anyClasses, kDollars)) != 0;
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

template char* TextCleaning::cleanChunk<1>(char* out, const char* in, std::uint64_t valid);
template char* TextCleaning::cleanChunk<4>(char* out, const char* in, std::uint64_t valid);

KV_END_TARGET

} // namespace kv

#endif
