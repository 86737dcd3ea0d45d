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

// Where the fields of a line in the typesetter's file:line:message form (its -file-line-error
// form) end: the name runs from the line's start to name_end, the digits from name_end + 1 to
// number_end, and the message starts after the colon at number_end.
struct file_line {
    std::size_t name_end;
    std::size_t number_end;
};

// Whether s[0..n) begins with a name, a colon, decimal digits, a colon and a blank; fills *parts
// when it does and parts is not nullptr.
bool is_file_line(const char* s, std::size_t n, file_line* parts);

// Whether the line s[0..n) is an error line: it begins with "!" or is in the file:line form.
bool is_error_line(const char* s, std::size_t n);

// Reads all of stream and leaves its condensed text in text.
void condense_log(std::FILE* stream);

// Appends line and a newline to the text; error_seen makes ")" an ordinary character.
void add_line_to_text(int error_seen);

// Appends c to the text, or, when c is ")" and error_seen is 0, removes the text back to and
// including the last "(".
void add_char_to_text(char c, int error_seen);

}  // namespace quarnel

#endif
