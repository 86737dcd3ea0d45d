// The kernels of the byte marking, one for each instruction set, behind the interface of marks.h.
#ifndef QUARNEL_MARKING_KERNELS_H
#define QUARNEL_MARKING_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "base/port.h"
#include "marking/marks.h"

namespace quarnel {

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
