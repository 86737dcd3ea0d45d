// Logical lines.
#include "lines/lines.h"

#include <cstdint>
#include <cstring>

#include "base/chars.h"
#include "base/port.h"
#include "rules/error_forms.h"
#include "marking/bits.h"
#include "marking/blocks.h"
#include "marking/stops.h"
#include "rules/wrap.h"

namespace quarnel {

// The block that the reader hands on, which this module reads.
static const marked_block& blk = current_block();

char line[line_size];

// The most characters that a logical line holds.
static constexpr std::size_t line_room = line_size - 1;

// The offset of the piece being read, and after get_line the length of the logical line.
static long line_ptr;
// Whether the input's first line, which names the engine and so the wrap rule, is still to be
// read; and the byte lengths of the pieces that the rule may continue.
static bool banner_pending;
static wrap_span full_lengths;
// Whether the condenser reads the batches, which looks for box warnings and error lines in them.
static bool condensing;

// The offsets of the bytes that the lines of the last batch drop, in order.
static constexpr std::size_t drop_room = 256;
static std::size_t dropped_at[drop_room];
static std::size_t drop_count;

void begin_input(bool text_rows) {
    begin_blocks(text_rows);
    choose_wrap_rule("", 0);
    full_lengths = continued_lengths();
    banner_pending = true;
    condensing = text_rows;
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
        if (blk.pos == blk.end && !refill(stream)) break;
        std::size_t avail = blk.end - blk.pos;
        if (avail > room - n) avail = room - n;
        const char* src = blk.bytes + blk.pos;
        const void* lf = std::memchr(src, '\n', avail);
        const std::size_t take_n = lf != nullptr ? static_cast<const char*>(lf) - src + 1 : avail;
        if (blk.zero < blk.pos + take_n && text_len == room) text_len = n + (blk.zero - blk.pos);
        std::memcpy(dest + n, src, take_n);
        n += take_n;
        take(blk.pos + take_n);
        if (lf != nullptr) break;
    }
    if (n == 0 && (room != 0 || (blk.pos == blk.end && !refill(stream)))) return -1;
    long len = pos + static_cast<long>(text_len < n ? text_len : n);
    line[len] = '\0';
    if (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
    // The input's first physical line names the engine that wrote it.
    if (banner_pending) {
        banner_pending = false;
        if (len > pos) choose_wrap_rule(line + pos, static_cast<std::size_t>(len - pos));
        full_lengths = continued_lengths();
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
    const char* p = blk.bytes + blk.pos;
    if (avail == 0) return false;
    if (p[0] == '!' || (avail >= 3 && p[0] == 'l' && p[1] == '.' && is_digit(p[2]))) return true;
    if (!has_anchor(p, avail)) return false;
    // The line as it would be read on its own, with the room of a whole logical line.
    std::size_t n = look_ahead(stream, line_room);
    p = blk.bytes + blk.pos;
    if (n > line_room) n = line_room;
    const void* lf = std::memchr(p, '\n', n);
    if (lf != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
    // A zero byte ends the line's text there.
    if (blk.zero < blk.pos + n) n = blk.zero - blk.pos;
    return is_anchored_file_line(p, n);
}

// The longest extension that a broken file name may end in, after its dot.
static constexpr std::size_t extension_room = 8;

static bool ends_word(char c) { return is_space(c) || c == '(' || c == ')'; }

static bool is_extension_char(char c) { return (c >= 'a' && c <= 'z') || is_digit(c); }

// Whether the first piece s[0, n) of a logical line that begins with "(" ends inside a file name
// that TeX broke there, the next physical line's text being t[0, m). The typesetter writes many
// file groups on one line, so such a line goes on only where its last "(" opens a path without
// whitespace, ")" or a double quote, and the next line, which begins with neither whitespace nor a
// parenthesis, goes on with the name so that its last component ends in an extension: a dot and
// up to eight lower-case letters or digits. The first line that a file writes, a name that ended
// at the break is followed by, makes no such name ("File: ...", "Package: ...", "\c@x=\count266",
// "[1", "<./fig.png>").
static bool name_goes_on(const char* s, std::size_t n, const char* t, std::size_t m) {
    if (m == 0 || ends_word(t[0])) return false;
    std::size_t k = 0;
    while (k < m && !ends_word(t[k])) ++k;
    // The name's end is t[0, k) after the tail of s: its extension, found from the end, may begin
    // in either. It is looked for first, since the lines that follow a name that ended at the
    // break seldom end in one.
    const auto at = [&](std::size_t back) { return back < k ? t[k - 1 - back] : s[n - 1 - (back - k)]; };
    const std::size_t joined = n + k;
    std::size_t ext = 0;
    while (ext < joined && ext <= extension_room && is_extension_char(at(ext))) ++ext;
    if (ext == 0 || ext > extension_room || ext == joined || at(ext) != '.') return false;
    // The tail after the last "(", read from its end.
    std::size_t open = n;
    bool path = false;
    while (open > 0 && s[open - 1] != '(') {
        const char c = s[--open];
        if (is_space(c) || c == ')' || c == '"') return false;
        path |= is_path_separator(c);
    }
    // The extension's dot lies in the tail, which holds no "(".
    return open > 0 && path;
}

// Whether the piece line[pos, len) goes on on the next physical line: the wrap rule, which may
// ask for the next line's first byte, finds it full, that line does not start one of its own,
// and, for the first piece of a line that begins with "(", a file name that TeX broke goes on
// there (name_goes_on).
static bool piece_goes_on(long pos, long len, std::FILE* stream) {
    // A piece that a zero byte made empty, and that took the last piece's CR with it, ends the line.
    if (len <= pos) return false;
    const auto n = static_cast<std::size_t>(len - pos);
    if (n - full_lengths.least > full_lengths.most - full_lengths.least) return false;
    int next = -1;
    if (needs_next_byte(n) && look_ahead(stream, 1) > 0) next = static_cast<unsigned char>(blk.bytes[blk.pos]);
    if (!piece_is_full(line[0], line + pos, n, next)) return false;
    if (line[0] == '(' && pos == 0) {
        // The next line's text as the next piece would hold it, within the room left.
        const std::size_t room = line_room - n;
        std::size_t m = look_ahead(stream, room);
        const char* t = blk.bytes + blk.pos;
        if (m > room) m = room;
        if (const void* lf = std::memchr(t, '\n', m)) m = static_cast<std::size_t>(static_cast<const char*>(lf) - t);
        if (blk.zero < blk.pos + m) m = blk.zero - blk.pos;
        if (!name_goes_on(line, n, t, m)) return false;
    }
    return !next_starts_own_line(stream);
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
// The piece bytes[pos, lf) of a logical line that begins with first may go on: by the wrap rule,
// or because the byte after it, which the rule may ask for, is not in the block yet. A line that
// begins with "(" and whose next line lies whole in the block is told here, the rest by get_line.
static bool block_piece_goes_on(char first, std::size_t pos, std::size_t lf) {
    const std::size_t n = lf - pos;
    if (n - full_lengths.least > full_lengths.most - full_lengths.least) return false;
    if (lf + 1 >= blk.end && needs_next_byte(n)) return true;
    const int next = lf + 1 < blk.end ? static_cast<unsigned char>(blk.bytes[lf + 1]) : -1;
    if (!piece_is_full(first, blk.bytes + pos, n, next)) return false;
    if (first != '(') return true;
    const std::size_t t = lf + 1;
    const std::size_t next_lf = next_bit(blk.rows[row_lf], t, blk.end);
    if (next_lf == blk.end || blk.zero < next_lf || next_lf - t > line_room - n) return true;
    return name_goes_on(blk.bytes + pos, n, blk.bytes + t, next_lf - t);
}

static bool needs_get_line(std::size_t pos, std::size_t lf) {
    constexpr std::uint16_t two_blanks = 0x2020;
    const std::size_t len = lf - pos;
    std::uint16_t first_two;
    std::memcpy(&first_two, blk.bytes + pos, sizeof first_two);
    // One test for all the rare cases keeps the loop free of branches that the data decide.
    const bool rare = (len >= line_room) | (blk.zero < lf) | (first_two == two_blanks);
    return rare || block_piece_goes_on(blk.bytes[pos], pos, lf);
}

// Adds bytes[at] to the bytes that the batch drops; false when it has no room for more.
static bool drop_byte(std::size_t at) {
    if (drop_count == drop_room) return false;
    dropped_at[drop_count++] = at;
    return true;
}

// Whether the physical line bytes[t, lf) starts a logical line of its own, as next_starts_own_line
// tells it with the line in the block.
static bool block_starts_own_line(std::size_t t, std::size_t lf) {
    const char* p = blk.bytes + t;
    const std::size_t avail = blk.end - t;
    if (p[0] == '!' || (avail >= 3 && p[0] == 'l' && p[1] == '.' && is_digit(p[2]))) return true;
    return has_anchor(p, avail) && is_anchored_file_line(p, lf - t < line_room ? lf - t : line_room);
}

// The end of the logical line that begins at the line start at, whose first piece's LF is at
// first_lf, just after the LF of its last piece, when the line lies whole in the block and get_line
// would make it of its bytes as they stand, or by dropping the first of two blanks that begin a
// piece and the LFs that join full pieces: their offsets are added to the dropped bytes. 0 when the
// line must go through get_line: it holds a zero byte, does not fit the room that get_line reads
// its pieces into, runs past the block or needs the byte after it, or the batch has no room for
// more dropped bytes.
static std::size_t block_line_end(std::size_t at, std::size_t first_lf) {
    const std::size_t drops = drop_count;
    bool first_piece = true;
    char first = '\0';
    // The logical line's length before the piece at p, whose LF is at lf.
    std::size_t len = 0;
    for (std::size_t p = at, lf = first_lf;; lf = next_bit(blk.rows[row_lf], p, blk.end)) {
        // read_piece gives a piece the room that the line has left, its LF included.
        if (lf == blk.end || blk.zero < lf || lf - p + 1 > line_room - len) break;
        if (lf - p >= 2 && blk.bytes[p] == ' ' && blk.bytes[p + 1] == ' ') {
            if (!drop_byte(p)) break;
            ++p;
        }
        const std::size_t n = lf - p;
        if (first_piece) first = n > 0 ? blk.bytes[p] : '\0';
        // Whether the piece goes on, as piece_goes_on tells it.
        if (n - full_lengths.least > full_lengths.most - full_lengths.least) return lf + 1;
        int next = -1;
        if (needs_next_byte(n)) {
            if (lf + 1 >= blk.end) break;
            next = static_cast<unsigned char>(blk.bytes[lf + 1]);
        }
        if (!piece_is_full(first, blk.bytes + p, n, next)) return lf + 1;
        const std::size_t t = lf + 1;
        const std::size_t next_lf = t < blk.end ? next_bit(blk.rows[row_lf], t, blk.end) : blk.end;
        if (next_lf == blk.end || blk.zero < next_lf) break;
        if (first_piece && first == '(') {
            const std::size_t room = line_room - n;
            if (!name_goes_on(blk.bytes + p, n, blk.bytes + t, next_lf - t < room ? next_lf - t : room)) return lf + 1;
        }
        if (block_starts_own_line(t, next_lf)) return lf + 1;
        if (!drop_byte(lf)) break;
        len += n;
        p = t;
        first_piece = false;
    }
    drop_count = drops;
    return 0;
}

// Whether the condenser can take the logical line bytes[at, end) in a batch, whose dropped bytes
// are those from dropped_at[from] on: it finds box warnings and, with find_errors, error lines from
// the rows, each in the physical line of its bytes, so none may lie in the line, nor be made by the
// LFs that it drops. No error form begins with a blank, and each is found in one of the ways of the
// contract of error_forms.h: by its first byte, a digit, a colon and a blank, or a "(" that a group
// form's byte follows.
static bool condensable_line(std::size_t at, std::size_t end, std::size_t from, bool find_errors) {
    if (next_bit(blk.rows[row_box], at, end) < end) return false;
    for (std::size_t i = from; i < drop_count; ++i) {
        const std::size_t d = dropped_at[i];
        if (blk.bytes[d] == '\n' && blk.bytes[d - 1] == '\\' && blk.bytes[d + 1] == 'h') return false;
        if (find_errors && blk.bytes[d] == '\n' && is_digit(blk.bytes[d - 1]) && blk.bytes[d + 1] == ':') return false;
    }
    if (!find_errors) return true;
    if (found_so<found_by::first_byte>(blk.bytes[at])) return false;
    if (next_bit(blk.rows[row_digit_colon], at, end) < end) return false;
    for (bit_walk w = walk_bits(blk.rows[row_paren], at, end);;) {
        const std::size_t p = next_set(w);
        if (p == end) return true;
        const char after = blk.bytes[p + 1];
        if (blk.bytes[p] == '(' && (found_so<found_by::group>(after) || after == '\n')) return false;
    }
}

// The end of the line at the line start at, whose first piece's LF is at lf, when the batch can
// take it with bytes dropped, or as it stands, else 0.
QUARNEL_NOINLINE static std::size_t dropping_line_end(std::size_t at, std::size_t lf, bool find_errors) {
    const std::size_t from = drop_count;
    const std::size_t end = block_line_end(at, lf);
    if (end == 0 || drop_count == from || !condensing || condensable_line(at, end, from, find_errors)) return end;
    drop_count = from;
    return 0;
}

// The end of the line at the line start at when the batch can take it, else 0. A line that is
// plain for the reasons that cost least to tell is told first: it is shorter than any piece that
// the wrap rule may continue, or longer, and none of the rare cases of needs_get_line holds. Most
// stops are such lines, which a LF 79 bytes on makes stops.
static QUARNEL_ALWAYS_INLINE std::size_t taken_line_end(std::size_t at, bool find_errors) {
    constexpr std::uint16_t two_blanks = 0x2020;
    const std::size_t lf = next_bit(blk.rows[row_lf], at, blk.end);
    const std::size_t len = lf - at;
    std::uint16_t first_two;
    std::memcpy(&first_two, blk.bytes + at, sizeof first_two);
    const bool rare = (len >= line_room) | (blk.zero < lf) | (first_two == two_blanks) |
                      (len - full_lengths.least <= full_lengths.most - full_lengths.least);
    if (!rare) return lf + 1;
    // No line that holds a zero byte or fills the line's room lies whole in the block.
    return ((len >= line_room) | (blk.zero < lf)) ? 0 : dropping_line_end(at, lf, find_errors);
}

long plain_line() {
    const std::size_t lf = next_bit(blk.rows[row_lf], blk.pos, blk.end);
    if (lf == blk.end || needs_get_line(blk.pos, lf)) return -1;
    return static_cast<long>(lf - blk.pos);
}

long blank_line(bool find_errors) {
    const std::size_t lf = next_bit(blk.rows[row_lf], blk.pos, blk.end);
    if (lf == blk.end || lf - blk.pos < 2 || blk.bytes[blk.pos] != ' ' || blk.bytes[blk.pos + 1] != ' ') return -1;
    // The wrap rule sees the line without the dropped blank, and as one that begins with a blank.
    const std::size_t len = lf - blk.pos - 1;
    if (lf - blk.pos >= line_room || blk.zero < lf || block_piece_goes_on(' ', blk.pos + 1, lf)) return -1;
    if (find_errors && next_bit(blk.rows[row_digit_colon], blk.pos, lf) < lf &&
        lua_error_after_close(blk.bytes + blk.pos + 1, len) != 0)
        return -1;
    return static_cast<long>(len);
}

// What the condenser must know of a plain line before the first error line: whether it is an
// error line, or holds a Lua error after a ")" (rules/error_forms.h), which the condenser splits there
// and so takes through get_line.
enum class line_kind { plain, error, split };

// The kind of the plain line bytes[at, lf), as the forms found by a line's first byte or by its line
// number tell it (rules/error_forms.h): the digit-colon row spares the lines without a digit before
// a colon the search for the forms that a line number ends. The forms found by a group the
// condenser finds itself.
static line_kind block_line_kind(std::size_t at, std::size_t lf) {
    const char first = blk.bytes[at];
    const bool numbered = next_bit(blk.rows[row_digit_colon], at, lf) < lf;
    if (!numbered && !found_so<found_by::first_byte>(first)) return line_kind::plain;
    // The split goes first: a Lua error after a ")" may make the line look like a file:line line.
    if (numbered && lua_error_after_close(blk.bytes + at, lf - at) != 0) return line_kind::split;
    return error_line_form(blk.bytes + at, lf - at) != error_form::none ? line_kind::error : line_kind::plain;
}

// The batch's first line is looked at on its own, the rest found from the stop bits; a line that
// get_line would make of more than its bytes as they stand is taken with bytes dropped when it can
// be.
plain_batch pass_plain_batch(bool find_errors) {
    const std::size_t start = blk.pos;
    drop_count = 0;
    // The error lines that a line number ends are looked for only while errors are.
    const block_stops stops = stops_of_block(find_errors);
    const std::size_t end = stops.lines_end;
    if (start >= end) return {start, false, dropped_at, 0};
    // Just after the last line taken.
    std::size_t taken = taken_line_end(start, find_errors);
    if (taken == 0) return {start, false, dropped_at, 0};
    // A line that drops bytes is no error line.
    line_kind first = line_kind::plain;
    if (find_errors && drop_count == 0) {
        first = block_line_kind(start, taken - 1);
        if (first == line_kind::split) return {start, false, dropped_at, 0};
    }
    bit_walk walk = walk_bits(stops.bits, taken, end);
    std::size_t at;
    while ((at = next_set(walk)) < end) {
        // The stops of the pieces that a line taken joins.
        if (at < taken) continue;
        const std::size_t drops = drop_count;
        const std::size_t line_end = taken_line_end(at, find_errors);
        if (line_end == 0) break;
        if (find_errors && drop_count == drops && block_line_kind(at, line_end - 1) != line_kind::plain) break;
        taken = line_end;
    }
    take(at);
    return {at, first == line_kind::error, dropped_at, drop_count};
}

}  // namespace quarnel
