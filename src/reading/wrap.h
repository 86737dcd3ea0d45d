// The wrap rules: how the engine that wrote a log breaks its long lines into pieces, told from
// the log's first line, and where in a read block the pieces that go on may stand.
#ifndef QUARNEL_READING_WRAP_H
#define QUARNEL_READING_WRAP_H

#include <cstddef>
#include <cstdint>

namespace quarnel {

// Takes the rule of the engine whose banner begins the first physical line s[0, n) of an input;
// a log that names no engine with a rule of its own is read with the 79-byte rule.
void choose_wrap_rule(const char* s, std::size_t n);

// Whether the rule measures UTF-8 text otherwise than by its bytes, and so asks for the bytes from
// 0x80 up to be marked.
bool rule_measures_utf8();

// Whether the piece s[0, n) of a logical line that begins with first goes on on the next
// physical line, whose first byte is next, or -1 when no line follows.
bool piece_continues(char first, const char* s, std::size_t n, int next);

// Whether the answer of piece_continues for a piece of n bytes may hang on the next byte.
bool needs_next_byte(std::size_t n);

// The byte lengths of the pieces that may go on, [least, most]: every other piece ends its line,
// so that a reader needs to look no closer at it.
struct wrap_span {
    std::size_t least;
    std::size_t most;
};
wrap_span continued_lengths();

// Sets stops[0, chunks) to the starts of the lines of block[0, len), as its LF bits lf show
// them, that begin with two blanks (two_blank) or may be pieces that go on; the two chunks after
// them, which a look 128 bytes on reads, are cleared too, within bit_limit. A line whose next byte
// lies past len counts as one that may go on where that byte could make it. high marks the bytes
// from 0x80 up, which a rule that measures UTF-8 text must be given, and any_high says whether
// the block holds one.
void mark_piece_starts(const char* block, std::size_t len, const std::uint64_t* high, bool any_high,
                       const std::uint64_t* lf, const std::uint64_t* two_blank, std::uint64_t* stops,
                       std::size_t bit_limit);

}  // namespace quarnel

#endif
