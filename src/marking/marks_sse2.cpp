// The byte marking with SSE2, 16 bytes at a time, which every x86-64 processor can.
#include <cstring>

#include "marking/kernel_loop.h"

#if defined(QUARNEL_X86_64)
#include <emmintrin.h>

namespace quarnel {

// A compare's mask is a register of bytes, as with AVX2. SSE2 has no byte shuffle, so the rare
// bytes are compared one by one.
struct sse2 {
    using bytes = __m128i;
    using mask = __m128i;
    static constexpr std::size_t width = 16;
    static constexpr bool has_lookup = false;
    static bytes load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static bytes splat(char b) { return _mm_set1_epi8(b); }
    static mask eq(bytes a, bytes b) { return _mm_cmpeq_epi8(a, b); }
    static bytes or_(bytes a, bytes b) { return _mm_or_si128(a, b); }
    static mask and_(mask a, mask b) { return _mm_and_si128(a, b); }
    static mask high(bytes v) { return v; }
    static std::uint64_t bits(const mask (&m)[4]) {
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < 4; ++i)
            found |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m[i]))) << (width * i);
        return found;
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel sse2_kernel = kernel_of<sse2>("sse2");

}  // namespace quarnel

#endif
