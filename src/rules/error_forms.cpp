// Error lines.
#include "rules/error_forms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/chars.h"
#include "base/port.h"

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

// Where a name that ends at a colon ends in s[0, n), or n: a drive prefix is the one colon that a
// name may hold.
static std::size_t name_colon(const char* s, std::size_t n) {
    const std::size_t from = has_drive(s, n) ? 3 : 0;
    const void* colon = std::memchr(s + from, ':', n - from);
    return colon != nullptr ? static_cast<std::size_t>(static_cast<const char*>(colon) - s) : n;
}

bool begins_bang(const char* s, std::size_t n, error_parts* parts) {
    if (n == 0 || s[0] != '!') return false;
    *parts = {1, 0, 0};
    return true;
}

// XeTeX writes "Error ", decimal digits and " (driver return code) generating output;" when the
// driver that makes its PDF file fails.
bool begins_driver(const char* s, std::size_t n, error_parts* parts) {
    constexpr char lead[] = "Error ";
    constexpr char tail[] = " (driver return code) generating output;";
    constexpr std::size_t lead_len = sizeof lead - 1;
    constexpr std::size_t tail_len = sizeof tail - 1;
    if (n < lead_len || s[0] != 'E' || std::memcmp(s, lead, lead_len) != 0) return false;
    std::size_t i = lead_len;
    while (i < n && is_digit(s[i])) ++i;
    if (i == lead_len || n - i < tail_len || std::memcmp(s + i, tail, tail_len) != 0) return false;
    *parts = {0, 0, 0};
    return true;
}

// A name, a colon, decimal digits, a colon and a blank.
bool begins_file_line(const char* s, std::size_t n, error_parts* parts) {
    // Lua's chunk names, "[\directlua]:1:" and "...texmf/foo.lua:12:", are not file names.
    if (n == 0 || is_space(s[0]) || s[0] == '[' || (n >= 3 && std::memcmp(s, "...", 3) == 0)) return false;
    const std::size_t name_end = name_colon(s, n);
    std::size_t number_end = 0;
    if (name_end == 0 || name_end == n || !line_number_at(s, n, name_end, &number_end)) return false;
    *parts = {number_end + 1, name_end, number_end};
    return true;
}

// The end of the Lua chunk name that s[0, n) begins with, or 0: "[", a name without "]" or LF,
// and "]"; or "...", the end of a source name that Lua shortened, up to a colon.
static std::size_t lua_chunk_end(const char* s, std::size_t n) {
    if (n > 0 && s[0] == '[') {
        std::size_t i = 1;
        while (i < n && s[i] != ']' && s[i] != '\n') ++i;
        return i < n && s[i] == ']' ? i + 1 : 0;
    }
    if (n > 3 && std::memcmp(s, "...", 3) == 0) {
        const void* colon = std::memchr(s + 3, ':', n - 3);
        const std::size_t end = colon != nullptr ? static_cast<std::size_t>(static_cast<const char*>(colon) - s) : 0;
        return end > 3 ? end : 0;
    }
    return 0;
}

// A Lua chunk name and a line number.
bool begins_lua(const char* s, std::size_t n, error_parts* parts) {
    const std::size_t end = lua_chunk_end(s, n);
    std::size_t number_end = 0;
    if (end == 0 || !line_number_at(s, n, end, &number_end)) return false;
    *parts = {0, 0, 0};
    return true;
}

const error_form_rule& rule_of(error_form form) {
    const auto* r = std::find_if(std::begin(error_forms), std::end(error_forms),
                                 [form](const error_form_rule& row) { return row.form == form; });
    return r != std::end(error_forms) ? *r : error_forms[0];
}

// The form of the row i or a later one that s[0, n) begins with: the rows unroll at compile time,
// so that each matcher is called as itself, and may be inlined.
template <std::size_t i = 0>
static error_form form_from(const char* s, std::size_t n, error_parts* parts) {
    if constexpr (i == sizeof error_forms / sizeof *error_forms) {
        return error_form::none;
    } else {
        if (error_forms[i].begins(s, n, parts)) return error_forms[i].form;
        return form_from<i + 1>(s, n, parts);
    }
}

error_form error_line_form(const char* s, std::size_t n, error_parts* parts) {
    error_parts found{};
    const error_form form = form_from(s, n, &found);
    if (parts != nullptr) *parts = found;
    return form;
}

// The bytes that begin the lines of the forms found by their first byte, and their number.
struct first_byte_list {
    char bytes[sizeof error_forms / sizeof *error_forms];
    std::size_t count;
};
static constexpr first_byte_list first_byte_list_of() {
    first_byte_list list{};
    for (const error_form_rule& r : error_forms)
        if (r.found == found_by::first_byte) list.bytes[list.count++] = r.byte;
    return list;
}
static constexpr first_byte_list line_first_bytes = first_byte_list_of();

// The offset of the first c in text[from, len), or len.
static std::size_t next_byte(const char* text, std::size_t from, std::size_t len, char c) {
    const void* p = from < len ? std::memchr(text + from, c, len - from) : nullptr;
    return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - text) : len;
}

// The searches that find the lines of text[0, len) which the rows may find, the way the condenser
// finds them in a block (found in error_forms.h): a line that begins with a first-byte form's
// byte, one that holds a digit, a colon and a blank, and one that holds a "(" that a group form's
// byte follows. A line that none of them finds is in no form. Each search gives the offset of its
// next find at or after a line's start, and is asked again only once the lines are past it, so
// that the text is searched at the speed of memchr, whatever its number of lines; each first byte
// has a search of its own, so that none is searched again over what another passed.
static std::size_t next_at_line_start(const char* text, std::size_t line, std::size_t len, char c) {
    for (std::size_t p = line; (p = next_byte(text, p, len, c)) < len; ++p)
        if (p == line || text[p - 1] == '\n') return p;
    return len;
}

static std::size_t next_line_number_end(const char* text, std::size_t line, std::size_t len) {
    for (std::size_t p = line; (p = next_byte(text, p, len, ':')) < len; ++p)
        if (p > line && is_digit(text[p - 1]) && p + 1 < len && text[p + 1] == ' ') return p;
    return len;
}

static std::size_t next_group_form_open(const char* text, std::size_t line, std::size_t len) {
    for (std::size_t p = line; (p = next_byte(text, p, len, '(')) < len; ++p)
        if (p + 1 < len && found_so<found_by::group>(text[p + 1])) return p;
    return len;
}

bool find_error_line(const char* text, std::size_t from, std::size_t len, error_line* found) {
    std::size_t by_byte[sizeof line_first_bytes.bytes];
    for (std::size_t i = 0; i < line_first_bytes.count; ++i)
        by_byte[i] = next_at_line_start(text, from, len, line_first_bytes.bytes[i]);
    std::size_t by_number = next_line_number_end(text, from, len);
    std::size_t by_group = next_group_form_open(text, from, len);
    for (std::size_t at = from; at < len;) {
        // Each find lies inside its line, and so the first of them in the first line found.
        std::size_t hit = std::min(by_number, by_group);
        for (std::size_t i = 0; i < line_first_bytes.count; ++i) hit = std::min(hit, by_byte[i]);
        if (hit == len) return false;
        const char* lf = find_last(text + at, '\n', hit - at);
        const std::size_t start = lf != nullptr ? static_cast<std::size_t>(lf - text) + 1 : at;
        const std::size_t stop = next_byte(text, hit, len, '\n');
        error_parts parts{};
        const error_form form = error_line_form(text + start, stop - start, &parts);
        if (form != error_form::none) {
            *found = {text + start, text + stop, form, parts};
            return true;
        }
        at = stop + 1;
        for (std::size_t i = 0; i < line_first_bytes.count; ++i)
            if (by_byte[i] < at) by_byte[i] = next_at_line_start(text, at, len, line_first_bytes.bytes[i]);
        if (by_number < at) by_number = next_line_number_end(text, at, len);
        if (by_group < at) by_group = next_group_form_open(text, at, len);
    }
    return false;
}

bool has_anchor(const char* s, std::size_t n) {
    return (n >= 2 && s[0] == '.' && s[1] == '/') || (n >= 3 && std::memcmp(s, "../", 3) == 0) || has_drive(s, n);
}

bool is_anchored_file_line(const char* s, std::size_t n) {
    error_parts parts{};
    return has_anchor(s, n) && begins_file_line(s, n, &parts);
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
    // The chunk names of begins_lua: "[" to "]" within the line, or "..." and a name to a colon.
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
    // A line that is an error line from its start stays one: a file:line line whose number stands
    // before the ")" is an error line of that file.
    if (at == 0) return 0;
    error_parts parts{};
    const error_form form = error_line_form(s, n, &parts);
    return form == error_form::none || (form == error_form::file_line && parts.name_end >= at) ? at : 0;
}

}  // namespace quarnel
