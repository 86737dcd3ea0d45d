// Standard output, the program's name in its messages, and the run's end: what every module uses.
#ifndef QUARNEL_BASE_OUTPUT_H
#define QUARNEL_BASE_OUTPUT_H

#include <cstddef>

namespace quarnel {

// The invocation name as given, and its last path component, which every message names.
extern const char* Progname;
extern const char* progname;

// Appends n bytes to standard output; a write that fails ends the run as end_run says.
void write_out(const char* bytes, std::size_t n);

// Appends n bytes to standard output from where they lie, without a copy: they must stay as they
// are until flush_in_place or flush_out, and every write after them follows them.
void write_out_in_place(const char* bytes, std::size_t n);

// Writes the bytes that write_out_in_place was given, and what came before them, so that their
// owner may change them.
void flush_in_place();

// The number of bytes written to standard output so far: the offset at which the next write_out
// goes.
std::size_t out_offset();

// Writes what standard output holds so far to its descriptor, so that the reader has it before
// the program waits for input or writes a message to standard error; a write that fails ends the
// run.
void flush_out();

// Flushes standard output and ends the process with status; output that cannot be written ends
// it with status 1 and a message.
[[noreturn]] void end_run(int status);

}  // namespace quarnel

#endif
