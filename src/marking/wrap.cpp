// The wrap rules.
//
// Each engine breaks a line that is too long for its log at its own measure:
//   pdfTeX   at 79 bytes, inside a UTF-8 character if need be;
//   LuaTeX   at 79 bytes, and what its C and Lua code write at 80; before a character of k bytes
//            when the n bytes so far and k make 79 or more, never inside it;
//   XeTeX    at 79 characters, whatever their bytes;
//   e-pTeX   at 79 columns, a multibyte character taking two, or at 78 before such a character;
//   e-upTeX  at 79 bytes, or before a character of k bytes that would pass them (n + k > 79).
// A piece that the rule finds full is continued on the next physical line. The stops of a block
// (stops.h) find the lines that these rules may continue from the rows of bits.
#include "marking/wrap.h"

#include <cstdint>
#include <cstring>

#include "base/chars.h"
#include "base/port.h"

namespace quarnel {

enum class engine { pdftex, luatex, xetex, eptex, euptex };

static engine rule = engine::pdftex;

static constexpr std::size_t width = wrap_width;

// The byte lengths of the pieces that each rule may continue.
static wrap_span span_of(engine e) {
    switch (e) {
    // Before a character of four bytes, and at 80.
    case engine::luatex: return {width - 4, width + 1};
    // Continuation bytes, which these rules do not count, may stand in any number.
    case engine::xetex: return {width, SIZE_MAX};
    // 78 columns before a multibyte character, of two columns a byte at most.
    case engine::eptex: return {(width - 1) / 2, SIZE_MAX};
    // Before a character of four bytes that would pass 79.
    case engine::euptex: return {width - 3, width};
    case engine::pdftex: break;
    }
    return {width, width};
}

static bool starts_with(const char* s, std::size_t n, const char* lead) {
    const std::size_t m = std::strlen(lead);
    return n >= m && std::memcmp(s, lead, m) == 0;
}

// Whether s[0, n) begins as the first line of a LuaTeX log does: "This is Lua", ASCII letters
// that end in "TeX", and a comma.
static bool is_lua_banner(const char* s, std::size_t n) {
    constexpr char lead[] = "This is Lua";
    constexpr std::size_t lead_len = sizeof lead - 1;
    if (!starts_with(s, n, lead)) return false;
    std::size_t i = lead_len;
    while (i < n && is_ascii_letter(s[i])) ++i;
    return i < n && s[i] == ',' && i >= lead_len + 3 && std::memcmp(s + i - 3, "TeX", 3) == 0;
}

void choose_wrap_rule(const char* s, std::size_t n) {
    if (is_lua_banner(s, n))
        rule = engine::luatex;
    else if (starts_with(s, n, "This is XeTeX,"))
        rule = engine::xetex;
    else if (starts_with(s, n, "This is e-pTeX,") || starts_with(s, n, "This is pTeX,"))
        rule = engine::eptex;
    else if (starts_with(s, n, "This is e-upTeX,") || starts_with(s, n, "This is upTeX,"))
        rule = engine::euptex;
    else
        rule = engine::pdftex;
}

wrap_span continued_lengths() { return span_of(rule); }

// The bytes of the UTF-8 character that the lead byte b begins, or 0 for a byte that begins none.
static std::size_t lead_length(int b) {
    if (b < 0xc0) return 0;
    if (b < 0xe0) return 2;
    return b < 0xf0 ? 3 : 4;
}

// The continuation bytes (0x80 to 0xbf) and the lead bytes (0xc0 up) of s[0, n), eight bytes at a
// time: bit 7 of a byte says it is either, and bit 6, shifted under it, which.
static void count_high_bytes(const char* s, std::size_t n, std::size_t* continuation, std::size_t* lead) {
    constexpr std::uint64_t high = 0x8080808080808080;
    std::size_t cont = 0;
    std::size_t leads = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        const std::uint64_t top = w & high;
        const std::uint64_t next = (w << 1) & high;
        cont += population(top & ~next);
        leads += population(top & next);
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        cont += static_cast<std::size_t>((b & 0xc0) == 0x80);
        leads += static_cast<std::size_t>(b >= 0xc0);
    }
    *continuation = cont;
    *lead = leads;
}

// Whether the piece s[0, n) is full by the rule of XeTeX, e-pTeX or e-upTeX, next being the byte
// after its line end, or -1: kept apart from pdfTeX's and LuaTeX's, which the line scanner asks
// about most.
QUARNEL_NOINLINE static bool counted_piece_full(const char* s, std::size_t n, int next) {
    std::size_t cont = 0;
    std::size_t lead = 0;
    count_high_bytes(s, n, &cont, &lead);
    if (rule == engine::xetex) return n - cont == width;
    if (rule == engine::eptex) {
        const std::size_t columns = n - cont - lead + 2 * lead;
        return columns == width || (columns == width - 1 && lead_length(next) != 0);
    }
    const std::size_t k = lead_length(next);
    return n == width || (n < width && k != 0 && n + k > width);
}

// Whether the piece s[0, n) is full by the rule, next being the byte after its line end, or -1.
static bool piece_full(char first, const char* s, std::size_t n, int next) {
    switch (rule) {
    case engine::pdftex: return n == width;
    case engine::luatex:
        // The typesetter writes its statistics unbroken, on lines that begin with a blank.
        return n == width || (n == width + 1 && first != ' ') ||
               (n < width && lead_length(next) != 0 && n + lead_length(next) >= width);
    default: return counted_piece_full(s, n, next);
    }
}

bool piece_is_full(char first, const char* s, std::size_t n, int next) {
    const wrap_span span = span_of(rule);
    if (n < span.least || n > span.most) return false;
    return piece_full(first, s, n, next);
}

bool needs_next_byte(std::size_t n) {
    switch (rule) {
    case engine::luatex: return n >= width - 4 && n < width;
    case engine::eptex: return n >= (width - 1) / 2;
    case engine::euptex: return n >= width - 3 && n < width;
    default: return false;
    }
}

bool rule_measures_utf8() { return rule != engine::pdftex; }

bool rule_looks_at_next_byte() { return rule == engine::luatex || rule == engine::eptex || rule == engine::euptex; }

wrap_span ascii_piece_lengths() { return {width, rule == engine::luatex ? width + 1 : width}; }

}  // namespace quarnel
