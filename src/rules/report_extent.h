// How far a report reads the condensed text: where its message stops, its line reference, and the
// group that names its file; the report writes what these say, and what a report keeps of the
// text keeps it.
#ifndef QUARNEL_RULES_REPORT_EXTENT_H
#define QUARNEL_RULES_REPORT_EXTENT_H

namespace quarnel {

// A report shows the message on past the line reference until this many newlines are written.
constexpr int context_newlines = 3;

// The line reference of a message that starts at message: the newline before the first line after
// it that begins with "l", or nullptr.
const char* line_reference(const char* message, const char* end);

// Where a report stops showing the message that starts at message: past the line reference and
// the third newline, or at end, whichever comes first.
const char* message_end(const char* message, const char* lineref, const char* end);

// The start of the name of the innermost group open at the message that starts at message in the
// text [text, end): just after the last "(" at or before the message's first character, or
// nullptr.
const char* open_group_name(const char* text, const char* message, const char* end);

// Where the line number's word that the report writes from the line reference lineref ends, which
// is end while the text does not show it whole.
const char* line_number_end(const char* lineref, const char* end);

}  // namespace quarnel

#endif
