// The wrap rules: how the engine that wrote a log breaks its long lines into pieces, one row of
// engine_rules for each engine, told from the log's first line. The line reader, the stops and the
// tests' reference all read the rows.
//
// The contract of a row:
//   - banners: what the first physical line of the engine's logs begins with; a "*" stands for a
//     run of ASCII letters that ends with the letters after it, as in "This is Lua*TeX,". The
//     first row with a banner that a log's first line begins with is its rule; a log that names
//     none is read by the last row, whose rule is pdfTeX's.
//   - how: the measure by which a piece is full (measure, below).
//   - lengths: the byte lengths of the pieces that the measure may find full; every other piece
//     ends its line, so that a reader needs to look no closer at it.
//   - next_byte: the byte lengths at which the measure may ask for the first byte of the next
//     physical line, which a reader must then have; none when least is above most.
//   - ascii_most: the longest piece of ASCII text that is full, whose lengths the stops take as
//     constants.
#ifndef QUARNEL_RULES_WRAP_H
#define QUARNEL_RULES_WRAP_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// The columns of a log's line, at which every rule breaks a line of ASCII text.
constexpr std::size_t wrap_width = 79;

// How an engine finds a piece full, n bytes so far and the next line's first byte, which may begin
// a UTF-8 character of k bytes.
enum class measure {
    bytes,       // pdfTeX: at 79 bytes, inside a UTF-8 character if need be
    lua_bytes,   // LuaTeX: at 79 bytes, and at 80 what its C and Lua code write (a line that does
                 // not begin with a blank); before a character when n + k make 79 or more, never
                 // inside it
    characters,  // XeTeX: at 79 characters, whatever their bytes
    columns,     // e-pTeX: at 79 columns, a multibyte character taking two, or at 78 before one
    up_bytes,    // e-upTeX: at 79 bytes, or before a character that would pass them (n + k > 79)
};

// Byte lengths [least, most].
struct wrap_span {
    std::size_t least;
    std::size_t most;
};

struct engine_rule {
    const char* name;
    const char* banners[2];
    measure how;
    wrap_span lengths;
    wrap_span next_byte;
    std::size_t ascii_most;
};

inline constexpr engine_rule engine_rules[] = {
    // Before a character of four bytes, and at 80.
    {"LuaTeX", {"This is Lua*TeX,", nullptr}, measure::lua_bytes, {wrap_width - 4, wrap_width + 1},
     {wrap_width - 4, wrap_width - 1}, wrap_width + 1},
    // Continuation bytes, which XeTeX does not count, may stand in any number.
    {"XeTeX", {"This is XeTeX,", nullptr}, measure::characters, {wrap_width, SIZE_MAX}, {1, 0}, wrap_width},
    // 78 columns before a multibyte character, of two columns a byte at most, and any number of
    // continuation bytes, which take none.
    {"e-pTeX", {"This is e-pTeX,", "This is pTeX,"}, measure::columns, {(wrap_width - 1) / 2, SIZE_MAX},
     {(wrap_width - 1) / 2, SIZE_MAX}, wrap_width},
    // Before a character of four bytes that would pass 79.
    {"e-upTeX", {"This is e-upTeX,", "This is upTeX,"}, measure::up_bytes, {wrap_width - 3, wrap_width},
     {wrap_width - 3, wrap_width - 1}, wrap_width},
    {"pdfTeX", {nullptr, nullptr}, measure::bytes, {wrap_width, wrap_width}, {1, 0}, wrap_width},
};

// Whether the line s[0, n) begins with the banner.
bool begins_with_banner(const char* s, std::size_t n, const char* banner);

// The row of the engine whose banner begins the first physical line s[0, n) of a log.
const engine_rule& rule_of_log(const char* s, std::size_t n);

// Takes the rule of the engine whose banner begins the first physical line s[0, n) of an input.
void choose_wrap_rule(const char* s, std::size_t n);

// Whether the rule measures UTF-8 text otherwise than by its bytes, and so asks for the bytes from
// 0x80 up to be marked.
bool rule_measures_utf8();

// Whether the piece s[0, n) of a logical line that begins with first is full by the rule, next
// being the first byte of the next physical line, or -1 when no line follows: a full piece goes
// on there unless the line reader finds that the line ends (lines.h).
bool piece_is_full(char first, const char* s, std::size_t n, int next);

// Whether the answer of piece_is_full for a piece of n bytes may hang on the next byte.
bool needs_next_byte(std::size_t n);

// The byte lengths of the pieces that the rule may find full.
wrap_span continued_lengths();

// Whether the rule may ask for the byte after a piece's line end, for a piece before a line that
// begins with a byte from 0x80 up.
bool rule_looks_at_next_byte();

// The byte lengths of the pieces of ASCII text that the rule finds full.
wrap_span ascii_piece_lengths();

}  // namespace quarnel

#endif
