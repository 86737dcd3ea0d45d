// Log reading and condensing: a transcript's logical lines and its condensed text.
#ifndef QUARNEL_CONDENSE_H
#define QUARNEL_CONDENSE_H

#include <cstddef>
#include <cstdio>

namespace quarnel {

constexpr std::size_t line_size = 10000;
constexpr std::size_t text_size = 1000000;

// The current logical line, a terminated string, overwritten by every get_line.
extern char line[line_size];

// The condensed text of the last input condensed, a terminated string.
extern char text[text_size + 1];

// Reads one physical line of stream into line at offset pos, its line end removed; returns line,
// or nullptr at the end of the input.
char* get_sub_line_at(int pos, std::FILE* stream);

// Assembles the next logical line of stream in line, rejoining pieces that the typesetter broke at
// column 79; returns 1, or 0 at the end of the input.
int get_line(std::FILE* stream);

// Writes every logical line of stream to standard output, each followed by a newline.
void unwrap_log(std::FILE* stream);

// Returns the error number of the first read that failed since the last call, or 0; a failed
// read ends an input as its end would.
int input_error();

// Reads all of stream and leaves its condensed text in text.
void condense_log(std::FILE* stream);

// Appends line and a newline to the text; error_seen makes ")" an ordinary character.
void add_line_to_text(int error_seen);

// Appends c to the text, or, when c is ")" and error_seen is 0, removes the text back to and
// including the last "(".
void add_char_to_text(char c, int error_seen);

}  // namespace quarnel

#endif
