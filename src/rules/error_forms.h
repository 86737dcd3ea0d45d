// Error lines: the forms in which the typesetter, its Lua interpreter and its output driver begin
// the message of an error, one row of error_forms each, which the condenser, the stops, what a
// report keeps and the report all read.
//
// The contract of a row:
//   - begins tells whether a line is in the form from its start, and where its parts lie. No form
//     begins with whitespace: the line reader takes a line that begins with two blanks as no error
//     line.
//   - found tells how the condenser comes upon such a line among the plain lines of a block, which
//     it does not look at one by one, and byte says what it looks for:
//       first_byte   the line begins with byte, which must be one of the rare bytes that the
//                    marking finds (rare_table in marking/kernel_loop.h);
//       line_number  the line holds a digit, a colon and a blank where its line number ends, which
//                    the stops find from the rows of digits before a colon;
//       group        the line's first "(" is followed by byte, where the condenser's walk over the
//                    groups that it closes meets it.
//   - place tells where the report takes the error's file and line from: from the innermost group
//     open at the message and TeX's line reference, or from the line itself.
//   - before_message is what the report writes between the place and the message.
// The rows stand in the order in which the forms are tried: the first that a line begins with is
// its form.
#ifndef QUARNEL_RULES_ERROR_FORMS_H
#define QUARNEL_RULES_ERROR_FORMS_H

#include <cstddef>

namespace quarnel {

// The forms of an error line: TeX's "!" line; the line in which XeTeX tells that its output driver
// failed, which names no place at all; TeX's file:line:message form (its -file-line-error form),
// which names the file and line itself; and a Lua error, which names a Lua chunk and leaves the
// place to TeX's line reference.
enum class error_form { none, bang, driver, file_line, lua };

// Where the parts of an error line lie, as offsets into it: its message starts at message; a line
// that names its place has the name before name_end and the digits of the line number from
// name_end + 1 to number_end.
struct error_parts {
    std::size_t message;
    std::size_t name_end;
    std::size_t number_end;
};

enum class found_by { first_byte, line_number, group };
enum class place_from { groups, line };

struct error_form_rule {
    error_form form;
    found_by found;
    place_from place;
    char byte;
    bool (*begins)(const char* s, std::size_t n, error_parts* parts);
    const char* before_message;
};

// The matchers of the rows, each for the form of its name.
bool begins_bang(const char* s, std::size_t n, error_parts* parts);
bool begins_driver(const char* s, std::size_t n, error_parts* parts);
bool begins_file_line(const char* s, std::size_t n, error_parts* parts);
bool begins_lua(const char* s, std::size_t n, error_parts* parts);

inline constexpr error_form_rule error_forms[] = {
    {error_form::bang, found_by::first_byte, place_from::groups, '!', begins_bang, ""},
    // A driver's line holds no place, whatever colons and digits follow its start.
    {error_form::driver, found_by::group, place_from::groups, 'd', begins_driver, " "},
    {error_form::file_line, found_by::line_number, place_from::line, 0, begins_file_line, ""},
    // A Lua error's whole line is its message.
    {error_form::lua, found_by::line_number, place_from::groups, 0, begins_lua, " "},
};

// The row of form, which must not be error_form::none.
const error_form_rule& rule_of(error_form form);

// The form of the error line that the line s[0, n) is, or error_form::none; fills *parts when
// parts is not nullptr and the line is one.
error_form error_line_form(const char* s, std::size_t n, error_parts* parts = nullptr);

// The bytes by which the rows find their lines in one way, one entry a byte.
struct byte_set {
    bool has[256];
};
constexpr byte_set bytes_found_by(found_by found) {
    byte_set set{};
    for (const error_form_rule& r : error_forms)
        if (r.found == found) set.has[static_cast<unsigned char>(r.byte)] = true;
    return set;
}
inline constexpr byte_set first_bytes = bytes_found_by(found_by::first_byte);
inline constexpr byte_set group_bytes = bytes_found_by(found_by::group);

// Whether a row finds its lines in the way found, by the byte c: a test that the condenser makes
// for every line or group, a look in a table of constants.
template <found_by found>
inline bool found_so(char c) {
    constexpr const byte_set& set = found == found_by::group ? group_bytes : first_bytes;
    return set.has[static_cast<unsigned char>(c)];
}

// An error line of a text: its start and the newline or end after it, its form and its parts.
struct error_line {
    const char* start;
    const char* stop;
    error_form form;
    error_parts parts;
};

// Finds the first error line of text[0, len) that starts at from or after, from being a line's
// start; a line that no newline ends counts. Returns whether there is one.
bool find_error_line(const char* text, std::size_t from, std::size_t len, error_line* found);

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
