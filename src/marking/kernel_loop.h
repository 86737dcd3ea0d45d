// The marking kernels' loops, written once over the vector type that each kernel's file gives for
// its instruction set: the patterns, the rare bytes and the bytes from 0x80 up of each chunk, and
// the copy without the CRs of CR LF pairs.
#ifndef QUARNEL_MARKING_KERNEL_LOOP_H
#define QUARNEL_MARKING_KERNEL_LOOP_H

#include <cstddef>
#include <cstdint>

#include "base/port.h"
#include "marking/kernels.h"
#include "marking/marks.h"

// The instruction set that the loops are compiled for, which a kernel's file that needs one
// defines before it includes this: the loops hand registers to the vector type's functions by
// value, which a function compiled without their instruction set cannot. Each kernel's file
// compiles the loops for itself, and they are static, so that no other file's copy is taken.
#if !defined(QUARNEL_KERNEL_TARGET)
#define QUARNEL_KERNEL_TARGET
#endif

namespace quarnel {

// The vector type of a kernel, V, holds width bytes of a chunk, a lane, in a register of type
// V::bytes, and gives, as static functions:
//   load(p): the lane at p, which needs no alignment; splat(b): b in every byte;
//   eq(a, b): which bytes of a equal those of b, as a V::mask;
//   or_ of two V::bytes; and_ of two masks; or_ of two masks, where has_lookup is false;
//   lookup(table, v), where has_lookup is true: each byte of v replaced with the entry of table, 16
//     bytes, at its low four bits, or, for a byte from 0x80 up, with any byte other than itself;
//     without it, the rare bytes are compared one by one;
//   high(v): which bytes of v are 0x80 or above;
//   bits(m): the masks of a chunk's lanes, m[i] for its bytes from width * i on, as 64 bits, bit j for
//     byte j;
//   move(to, from): a copy of the chunk_size bytes at from, for drop_pair_crs_with.
// The number of lanes of a chunk:
template <typename V>
constexpr std::size_t lanes = chunk_size / V::width;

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

// The number of patterns of a set.
template <typename Patterns>
constexpr std::size_t count_of = sizeof Patterns::set / sizeof(pattern);

// The rare bytes, which no pattern above takes and which are few in a log, so that one row
// of bits shows them all and its readers tell them apart: a zero byte, a CR and "!". A byte is
// one of them when it equals this table's entry at its low four bits. Every other entry
// has low bits other than its own place's, so that no byte equals it: 0xff, and 0x00 at place 15.
alignas(16) constexpr unsigned char rare_table[16] = {0x00, '!',  0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                      0xff, 0xff, 0xff, 0xff, 0xff, '\r', 0xff, 0x00};

// Marks the chunk at p, held in v, for pattern k of the set and those after it; the patterns
// unroll at compile time, so that each one's bytes are constants of the loop.
template <typename V, typename Patterns, std::size_t k = 0>
QUARNEL_KERNEL_TARGET static QUARNEL_ALWAYS_INLINE void mark_patterns(const char* p,
                                                                     const typename V::bytes (&v)[lanes<V>],
                                                                     std::uint64_t* const* bits, std::size_t c) {
    constexpr pattern w = Patterns::set[k];
    typename V::mask eq[lanes<V>];
    for (std::size_t i = 0; i < lanes<V>; ++i) {
        if constexpr (w.fold != 0)
            eq[i] = V::eq(V::or_(v[i], V::splat(w.fold)), V::splat(w.byte));
        else
            eq[i] = V::eq(v[i], V::splat(w.byte));
        if constexpr (w.next != 0)
            eq[i] = V::and_(eq[i], V::eq(V::load(p + V::width * i + 1), V::splat(w.next)));
    }
    bits[w.row][c] = V::bits(eq);
    if constexpr (k + 1 < count_of<Patterns>) mark_patterns<V, Patterns, k + 1>(p, v, bits, c);
}

// Without a lookup: the bytes of v that are in found or equal the entry of the table at place i or
// after it, one comparison for each place whose entry a byte can equal. Place 0 holds the zero byte,
// with which found starts.
template <typename V, std::size_t i = 1>
QUARNEL_KERNEL_TARGET static QUARNEL_ALWAYS_INLINE typename V::mask compare_rare(typename V::bytes v,
                                                                               typename V::mask found) {
    if constexpr (i == sizeof rare_table) {
        return found;
    } else if constexpr ((rare_table[i] & 15) == i) {
        return compare_rare<V, i + 1>(v, V::or_(found, V::eq(v, V::splat(static_cast<char>(rare_table[i])))));
    } else {
        return compare_rare<V, i + 1>(v, found);
    }
}

// mark_chunks for the set of Patterns, with the vector type V.
template <typename V, typename Patterns>
QUARNEL_KERNEL_TARGET static unsigned mark_with(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    // The rows in a local of the kernel, which its own stores cannot change, so that they stay in
    // registers.
    std::uint64_t* bits[row_count];
    for (std::size_t k = 0; k < row_count; ++k) bits[k] = rows[k];
    std::uint64_t any = 0;
    std::uint64_t any_high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        typename V::bytes v[lanes<V>];
        for (std::size_t i = 0; i < lanes<V>; ++i) v[i] = V::load(p + V::width * i);
        mark_patterns<V, Patterns>(p, v, bits, c);
        typename V::mask rare[lanes<V>];
        for (std::size_t i = 0; i < lanes<V>; ++i) {
            if constexpr (V::has_lookup)
                rare[i] = V::eq(V::lookup(rare_table, v[i]), v[i]);
            else
                rare[i] = compare_rare<V>(v[i], V::eq(v[i], V::splat('\0')));
        }
        const std::uint64_t found = V::bits(rare);
        bits[row_rare][c] = found;
        any |= found;
        if constexpr (Patterns::high) {
            typename V::mask high[lanes<V>];
            for (std::size_t i = 0; i < lanes<V>; ++i) high[i] = V::high(v[i]);
            const std::uint64_t upper = V::bits(high);
            bits[row_high][c] = upper;
            any_high |= upper;
        }
    }
    return (any != 0 ? marked_rare : 0) | (any_high != 0 ? marked_high : 0);
}

// The CRs of the CR LF pairs in the chunk at p, whose last CR pairs with the byte after it.
template <typename V>
QUARNEL_KERNEL_TARGET static QUARNEL_ALWAYS_INLINE std::uint64_t pair_crs(const char* p) {
    typename V::mask crs[lanes<V>];
    for (std::size_t i = 0; i < lanes<V>; ++i)
        crs[i] = V::and_(V::eq(V::load(p + V::width * i), V::splat('\r')),
                         V::eq(V::load(p + V::width * i + 1), V::splat('\n')));
    return V::bits(crs);
}

// drop_pair_crs with the vector type V. Each stretch of a chunk between dropped CRs goes as a
// whole chunk; the next stretch overwrites what lies past its end.
template <typename V>
QUARNEL_KERNEL_TARGET static std::size_t drop_pair_crs_with(char* to, const char* from, std::size_t chunks) {
    std::size_t out = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* chunk = from + c * chunk_size;
        std::size_t start = 0;
        for (std::uint64_t crs = pair_crs<V>(chunk); crs != 0; crs &= crs - 1) {
            const std::size_t at = trailing_zeros(crs);
            V::move(to + out, chunk + start);
            out += at - start;
            start = at + 1;
        }
        V::move(to + out, chunk + start);
        out += chunk_size - start;
    }
    return out;
}

// The kernel of the vector type V, whose copy without the CRs of CR LF pairs is drop.
template <typename V>
constexpr kernel kernel_of(const char* name, drop_function drop = drop_pair_crs_with<V>) noexcept {
    return {name,
            {mark_with<V, line_patterns>, mark_with<V, condense_patterns>, mark_with<V, with_high<line_patterns>>,
             mark_with<V, with_high<condense_patterns>>},
            drop};
}

}  // namespace quarnel

#endif
