// The choice of the kernel that marks, for the interface of marks.h.
#include "marking/kernels.h"

#include "base/port.h"
#include "marking/marks.h"

namespace quarnel {

// Chosen at the first marking; a plain pointer rather than a local static, whose guard would need
// the C++ runtime library.
static const kernel* chosen;

const kernel& current_kernel() {
    if (chosen == nullptr) {
#if defined(QUARNEL_SCALAR)
        chosen = &scalar_kernel;
#elif defined(QUARNEL_X86_64) && defined(QUARNEL_NO_AVX2)
        chosen = &sse2_kernel;
#elif defined(QUARNEL_X86_64) && defined(QUARNEL_NO_AVX512)
        chosen = cpu_has_avx2() ? &avx2_kernel : &sse2_kernel;
#elif defined(QUARNEL_X86_64)
        chosen = cpu_has_avx512() ? &avx512_kernel : cpu_has_avx2() ? &avx2_kernel : &sse2_kernel;
#elif defined(QUARNEL_AARCH64)
        chosen = &neon_kernel;
#elif defined(QUARNEL_WASM_SIMD)
        chosen = &wasm_simd_kernel;
#else
        chosen = &scalar_kernel;
#endif
    }
    return *chosen;
}

unsigned mark_chunks(mark_set set, const char* bytes, std::size_t chunks, std::uint64_t* const* bits) {
    return current_kernel().mark[static_cast<int>(set)](bytes, chunks, bits);
}

std::size_t drop_pair_crs(char* to, const char* from, std::size_t chunks) {
    return current_kernel().drop_pair_crs(to, from, chunks);
}

}  // namespace quarnel
