// The byte marking with AVX2, 32 bytes at a time, for the x86-64 processors that have it. Its
// functions alone are compiled for AVX2, and nothing calls them unless the processor has it.
#include "marking/kernels.h"

#if defined(QUARNEL_X86_64)
#include <immintrin.h>

namespace quarnel {

// Marks the chunk at p, whose halves are lo and hi, for pattern k of the set and those after it;
// the patterns unroll at compile time, so that each one's bytes are constants of the loop.
template <typename Patterns, std::size_t k = 0>
QUARNEL_TARGET_AVX2 static QUARNEL_ALWAYS_INLINE void mark_patterns(const char* p, __m256i lo, __m256i hi,
                                                                    std::uint64_t* const* bits, std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    const __m256i byte = _mm256_set1_epi8(w.byte);
    const __m256i fold = _mm256_set1_epi8(w.fold);
    __m256i eq_lo = _mm256_cmpeq_epi8(w.fold != 0 ? _mm256_or_si256(lo, fold) : lo, byte);
    __m256i eq_hi = _mm256_cmpeq_epi8(w.fold != 0 ? _mm256_or_si256(hi, fold) : hi, byte);
    if constexpr (w.next != 0) {
        const __m256i next = _mm256_set1_epi8(w.next);
        eq_lo = _mm256_and_si256(eq_lo, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), next));
        eq_hi = _mm256_and_si256(eq_hi, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33)), next));
    }
    const auto low = static_cast<unsigned>(_mm256_movemask_epi8(eq_lo));
    const auto high = static_cast<unsigned>(_mm256_movemask_epi8(eq_hi));
    bits[w.row][c] = low | (static_cast<std::uint64_t>(high) << 32);
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<Patterns, k + 1>(p, lo, hi, bits, c);
}

template <typename Patterns>
QUARNEL_TARGET_AVX2 static unsigned mark_avx2(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    const __m256i table = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rare_table)));
    std::uint64_t any = 0;
    std::uint64_t any_high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        mark_patterns<Patterns>(p, lo, hi, bits, c);
        const auto low = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lo), lo)));
        const auto high = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, hi), hi)));
        const std::uint64_t found = low | (static_cast<std::uint64_t>(high) << 32);
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            const std::uint64_t upper = static_cast<unsigned>(_mm256_movemask_epi8(lo)) |
                                        (static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hi))) << 32);
            bits[row_high][c] = upper;
            any_high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (any_high != 0 ? marked_high : 0);
}

// The pair search and the move of drop_pair_crs_with, with AVX2: each stretch between dropped CRs
// goes as two 32-byte moves, which cost fewer instructions than taking the CRs out of the
// registers that hold the chunk.
// They are inline but not always inline: the compilers take them in once drop_pair_crs_with is
// inlined into a function compiled for AVX2, where GCC refuses to force them into the template.
struct avx2_pair_ops {
    QUARNEL_TARGET_AVX2 static inline std::uint64_t pair_crs(const char* p) {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i lo_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i hi_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
        const auto lo_crs = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(lo, cr), _mm256_cmpeq_epi8(lo_next, lf))));
        const auto hi_crs = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(hi, cr), _mm256_cmpeq_epi8(hi_next, lf))));
        return lo_crs | (static_cast<std::uint64_t>(hi_crs) << 32);
    }
    QUARNEL_TARGET_AVX2 static inline void move(char* to, const char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    }
};

QUARNEL_TARGET_AVX2 static std::size_t drop_pair_crs_avx2(char* to, const char* from, std::size_t chunks) {
    return drop_pair_crs_with<avx2_pair_ops>(to, from, chunks);
}

const kernel avx2_kernel = {
    "avx2",
    {mark_avx2<line_patterns>, mark_avx2<condense_patterns>, mark_avx2<with_high<line_patterns>>,
     mark_avx2<with_high<condense_patterns>>},
    drop_pair_crs_avx2,
};

}  // namespace quarnel

#endif
