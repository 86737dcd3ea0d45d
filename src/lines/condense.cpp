// The condensed text.
#include "lines/condense.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "lines/keep.h"
#include "lines/lines.h"
#include "marking/bits.h"
#include "marking/blocks.h"
#include "rules/error_forms.h"

namespace quarnel {

// The block that the reader hands on, which this module reads.
static const marked_block& blk = current_block();

// A report keeps at most text_size characters of the text, which it makes room for only when the
// text is full: twice that room leaves at least text_size characters between two such times.
static constexpr std::size_t report_room = 2 * text_size;

char text[report_room + 1];
static std::size_t text_ptr;
// The most characters that the text may hold: text_size for the display, report_room for a report.
static std::size_t text_limit;
static bool for_report_text;

static constexpr char box_warning[] = "full \\hbox";
static constexpr char unbalanced_warning[] = "Warning: unbalanced ) found\n";
static constexpr char overflow_message[] = "Error: text buffer overflow\n";

// The input being condensed, which an overflow reads on to its end when it is a pipe, so that its
// writer is not cut off.
static std::FILE* condensed_stream;
// How often the text has been made to keep only what a report can use.
static unsigned times_kept;

[[noreturn]] static void overflow() {
    flush_out();
    std::fputs(overflow_message, stderr);
    drain_input(condensed_stream);
    end_run(1);
}

// The offsets of the text's "(" characters, in order, so that a ")" takes the last of them without
// a search. From the first error line on, where no ")" closes a group, "(" goes into the text
// uncounted.
static std::uint32_t group_starts[report_room];
static std::size_t groups;

// The condenser's state for the input being read.
static int error_seen;
static int skip_count;

// Makes room for n more characters before a report's text is appended to: when they would not fit,
// the text keeps only what a report can use, and overflows when that passes text_size.
static void make_room(std::size_t n) {
    if (!for_report_text || n <= text_limit - text_ptr) return;
    text_ptr = keep_for_report(text, text_ptr, group_starts, groups, error_seen != 0);
    if (error_seen != 0) groups = 0;
    ++times_kept;
    if (text_ptr > text_size) overflow();
}

// Appends n characters, none of them a group-closing ")"; the caller counts any "(" among them.
static void append_bytes(const char* chars, std::size_t n) {
    if (n > text_limit - text_ptr) overflow();
    std::memcpy(text + text_ptr, chars, n);
    text_ptr += n;
}

// Appends n characters, none of them a group-closing ")", and counts the "(" among them.
static void append_with_opens(const char* chars, std::size_t n) {
    if (n > text_limit - text_ptr) overflow();
    for (const char* p = chars; (p = static_cast<const char*>(std::memchr(p, '(', chars + n - p))) != nullptr; ++p)
        group_starts[groups++] = static_cast<std::uint32_t>(text_ptr + static_cast<std::size_t>(p - chars));
    append_bytes(chars, n);
}

// Closes the group of the last "(" in the text; only before the first error line, while every "("
// of the text is counted.
static void close_group() {
    if (groups > 0) {
        text_ptr = group_starts[--groups];
        return;
    }
    text_ptr = 0;
    write_out(unbalanced_warning, sizeof unbalanced_warning - 1);
}

// Appends n characters of the text that a line contributes, closing a group at each ")" unless
// an error line has been seen.
static void add_chars(const char* p, std::size_t n, int error_seen) {
    const char* end = p + n;
    if (error_seen != 0) {
        append_bytes(p, n);
        return;
    }
    const void* close;
    while ((close = std::memchr(p, ')', static_cast<std::size_t>(end - p))) != nullptr) {
        append_with_opens(p, static_cast<std::size_t>(static_cast<const char*>(close) - p));
        close_group();
        p = static_cast<const char*>(close) + 1;
    }
    append_with_opens(p, static_cast<std::size_t>(end - p));
}

// Whether s[0, n) mentions a horizontal box warning. Backslashes are rarer in a log than the
// letters of the phrase, so the search steps from one backslash to the next.
static bool has_box_warning(const char* s, std::size_t n) {
    constexpr std::size_t lead = 5;  // "full " before the backslash
    constexpr std::size_t tail = 5;  // "\hbox" from the backslash on
    if (n < lead + tail) return false;
    const char* p = s + lead;
    const char* last = s + n - tail;
    while (p <= last && (p = static_cast<const char*>(std::memchr(p, '\\', last - p + 1))) != nullptr) {
        if (std::memcmp(p - lead, box_warning, sizeof box_warning - 1) == 0) return true;
        ++p;
    }
    return false;
}

// Handles one logical line of len characters. Before the first error line, a Lua error that
// follows a ")" of the line starts a line of its own there, the first error line, and the line's
// text before it is condensed as any line's.
static void condense_line(const char* p, std::size_t len) {
    make_room(len + 2);
    if (has_box_warning(p, len)) skip_count = 2;
    if (skip_count != 0) {
        // A dropped line is an error line only by its start.
        if (error_seen == 0 && error_line_form(p, len) != error_form::none) error_seen = 1;
        --skip_count;
        return;
    }
    if (error_seen == 0) {
        if (const std::size_t lua = lua_error_after_close(p, len); lua != 0) {
            add_chars(p, lua, 0);
            append_bytes("\n", 1);
            p += lua;
            len -= lua;
            error_seen = 1;
        } else if (error_line_form(p, len) != error_form::none) {
            error_seen = 1;
        }
    }
    add_chars(p, len, error_seen);
    append_bytes("\n", 1);
}

// The offset of the first box warning in bytes[from, to), or to; found from the box bits.
static std::size_t block_box_warning(std::size_t from, std::size_t to) {
    constexpr std::size_t lead = 5;  // "full " before the backslash
    constexpr std::size_t tail = 5;  // "\hbox" from the backslash on
    if (to - from < lead + tail) return to;
    const std::size_t last = to - tail + 1;
    for (std::size_t p = from + lead; (p = next_bit(blk.rows[row_box], p, last)) < last; ++p)
        if (std::memcmp(blk.bytes + p - lead, box_warning, sizeof box_warning - 1) == 0) return p - lead;
    return to;
}

// Room for the groups that open in one stretch of the block and are still open; with more, the
// stretch so far goes to the text, where close_group finds them.
static constexpr std::size_t open_room = 64;
static std::size_t open_offsets[open_room];

// Counts the first depth groups of open_offsets, whose "(" are in the text now, as the text's own.
static void count_opens(std::size_t depth) {
    for (std::size_t i = 0; i < depth; ++i) group_starts[groups++] = static_cast<std::uint32_t>(open_offsets[i]);
}

// The line of bytes[from, to) that holds the "(" at p: its start and the LF that ends it.
struct block_line {
    std::size_t start;
    std::size_t lf;
};
static block_line line_around(std::size_t from, std::size_t p) {
    const std::size_t lf = last_bit(blk.rows[row_lf], from, p);
    return {lf < p ? lf + 1 : from, next_bit(blk.rows[row_lf], p, blk.end)};
}

// Whether the line l is an error line that a group form finds (a driver's failure, "Error 256
// (driver return code) ..."), whose first "(" opens its message; no stop shows such a line.
static bool is_group_form_line(block_line l) {
    const error_form form = error_line_form(blk.bytes + l.start, l.lf - l.start);
    return form != error_form::none && rule_of(form).found == found_by::group;
}

// Appends bytes[from, to), closing a group at each ")" unless an error line has been seen, up to
// the first error line that a group form finds; returns where it stopped.
// Most groups close in the stretch they open in, so their bytes are never copied: the text is kept
// as if bytes[from, p) had been appended, with the bytes from out on still in the block, and each
// "(" of the stretch still open is kept as the offset it would have in the text.
static std::size_t block_add_chars(std::size_t from, std::size_t to) {
    make_room(to - from);
    if (error_seen != 0) {
        append_bytes(blk.bytes + from, to - from);
        return to;
    }
    std::size_t out = from;
    std::size_t depth = 0;
    // The lines before it have been looked at for a group form: each line once, at the first "("
    // followed by a group form's byte, which in such a line is its first "(".
    std::size_t looked_to = from;
    bit_walk parens = walk_bits(blk.rows[row_paren], from, to);
    for (std::size_t p; (p = next_set(parens)) < to;) {
        if (blk.bytes[p] == '(') {
            if (p >= looked_to && found_so<found_by::group>(blk.bytes[p + 1])) {
                const block_line l = line_around(from, p);
                looked_to = l.lf;
                // Every "(" before the line's first has been taken: the text goes up to the line.
                if (is_group_form_line(l)) {
                    to = l.start;
                    break;
                }
            }
            if (depth == open_room) {
                append_bytes(blk.bytes + out, p - out);
                count_opens(depth);
                out = p;
                depth = 0;
            }
            open_offsets[depth++] = text_ptr + (p - out);
            continue;
        }
        // The text would reach this length before the ")" shortened it.
        if (p - out > text_limit - text_ptr) overflow();
        if (depth == 0) {
            // No "(" lies between out and p (each one there was closed, and out moved past it),
            // so the ")" would take those bytes away with its group: they are not copied at all.
            close_group();
        } else if (const std::size_t open = open_offsets[--depth]; open >= text_ptr) {
            append_bytes(blk.bytes + out, open - text_ptr);
        } else {
            text_ptr = open;
        }
        out = p + 1;
    }
    append_bytes(blk.bytes + out, to - out);
    count_opens(depth);
    return to;
}

// Condenses the batch of plain lines bytes[from, to), none of them an error line but perhaps the
// first, or one that a group form finds, after which the batch goes on as the text after the first
// error line. Each box warning's line and the lines it drops go one by one; the batch goes on after
// them rather than being marked and searched again, so that no byte is searched for a warning
// more than twice. When the dropping runs past the batch, pos is left at the batch's end
// with skip_count set.
static void condense_batch(std::size_t from, std::size_t to) {
    while (from < to) {
        const std::size_t at = block_box_warning(from, to);
        const std::size_t lf = at < to ? last_bit(blk.rows[row_lf], from, at) : to;
        const std::size_t box_line = at == to ? to : lf < at ? lf + 1 : from;
        const std::size_t stop = block_add_chars(from, box_line);
        if (stop < box_line) {
            error_seen = 1;
            from = stop;
            continue;
        }
        if (at == to) break;
        take(box_line);
        do {
            const std::size_t len = next_bit(blk.rows[row_lf], blk.pos, to) - blk.pos;
            condense_line(blk.bytes + blk.pos, len);
            take(blk.pos + len + 1);
        } while (skip_count > 0 && blk.pos < to);
        from = blk.pos;
    }
    take(to);
}

void begin_condensing(std::FILE* stream, bool for_report) {
    text_ptr = 0;
    groups = 0;
    error_seen = 0;
    skip_count = 0;
    times_kept = 0;
    for_report_text = for_report;
    condensed_stream = stream;
    text_limit = for_report ? report_room : text_size;
}

condensed_text condensed() { return {text, text_ptr, error_seen != 0, times_kept}; }

// Condenses the next batch or line; false at the end of the input.
static bool condense_step() {
    const std::size_t from = blk.pos;
    if (skip_count == 0) {
        const plain_batch batch = pass_plain_batch(error_seen == 0);
        if (batch.first_is_error) error_seen = 1;
        if (batch.end > from) {
            condense_batch(from, batch.end);
            return true;
        }
        if (const long len = blank_line(error_seen == 0); len >= 0) {
            take(from + 1);
            condense_batch(from + 1, from + 1 + static_cast<std::size_t>(len) + 1);
            return true;
        }
    } else {
        // Lines dropped after a box warning go one at a time.
        const long len = plain_line();
        if (len >= 0) {
            condense_line(blk.bytes + from, static_cast<std::size_t>(len));
            take(from + static_cast<std::size_t>(len) + 1);
            return true;
        }
    }
    if (get_line(condensed_stream) == 0) return false;
    condense_line(line, line_length());
    return true;
}

bool condense_more() {
    if (error_seen != 0) return condense_step();
    while (error_seen == 0)
        if (!condense_step()) return false;
    return true;
}

void end_condensing() { text[text_ptr] = '\0'; }

void condense_log(std::FILE* stream) {
    begin_condensing(stream, false);
    while (condense_step()) {
    }
    end_condensing();
}

}  // namespace quarnel
