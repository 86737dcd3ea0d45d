// What a report can use of the condensed text, so that a report needs no limit on the text it
// condenses.
//
// A report shows the first error line of the text, the lines after it up to its line reference
// and the context after that, and the name after the innermost "(" still open before it. So of
// the text it keeps the lines that the "(" of the groups still open stand on (a later ")" may
// join a line's start before its "(" to what follows, and a quoted name runs on to its closing
// quote), the first error line with what its report shows, and the line being read; every other
// line can never be shown, nor change what is. Once an error line has been condensed, no ")"
// takes anything away, and only the last "(" can still name the file.
#ifndef QUARNEL_LINES_KEEP_H
#define QUARNEL_LINES_KEEP_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// Drops from text[0, len) every line that no report can use, and moves the offsets of the "(" of
// the open groups, group_starts[0, groups), with their bytes; returns the new length. After an
// error line (error_seen), group_starts is not read.
std::size_t keep_for_report(char* text, std::size_t len, std::uint32_t* group_starts, std::size_t groups,
                            bool error_seen);

}  // namespace quarnel

#endif
