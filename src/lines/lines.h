// Logical lines: the transcript's lines as the typesetter meant them, with the pieces that it
// broke at column 79, or LuaTeX at 80, rejoined.
#ifndef QUARNEL_LINES_LINES_H
#define QUARNEL_LINES_LINES_H

#include <cstddef>
#include <cstdio>

#include "marking/blocks.h"

namespace quarnel {

// The current logical line, a terminated string, overwritten by every get_line.
extern char line[line_size];

// Sets the reader up for a new input: the bytes and the line widths of the last one are dropped.
// text_rows asks for the rows that only the condenser needs.
void begin_input(bool text_rows);

// Reads one physical line of stream into line at offset pos, its line end removed; returns line,
// or nullptr at the end of the input or for an offset outside line.
char* get_sub_line_at(int pos, std::FILE* stream);

// Assembles the next logical line of stream in line; returns 1, or 0 at the end of the input.
int get_line(std::FILE* stream);

// The length of the logical line that get_line read last.
std::size_t line_length();

// Moves the block's pos past the batch of plain lines that starts there: logical lines that lie
// whole in the block, each with its LF, and are their bytes as they stand but for the bytes at the
// offsets dropped[0, drops), in order: the first of two blanks that begin a piece, and the LF that
// joins a full piece to the next. Returns where the batch ends, the pos it leaves, and the bytes
// dropped, which the next batch overwrites. With find_errors, an error line ends the batch before
// it, unless it is the batch's first line, and first_is_error says whether it is, so that one
// batch is condensed under one state of the condenser; a line that holds a Lua error after a ")",
// which the condenser splits, ends the batch before it, and is left to get_line when it comes
// first. For the condenser, no line that drops bytes holds a box warning, nor, with find_errors,
// could be an error line.
struct plain_batch {
    std::size_t end;
    bool first_is_error;
    const std::size_t* dropped;
    std::size_t drops;
};
plain_batch pass_plain_batch(bool find_errors);

// The length of the line at the block's pos when it is plain, else -1.
long plain_line();

// The length of the logical line that the physical line at the block's pos gives when that begins with
// two blanks, the first of which the reader drops, and is plain but for them; else -1. The
// logical line is the physical one from its second byte on; none in any error line's form. With
// find_errors, a line that holds a Lua error after a ")" is not taken.
long blank_line(bool find_errors);

}  // namespace quarnel

#endif
