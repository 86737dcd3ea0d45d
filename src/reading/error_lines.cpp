// Error lines.
#include "reading/error_lines.h"

#include <cstring>

namespace quarnel {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whitespace of the default locale; bytes from 128 up are never whitespace.
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_file_line(const char* s, std::size_t n, file_line* parts) {
    // Lua's chunk names, "[\directlua]:1:" and "...texmf/foo.lua:12:", are not file names.
    if (n == 0 || is_space(s[0]) || s[0] == '[' || (n >= 3 && std::memcmp(s, "...", 3) == 0)) return false;
    // A drive prefix is the one colon that a name may hold.
    const std::size_t from = n >= 3 && is_ascii_letter(s[0]) && s[1] == ':' && (s[2] == '/' || s[2] == '\\') ? 3 : 0;
    const void* colon = std::memchr(s + from, ':', n - from);
    if (colon == nullptr) return false;
    const auto name_end = static_cast<std::size_t>(static_cast<const char*>(colon) - s);
    if (name_end == 0) return false;
    std::size_t i = name_end + 1;
    while (i < n && is_digit(s[i])) ++i;
    if (i == name_end + 1 || i + 1 >= n || s[i] != ':' || s[i + 1] != ' ') return false;
    if (parts != nullptr) *parts = {name_end, i};
    return true;
}

bool is_error_line(const char* s, std::size_t n) {
    return (n > 0 && s[0] == '!') || is_file_line(s, n, nullptr);
}

}  // namespace quarnel
