// The run over the inputs: the program name, and the mode in which each input is handled.
#ifndef QUARNEL_CONTROL_PROCESS_H
#define QUARNEL_CONTROL_PROCESS_H

#include <cstdio>

namespace quarnel {

// Sets Progname to the invocation name (the default name when it is missing or empty) and
// progname to the part after its last slash or backslash.
void set_progname(const char* invocation_name);

// Handles one open input in the mode that the flags select; ends the run after a first-error
// report. Returns the error number of the read that failed, or 0 when the input was read to its
// end.
int process(std::FILE* stream);

// Writes every logical line of stream to standard output, each followed by a newline: unwrap
// mode.
void unwrap_log(std::FILE* stream);

}  // namespace quarnel

#endif
