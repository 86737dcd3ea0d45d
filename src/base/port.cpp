// What differs between compilers, C libraries and platforms.
#include "base/port.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/types.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quarnel {

const char* find_last(const char* s, char c, std::size_t n) {
    // Eight bytes at a time: a byte of x is zero where the word holds c.
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s + n - 8, 8);
        const std::uint64_t x = word ^ pattern;
        if (((x - ones) & ~x & highs) != 0) break;
        n -= 8;
    }
    while (n > 0)
        if (s[--n] == c) return s + n;
    return nullptr;
}

const char* find_bytes(const char* s, std::size_t n, const char* needle, std::size_t m) {
    for (const char* end = s + n; static_cast<std::size_t>(end - s) >= m; ++s) {
        s = static_cast<const char*>(std::memchr(s, needle[0], static_cast<std::size_t>(end - s) - m + 1));
        if (s == nullptr) return nullptr;
        if (std::memcmp(s, needle, m) == 0) return s;
    }
    return nullptr;
}

#if defined(QUARNEL_X86_64) && defined(_MSC_VER)
// Whether the processor has POPCNT, the features ecx1 of CPUID leaf 1 and ebx7 and ecx7 of leaf
// 7, and the system saves the register state that xcr0 names. MSVC has no other way to ask, and
// clang-cl's __builtin_cpu_supports needs a run-time library that it does not link. clang-cl
// compiles _xgetbv only where XSAVE may be used; it runs only once OSXSAVE says it can.
#if defined(__clang__)
__attribute__((target("xsave")))
#endif
static bool cpu_has(int ecx1, unsigned long long xcr0, int ebx7, int ecx7) {
    constexpr int popcnt = 1 << 23;
    constexpr int osxsave = 1 << 27;
    const int leaf1 = ecx1 | popcnt | osxsave;
    int regs[4];
    __cpuid(regs, 1);
    if ((regs[2] & leaf1) != leaf1 || (_xgetbv(0) & xcr0) != xcr0) return false;
    __cpuidex(regs, 7, 0);
    return (regs[1] & ebx7) == ebx7 && (regs[2] & ecx7) == ecx7;
}
#endif

bool cpu_has_avx2() {
#if !defined(QUARNEL_X86_64)
    return false;
#elif defined(_MSC_VER)
    // AVX and AVX2, and the system's saving of the vector registers.
    return cpu_has(1 << 28, 0x6, 1 << 5, 0);
#else
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
#endif
}

bool cpu_has_avx512() {
#if !defined(QUARNEL_X86_64)
    return false;
#elif defined(_MSC_VER)
    // AVX512F, AVX512BW and AVX512_VBMI2, and the saving of the mask registers and all of the
    // vector registers too.
    return cpu_has(0, 0xe6, (1 << 16) | (1 << 30), 1 << 6);
#else
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vbmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
#endif
}

#if defined(_WIN32)
// The longest word that Windows can give: its command line holds at most 32767 UTF-16 units, and
// so does a path that a wildcard expands to. Each unit takes at most three bytes of UTF-8 (a
// surrogate pair, two units, four).
static constexpr std::size_t wide_room = 32768;
static constexpr std::size_t word_room = 3 * wide_room + 1;
static wchar_t** wide_words;
static char name_word[word_room];
static char other_word[word_room];

void set_wide_words(wchar_t** words) { wide_words = words; }

// Writes the UTF-8 of the UTF-16 word w into out, terminated, cut where out's room of word_room
// bytes ends.
static void to_utf8(const wchar_t* w, char* out) {
    std::size_t n = 0;
    for (; *w != L'\0' && n + 4 < word_room; ++w) {
        auto c = static_cast<std::uint32_t>(static_cast<std::uint16_t>(*w));
        const auto next = static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[1]));
        if (c >= 0xd800 && c < 0xdc00 && next >= 0xdc00 && next < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
            ++w;
        }
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<char>(0xc0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out[n++] = static_cast<char>(0xe0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out[n++] = static_cast<char>(0xf0 | (c >> 18));
            out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out[n++] = static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    out[n] = '\0';
}

// Writes the UTF-16 of the UTF-8 name s into out, terminated, cut where out's room of wide_room
// units ends. A byte that starts no sequence of the encoding to_utf8 writes stands for U+FFFD,
// which no name holds, so that such a name is not found rather than taken for another.
static void to_utf16(const char* s, wchar_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t n = 0;
    while (*p != 0 && n + 2 < wide_room) {
        std::uint32_t c = *p;
        int more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
        c &= more == 1 ? 0x1f : more == 2 ? 0x0f : more == 3 ? 0x07 : 0x7f;
        ++p;
        for (int k = 0; k < more; ++k, ++p) {
            if ((*p & 0xc0) != 0x80) {
                more = -1;
                break;
            }
            c = (c << 6) | (*p & 0x3fu);
        }
        if (more < 0) c = 0xfffd;
        if (c >= 0x10000) {
            out[n++] = static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
            out[n++] = static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out[n++] = static_cast<wchar_t>(c);
        }
    }
    out[n] = L'\0';
}

const char* command_word(char** /*argv*/, int i) {
    char* out = i == 0 ? name_word : other_word;
    to_utf8(wide_words[i], out);
    return out;
}
#else
const char* command_word(char** argv, int i) { return argv[i]; }
#endif

// A WebAssembly build opens its inputs through its host, and words its errors as the native
// program's system does (wasm/).
#if !defined(__wasi__)
std::FILE* open_for_reading(const char* name) {
#if defined(_WIN32)
    static wchar_t wide_name[wide_room];
    to_utf16(name, wide_name);
    return _wfopen(wide_name, L"rb");
#else
    return std::fopen(name, "r");
#endif
}

const char* error_text(int e) { return std::strerror(e); }
#endif

void read_stdin_as_is() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

// The descriptor that stream reads from, or a negative number for a stream without one, such as a
// stream over memory.
static int descriptor(std::FILE* stream) {
#if defined(_WIN32)
    return _fileno(stream);
#else
    return fileno(stream);
#endif
}

// The type bits of the file that stream is open on, or 0 when they cannot be known.
static unsigned file_type(std::FILE* stream) {
    const int fd = descriptor(stream);
    if (fd < 0) return 0;
#if defined(_MSC_VER)
    struct _stat st {};
    return _fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & _S_IFMT) : 0;
#else
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & S_IFMT) : 0;
#endif
}

bool is_directory(std::FILE* stream) {
#if defined(_MSC_VER)
    return file_type(stream) == _S_IFDIR;
#else
    return file_type(stream) == S_IFDIR;
#endif
}

bool may_wait(std::FILE* stream) {
    const unsigned type = file_type(stream);
#if defined(_MSC_VER)
    return type != 0 && type != _S_IFREG;
#else
    return type != 0 && type != S_IFREG;
#endif
}

bool is_pipe(std::FILE* stream) {
#if defined(_MSC_VER)
    return file_type(stream) == _S_IFIFO;
#elif defined(_WIN32)
    return file_type(stream) == S_IFIFO;
#else
    const unsigned type = file_type(stream);
    return type == S_IFIFO || type == S_IFSOCK;
#endif
}

std::ptrdiff_t read_some(std::FILE* stream, char* bytes, std::size_t n) {
    const int fd = descriptor(stream);
    if (fd < 0) {
        const std::size_t got = std::fread(bytes, 1, n, stream);
        return got == 0 && std::ferror(stream) != 0 ? -1 : static_cast<std::ptrdiff_t>(got);
    }
    // A signal that interrupts the wait for input is no end of it.
    for (;;) {
#if defined(_WIN32)
        const int got = _read(fd, bytes, static_cast<unsigned>(n < INT_MAX ? n : INT_MAX));
#else
        const ssize_t got = read(fd, bytes, n);
#endif
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace quarnel
