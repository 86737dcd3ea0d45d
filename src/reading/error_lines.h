// Error lines: how the typesetter starts the message of an error, in both of its forms.
#ifndef QUARNEL_READING_ERROR_LINES_H
#define QUARNEL_READING_ERROR_LINES_H

#include <cstddef>

namespace quarnel {

// Where the fields of a line in the typesetter's file:line:message form (its -file-line-error
// form) end: the name runs from the line's start to name_end, the digits from name_end + 1 to
// number_end, and the message starts after the colon at number_end.
struct file_line {
    std::size_t name_end;
    std::size_t number_end;
};

// Whether s[0, n) begins with a name, a colon, decimal digits, a colon and a blank; fills *parts
// when it does and parts is not nullptr.
bool is_file_line(const char* s, std::size_t n, file_line* parts);

// Whether the line s[0, n) is an error line: it begins with "!" or is in the file:line form.
bool is_error_line(const char* s, std::size_t n);

}  // namespace quarnel

#endif
