// The byte marking with AVX-512, a chunk of 64 bytes in one register, for the x86-64 processors
// that have its byte instructions (AVX512BW) and byte compression (AVX512_VBMI2). Its functions
// alone are compiled for it, and nothing calls them unless the processor has it.
#include "marking/kernels.h"

#if defined(QUARNEL_X86_64)
#include <immintrin.h>

namespace quarnel {

// Marks the chunk v, whose bytes shifted by one are next, for pattern k of the set and those after
// it: a comparison gives the chunk's mask itself, with no gathering of bits.
template <typename Patterns, std::size_t k = 0>
QUARNEL_TARGET_AVX512 static QUARNEL_ALWAYS_INLINE void mark_patterns(__m512i v, __m512i next,
                                                                      std::uint64_t* const* bits, std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    const __m512i byte = _mm512_set1_epi8(w.byte);
    __mmask64 eq = _mm512_cmpeq_epi8_mask(w.fold != 0 ? _mm512_or_si512(v, _mm512_set1_epi8(w.fold)) : v, byte);
    if constexpr (w.next != 0) eq = _mm512_mask_cmpeq_epi8_mask(eq, next, _mm512_set1_epi8(w.next));
    bits[w.row][c] = eq;
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<Patterns, k + 1>(v, next, bits, c);
}

template <typename Patterns>
QUARNEL_TARGET_AVX512 static unsigned mark_avx512(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    // The masked broadcast, since the plain one leaves a value undefined that GCC then warns of.
    const __m512i table =
        _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(rare_table)));
    std::uint64_t any = 0;
    std::uint64_t any_high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i next = _mm512_loadu_si512(p + 1);
        mark_patterns<Patterns>(v, next, bits, c);
        const std::uint64_t found = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v);
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            const std::uint64_t upper = _mm512_movepi8_mask(v);
            bits[row_high][c] = upper;
            any_high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (any_high != 0 ? marked_high : 0);
}

// Each chunk is compressed in its register without the CRs of its pairs and stored whole; the next
// chunk's store overwrites what lies past the bytes kept.
QUARNEL_TARGET_AVX512 static std::size_t drop_pair_crs_avx512(char* to, const char* from, std::size_t chunks) {
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    std::size_t out = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = from + c * chunk_size;
        const __m512i v = _mm512_loadu_si512(p);
        const __mmask64 crs = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(v, cr), _mm512_loadu_si512(p + 1), lf);
        _mm512_storeu_si512(to + out, _mm512_maskz_compress_epi8(_knot_mask64(crs), v));
        out += chunk_size - static_cast<std::size_t>(_mm_popcnt_u64(crs));
    }
    return out;
}

const kernel avx512_kernel = {
    "avx512",
    {mark_avx512<line_patterns>, mark_avx512<condense_patterns>, mark_avx512<with_high<line_patterns>>,
     mark_avx512<with_high<condense_patterns>>},
    drop_pair_crs_avx512,
};

}  // namespace quarnel

#endif
