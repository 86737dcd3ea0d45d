// The byte marking with AVX-512, a chunk of 64 bytes in one register, for the x86-64 processors
// that have its byte instructions (AVX512BW) and byte compression (AVX512_VBMI2). Its functions
// alone are compiled for it, and nothing calls them unless the processor has it.
#include "base/port.h"
// The loops are compiled for AVX-512, as the functions of its vector type are.
#define QUARNEL_KERNEL_TARGET QUARNEL_TARGET_AVX512
#include "marking/kernel_loop.h"

#if defined(QUARNEL_X86_64)
#include <immintrin.h>

namespace quarnel {

// A comparison gives the chunk's mask itself, with no gathering of bits.
struct avx512 {
    using bytes = __m512i;
    using mask = __mmask64;
    static constexpr std::size_t width = 64;
    static constexpr bool has_lookup = true;
    QUARNEL_TARGET_AVX512 static bytes load(const char* p) { return _mm512_loadu_si512(p); }
    QUARNEL_TARGET_AVX512 static bytes splat(char b) { return _mm512_set1_epi8(b); }
    QUARNEL_TARGET_AVX512 static mask eq(bytes a, bytes b) { return _mm512_cmpeq_epi8_mask(a, b); }
    QUARNEL_TARGET_AVX512 static bytes or_(bytes a, bytes b) { return _mm512_or_si512(a, b); }
    QUARNEL_TARGET_AVX512 static mask and_(mask a, mask b) { return a & b; }
    // The table in each 128-bit quarter, which the shuffle looks up in; bytes from 0x80 up give 0.
    // The masked broadcast, since the plain one leaves a value undefined that GCC then warns of.
    QUARNEL_TARGET_AVX512 static bytes lookup(const unsigned char* table, bytes v) {
        const __m128i quarter = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
        return _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(0xffff, quarter), v);
    }
    QUARNEL_TARGET_AVX512 static mask high(bytes v) { return _mm512_movepi8_mask(v); }
    QUARNEL_TARGET_AVX512 static std::uint64_t bits(const mask (&m)[1]) { return m[0]; }
};

// Each chunk is compressed in its register without the CRs of its pairs and stored whole; the next
// chunk's store overwrites what lies past the bytes kept.
QUARNEL_TARGET_AVX512 static std::size_t drop_compressed(char* to, const char* from, std::size_t chunks) {
    std::size_t out = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = from + c * chunk_size;
        const std::uint64_t crs = pair_crs<avx512>(p);
        _mm512_storeu_si512(to + out, _mm512_maskz_compress_epi8(~crs, avx512::load(p)));
        out += chunk_size - static_cast<std::size_t>(_mm_popcnt_u64(crs));
    }
    return out;
}

const kernel avx512_kernel = kernel_of<avx512>("avx512", drop_compressed);

}  // namespace quarnel

#endif
