// The stops of a block: the starts of the lines that the line scanner must look at one by one,
// because they may not be logical lines as they stand, or may be error lines.
#ifndef QUARNEL_MARKING_STOPS_H
#define QUARNEL_MARKING_STOPS_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// Marks the stops of block[0, len) from its rows of bits: the lines that begin with two blanks or
// may be pieces that the wrap rule continues; the lines that may fill a logical line's room; the
// lines that hold a zero byte or begin with "!"; and, with candidates, the lines that hold a digit,
// a colon and a blank, as the line number of an error line ends.
void mark_stops(std::size_t len, bool candidates);

// One bit for each stop of the block; every other line start before lines_end begins a plain line.
const std::uint64_t* stop_bits();

// Just after the block's last LF, 0 when it has none: the lines before it end inside the block.
std::size_t lines_end();

}  // namespace quarnel

#endif
