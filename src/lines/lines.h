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
// text_bits asks for what only the condenser needs.
void begin_input(bool text_bits);

// Reads one physical line of stream into line at offset pos, its line end removed; returns line,
// or nullptr at the end of the input or for an offset outside line.
char* get_sub_line_at(int pos, std::FILE* stream);

// Assembles the next logical line of stream in line; returns 1, or 0 at the end of the input.
int get_line(std::FILE* stream);

// The length of the logical line that get_line read last.
std::size_t line_length();

// Moves block_pos past the batch of plain lines that starts there: physical lines that are
// logical lines as they stand, each with its LF. With find_errors, an error line ends the batch
// before it, unless it is the batch's first line, and the result says whether it is, so that one
// batch is condensed under one state of the condenser; a line that holds a Lua error after a ")",
// which the condenser splits, ends the batch before it, and is left to get_line when it comes
// first.
bool pass_plain_batch(bool find_errors);

// The length of the line at block_pos when it is plain, else -1.
long plain_line();

// The length of the logical line that the physical line at block_pos gives when that begins with
// two blanks, the first of which the reader drops, and is plain but for them; else -1. The
// logical line is the physical one from its second byte on; none in any error line's form. With
// find_errors, a line that holds a Lua error after a ")" is not taken.
long blank_line(bool find_errors);

}  // namespace quarnel

#endif
