// The wrap rules.
//
// Each engine breaks a line that is too long for its log at its own measure:
//   pdfTeX   at 79 bytes, inside a UTF-8 character if need be;
//   LuaTeX   at 79 bytes, and what its C and Lua code write at 80; before a character of k bytes
//            when the n bytes so far and k make 79 or more, never inside it;
//   XeTeX    at 79 characters, whatever their bytes;
//   e-pTeX   at 79 columns, a multibyte character taking two, or at 78 before such a character;
//   e-upTeX  at 79 bytes, or before a character of k bytes that would pass them (n + k > 79).
// A piece that the rule finds full is continued on the next physical line.
#include "reading/wrap.h"

#include <cstdint>
#include <cstring>

#include "base/port.h"
#include "reading/blocks.h"

namespace quarnel {

enum class engine { pdftex, luatex, xetex, eptex, euptex };

static engine rule = engine::pdftex;

static constexpr std::size_t width = 79;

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

static bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

// Whether the piece s[0, n) is full by the rule, next being the byte after its line end, or -1.
static bool piece_full(char first, const char* s, std::size_t n, int next) {
    switch (rule) {
    case engine::pdftex: return n == width;
    case engine::luatex:
        // The typesetter writes its statistics unbroken, on lines that begin with a blank.
        return n == width || (n == width + 1 && first != ' ') ||
               (n < width && lead_length(next) != 0 && n + lead_length(next) >= width);
    default: break;
    }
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

bool piece_continues(char first, const char* s, std::size_t n, int next) {
    const wrap_span span = span_of(rule);
    if (n < span.least || n > span.most || first == '(') return false;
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

// Bit j of the result: a LF w bytes after byte j of chunk c, w from 65 to 127.
static QUARNEL_ALWAYS_INLINE std::uint64_t lf_on(const std::uint64_t* lf, std::size_t c, std::size_t w) {
    return (lf[c + 1] >> (w - chunk_size)) | (lf[c + 2] << (2 * chunk_size - w));
}

// The starts of the lines in chunk c that begin with two blanks or end a piece of width to most
// bytes on, given the LF bits of the chunk before.
template <std::size_t most>
static QUARNEL_ALWAYS_INLINE std::uint64_t piece_starts(const std::uint64_t* lf, const std::uint64_t* two_blank,
                                                        std::size_t c, std::uint64_t before) {
    std::uint64_t ends = 0;
    for (std::size_t w = width; w <= most; ++w) ends |= lf_on(lf, c, w);
    return ((lf[c] << 1) | (before >> (chunk_size - 1))) & (two_blank[c] | ends);
}

// One pass over the chunks without branches, which the compiler can widen.
template <std::size_t most>
static void mark_starts(const std::uint64_t* lf, const std::uint64_t* two_blank, std::uint64_t* stops,
                        std::size_t chunks) {
    if (chunks > 0) stops[0] = piece_starts<most>(lf, two_blank, 0, 0);
    for (std::size_t c = 1; c < chunks; ++c) stops[c] = piece_starts<most>(lf, two_blank, c, lf[c - 1]);
}

// Sets the stop of the line block[start, end) when the rule may continue it, as a piece that
// begins its logical line: when it is full, or when the byte after it, not read yet, may make it.
static void mark_if_full(const char* block, std::size_t len, std::size_t start, std::size_t end, std::uint64_t* stops) {
    const std::size_t n = end - start;
    const wrap_span span = span_of(rule);
    if (n - span.least > span.most - span.least) return;
    const bool unread = end + 1 >= len;
    const int next = unread ? -1 : static_cast<unsigned char>(block[end + 1]);
    if ((unread && needs_next_byte(n)) || piece_full(block[start], block + start, n, next)) set_bit(stops, start);
}

// The line before the one that begins at h, which the character at h may make go on, for the
// rules that look at it; none when it is the block's first line, which a reader looks at anyway.
static void mark_line_before(const char* block, std::size_t len, std::size_t h, const std::uint64_t* lf,
                             std::uint64_t* stops) {
    if (rule == engine::xetex || h < 2) return;
    const std::size_t before = h - 1;
    const std::size_t prior = last_bit(lf, 0, before);
    if (prior < before) mark_if_full(block, len, prior + 1, before, stops);
}

// The rules that measure UTF-8 text measure a line without a byte from 0x80 up as bytes, and a
// line before one that begins with an ASCII byte as if nothing followed: only the lines that hold
// such a byte, and those before a line that begins with one, are measured. They are found from
// the bits of those bytes, each line once; the block's first line, which a reader looks at anyway,
// is not, nor a line that runs past the block, which is not read whole yet.
static void mark_measured_starts(const char* block, std::size_t len, const std::uint64_t* high,
                                 const std::uint64_t* lf, std::uint64_t* stops) {
    for (std::size_t from = 0, h; (h = next_bit(high, from, len)) < len;) {
        const std::size_t before = last_bit(lf, from > 0 ? from - 1 : 0, h);
        if (before + 1 == h) mark_line_before(block, len, h, lf, stops);
        const std::size_t end = next_bit(lf, h, len);
        if (end == len) break;
        if (before < h) mark_if_full(block, len, before + 1, end, stops);
        from = end + 1;
    }
}

bool rule_measures_utf8() { return rule != engine::pdftex; }

void mark_piece_starts(const char* block, std::size_t len, const std::uint64_t* high, bool any_high,
                       const std::uint64_t* lf, const std::uint64_t* two_blank, std::uint64_t* stops,
                       std::size_t bit_limit) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    // Lines of ASCII text end a piece at 79 bytes, and at 80 in a LuaTeX log.
    if (rule == engine::luatex)
        mark_starts<width + 1>(lf, two_blank, stops, chunks);
    else
        mark_starts<width>(lf, two_blank, stops, chunks);
    if (rule != engine::pdftex) {
        if (high != nullptr && any_high) mark_measured_starts(block, len, high, lf, stops);
        // The block's last line, whose next byte is not read yet, may go on before a character.
        if (len >= 2 && block[len - 1] == '\n') {
            const std::size_t before = last_bit(lf, 0, len - 1);
            if (before < len - 1) mark_if_full(block, len, before + 1, len - 1, stops);
        }
    }
    for (std::size_t c = chunks; c < bit_limit && c < chunks + 2; ++c) stops[c] = 0;
}

}  // namespace quarnel
