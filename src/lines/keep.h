// What a report can use of the condensed text, so that a report needs no limit on the text it
// condenses, and when the report is complete.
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

#include "lines/error_lines.h"

namespace quarnel {

// Where the message of the error line text[start, stop) of form starts.
const char* message_start(const char* start, const char* stop, error_form form);

// The line reference of a message that starts at message: the newline before the first line after
// it that begins with "l", or nullptr.
const char* line_reference(const char* message, const char* end);

// Where a report stops showing the message that starts at message: past the line reference and
// the third newline, or at end, whichever comes first.
const char* message_end(const char* message, const char* lineref, const char* end);

// Drops from text[0, len) every line that no report can use, and moves the offsets of the "(" of
// the open groups, group_starts[0, groups), with their bytes; returns the new length. After an
// error line (error_seen), group_starts is not read.
std::size_t keep_for_report(char* text, std::size_t len, std::uint32_t* group_starts, std::size_t groups,
                            bool error_seen);

// Starts a new input's watch for a complete report.
void begin_watch();

// Whether the report of text[0, len), to which an error line has been condensed, so that the text
// is only appended to, is complete: no more text can change it. Each call goes on where the last
// one stopped; after keep_for_report, begin_watch starts it again.
bool report_complete(const char* text, std::size_t len);

}  // namespace quarnel

#endif
