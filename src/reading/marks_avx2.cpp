// The byte marking with AVX2, 32 bytes at a time, for the x86-64 processors that have it. This
// file alone is compiled for AVX2; nothing in it is called unless the processor has it.
#include "reading/kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

namespace quarnel {

// Fills one row of bits per pattern, where bit i of word c stands for byte i of chunk c, by
// comparing each chunk in two 32-byte halves. The result says whether a rare byte turned up in any
// chunk, for the pattern sets that ask. The kernel at the end offers this for three pattern sets,
// beside the chunk copy.
template <typename Patterns>
static bool mark_avx2(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    constexpr std::size_t n = count_of<Patterns>;
    std::uint64_t* bits[n];
    rows_in<Patterns>(rows, bits);
    // The shuffle looks up within each 128-bit lane, so both lanes need the same 16 entries.
    const __m256i table = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rare_table)));
    __m256i rare = _mm256_setzero_si256();
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        for (std::size_t k = 0; k < n; ++k) {
            const pattern& w = Patterns::set[k];
            const __m256i byte = _mm256_set1_epi8(w.byte);
            const __m256i fold = _mm256_set1_epi8(w.fold);
            __m256i eq_lo = _mm256_cmpeq_epi8(_mm256_or_si256(lo, fold), byte);
            __m256i eq_hi = _mm256_cmpeq_epi8(_mm256_or_si256(hi, fold), byte);
            // Byte 63 pairs with the next chunk's first byte: the load at p + 33 reads bytes 33 to
            // 64, so one byte past the last chunk must be readable.
            if (w.next != 0) {
                const __m256i next = _mm256_set1_epi8(w.next);
                const __m256i lo_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
                const __m256i hi_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
                eq_lo = _mm256_and_si256(eq_lo, _mm256_cmpeq_epi8(lo_next, next));
                eq_hi = _mm256_and_si256(eq_hi, _mm256_cmpeq_epi8(hi_next, next));
            }
            // Unsigned, since a match at byte 31 makes the mask negative and widening it would set
            // the upper 32 bits.
            const auto low = static_cast<unsigned>(_mm256_movemask_epi8(eq_lo));
            const auto high = static_cast<unsigned>(_mm256_movemask_epi8(eq_hi));
            bits[k][c] = low | (static_cast<std::uint64_t>(high) << 32);
        }
        if (Patterns::rare) {
            // A byte's low four bits pick the entry it must equal; from 0x80 up the shuffle gives
            // 0, which never matches.
            rare = _mm256_or_si256(rare, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lo), lo));
            rare = _mm256_or_si256(rare, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, hi), hi));
        }
    }
    return _mm256_testz_si256(rare, rare) == 0;
}

// Moves a chunk in two 32-byte pieces, which the library's copy does not do everywhere.
struct copy64_avx2 {
    // Both loads come before the stores, so the two ranges may overlap.
    static void move(char* to, const char* from) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), hi);
    }
};

// mark_chunks indexes the marking functions by the value of its mark_set, so their order must
// follow that enumeration.
const kernel avx2_kernel = {
    "avx2",
    {mark_avx2<line_patterns>, mark_avx2<text_patterns>, mark_avx2<pair_patterns>},
    copy_chunks_unmarked<copy64_avx2>,
};

}  // namespace quarnel

#endif
