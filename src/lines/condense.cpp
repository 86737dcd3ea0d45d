// The condensed text.
#include "lines/condense.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "lines/error_lines.h"
#include "lines/keep.h"
#include "lines/lines.h"
#include "marking/blocks.h"

namespace quarnel {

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
static std::FILE* input;

[[noreturn]] static void overflow() {
    flush_out();
    std::fputs(overflow_message, stderr);
    drain_input(input);
    end_run(1);
}

// The offsets of the text's "(" characters, in order, so that a ")" takes the last of them without
// a search. From the first error line on, where no ")" closes a group, "(" goes into the text
// uncounted.
static std::uint32_t group_starts[report_room];
static std::size_t groups;

// The condenser's state for the input being read.
static int error_seen;
static int skip;

// Makes room for n more characters before a report's text is appended to: when they would not fit,
// the text keeps only what a report can use, and overflows when that passes text_size.
static void make_room(std::size_t n) {
    if (!for_report_text || n <= text_limit - text_ptr) return;
    text_ptr = keep_for_report(text, text_ptr, group_starts, groups, error_seen != 0);
    if (error_seen != 0) groups = 0;
    begin_watch();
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
    if (has_box_warning(p, len)) skip = 2;
    if (skip != 0) {
        // A dropped line is an error line only by its start.
        if (error_seen == 0 && error_line_form(p, len) != error_form::none) error_seen = 1;
        --skip;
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

// The offset of the first box warning in block[from, to), or to; found from the box bits.
static std::size_t block_box_warning(std::size_t from, std::size_t to) {
    constexpr std::size_t lead = 5;  // "full " before the backslash
    constexpr std::size_t tail = 5;  // "\hbox" from the backslash on
    if (to - from < lead + tail) return to;
    const std::size_t last = to - tail + 1;
    for (std::size_t p = from + lead; (p = next_bit(box_bits, p, last)) < last; ++p)
        if (std::memcmp(block + p - lead, box_warning, sizeof box_warning - 1) == 0) return p - lead;
    return to;
}

// Room for the groups that open in one stretch of the block and are still open; with more, the
// stretch so far goes to the text, where close_group finds them.
static constexpr std::size_t open_room = 64;
static std::size_t opens[open_room];

// Counts the first depth groups of opens, whose "(" are in the text now, as the text's own.
static void count_opens(std::size_t depth) {
    for (std::size_t i = 0; i < depth; ++i) group_starts[groups++] = static_cast<std::uint32_t>(opens[i]);
}

// Appends block[from, to), closing a group at each ")" unless an error line has been seen. Most
// groups close in the stretch they open in, so their bytes are never copied: the text is kept as
// if block[from, p) had been appended, with the bytes from out on still in the block, and each
// "(" of the stretch still open is kept as the offset it would have in the text.
static void block_add_chars(std::size_t from, std::size_t to) {
    make_room(to - from);
    if (error_seen != 0) {
        append_bytes(block + from, to - from);
        return;
    }
    std::size_t out = from;
    std::size_t depth = 0;
    bit_walk parens = walk_bits(paren_bits, from, to);
    for (std::size_t p; (p = next_set(parens)) < to;) {
        if (block[p] == '(') {
            if (depth == open_room) {
                append_bytes(block + out, p - out);
                count_opens(depth);
                out = p;
                depth = 0;
            }
            opens[depth++] = text_ptr + (p - out);
            continue;
        }
        // The text would reach this length before the ")" shortened it.
        if (p - out > text_limit - text_ptr) overflow();
        if (depth == 0) {
            // No "(" lies between out and p (each one there was closed, and out moved past it),
            // so the ")" would take those bytes away with its group: they are not copied at all.
            close_group();
        } else if (const std::size_t open = opens[--depth]; open >= text_ptr) {
            append_bytes(block + out, open - text_ptr);
        } else {
            text_ptr = open;
        }
        out = p + 1;
    }
    append_bytes(block + out, to - out);
    count_opens(depth);
}

// Condenses the batch of plain lines block[from, to), none of them an error line but perhaps the
// first. Each box warning's line and the lines it drops go one by one; the batch goes on after
// them rather than being marked and searched again, so that no byte is searched for a warning
// more than twice. When the dropping runs past the batch, block_pos is left at the batch's end
// with skip set.
static void condense_batch(std::size_t from, std::size_t to) {
    while (from < to) {
        const std::size_t at = block_box_warning(from, to);
        if (at == to) {
            block_add_chars(from, to);
            break;
        }
        const std::size_t lf = last_bit(lf_bits, from, at);
        const std::size_t box_line = lf < at ? lf + 1 : from;
        block_add_chars(from, box_line);
        take(box_line);
        do {
            const std::size_t len = next_bit(lf_bits, block_pos, to) - block_pos;
            condense_line(block + block_pos, len);
            take(block_pos + len + 1);
        } while (skip > 0 && block_pos < to);
        from = block_pos;
    }
    take(to);
}

bool condense_log(std::FILE* stream, bool for_report) {
    text_ptr = 0;
    groups = 0;
    error_seen = 0;
    skip = 0;
    for_report_text = for_report;
    input = stream;
    text_limit = for_report ? report_room : text_size;
    begin_watch();
    bool complete = false;
    for (;;) {
        // Once an error line is in, the text only grows, and the report is complete as soon as
        // its context is.
        if (for_report && error_seen != 0 && report_complete(text, text_ptr)) {
            complete = true;
            break;
        }
        const std::size_t from = block_pos;
        if (skip == 0) {
            if (pass_plain_batch(error_seen == 0)) error_seen = 1;
            if (block_pos > from) {
                condense_batch(from, block_pos);
                continue;
            }
            if (const long len = blank_line(error_seen == 0); len >= 0) {
                take(from + 1);
                condense_batch(from + 1, from + 1 + static_cast<std::size_t>(len) + 1);
                continue;
            }
        } else {
            // Lines dropped after a box warning go one at a time.
            const long len = plain_line();
            if (len >= 0) {
                condense_line(block + from, static_cast<std::size_t>(len));
                take(from + static_cast<std::size_t>(len) + 1);
                continue;
            }
        }
        if (get_line(stream) == 0) break;
        condense_line(line, line_length());
    }
    text[text_ptr] = '\0';
    return complete;
}

}  // namespace quarnel
