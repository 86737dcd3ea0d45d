// Error report: the first error of the condensed text restated as file:line:message.
#ifndef QUARNEL_REPORT_REPORT_H
#define QUARNEL_REPORT_REPORT_H

#include <cstddef>

namespace quarnel {

// The number of inputs in which an error line was found.
extern int err_cnt;

// Where the fields of the last report went on standard output, as offsets from out_offset(): the
// report runs from start to end, its file name from start to file_end and its line number from
// line_start to line_end (each the mark of none where has_file or has_line is false), and its
// message from message, right after the second colon. Callers that hand the fields on, as the
// WebAssembly build's JavaScript calls do, take them from here as the report found them, rather
// than from its text, which a file name with a colon and digits in it would make ambiguous.
struct report_fields {
    std::size_t start;
    std::size_t file_end;
    std::size_t line_start;
    std::size_t line_end;
    std::size_t message;
    std::size_t end;
    bool has_file;
    bool has_line;
};
extern report_fields last_report;

// Writes the report of the first error line in text, if there is one, and counts it in err_cnt.
void analyse_log();

}  // namespace quarnel

#endif
