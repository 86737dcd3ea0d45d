// What differs between compilers, C libraries and platforms, in one place: bit scans, the byte
// searches that not every C library has, the processor's vector instructions, and how inputs are
// opened, looked at and read.
#ifndef QUARNEL_BASE_PORT_H
#define QUARNEL_BASE_PORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// MSVC's intrinsics, which clang-cl has too: bit scans and the processor's identification.
#if defined(_MSC_VER)
#include <intrin.h>
#endif

// The processor families with a vector kernel of their own.
#if defined(__x86_64__) || defined(_M_X64)
#define QUARNEL_X86_64 1
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define QUARNEL_AARCH64 1
#endif
// WebAssembly's 128-bit SIMD, which a module is built with or without, for the engines that lack it.
#if defined(__wasm_simd128__)
#define QUARNEL_WASM_SIMD 1
#endif

// Marks a function that may use AVX2 instructions, and POPCNT, which every processor with AVX2
// has, and which only runs where cpu_has_avx2() says so; MSVC compiles such instructions in any
// function.
#if defined(QUARNEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#else
#define QUARNEL_TARGET_AVX2
#endif

// Marks a function that may use the AVX-512 instructions on bytes (AVX512F, AVX512BW) and their
// compression (AVX512_VBMI2), and POPCNT, and which only runs where cpu_has_avx512() says so.
#if defined(QUARNEL_X86_64) && (defined(__GNUC__) || defined(__clang__))
#define QUARNEL_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))
#else
#define QUARNEL_TARGET_AVX512
#endif

// Asks that a small function be inlined into its caller, which is what lets a function without
// a target take part in one that has it.
#if defined(_MSC_VER) && !defined(__clang__)
#define QUARNEL_ALWAYS_INLINE __forceinline
#else
#define QUARNEL_ALWAYS_INLINE __attribute__((always_inline)) inline
#endif

// Keeps a function that a hot caller rarely calls out of it, so that the caller's common path
// saves no registers for it.
#if defined(_MSC_VER) && !defined(__clang__)
#define QUARNEL_NOINLINE __declspec(noinline)
#else
#define QUARNEL_NOINLINE __attribute__((noinline))
#endif

namespace quarnel {

// The number of zero bits below the lowest set bit of mask, which must not be 0.
inline unsigned trailing_zeros(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__) && defined(_WIN64)
    unsigned long at;
    _BitScanForward64(&at, mask);
    return static_cast<unsigned>(at);
#elif defined(_MSC_VER) && !defined(__clang__)
    // A 32-bit build scans each half of the mask.
    unsigned long at;
    if (_BitScanForward(&at, static_cast<unsigned long>(mask)) != 0) return static_cast<unsigned>(at);
    _BitScanForward(&at, static_cast<unsigned long>(mask >> 32));
    return static_cast<unsigned>(at) + 32;
#else
    return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}

// The number of zero bits above the highest set bit of mask, which must not be 0.
inline unsigned leading_zeros(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__) && defined(_WIN64)
    unsigned long at;
    _BitScanReverse64(&at, mask);
    return 63 - static_cast<unsigned>(at);
#elif defined(_MSC_VER) && !defined(__clang__)
    unsigned long at;
    if (_BitScanReverse(&at, static_cast<unsigned long>(mask >> 32)) != 0) return 31 - static_cast<unsigned>(at);
    _BitScanReverse(&at, static_cast<unsigned long>(mask));
    return 63 - static_cast<unsigned>(at);
#else
    return static_cast<unsigned>(__builtin_clzll(mask));
#endif
}

// The number of set bits of mask.
inline std::size_t population(std::uint64_t mask) {
    // Without POPCNT, which not every processor has, and without the compilers' builtin, which
    // calls a run-time library that the program does not otherwise need.
    mask = mask - ((mask >> 1) & 0x5555555555555555);
    mask = (mask & 0x3333333333333333) + ((mask >> 2) & 0x3333333333333333);
    mask = (mask + (mask >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<std::size_t>((mask * 0x0101010101010101) >> 56);
}

// The last byte c in s[0, n), or nullptr: memrchr, which not every C library has.
const char* find_last(const char* s, char c, std::size_t n);

// The first place of needle[0, m) in s[0, n), or nullptr; m is at least 1: memmem, which not every
// C library has.
const char* find_bytes(const char* s, std::size_t n, const char* needle, std::size_t m);

// Whether the processor and the system can run AVX2 instructions, and POPCNT.
bool cpu_has_avx2();

// Whether the processor and the system can run the AVX-512 instructions of QUARNEL_TARGET_AVX512.
bool cpu_has_avx512();

#if defined(_WIN32)
// Keeps the words of the command line, which Windows gives in UTF-16, for command_word.
void set_wide_words(wchar_t** words);
#endif

// Word i of the command line as bytes: argv[i] where the system gives bytes; on Windows, word i of
// set_wide_words in UTF-8, an unpaired surrogate of a name as its three bytes (as WTF-8 keeps
// it), so that every name the system can give comes through and opens again. Word 0, the
// program's name, stays valid for the whole run; any other until the next call for one.
const char* command_word(char** argv, int i);

// Opens a file to be read as it is: on platforms whose text mode changes line ends or ends the
// input at a control byte, the reader's own line-end handling is the one that runs. On Windows
// the name is command_word's UTF-8, opened by its UTF-16 name, so that a name outside the code
// page opens too.
std::FILE* open_for_reading(const char* name);

// The system's words for the error number e, as the C library of the native build has them.
const char* error_text(int e);

// Makes standard input read as open_for_reading opens files.
void read_stdin_as_is();

// Whether stream is open on a directory.
bool is_directory(std::FILE* stream);

// Whether a read of stream may wait for a writer, as on a pipe or a terminal, rather than come to
// the end of a file.
bool may_wait(std::FILE* stream);

// Whether stream is open on a pipe or a socket.
bool is_pipe(std::FILE* stream);

// Reads at most n bytes of stream into bytes, taking what one read of its descriptor gives rather
// than waiting for n, so that the lines written into a pipe are read as they come; a stream without
// a descriptor, such as one over memory, is read through the C library. Returns the number of bytes
// read, 0 at the end of the input, or -1 on an error, with errno set.
std::ptrdiff_t read_some(std::FILE* stream, char* bytes, std::size_t n);

}  // namespace quarnel

#endif
