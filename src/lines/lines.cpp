// Logical lines.
#include "lines/lines.h"

#include <cstdint>
#include <cstring>

#include "lines/error_lines.h"
#include "marking/blocks.h"
#include "marking/stops.h"
#include "marking/wrap.h"

namespace quarnel {

char line[line_size];

// The most characters that a logical line holds.
static constexpr std::size_t line_room = line_size - 1;

// The offset of the piece being read, and after get_line the length of the logical line.
static long line_ptr;
// Whether the input's first line, which names the engine and so the wrap rule, is still to be
// read; and the byte lengths of the pieces that the rule may continue.
static bool banner_pending;
static wrap_span continued;

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

void begin_input(bool text_bits) {
    begin_blocks(text_bits);
    choose_wrap_rule("", 0);
    continued = continued_lengths();
    banner_pending = true;
}

// Reads one physical line into line at pos, up to and including its LF or until the room is
// full, removes one trailing line end from the string, and returns the string's length counted
// from offset 0, or -1 at the end of the input. A zero byte ends the line's text there. Where the
// room is none, the piece is empty and the input stays as it is.
static long read_piece(long pos, std::FILE* stream) {
    const std::size_t room = line_size - static_cast<std::size_t>(pos) - 1;
    char* dest = line + pos;
    std::size_t n = 0;
    // The length of the text before the line's first zero byte, once one is met.
    std::size_t text_len = room;
    while (n < room) {
        if (block_pos == block_end && !refill(stream)) break;
        std::size_t avail = block_end - block_pos;
        if (avail > room - n) avail = room - n;
        const char* src = block + block_pos;
        const void* lf = std::memchr(src, '\n', avail);
        const std::size_t take_n = lf != nullptr ? static_cast<const char*>(lf) - src + 1 : avail;
        if (block_zero < block_pos + take_n && text_len == room) text_len = n + (block_zero - block_pos);
        std::memcpy(dest + n, src, take_n);
        n += take_n;
        take(block_pos + take_n);
        if (lf != nullptr) break;
    }
    if (n == 0 && (room != 0 || (block_pos == block_end && !refill(stream)))) return -1;
    long len = pos + static_cast<long>(text_len < n ? text_len : n);
    line[len] = '\0';
    if (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
    // The input's first physical line names the engine that wrote it.
    if (banner_pending) {
        banner_pending = false;
        if (len > pos) choose_wrap_rule(line + pos, static_cast<std::size_t>(len - pos));
        continued = continued_lengths();
        mark_high_bytes(rule_measures_utf8());
    }
    return len;
}

// Removes the first of two blanks that start the piece at pos; returns the new string length.
static long drop_blank(long pos, long len) {
    if (len - pos >= 2 && line[pos] == ' ' && line[pos + 1] == ' ') {
        std::memmove(line + pos, line + pos + 1, static_cast<std::size_t>(len - pos));
        --len;
    }
    return len;
}

// Whether the next physical line starts a logical line of its own whatever came before it: the
// typesetter starts its error lines and line references on a line of their own, and a file name
// that it broke cannot go on with "./", "../" or a drive.
static bool next_starts_own_line(std::FILE* stream) {
    const std::size_t avail = look_ahead(stream, 3);
    const char* p = block + block_pos;
    if (avail == 0) return false;
    if (p[0] == '!' || (avail >= 3 && p[0] == 'l' && p[1] == '.' && is_digit(p[2]))) return true;
    if (!has_anchor(p, avail)) return false;
    // The line as it would be read on its own, with the room of a whole logical line.
    std::size_t n = look_ahead(stream, line_room);
    p = block + block_pos;
    if (n > line_room) n = line_room;
    const void* lf = std::memchr(p, '\n', n);
    if (lf != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
    // A zero byte ends the line's text there.
    if (block_zero < block_pos + n) n = block_zero - block_pos;
    return is_anchored_file_line(p, n);
}

// Whether the piece line[pos, len) goes on on the next physical line: the wrap rule, which may
// ask for the next line's first byte, says so, and that line does not start one of its own. A
// logical line that begins with "(" is never continued, because the typesetter writes many file
// groups on one line.
static bool piece_goes_on(long pos, long len, std::FILE* stream) {
    // A piece that a zero byte made empty, and that took the last piece's CR with it, ends the line.
    if (len <= pos) return false;
    const auto n = static_cast<std::size_t>(len - pos);
    if (n - continued.least > continued.most - continued.least) return false;
    int next = -1;
    if (needs_next_byte(n) && look_ahead(stream, 1) > 0) next = static_cast<unsigned char>(block[block_pos]);
    return piece_continues(line[0], line + pos, n, next) && !next_starts_own_line(stream);
}

char* get_sub_line_at(int pos, std::FILE* stream) {
    if (pos < 0 || static_cast<std::size_t>(pos) >= line_size) return nullptr;
    return read_piece(pos, stream) < 0 ? nullptr : line;
}

int get_line(std::FILE* stream) {
    long len = read_piece(0, stream);
    if (len < 0) return 0;
    len = drop_blank(0, len);
    line_ptr = 0;
    while (piece_goes_on(line_ptr, len, stream)) {
        // The next piece starts where this one ended.
        line_ptr = len;
        const long piece = read_piece(line_ptr, stream);
        if (piece < 0) break;
        len = drop_blank(line_ptr, piece);
    }
    // A zero byte or a CR that follows a full piece can shorten the string below the offset.
    line_ptr = len;
    return 1;
}

std::size_t line_length() { return static_cast<std::size_t>(line_ptr); }

// Most physical lines are logical lines as they stand: they end with a LF inside the block, are
// not as long as a full piece, fit the line's room, hold no zero byte and do not begin with two
// blanks. Such plain lines are taken from the block where they lie, a batch of them at once;
// every other line goes through get_line. Whether the line from pos to the LF at lf is not plain:
//
// The piece block[pos, lf) of a logical line that begins with first may go on: by the wrap rule,
// or because the byte after it, which the rule may ask for, is not in the block yet.
static bool block_piece_goes_on(char first, std::size_t pos, std::size_t lf) {
    const std::size_t n = lf - pos;
    if (n - continued.least > continued.most - continued.least) return false;
    if (lf + 1 >= block_end && needs_next_byte(n)) return true;
    const int next = lf + 1 < block_end ? static_cast<unsigned char>(block[lf + 1]) : -1;
    return piece_continues(first, block + pos, n, next);
}

static bool needs_get_line(std::size_t pos, std::size_t lf) {
    constexpr std::uint16_t two_blanks = 0x2020;
    const std::size_t len = lf - pos;
    std::uint16_t first_two;
    std::memcpy(&first_two, block + pos, sizeof first_two);
    // One test for all the rare cases keeps the loop free of branches that the data decide.
    const bool rare = (len >= line_room) | (block_zero < lf) | (first_two == two_blanks);
    return rare || block_piece_goes_on(block[pos], pos, lf);
}

long plain_line() {
    const std::size_t lf = next_bit(lf_bits, block_pos, block_end);
    if (lf == block_end || needs_get_line(block_pos, lf)) return -1;
    return static_cast<long>(lf - block_pos);
}

long blank_line() {
    const std::size_t lf = next_bit(lf_bits, block_pos, block_end);
    if (lf == block_end || lf - block_pos < 2 || block[block_pos] != ' ' || block[block_pos + 1] != ' ') return -1;
    // The wrap rule sees the line without the dropped blank, and as one that begins with a blank.
    const std::size_t len = lf - block_pos - 1;
    if (lf - block_pos >= line_room || block_zero < lf || block_piece_goes_on(' ', block_pos + 1, lf)) return -1;
    return static_cast<long>(len);
}

// Whether the plain line block[at, lf) is an error line; the digit-colon bits spare the lines
// without a digit before a colon the search for the forms that a line number ends.
static bool block_error_line(std::size_t at, std::size_t lf) {
    return block[at] == '!' ||
           (next_bit(digit_colon_bits, at, lf) < lf && error_line_form(block + at, lf - at) != error_form::none);
}

// The batch's first line is looked at on its own, the rest found from the stop bits.
bool pass_plain_batch(bool find_errors) {
    const std::size_t start = block_pos;
    // The error lines that a line number ends are looked for only while errors are.
    const block_stops stops = stops_of_block(find_errors);
    const std::size_t end = stops.lines_end;
    if (start >= end) return false;
    std::size_t lf = next_bit(lf_bits, start, block_end);
    if (needs_get_line(start, lf)) return false;
    const bool first_is_error = find_errors && block_error_line(start, lf);
    bit_walk walk = walk_bits(stops.bits, lf + 1, end);
    std::size_t at;
    while ((at = next_set(walk)) < end) {
        lf = next_bit(lf_bits, at, block_end);
        if (needs_get_line(at, lf) || (find_errors && block_error_line(at, lf))) break;
    }
    take(at);
    return first_is_error;
}

}  // namespace quarnel
