// Error lines.
#include "lines/error_lines.h"

#include <cstdint>
#include <cstring>

#include "base/chars.h"

namespace quarnel {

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

// Whether s[0, n) begins with "Error ", decimal digits and " (driver return code) generating
// output;", as XeTeX writes when the driver that makes its PDF file fails.
static bool is_driver_line(const char* s, std::size_t n) {
    constexpr char lead[] = "Error ";
    constexpr char tail[] = " (driver return code) generating output;";
    constexpr std::size_t lead_len = sizeof lead - 1;
    constexpr std::size_t tail_len = sizeof tail - 1;
    if (n < lead_len || std::memcmp(s, lead, lead_len) != 0) return false;
    std::size_t i = lead_len;
    while (i < n && is_digit(s[i])) ++i;
    return i > lead_len && n - i >= tail_len && std::memcmp(s + i, tail, tail_len) == 0;
}

error_form error_line_form(const char* s, std::size_t n) {
    if (n > 0 && s[0] == '!') return error_form::bang;
    // A driver's line holds no place, whatever colons and digits follow its start.
    if (is_driver_line(s, n)) return error_form::driver;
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

// The first byte c, or stop, at or after start in s[0, n), n when there is none, where *found is
// the last answer, or SIZE_MAX before the first. The starts that a line's ")" give only grow, and
// the last answer serves every start up to it, so that the chunk names after all the ")" of a line
// cost one pass over it, not a pass each.
static std::size_t search_from(const char* s, std::size_t n, char c, char stop, std::size_t start, std::size_t* found) {
    if (*found == SIZE_MAX || start > *found) {
        std::size_t i = start;
        while (i < n && s[i] != c && s[i] != stop) ++i;
        *found = i;
    }
    return *found;
}

std::size_t lua_error_after_close(const char* s, std::size_t n) {
    if (n == 0 || s[0] == '!' || is_lua_line(s, n) || is_driver_line(s, n)) return 0;
    // The chunk names of is_lua_line: "[" to "]" within the line, or "..." and a name to a colon.
    std::size_t bracket = SIZE_MAX;
    std::size_t colon = SIZE_MAX;
    // The line number after the last name, which the chunk names after many ")" may share.
    std::size_t checked = n;
    bool numbered = false;
    std::size_t at = 0;
    for (const char* p = s; at == 0 && (p = static_cast<const char*>(std::memchr(p, ')', s + n - p))) != nullptr; ++p) {
        const auto after = static_cast<std::size_t>(p - s) + 1;
        const std::size_t rest = n - after;
        std::size_t name_end = n;
        if (rest > 0 && s[after] == '[') {
            const std::size_t close = search_from(s, n, ']', '\n', after + 1, &bracket);
            if (close < n && s[close] == ']') name_end = close + 1;
        } else if (rest > 3 && std::memcmp(s + after, "...", 3) == 0) {
            const std::size_t c = search_from(s, n, ':', ':', after + 3, &colon);
            if (c != after + 3) name_end = c;
        }
        if (name_end >= n) continue;
        if (name_end != checked) {
            std::size_t number_end = 0;
            checked = name_end;
            numbered = line_number_at(s, n, name_end, &number_end);
        }
        if (numbered) at = after;
    }
    // A file:line line whose number stands before the ")" is an error line of that file.
    file_line parts{};
    if (at == 0 || (is_file_line(s, n, &parts) && parts.name_end < at)) return 0;
    return at;
}

}  // namespace quarnel
