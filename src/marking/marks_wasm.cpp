// The byte marking with WebAssembly's 128-bit SIMD, 16 bytes at a time, where the engine has it.
#include <cstring>

#include "marking/kernel_loop.h"

#if defined(QUARNEL_WASM_SIMD)
#include <wasm_simd128.h>

namespace quarnel {

// A compare's mask is a register of bytes, as with SSE2; the swizzle gives 0 for an index from 16
// up, as NEON's lookup does.
struct wasm_simd {
    using bytes = v128_t;
    using mask = v128_t;
    static constexpr std::size_t width = 16;
    static constexpr bool has_lookup = true;
    static bytes load(const char* p) { return wasm_v128_load(p); }
    static bytes splat(char b) { return wasm_i8x16_splat(b); }
    static mask eq(bytes a, bytes b) { return wasm_i8x16_eq(a, b); }
    static bytes or_(bytes a, bytes b) { return wasm_v128_or(a, b); }
    static mask and_(mask a, mask b) { return wasm_v128_and(a, b); }
    static bytes lookup(const unsigned char* table, bytes v) {
        return wasm_i8x16_swizzle(wasm_v128_load(table), wasm_v128_and(v, wasm_i8x16_splat(15)));
    }
    static mask high(bytes v) { return v; }
    static std::uint64_t bits(const mask (&m)[4]) {
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < 4; ++i)
            found |= static_cast<std::uint64_t>(wasm_i8x16_bitmask(m[i])) << (width * i);
        return found;
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel wasm_simd_kernel = kernel_of<wasm_simd>("wasm-simd128");

}  // namespace quarnel

#endif
