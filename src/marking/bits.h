// Rows of bits over a block's chunks, one bit a byte (marks.h): the searches and walks that the
// line reader, the stops and the condenser make over them.
#ifndef QUARNEL_MARKING_BITS_H
#define QUARNEL_MARKING_BITS_H

#include <cstddef>
#include <cstdint>

#include "base/port.h"
#include "marking/marks.h"

namespace quarnel {

// The first chunk c of [from, last] whose bits are not all zero, or last + 1. Past an empty chunk
// it looks at four at a time, which the rows of sparse bits (the stops, the box warnings, the digits
// before a colon) have long runs of.
inline std::size_t next_chunk_with_bits(const std::uint64_t* bits, std::size_t from, std::size_t last) {
    std::size_t c = from;
    if (c <= last && bits[c] != 0) return c;
    while (c + 4 <= last && (bits[c + 1] | bits[c + 2] | bits[c + 3] | bits[c + 4]) == 0) c += 4;
    for (++c; c <= last && bits[c] == 0;) ++c;
    return c;
}

// The offset of the first set bit of bits in [from, limit), or limit when there is none. Inline,
// since the line scanner and the condenser call it for nearly every line and group.
inline std::size_t next_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t c = from / chunk_size;
    const std::size_t last = (limit - 1) / chunk_size;
    std::uint64_t mask = bits[c] & (~std::uint64_t{0} << (from % chunk_size));
    if (mask == 0) {
        if ((c = next_chunk_with_bits(bits, c + 1, last)) > last) return limit;
        mask = bits[c];
    }
    const std::size_t at = c * chunk_size + trailing_zeros(mask);
    return at < limit ? at : limit;
}

// A walk over the set bits of bits in [from, limit), in order, for a loop that visits each of
// them, where next_bit would start from its offset again every time; made by walk_bits. next_bit
// keeps a loop of its own: built on a walk, it costs the line scanner more instructions.
struct bit_walk {
    const std::uint64_t* bits;
    std::size_t chunk;  // the chunk of mask
    std::size_t last;   // the last chunk of the walk
    std::size_t limit;
    std::uint64_t mask;  // the bits of chunk that are still to come
};

// The walk's next set bit, or its limit when none is left.
inline std::size_t next_set(bit_walk& w) {
    if (w.mask == 0) {
        if ((w.chunk = next_chunk_with_bits(w.bits, w.chunk + 1, w.last)) > w.last) return w.limit;
        w.mask = w.bits[w.chunk];
    }
    const std::size_t at = w.chunk * chunk_size + trailing_zeros(w.mask);
    w.mask &= w.mask - 1;
    return at < w.limit ? at : w.limit;
}

// The walk over the set bits of bits in [from, limit), from its first.
inline bit_walk walk_bits(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    const std::size_t c = from / chunk_size;
    if (from >= limit) return {bits, c, c, limit, 0};
    return {bits, c, (limit - 1) / chunk_size, limit, bits[c] & (~std::uint64_t{0} << (from % chunk_size))};
}

// The offset of the last set bit of bits in [from, limit), or limit when there is none.
inline std::size_t last_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t c = (limit - 1) / chunk_size;
    const std::size_t first = from / chunk_size;
    std::uint64_t mask = bits[c] & (~std::uint64_t{0} >> (chunk_size - 1 - (limit - 1) % chunk_size));
    while (mask == 0) {
        if (c-- == first) return limit;
        mask = bits[c];
    }
    const std::size_t at = c * chunk_size + chunk_size - 1 - leading_zeros(mask);
    return at >= from ? at : limit;
}

// Sets the bit of byte at in bits.
inline void set_bit(std::uint64_t* bits, std::size_t at) {
    bits[at / chunk_size] |= std::uint64_t{1} << (at % chunk_size);
}

}  // namespace quarnel

#endif
