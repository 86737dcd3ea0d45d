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
    // 78 columns before a multibyte character.
    case engine::eptex: return {width - 1, SIZE_MAX};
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
    case engine::eptex: return n >= width - 1;
    case engine::euptex: return n >= width - 3 && n < width;
    default: return false;
    }
}

// Bit j of the result: a LF w bytes after byte j of chunk c, w from 65 to 128.
QUARNEL_ALWAYS_INLINE std::uint64_t lf_on(const std::uint64_t* lf, std::size_t c, std::size_t w) {
    return (lf[c + 1] >> (w - chunk_size)) | (lf[c + 2] << (2 * chunk_size - w));
}

// Bit j of the result: a LF least to most bytes after byte j of chunk c; none when most is below
// least.
template <std::size_t least, std::size_t most>
QUARNEL_ALWAYS_INLINE std::uint64_t ends_on(const std::uint64_t* lf, std::size_t c) {
    std::uint64_t ends = 0;
    for (std::size_t w = least; w <= most; ++w) ends |= lf_on(lf, c, w);
    return ends;
}

// The line starts in chunk c: the bytes after its LFs, and its first byte when the chunk before,
// whose LF bits are before, ends with one.
QUARNEL_ALWAYS_INLINE std::uint64_t line_starts(const std::uint64_t* lf, std::size_t c, std::uint64_t before) {
    return (lf[c] << 1) | (before >> (chunk_size - 1));
}

// The starts of the lines in chunk c that begin with two blanks or end a piece of least to most
// bytes on, given the LF bits of the chunk before; none of them when most is below least.
template <std::size_t least, std::size_t most>
QUARNEL_ALWAYS_INLINE std::uint64_t piece_starts(const std::uint64_t* lf, const std::uint64_t* two_blank, std::size_t c,
                                                 std::uint64_t before) {
    return line_starts(lf, c, before) & (two_blank[c] | ends_on<least, most>(lf, c));
}

// One pass over the chunks without branches, which the compiler can widen.
template <std::size_t least, std::size_t most>
static void mark_starts(const std::uint64_t* lf, const std::uint64_t* two_blank, std::uint64_t* stops,
                        std::size_t chunks) {
    if (chunks > 0) stops[0] = piece_starts<least, most>(lf, two_blank, 0, 0);
    for (std::size_t c = 1; c < chunks; ++c) stops[c] = piece_starts<least, most>(lf, two_blank, c, lf[c - 1]);
}

// The starts of the lines that may be pieces of least to most bytes before the character that begins
// the next line, for the rules that never break inside a character. Lines that end there are many
// beside those before such a character, so they are marked in a pass of their own, and only they
// are looked at, each by the byte after its LF, rather than stopped at by every reader of the block.
static std::uint64_t maybe_before[bit_chunks];

template <std::size_t least, std::size_t most>
static void mark_lead_starts(const char* block, std::size_t len, const std::uint64_t* lf, std::uint64_t* stops,
                             std::size_t chunks) {
    if (chunks > 0) maybe_before[0] = line_starts(lf, 0, 0) & ends_on<least, most>(lf, 0);
    for (std::size_t c = 1; c < chunks; ++c) maybe_before[c] = line_starts(lf, c, lf[c - 1]) & ends_on<least, most>(lf, c);
    bit_walk starts = walk_bits(maybe_before, 0, chunks * chunk_size);
    for (std::size_t start; (start = next_set(starts)) < chunks * chunk_size;) {
        const std::size_t end = next_bit(lf, start, start + most + 1);
        const std::size_t n = end - start;
        if (n < least || n > most) continue;
        // A line whose next byte is not read yet may go on too.
        const int next = end + 1 < len ? static_cast<unsigned char>(block[end + 1]) : -1;
        if (next < 0 || (next >= 0xc0 && piece_full(block[start], block + start, n, next))) set_bit(stops, start);
    }
}

// For the rules that count characters or columns, whose pieces span more bytes than the shifts
// can show: every line of the block is measured, after the first, which a reader looks at anyway.
static void mark_counted_starts(const char* block, std::size_t len, const std::uint64_t* lf, std::uint64_t* stops) {
    const wrap_span span = span_of(rule);
    bit_walk ends = walk_bits(lf, 0, len);
    std::size_t start = next_set(ends);
    if (start == len) return;
    ++start;
    for (std::size_t end; (end = next_set(ends)) < len; start = end + 1) {
        const std::size_t n = end - start;
        if (n < span.least || n > span.most) continue;
        const int next = end + 1 < len ? static_cast<unsigned char>(block[end + 1]) : -2;
        if ((next == -2 && needs_next_byte(n)) || piece_full(block[start], block + start, n, next))
            set_bit(stops, start);
    }
}

// In ASCII text every rule breaks at 79 bytes, and LuaTeX's at 80 too; only the block's last line,
// whose next byte is not read yet, may still be a piece that a character after it makes go on.
static void mark_ascii_starts(const char* block, std::size_t len, const std::uint64_t* lf,
                              const std::uint64_t* two_blank, std::uint64_t* stops, std::size_t chunks) {
    if (rule == engine::luatex)
        mark_starts<width, width + 1>(lf, two_blank, stops, chunks);
    else
        mark_starts<width, width>(lf, two_blank, stops, chunks);
    if (len < 2 || block[len - 1] != '\n') return;
    const std::size_t before = last_bit(lf, 0, len - 1);
    if (before == len - 1) return;
    const std::size_t start = before + 1;
    const std::size_t n = len - 1 - start;
    const wrap_span span = span_of(rule);
    if (n - span.least <= span.most - span.least && needs_next_byte(n)) set_bit(stops, start);
}

// The starts marked by the rule for a block that holds a byte from 0x80 up, or any block of a
// pdfTeX log.
static void mark_rule_starts(const char* block, std::size_t len, const std::uint64_t* lf,
                             const std::uint64_t* two_blank, std::uint64_t* stops, std::size_t chunks) {
    switch (rule) {
    case engine::pdftex: mark_starts<width, width>(lf, two_blank, stops, chunks); break;
    case engine::luatex:
        mark_starts<width, width + 1>(lf, two_blank, stops, chunks);
        mark_lead_starts<width - 4, width - 1>(block, len, lf, stops, chunks);
        break;
    case engine::euptex:
        mark_starts<width, width>(lf, two_blank, stops, chunks);
        mark_lead_starts<width - 3, width - 1>(block, len, lf, stops, chunks);
        break;
    case engine::xetex:
    case engine::eptex:
        mark_starts<1, 0>(lf, two_blank, stops, chunks);
        mark_counted_starts(block, len, lf, stops);
        break;
    }
}

void mark_piece_starts(const char* block, std::size_t len, bool high, const std::uint64_t* lf,
                       const std::uint64_t* two_blank, std::uint64_t* stops, std::size_t bit_limit) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    if (!high && rule != engine::pdftex) {
        mark_ascii_starts(block, len, lf, two_blank, stops, chunks);
    } else {
        mark_rule_starts(block, len, lf, two_blank, stops, chunks);
    }
    for (std::size_t c = chunks; c < bit_limit && c < chunks + 2; ++c) stops[c] = 0;
}

}  // namespace quarnel
