// Command line and run control: option words, mode flags, the per-input mode choice and the run's end.
#ifndef QUARNEL_RUN_H
#define QUARNEL_RUN_H

#include <cstddef>
#include <cstdio>

namespace quarnel {

// The invocation name as given, and its last path component, which every message names.
extern const char* Progname;
extern const char* progname;

// How often the letters c and ! occurred in the option words; non-zero selects the mode.
extern unsigned char c_flag;
extern unsigned char u_flag;

// Sets Progname to the invocation name (the default name when it is missing or empty) and progname to the
// part after its last slash or backslash.
void set_progname(const char* invocation_name);

// Interprets the option word argv[0]; returns the number of words it consumed, or 0 when a letter
// is not an option letter.
int options(int argc, char* const* argv);

// Counts one more occurrence of an option letter in *flag, stopping at the counter's maximum, and
// returns the position of the next letter to examine.
int option_flag(int position, unsigned char* flag);

// Writes message and the usage lines to standard error and ends the run with status 1.
[[noreturn]] void _exit_bad_call(const char* message);

// Handles one open input in the mode that the flags select; ends the run after a first-error report.
void process(std::FILE* stream);

// Appends n bytes to standard output; a write that fails ends the run as end_run says.
void write_out(const char* bytes, std::size_t n);

// Flushes standard output and ends the process with status; output that cannot be written ends
// it with status 1 and a message.
[[noreturn]] void end_run(int status);

}  // namespace quarnel

#endif
