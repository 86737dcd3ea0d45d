// The wrap rules: how the engine that wrote a log breaks its long lines into pieces, told from
// the log's first line.
#ifndef QUARNEL_MARKING_WRAP_H
#define QUARNEL_MARKING_WRAP_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// The columns of a log's line, at which every rule breaks a line of ASCII text.
constexpr std::size_t wrap_width = 79;

// Takes the rule of the engine whose banner begins the first physical line s[0, n) of an input;
// a log that names no engine with a rule of its own is read with the 79-byte rule.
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

// The byte lengths of the pieces that may go on, [least, most]: every other piece ends its line,
// so that a reader needs to look no closer at it.
struct wrap_span {
    std::size_t least;
    std::size_t most;
};
wrap_span continued_lengths();

// Whether the rule may ask for the byte after a piece's line end, for a piece before a line that
// begins with a byte from 0x80 up.
bool rule_looks_at_next_byte();

// The byte lengths of the pieces of ASCII text that the rule continues.
wrap_span ascii_piece_lengths();

}  // namespace quarnel

#endif
