// Error lines.
#include "lines/error_lines.h"

#include <cstring>

namespace quarnel {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whitespace of the default locale; bytes from 128 up are never whitespace.
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

static bool has_drive(const char* s, std::size_t n) {
    return n >= 3 && is_ascii_letter(s[0]) && s[1] == ':' && (s[2] == '/' || s[2] == '\\');
}

// Whether s[at, n) is a colon, decimal digits, a colon and a blank; sets *number_end to the
// second colon when it is.
static bool line_number_at(const char* s, std::size_t n, std::size_t at, std::size_t* number_end) {
    std::size_t i = at + 1;
    while (i < n && is_digit(s[i])) ++i;
    if (at >= n || s[at] != ':' || i == at + 1 || i + 1 >= n || s[i] != ':' || s[i + 1] != ' ') return false;
    *number_end = i;
    return true;
}

bool is_file_line(const char* s, std::size_t n, file_line* parts) {
    // Lua's chunk names, "[\directlua]:1:" and "...texmf/foo.lua:12:", are not file names.
    if (n == 0 || is_space(s[0]) || s[0] == '[' || (n >= 3 && std::memcmp(s, "...", 3) == 0)) return false;
    // A drive prefix is the one colon that a name may hold.
    const std::size_t from = has_drive(s, n) ? 3 : 0;
    const void* colon = std::memchr(s + from, ':', n - from);
    if (colon == nullptr) return false;
    const auto name_end = static_cast<std::size_t>(static_cast<const char*>(colon) - s);
    std::size_t number_end = 0;
    if (name_end == 0 || !line_number_at(s, n, name_end, &number_end)) return false;
    if (parts != nullptr) *parts = {name_end, number_end};
    return true;
}

// Whether s[0, n) begins with a Lua chunk name and a line number: "[", a name without "]" or LF,
// and "]"; or "...", the end of a source name that Lua shortened, without a colon.
static bool is_lua_line(const char* s, std::size_t n) {
    std::size_t end = 0;
    if (n > 0 && s[0] == '[') {
        std::size_t i = 1;
        while (i < n && s[i] != ']' && s[i] != '\n') ++i;
        if (i == n || s[i] != ']') return false;
        end = i + 1;
    } else if (n > 3 && std::memcmp(s, "...", 3) == 0) {
        const void* colon = std::memchr(s + 3, ':', n - 3);
        if (colon == nullptr) return false;
        end = static_cast<std::size_t>(static_cast<const char*>(colon) - s);
        if (end == 3) return false;
    } else {
        return false;
    }
    std::size_t number_end = 0;
    return line_number_at(s, n, end, &number_end);
}

error_form error_line_form(const char* s, std::size_t n) {
    if (n > 0 && s[0] == '!') return error_form::bang;
    if (is_file_line(s, n, nullptr)) return error_form::file_line;
    if (is_lua_line(s, n)) return error_form::lua;
    return error_form::none;
}

bool has_anchor(const char* s, std::size_t n) {
    return (n >= 2 && s[0] == '.' && s[1] == '/') || (n >= 3 && std::memcmp(s, "../", 3) == 0) || has_drive(s, n);
}

bool is_anchored_file_line(const char* s, std::size_t n) {
    return has_anchor(s, n) && is_file_line(s, n, nullptr);
}

}  // namespace quarnel
