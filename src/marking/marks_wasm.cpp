// The byte marking with WebAssembly's 128-bit SIMD, 16 bytes at a time, where the engine has it.
#include "marking/kernels.h"

#if defined(QUARNEL_WASM_SIMD)
#include <wasm_simd128.h>

namespace quarnel {

constexpr std::size_t lanes = chunk_size / 16;

// The bits of the comparisons of the four lanes of a chunk, bit j for byte j.
static QUARNEL_ALWAYS_INLINE std::uint64_t bits_of(const v128_t (&eq)[lanes]) {
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < lanes; ++i) found |= static_cast<std::uint64_t>(wasm_i8x16_bitmask(eq[i])) << (16 * i);
    return found;
}

static QUARNEL_ALWAYS_INLINE v128_t load(const char* p) { return wasm_v128_load(p); }

// Marks the chunk at p, held in v, for pattern k of the set and those after it; the patterns
// unroll at compile time, so that each one's bytes are constants of the loop.
template <typename Patterns, std::size_t k = 0>
static QUARNEL_ALWAYS_INLINE void mark_patterns(const char* p, const v128_t (&v)[lanes], std::uint64_t* const* bits,
                                                std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    const v128_t byte = wasm_i8x16_splat(w.byte);
    v128_t eq[lanes];
    for (std::size_t i = 0; i < lanes; ++i) {
        eq[i] = wasm_i8x16_eq(w.fold != 0 ? wasm_v128_or(v[i], wasm_i8x16_splat(w.fold)) : v[i], byte);
        if constexpr (w.next != 0) eq[i] = wasm_v128_and(eq[i], wasm_i8x16_eq(load(p + 16 * i + 1), wasm_i8x16_splat(w.next)));
    }
    bits[w.row][c] = bits_of(eq);
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<Patterns, k + 1>(p, v, bits, c);
}

template <typename Patterns>
static unsigned mark_wasm(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    // The rare bytes through the table, as a byte shuffle looks them up by their low bits.
    const v128_t table = wasm_v128_load(rare_table);
    std::uint64_t any = 0;
    std::uint64_t high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        v128_t v[lanes];
        for (std::size_t i = 0; i < lanes; ++i) v[i] = load(p + 16 * i);
        mark_patterns<Patterns>(p, v, bits, c);
        v128_t eq[lanes];
        for (std::size_t i = 0; i < lanes; ++i)
            eq[i] = wasm_i8x16_eq(wasm_i8x16_swizzle(table, wasm_v128_and(v[i], wasm_i8x16_splat(15))), v[i]);
        const std::uint64_t found = bits_of(eq);
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            std::uint64_t upper = 0;
            for (std::size_t i = 0; i < lanes; ++i) upper |= static_cast<std::uint64_t>(wasm_i8x16_bitmask(v[i])) << (16 * i);
            bits[row_high][c] = upper;
            high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (high != 0 ? marked_high : 0);
}

struct wasm_pair_ops {
    static std::uint64_t pair_crs(const char* p) {
        v128_t eq[lanes];
        for (std::size_t i = 0; i < lanes; ++i)
            eq[i] = wasm_v128_and(wasm_i8x16_eq(load(p + 16 * i), wasm_i8x16_splat('\r')),
                                  wasm_i8x16_eq(load(p + 16 * i + 1), wasm_i8x16_splat('\n')));
        return bits_of(eq);
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel wasm_simd_kernel = {
    "wasm-simd128",
    {mark_wasm<line_patterns>, mark_wasm<condense_patterns>, mark_wasm<with_high<line_patterns>>,
     mark_wasm<with_high<condense_patterns>>},
    drop_pair_crs_with<wasm_pair_ops>,
};

}  // namespace quarnel

#endif
