// The byte marking in plain C++, for any processor: a byte at a time.
#include <cstring>

#include "marking/kernel_loop.h"

namespace quarnel {

// A lane is one byte, and a compare's mask a bool.
struct scalar {
    using bytes = unsigned char;
    using mask = bool;
    static constexpr std::size_t width = 1;
    static constexpr bool has_lookup = true;
    static bytes load(const char* p) { return static_cast<unsigned char>(*p); }
    static bytes splat(char b) { return static_cast<unsigned char>(b); }
    static mask eq(bytes a, bytes b) { return a == b; }
    static bytes or_(bytes a, bytes b) { return a | b; }
    static mask and_(mask a, mask b) { return a && b; }
    static bytes lookup(const unsigned char* table, bytes v) { return table[v & 15]; }
    static mask high(bytes v) { return v >= 0x80; }
    static std::uint64_t bits(const mask (&m)[chunk_size]) {
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < chunk_size; ++i) found |= static_cast<std::uint64_t>(m[i]) << i;
        return found;
    }
    static void move(char* to, const char* from) { std::memcpy(to, from, chunk_size); }
};

const kernel scalar_kernel = kernel_of<scalar>("scalar");

}  // namespace quarnel
