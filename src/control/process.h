// The run over the inputs: the program name, and the mode in which each input is handled.
#ifndef QUARNEL_CONTROL_PROCESS_H
#define QUARNEL_CONTROL_PROCESS_H

#include <cstdio>

namespace quarnel {

// Sets Progname to the invocation name (the default name when it is missing or empty) and
// progname to the part after its last slash or backslash.
void set_progname(const char* invocation_name);

// Handles one open input in the mode that the flags select; ends the run after a first-error
// report.
void process(std::FILE* stream);

}  // namespace quarnel

#endif
