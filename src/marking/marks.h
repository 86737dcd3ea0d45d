// Byte marking: one bit for each byte of a block and each byte pattern that the reader looks for,
// made with the widest vector instructions that the processor has.
#ifndef QUARNEL_MARKING_MARKS_H
#define QUARNEL_MARKING_MARKS_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// The bytes that one mask covers: bit j of mask i stands for byte chunk_size * i + j.
constexpr std::size_t chunk_size = 64;

// The rows of bits that the marking fills, named once: a marking is given one pointer for each
// row, in this order, and fills the rows of its set alone, so that a row added for a new pattern
// shifts no other.
enum mark_row : std::size_t {
    row_lf,           // a LF
    row_two_blanks,   // a blank followed by a blank
    row_paren,        // "(" or ")"
    row_box,          // a backslash followed by "h"
    row_digit_colon,  // "0" to "?" followed by ":"
    row_rare,         // a zero byte, a CR or "!", which are few: their readers tell them apart
    row_high,         // a byte from 0x80 up
    row_count,
};

// The sets of rows that are marked together, in one pass. The sets for a log whose engine
// measures UTF-8 text add the row of the bytes from 0x80 up.
enum class mark_set {
    lines,     // row_lf, row_two_blanks and row_rare
    condense,  // every row but row_high
    lines_high,
    condense_high,
};

// What mark_chunks found besides the rows of bits: whether any bit of the last row, that of the
// zero bytes, CRs and "!", is set; and whether any byte is 0x80 or above, which the wrap rules
// that measure UTF-8 text look at, and ASCII text spares them.
constexpr unsigned marked_rare = 1;
constexpr unsigned marked_high = 2;

// Sets bits[r][0, chunks) to the masks of each row r of set over bytes; bits holds row_count
// pointers, those of the rows outside the set left alone. The byte after the last chunk is read
// too. Returns marked_rare and marked_high as they hold.
unsigned mark_chunks(mark_set set, const char* bytes, std::size_t chunks, std::uint64_t* const* bits);

// Copies chunks [0, chunks) of from to to without the CR of each CR LF pair, and returns the
// number of bytes kept. Up to chunk_size bytes past the chunks may be read, of which the first
// says whether a CR that ends them pairs; up to chunk_size bytes past the kept ones may be
// written.
std::size_t drop_pair_crs(char* to, const char* from, std::size_t chunks);

}  // namespace quarnel

#endif
