// The run over the inputs: the program name, and the mode in which each input is handled.
#ifndef QUARNEL_CONTROL_PROCESS_H
#define QUARNEL_CONTROL_PROCESS_H

#include <cstdio>

namespace quarnel {

// Sets Progname to the invocation name (the default name when it is missing or empty) and
// progname to the part after its last slash or backslash.
void set_progname(const char* invocation_name);

// The modes in which an input is handled: its first error reported, its condensed log shown, or
// its lines written as the typesetter meant them.
enum class input_mode { report, condensed, unwrap };

// What handling one input came to: whether a report was written, and the error number of the
// read that failed, or 0 when the input was read to its end (or as far as a complete report).
struct input_outcome {
    bool reported;
    int read_error;
};

// Handles one open input in mode, writing what the mode writes to standard output: the library's
// entry, for the program and for a caller that goes on after a report.
input_outcome process_input(std::FILE* stream, input_mode mode);

// Handles one open input in the mode that the flags select. The caller ends the run after a
// first-error report, once it has told a read that failed.
input_outcome process(std::FILE* stream);

}  // namespace quarnel

#endif
