// Error lines: how the typesetter and its Lua interpreter start the message of an error.
#ifndef QUARNEL_LINES_ERROR_LINES_H
#define QUARNEL_LINES_ERROR_LINES_H

#include <cstddef>

namespace quarnel {

// The forms of an error line: TeX's "!" line; TeX's file:line:message form (its -file-line-error
// form), which names the file and line itself; a Lua error, which names a Lua chunk and leaves
// the place to TeX's line reference; and the line in which XeTeX tells that its output driver
// failed, which names no place at all.
enum class error_form { none, bang, file_line, lua, driver };

// Where the fields of a line in the file:line:message form end: the name runs from the line's
// start to name_end, the digits from name_end + 1 to number_end, and the message starts after
// the colon at number_end.
struct file_line {
    std::size_t name_end;
    std::size_t number_end;
};

// Whether s[0, n) begins with a name, a colon, decimal digits, a colon and a blank; fills *parts
// when it does and parts is not nullptr.
bool is_file_line(const char* s, std::size_t n, file_line* parts);

// The form of the error line that the line s[0, n) is, or error_form::none.
error_form error_line_form(const char* s, std::size_t n);

// Where a Lua error starts that follows a ")" of the line s[0, n) right away, when the line is no
// error line from its start (nor a file:line line whose line number comes before that ")"), or 0:
// LuaTeX writes a Lua error on the line where a file group closed, as in "(load cache: a.luc)
// [\directlua]:1: ..." without the blank, and the error is the line's from there on.
std::size_t lua_error_after_close(const char* s, std::size_t n);

// Whether s[0, n) begins with a place that a broken file name cannot go on with: "./", "../" or
// a drive.
bool has_anchor(const char* s, std::size_t n);

// Whether s[0, n) is a line in the file:line form whose name begins with such a place.
bool is_anchored_file_line(const char* s, std::size_t n);

}  // namespace quarnel

#endif
