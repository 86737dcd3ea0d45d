// The byte marking with NEON, 16 bytes at a time, which every 64-bit ARM processor can.
#include <cstring>

#include "marking/kernel_loop.h"

#if defined(QUARNEL_AARCH64)
#include <arm_neon.h>

namespace quarnel {

// A compare's mask is a register of bytes, 0xff where they matched; NEON has no movemask, so bits
// gathers them.
struct neon {
    using bytes = uint8x16_t;
    using mask = uint8x16_t;
    static constexpr std::size_t width = 16;
    static constexpr bool has_lookup = true;
    static bytes load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
    static bytes splat(char b) { return vdupq_n_u8(static_cast<std::uint8_t>(b)); }
    static mask eq(bytes a, bytes b) { return vceqq_u8(a, b); }
    static bytes or_(bytes a, bytes b) { return vorrq_u8(a, b); }
    static mask and_(mask a, mask b) { return vandq_u8(a, b); }
    // The lookup takes a whole byte as its index, and gives 0 from 16 up: it is handed the low four
    // bits alone.
    static bytes lookup(const unsigned char* table, bytes v) {
        return vqtbl1q_u8(vld1q_u8(table), vandq_u8(v, vdupq_n_u8(15)));
    }
    static mask high(bytes v) { return vcgeq_u8(v, vdupq_n_u8(0x80)); }
    // Each byte keeps its own bit, and three rounds of pairwise adds gather them.
    static std::uint64_t bits(const mask (&m)[4]) {
        static const std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t w = vld1q_u8(weights);
        uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(m[0], w), vandq_u8(m[1], w)),
                                   vpaddq_u8(vandq_u8(m[2], w), vandq_u8(m[3], w)));
        sum = vpaddq_u8(sum, sum);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel neon_kernel = kernel_of<neon>("neon");

}  // namespace quarnel

#endif
