// The block reader: an input's bytes a block at a time, with CR LF pairs made single LFs, its read
// errors kept, and the bits that locate its lines and the bytes the condenser looks for.
#ifndef QUARNEL_READING_BLOCKS_H
#define QUARNEL_READING_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/port.h"
#include "reading/marks.h"

namespace quarnel {

constexpr std::size_t block_size = 1 << 16;
// Room past what a read fills: the bits of the last chunk and the look-ahead of the line scanner
// read there.
constexpr std::size_t block_slack = 64;

// The bytes read and not yet taken are block[block_pos, block_end).
extern char block[block_size + block_slack];
extern std::size_t block_pos;
extern std::size_t block_end;
// The offset of the block's first zero byte at or after block_pos, block_end when it has none;
// whoever moves block_pos past it sets it again with find_zero.
extern std::size_t block_zero;
// Just after the block's last LF, 0 when it has none: the lines before it end inside the block.
extern std::size_t lines_end;

// One bit for each byte of the block (see marks.h): a LF; a blank followed by a blank; and, for
// the condenser, "(" or ")"; a backslash followed by "h"; a digit followed by a colon.
extern std::uint64_t lf_bits[];
extern std::uint64_t two_blank_bits[];
extern std::uint64_t paren_bits[];
extern std::uint64_t box_bits[];
extern std::uint64_t digit_colon_bits[];
// The starts of the lines that may not be logical lines as they stand, or may be error lines:
// every other line start in the block, of a line that ends in the block, begins a plain line.
extern std::uint64_t odd_bits[];

// Sets the reader up for a new input: the bytes of the last one are dropped. text_bits asks for
// the bits that only the condenser needs.
void begin_input(bool text_bits);

// Reads the next bytes of stream into the block, at block_pos 0; false at the end of the input.
bool refill(std::FILE* stream);

// Makes at least n bytes of stream available at block_pos, unless a LF, a CR or the end of the
// input comes first, and returns the number available; n is at most 3. The bytes stay where they
// are unless fewer than n are there.
std::size_t look_ahead(std::FILE* stream, std::size_t n);

// The offset of the first zero byte of the block at or after from, block_end when there is none.
std::size_t find_zero(std::size_t from);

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

// The offset of the last set bit of bits in [from, limit), or limit when there is none.
std::size_t last_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit);

// Returns the error number of the first read that failed since the last call, or 0; a failed
// read ends an input as its end would.
int input_error();

}  // namespace quarnel

#endif
