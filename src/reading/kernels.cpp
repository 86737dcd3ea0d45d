// The choice of the kernel that marks, for the interface of marks.h.
#include "reading/kernels.h"

#include "reading/marks.h"

namespace quarnel {

// Chosen at the first marking; a plain pointer rather than a local static, whose guard would need
// the C++ runtime library.
static const kernel* chosen;

bool cpu_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// The widest kernel that the processor can run; a build for testing can leave AVX2 out.
static const kernel& marking_kernel() {
    if (chosen == nullptr) {
#if defined(__x86_64__) || defined(_M_X64)
#if defined(QUARNEL_NO_AVX2)
        chosen = &sse2_kernel;
#else
        chosen = cpu_has_avx2() ? &avx2_kernel : &sse2_kernel;
#endif
#else
        chosen = &scalar_kernel;
#endif
    }
    return *chosen;
}

bool mark_chunks(mark_set set, const char* bytes, std::size_t chunks, std::uint64_t* const* bits) {
    return marking_kernel().mark[static_cast<int>(set)](bytes, chunks, bits);
}

std::size_t copy_unmarked(char* to, const char* from, std::size_t chunks, const std::uint64_t* drop) {
    return marking_kernel().copy(to, from, chunks, drop);
}

}  // namespace quarnel
