// Error report: the first error of the condensed text restated as file:line:message.
#ifndef QUARNEL_REPORT_REPORT_H
#define QUARNEL_REPORT_REPORT_H

namespace quarnel {

// The number of inputs in which an error line was found.
extern int err_cnt;

// Writes the report of the first error line in text, if there is one, and counts it in err_cnt.
void analyse_log();

// Writes one report from the file-name start and the line reference (either may be nullptr) and
// the message start, all positions in text.
void print_error_message(const char* file, const char* lineref, const char* message);

// Writes the characters from position up to the first whitespace or the end of the text.
void print_word(const char* position);

}  // namespace quarnel

#endif
