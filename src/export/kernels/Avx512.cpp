// The AVX-512 kernel of the cleaning: up to 64 bytes of text at once, classified by the two table lookups of
// ByteClassTables.h in each of the four lanes, the bytes kept compressed together by one instruction (VBMI2).
// The whole file is compiled for AVX-512, which only a processor that has it runs (TextKernel.cpp chooses).

#include "base/Compiler.h"
#include "export/RowText.h"
#include "export/kernels/ByteClassTables.h"
#include "export/kernels/ChunkWritten.h"

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>

namespace kv {

using kernels::kNibbleTables;
using kernels::NibbleTables;

KV_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi2,popcnt")

// Up to 64 bytes of text (`count`) at once; the bytes past `count` are neither read nor written. Returns
// where writing goes on, or null when a byte is above 127 (its replacement is the byte loop's).
char* TextCleaning::cleanChunkWide(char* out, const char* in, std::size_t count)
{
    constexpr NibbleTables kTables = kNibbleTables;
    const __mmask64 valid = count >= 64 ? ~__mmask64 { 0 } : (__mmask64 { 1 } << count) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(valid, in);
    if (_mm512_movepi8_mask(bytes) != 0)
        return nullptr; // a byte above 127
    const __m512i lowHalves
        = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kTables.low.data())));
    const __m512i highHalves
        = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kTables.high.data())));
    const __m512i lowFour = _mm512_set1_epi8(0x0F);
    const __m512i classes = _mm512_and_si512(_mm512_shuffle_epi8(lowHalves, _mm512_and_si512(bytes, lowFour)),
        _mm512_shuffle_epi8(highHalves, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), lowFour)));
    const auto membersOf = [&classes](std::uint8_t byteClass) {
        return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(kNibbleTables.classBits[byteClass])));
    };
    // The NULs past `count` are controls: `valid` leaves them aside.
    const __mmask64 commas = membersOf(kComma);
    const __mmask64 blanks = membersOf(kBlank) | commas;
    const __mmask64 controls = membersOf(kControl);
    const __mmask64 drops = membersOf(kDrop);
    const __mmask64 dollars = membersOf(kDollar) & valid;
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

KV_END_TARGET

} // namespace kv

#endif
