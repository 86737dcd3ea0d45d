// The byte marking with NEON, 16 bytes at a time, which every 64-bit ARM processor can.
#include "marking/kernels.h"

#if defined(QUARNEL_AARCH64)
#include <arm_neon.h>

namespace quarnel {

// The 64 bits of four comparisons of 16 bytes each, bit j for byte j: each byte keeps its own
// bit, and three rounds of pairwise adds gather them.
static std::uint64_t bits_of(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
    static const std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t w = vld1q_u8(weights);
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, w), vandq_u8(b, w)), vpaddq_u8(vandq_u8(c, w), vandq_u8(d, w)));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

constexpr std::size_t lanes = chunk_size / 16;

// Marks the chunk at p, held in v, for pattern k of the set and those after it; the patterns
// unroll at compile time, so that each one's bytes are constants of the loop.
template <typename Patterns, std::size_t k = 0>
static QUARNEL_ALWAYS_INLINE void mark_patterns(const std::uint8_t* p, const uint8x16_t (&v)[lanes],
                                                std::uint64_t* const* bits, std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    const uint8x16_t byte = vdupq_n_u8(static_cast<std::uint8_t>(w.byte));
    uint8x16_t eq[lanes];
    for (std::size_t i = 0; i < lanes; ++i) {
        eq[i] = vceqq_u8(w.fold != 0 ? vorrq_u8(v[i], vdupq_n_u8(static_cast<std::uint8_t>(w.fold))) : v[i], byte);
        if constexpr (w.next != 0)
            eq[i] = vandq_u8(eq[i], vceqq_u8(vld1q_u8(p + 16 * i + 1), vdupq_n_u8(static_cast<std::uint8_t>(w.next))));
    }
    bits[w.row][c] = bits_of(eq[0], eq[1], eq[2], eq[3]);
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<Patterns, k + 1>(p, v, bits, c);
}

template <typename Patterns>
static unsigned mark_neon(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    const uint8x16_t table = vld1q_u8(rare_table);
    std::uint64_t any = 0;
    std::uint64_t high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes + c * chunk_size);
        uint8x16_t v[lanes];
        for (std::size_t i = 0; i < lanes; ++i) v[i] = vld1q_u8(p + 16 * i);
        mark_patterns<Patterns>(p, v, bits, c);
        uint8x16_t eq[lanes];
        for (std::size_t i = 0; i < lanes; ++i) eq[i] = vceqq_u8(vqtbl1q_u8(table, vandq_u8(v[i], vdupq_n_u8(15))), v[i]);
        const std::uint64_t found = bits_of(eq[0], eq[1], eq[2], eq[3]);
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            const uint8x16_t top = vdupq_n_u8(0x80);
            const std::uint64_t upper =
                bits_of(vcgeq_u8(v[0], top), vcgeq_u8(v[1], top), vcgeq_u8(v[2], top), vcgeq_u8(v[3], top));
            bits[row_high][c] = upper;
            high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (high != 0 ? marked_high : 0);
}

struct neon_pair_ops {
    static std::uint64_t pair_crs(const char* bytes) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
        uint8x16_t eq[chunk_size / 16];
        for (std::size_t i = 0; i < chunk_size / 16; ++i)
            eq[i] = vandq_u8(vceqq_u8(vld1q_u8(p + 16 * i), vdupq_n_u8('\r')), vceqq_u8(vld1q_u8(p + 16 * i + 1), vdupq_n_u8('\n')));
        return bits_of(eq[0], eq[1], eq[2], eq[3]);
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel neon_kernel = {
    "neon",
    {mark_neon<line_patterns>, mark_neon<condense_patterns>, mark_neon<with_high<line_patterns>>,
     mark_neon<with_high<condense_patterns>>},
    drop_pair_crs_with<neon_pair_ops>,
};

}  // namespace quarnel

#endif
