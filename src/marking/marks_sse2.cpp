// The byte marking with SSE2, 16 bytes at a time, which every x86-64 processor can.
#include "marking/kernels.h"

#if defined(QUARNEL_X86_64)
#include <emmintrin.h>

namespace quarnel {

constexpr std::size_t lanes = chunk_size / 16;

// Marks the chunk at p, held in v, for pattern k of the set and those after it; the patterns
// unroll at compile time, so that each one's bytes are constants of the loop.
template <typename Patterns, std::size_t k = 0>
static QUARNEL_ALWAYS_INLINE void mark_patterns(const char* p, const __m128i (&v)[lanes], std::uint64_t* const* bits,
                                                std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    const __m128i byte = _mm_set1_epi8(w.byte);
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < lanes; ++i) {
        __m128i eq = _mm_cmpeq_epi8(w.fold != 0 ? _mm_or_si128(v[i], _mm_set1_epi8(w.fold)) : v[i], byte);
        if constexpr (w.next != 0) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i + 1));
            eq = _mm_and_si128(eq, _mm_cmpeq_epi8(next, _mm_set1_epi8(w.next)));
        }
        found |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * i);
    }
    bits[w.row][c] = found;
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<Patterns, k + 1>(p, v, bits, c);
}

template <typename Patterns>
static unsigned mark_sse2(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    std::uint64_t any = 0;
    std::uint64_t high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        __m128i v[lanes];
        for (std::size_t i = 0; i < lanes; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mark_patterns<Patterns>(p, v, bits, c);
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < lanes; ++i) {
            __m128i eq = _mm_cmpeq_epi8(v[i], _mm_setzero_si128());
            eq = _mm_or_si128(eq, _mm_cmpeq_epi8(v[i], _mm_set1_epi8('!')));
            eq = _mm_or_si128(eq, _mm_cmpeq_epi8(v[i], _mm_set1_epi8('\r')));
            found |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * i);
        }
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            std::uint64_t upper = 0;
            for (std::size_t i = 0; i < lanes; ++i)
                upper |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v[i]))) << (16 * i);
            bits[row_high][c] = upper;
            high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (high != 0 ? marked_high : 0);
}

struct sse2_pair_ops {
    static std::uint64_t pair_crs(const char* p) {
        std::uint64_t crs = 0;
        for (std::size_t i = 0; i < chunk_size / 16; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i + 1));
            const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(next, _mm_set1_epi8('\n')));
            crs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * i);
        }
        return crs;
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel sse2_kernel = {
    "sse2",
    {mark_sse2<line_patterns>, mark_sse2<condense_patterns>, mark_sse2<with_high<line_patterns>>,
     mark_sse2<with_high<condense_patterns>>},
    drop_pair_crs_with<sse2_pair_ops>,
};

}  // namespace quarnel

#endif
