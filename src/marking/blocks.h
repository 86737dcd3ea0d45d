// The block reader: an input's bytes a block at a time, with CR LF pairs made single LFs, its read
// errors kept, and the rows of bits that locate the bytes its readers look for, handed to them as
// one marked block.
#ifndef QUARNEL_MARKING_BLOCKS_H
#define QUARNEL_MARKING_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "marking/marks.h"

namespace quarnel {

constexpr std::size_t block_size = 1 << 18;
// A block is marked a section at a time, and the sections that hold a rare or a high byte are
// told apart, so that the searches for those bytes, which are few, pass over the other sections
// without a look.
constexpr std::size_t section_size = 1 << 16;
static_assert(block_size % section_size == 0 && block_size / section_size <= 64, "a bit for each section");
// Room past what a read fills: the marking reads the rest of the last chunk and the byte after
// it, the line scanner's look-ahead reads there, and the copy that drops a CR LF log's CRs reads up
// to 63 bytes past the last chunk and writes up to 64 past the bytes it keeps.
constexpr std::size_t block_slack = 64;
// The room of a logical line, with its terminator: the lines that may fill it are stops.
constexpr std::size_t line_size = 10000;
// The most bytes that look_ahead can be asked to show: a whole line's.
constexpr std::size_t look_ahead_room = line_size;

// Rows of bits over the block's chunks (see marks.h), two chunks more than the block fills, zero in
// the two chunks past its end, so that a look 128 bytes on needs no test; no reader looks further.
constexpr std::size_t bit_chunks = block_size / chunk_size + 2;

// What the block reader hands on: the bytes read and not yet taken, bytes[pos, end), and a row of
// bits for each pattern of marks.h over bytes[0, end). The readers read it and move pos with take
// alone; the block reader writes the rest.
struct marked_block {
    char bytes[block_size + block_slack];
    std::size_t pos;
    std::size_t end;
    // The offset of the first zero byte at or after pos, end when there is none.
    std::size_t zero;
    // Bit i for section i, bytes[i * section_size, (i + 1) * section_size): whether a bit of its
    // rare row is set, for a zero byte, a CR or a "!"; and whether it holds a byte from 0x80 up,
    // where the high row is marked.
    std::uint64_t rare_sections;
    std::uint64_t high_sections;
    std::uint64_t rows[row_count][bit_chunks];
};

// The block in hand, as refill, take and look_ahead leave it: one object for the life of the
// process, which its readers may hold a reference to.
const marked_block& current_block() noexcept;

// Asks for the high row from the block in hand on, for a log whose engine measures UTF-8 text. The
// line reader asks once it has read the first line, which names the engine, and so before it
// asks for the first block's stops (stops.h), which follow the engine's rule.
void mark_high_bytes(bool wanted);

// Whether the high row is marked.
bool high_bytes_marked();

// Sets the block reader up for a new input: the bytes of the last one are dropped. text_rows asks
// for the rows that only the condenser needs.
void begin_blocks(bool text_rows);

// Reads the next bytes of stream into the block, at pos 0; false at the end of the input.
bool refill(std::FILE* stream);

// Takes the bytes up to bytes[to]: pos moves there, and zero on to the next zero byte when to
// passes it.
void take(std::size_t to);

// Makes at least n bytes of stream available at pos, unless a LF or the end of the input comes
// first, and returns the number available; n is at most look_ahead_room, and is taken as that when
// it is more. The bytes stay where they are unless fewer than n are there.
std::size_t look_ahead(std::FILE* stream, std::size_t n);

// The offset of the first zero byte of bytes[from, limit), or limit when there is none.
std::size_t next_zero(std::size_t from, std::size_t limit);

// Returns the error number of the first read that failed since the last call, or 0; a failed
// read ends an input as its end would.
int input_error();

// Reads the rest of stream, keeping nothing, when it is a pipe or a terminal, so that its writer is
// never cut off, and keeps a read error for input_error; a file is left as it is.
void drain_input(std::FILE* stream);

}  // namespace quarnel

#endif
