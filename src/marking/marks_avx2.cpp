// The byte marking with AVX2, 32 bytes at a time, for the x86-64 processors that have it. Its
// functions alone are compiled for AVX2, and nothing calls them unless the processor has it.
#include "base/port.h"
// The loops are compiled for AVX2, as the functions of its vector type are.
#define QUARNEL_KERNEL_TARGET QUARNEL_TARGET_AVX2
#include "marking/kernel_loop.h"

#if defined(QUARNEL_X86_64)
#include <immintrin.h>

namespace quarnel {

// A compare's mask is a register of bytes, 0xff where they matched, whose top bits movemask takes;
// those of the bytes themselves are the bytes from 0x80 up.
struct avx2 {
    using bytes = __m256i;
    using mask = __m256i;
    static constexpr std::size_t width = 32;
    static constexpr bool has_lookup = true;
    QUARNEL_TARGET_AVX2 static bytes load(const char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    QUARNEL_TARGET_AVX2 static bytes splat(char b) { return _mm256_set1_epi8(b); }
    QUARNEL_TARGET_AVX2 static mask eq(bytes a, bytes b) { return _mm256_cmpeq_epi8(a, b); }
    QUARNEL_TARGET_AVX2 static bytes or_(bytes a, bytes b) { return _mm256_or_si256(a, b); }
    QUARNEL_TARGET_AVX2 static mask and_(mask a, mask b) { return _mm256_and_si256(a, b); }
    // The shuffle looks up each 128-bit half in its own copy of the table, and gives 0 for a byte
    // from 0x80 up.
    QUARNEL_TARGET_AVX2 static bytes lookup(const unsigned char* table, bytes v) {
        const __m128i half = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(half), v);
    }
    QUARNEL_TARGET_AVX2 static mask high(bytes v) { return v; }
    QUARNEL_TARGET_AVX2 static std::uint64_t bits(const mask (&m)[2]) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(m[0])) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m[1]))) << 32);
    }
    // Two 32-byte moves, which cost fewer instructions than taking the CRs out of the registers
    // that hold the chunk.
    QUARNEL_TARGET_AVX2 static void move(char* to, const char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), load(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), load(from + 32));
    }
};

const kernel avx2_kernel = kernel_of<avx2>("avx2");

}  // namespace quarnel

#endif
