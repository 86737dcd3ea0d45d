// Logical lines.
#include "reading/lines.h"

#include <cstdint>
#include <cstring>

#include "base/output.h"
#include "reading/blocks.h"
#include "reading/error_lines.h"

namespace quarnel {

char line[line_size];

static constexpr long wrap_width = 79;
// The offset of the piece being read, and after get_line the length of the logical line.
static long line_ptr;

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one physical line into line at pos, up to and including its LF or until the room is
// full, removes one trailing line end from the string, and returns the string's length counted
// from offset 0, or -1 at the end of the input. A zero byte ends the line's text there.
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
        const std::size_t take = lf != nullptr ? static_cast<const char*>(lf) - src + 1 : avail;
        if (block_zero < block_pos + take) {
            if (text_len == room) text_len = n + (block_zero - block_pos);
            block_zero = find_zero(block_pos + take);
        }
        std::memcpy(dest + n, src, take);
        n += take;
        block_pos += take;
        if (lf != nullptr) break;
    }
    if (n == 0) return -1;
    long len = pos + static_cast<long>(text_len < n ? text_len : n);
    line[len] = '\0';
    if (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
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

// Whether the next physical line begins with "!" or with "l." and a digit: the typesetter starts
// its error lines and line references on a line of their own, so such a line never continues a
// piece.
static bool next_starts_error(std::FILE* stream) {
    const std::size_t avail = look_ahead(stream, 3);
    const char* p = block + block_pos;
    return avail > 0 && (p[0] == '!' || (avail >= 3 && p[0] == 'l' && p[1] == '.' && is_digit(p[2])));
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
    while (len - line_ptr == wrap_width && line[0] != '(' && !next_starts_error(stream)) {
        line_ptr += wrap_width;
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
// not 79 long, fit the line's room, hold no zero byte and do not begin with two blanks. Such
// plain lines are taken from the block where they lie, a batch of them at once; every other line
// goes through get_line. Whether the line from pos to the LF at lf is not plain:
static bool not_plain(std::size_t pos, std::size_t lf) {
    constexpr std::uint16_t two_blanks = 0x2020;
    const std::size_t len = lf - pos;
    std::uint16_t first_two;
    std::memcpy(&first_two, block + pos, sizeof first_two);
    // One test for all the rare cases keeps the loop free of branches that the data decide.
    return (len == static_cast<std::size_t>(wrap_width)) | (len >= line_size - 1) | (block_zero < lf) |
           (first_two == two_blanks);
}

long plain_line() {
    const std::size_t lf = next_bit(lf_bits, block_pos, block_end);
    if (lf == block_end || not_plain(block_pos, lf)) return -1;
    return static_cast<long>(lf - block_pos);
}

// Whether the plain line block[at, lf) is an error line; the digit-colon bits spare the lines
// without a digit before a colon the search for the file:line form.
static bool block_error_line(std::size_t at, std::size_t lf) {
    return block[at] == '!' || (next_bit(digit_colon_bits, at, lf) < lf && is_file_line(block + at, lf - at, nullptr));
}

// The batch's first line is looked at on its own, the rest found from the odd bits.
void pass_plain_batch(int* error_seen) {
    const std::size_t start = block_pos;
    if (start >= lines_end) return;
    const bool stop_at_error = error_seen != nullptr && *error_seen == 0;
    std::size_t lf = next_bit(lf_bits, start, block_end);
    if (not_plain(start, lf)) return;
    if (stop_at_error && block_error_line(start, lf)) *error_seen = 1;
    std::size_t at = lf + 1;
    while ((at = next_bit(odd_bits, at, lines_end)) < lines_end) {
        lf = next_bit(lf_bits, at, block_end);
        if (not_plain(at, lf) || (stop_at_error && block_error_line(at, lf))) break;
        ++at;
    }
    block_pos = at;
}

void unwrap_log(std::FILE* stream) {
    for (;;) {
        const std::size_t from = block_pos;
        pass_plain_batch(nullptr);
        if (block_pos > from) {
            write_out(block + from, block_pos - from);
            continue;
        }
        if (get_line(stream) == 0) break;
        // The terminator's place takes the newline so that the line goes out in one piece.
        line[line_ptr] = '\n';
        write_out(line, static_cast<std::size_t>(line_ptr) + 1);
        line[line_ptr] = '\0';
    }
}

}  // namespace quarnel
