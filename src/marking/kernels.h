// The kernels of the byte marking, one for each instruction set, behind the interface of marks.h.
#ifndef QUARNEL_MARKING_KERNELS_H
#define QUARNEL_MARKING_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/port.h"
#include "marking/marks.h"

namespace quarnel {

// A byte b matches when (b | fold) == byte and, when next is not 0, the byte after b is next: a
// fold of 1 takes ")" with "(". Its bits go to the row it names.
struct pattern {
    char byte;
    char fold;
    char next;
    mark_row row;
};

// The patterns of each set of marks.h; the rare bytes below are marked with them, and, in the
// sets with_high makes, the bytes from 0x80 up.
struct line_patterns {
    static constexpr pattern set[] = {{'\n', 0, 0, row_lf}, {' ', 0, ' ', row_two_blanks}};
    static constexpr bool high = false;
};
struct condense_patterns {
    static constexpr pattern set[] = {{'\n', 0, 0, row_lf},         {' ', 0, ' ', row_two_blanks},
                                      {')', 1, 0, row_paren},        {'\\', 0, 'h', row_box},
                                      {'?', 0x0f, ':', row_digit_colon}};
    static constexpr bool high = false;
};
template <typename Patterns>
struct with_high {
    static constexpr const auto& set = Patterns::set;
    static constexpr bool high = true;
};

// The rare bytes, which no pattern above takes and which are few in a log, so that one row
// of bits shows them all and its readers tell them apart: a zero byte, a CR and "!". A byte is
// one of them when it equals this table's entry at its low four bits. Every other entry
// has low bits other than its own place's, so that no byte equals it: 0xff, and 0x00 at place 15.
alignas(16) constexpr unsigned char rare_table[16] = {0x00, '!',  0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                      0xff, 0xff, 0xff, 0xff, 0xff, '\r', 0xff, 0x00};

// The number of patterns of a set.
template <typename Patterns>
constexpr std::size_t count_of = sizeof Patterns::set / sizeof(pattern);

// Copies the rows to row, a local of the kernel, which its own stores cannot change, so that they
// stay in registers.
QUARNEL_ALWAYS_INLINE void rows_in(std::uint64_t* const* bits, std::uint64_t* (&row)[row_count]) {
    for (std::size_t k = 0; k < row_count; ++k) row[k] = bits[k];
}

// Copies chunks [0, chunks) of from to to without the CR of each CR LF pair, and returns the
// number of bytes kept. Ops gives the CRs of the pairs in a chunk (pair_crs) and moves a chunk
// (move), with the instructions of the kernel that instantiates this. Each stretch of a chunk
// between dropped CRs goes as a whole chunk; the next stretch overwrites what lies past its end.
template <typename Ops>
QUARNEL_ALWAYS_INLINE std::size_t drop_pair_crs_with(char* to, const char* from, std::size_t chunks) {
    std::size_t out = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* chunk = from + c * chunk_size;
        std::size_t start = 0;
        for (std::uint64_t crs = Ops::pair_crs(chunk); crs != 0; crs &= crs - 1) {
            const std::size_t at = trailing_zeros(crs);
            Ops::move(to + out, chunk + start);
            out += at - start;
            start = at + 1;
        }
        Ops::move(to + out, chunk + start);
        out += chunk_size - start;
    }
    return out;
}

// The pair search and the move in plain C++.
struct scalar_pair_ops {
    static std::uint64_t pair_crs(const char* p) {
        std::uint64_t crs = 0;
        for (std::size_t i = 0; i < chunk_size; ++i)
            crs |= static_cast<std::uint64_t>(p[i] == '\r' && p[i + 1] == '\n') << i;
        return crs;
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

using mark_function = unsigned (*)(const char* bytes, std::size_t chunks, std::uint64_t* const* bits);
using drop_function = std::size_t (*)(char* to, const char* from, std::size_t chunks);

// One kernel: a marking function for each set, in the order of mark_set, and the copy that drops
// the CRs of CR LF pairs.
struct kernel {
    const char* name;
    mark_function mark[4];
    drop_function drop_pair_crs;
};

// Plain C++, for any processor.
extern const kernel scalar_kernel;
#if defined(QUARNEL_X86_64)
// SSE2, which every x86-64 processor has, and AVX2 and AVX-512, which the processor may have.
extern const kernel sse2_kernel;
extern const kernel avx2_kernel;
extern const kernel avx512_kernel;
#endif
#if defined(QUARNEL_AARCH64)
// NEON, which every 64-bit ARM processor has.
extern const kernel neon_kernel;
#endif
#if defined(QUARNEL_WASM_SIMD)
// WebAssembly's SIMD128, in a module built with it.
extern const kernel wasm_simd_kernel;
#endif

// The kernel that mark_chunks and drop_pair_crs use: the widest that the processor can run. A
// build for testing can ask for the scalar kernel everywhere, or leave AVX2 and AVX-512 out.
const kernel& current_kernel();

}  // namespace quarnel

#endif
