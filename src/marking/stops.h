// The stops of a block: the starts of the lines that the line scanner must look at one by one,
// because they may not be logical lines as they stand, or may be error lines.
#ifndef QUARNEL_MARKING_STOPS_H
#define QUARNEL_MARKING_STOPS_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// Says that the block has been marked again, so that its stops are built anew when next asked for:
// a block whose lines are read through look_ahead may be marked many times before they are.
void block_marked();

// The stops of the block: the lines that begin with two blanks or may be pieces that the wrap rule
// continues; the lines that may fill a logical line's room; the lines that hold a zero byte or
// begin with "!"; and, with candidates, the lines that hold a digit, a colon and a blank, as the
// line number of an error line ends. Built from the rows of bits when first asked for after the
// block was marked, and again when asked for the candidates that the last build left out: stops
// built with them serve a reader that asks for none, at the cost of a look at each.
struct block_stops {
    const std::uint64_t* bits;  // one bit for each stop
    std::size_t lines_end;      // just after the block's last LF, 0 without one: the lines before it
                                // end inside the block, and every line start there that is not a
                                // stop begins a plain line
};
block_stops stops_of_block(bool candidates);

}  // namespace quarnel

#endif
