// The block reader: an input's bytes a block at a time, with CR LF pairs made single LFs, its read
// errors kept, and the bits that locate the bytes its readers look for.
#ifndef QUARNEL_MARKING_BLOCKS_H
#define QUARNEL_MARKING_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/port.h"
#include "marking/marks.h"

namespace quarnel {

constexpr std::size_t block_size = 1 << 16;
// Room past what a read fills: the marking reads the rest of the last chunk and the byte after
// it, the line scanner's look-ahead reads there, and the copy that drops a CR LF log's CRs reads up
// to 63 bytes past the last chunk and writes up to 64 past the bytes it keeps.
constexpr std::size_t block_slack = 64;
// The room of a logical line, with its terminator: the lines that may fill it are stops.
constexpr std::size_t line_size = 10000;
// The most bytes that look_ahead can be asked to show: a whole line's.
constexpr std::size_t look_ahead_room = line_size;

// The bytes read and not yet taken are block[block_pos, block_end); only take moves block_pos.
extern char block[block_size + block_slack];
extern std::size_t block_pos;
extern std::size_t block_end;
// The offset of the block's first zero byte at or after block_pos, block_end when it has none.
extern std::size_t block_zero;
// Whether the block holds a zero byte, a CR or a "!": whether any of rare_bits is set.
extern bool block_rare;
// Whether the block holds a byte from 0x80 up, where high_bits are marked.
extern bool block_high;

// Bits over the block's chunks (see marks.h), two chunks more than the block fills, zero in the
// two chunks past its end, so that a look 128 bytes on needs no test; no reader looks further.
constexpr std::size_t bit_chunks = block_size / chunk_size + 2;

// One bit for each byte of the block: a LF; a blank followed by a blank; and, for the condenser,
// "(" or ")"; a backslash followed by "h"; a byte from "0" to "?" followed by a colon.
extern std::uint64_t lf_bits[bit_chunks];
extern std::uint64_t two_blank_bits[bit_chunks];
extern std::uint64_t paren_bits[bit_chunks];
extern std::uint64_t box_bits[bit_chunks];
extern std::uint64_t digit_colon_bits[bit_chunks];
// One bit for each zero byte, CR and "!" of the block, which are few: their readers tell them apart.
extern std::uint64_t rare_bits[bit_chunks];
// One bit for each byte from 0x80 up, where mark_high_bytes asks for them.
extern std::uint64_t high_bits[bit_chunks];

// Asks for high_bits from the block in hand on, for a log whose engine measures UTF-8 text. The
// line reader asks once it has read the first line, which names the engine, and so before it
// asks for the first block's stops (stops.h), which follow the engine's rule.
void mark_high_bytes(bool wanted);

// Whether high_bits are marked.
bool high_bytes_marked();

// Sets the block reader up for a new input: the bytes of the last one are dropped. text_bits asks
// for the bits that only the condenser needs.
void begin_blocks(bool text_bits);

// Reads the next bytes of stream into the block, at block_pos 0; false at the end of the input.
bool refill(std::FILE* stream);

// Takes the bytes up to block[to]: block_pos moves there, and block_zero on to the next zero byte
// when to passes it.
void take(std::size_t to);

// Makes at least n bytes of stream available at block_pos, unless a LF or the end of the input
// comes first, and returns the number available; n is at most look_ahead_room, and is taken as
// that when it is more. The bytes stay where they are unless fewer than n are there.
std::size_t look_ahead(std::FILE* stream, std::size_t n);

// The offset of the first set bit of bits in [from, limit), or limit when there is none. Inline,
// since the line scanner and the condenser call it for nearly every line and group.
inline std::size_t next_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t c = from / chunk_size;
    const std::size_t last = (limit - 1) / chunk_size;
    std::uint64_t mask = bits[c] & (~std::uint64_t{0} << (from % chunk_size));
    while (mask == 0) {
        if (++c > last) return limit;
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
    while (w.mask == 0) {
        if (++w.chunk > w.last) return w.limit;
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
std::size_t last_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit);

// The offset of the first zero byte of block[from, limit), or limit when there is none.
std::size_t next_zero(std::size_t from, std::size_t limit);

// Sets the bit of block[at] in bits.
inline void set_bit(std::uint64_t* bits, std::size_t at) {
    bits[at / chunk_size] |= std::uint64_t{1} << (at % chunk_size);
}

// Returns the error number of the first read that failed since the last call, or 0; a failed
// read ends an input as its end would.
int input_error();

// Reads the rest of stream, keeping nothing, when it is a pipe or a terminal, so that its writer is
// never cut off, and keeps a read error for input_error; a file is left as it is.
void drain_input(std::FILE* stream);

}  // namespace quarnel

#endif
