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

// The text that the batches have given and that is not copied yet, which follows text[0,
// text_ptr): runs of the block's bytes, held_bytes of them in all. Most groups close in the block
// they open in, so their bytes are never copied; the runs are copied to the text before anything
// reads it or the block is read again (flush_text).
struct block_run {
    std::size_t from;
    std::size_t to;
};
static constexpr std::size_t run_room = 512;
static block_run runs[run_room];
static std::size_t run_count;
static std::size_t held_bytes;

// Groups whose "(" is in the runs and that are still open: the offset that each "(" has in the
// text, the run that holds it (run_count while that is the one being taken) and its offset in the
// block. With more of them than this, the runs so far go to the text, where close_group finds them.
static constexpr std::size_t open_room = 64;
static std::size_t open_offsets[open_room];
static std::size_t open_runs[open_room];
static std::size_t open_at[open_room];
static std::size_t open_count;

static void flush_text();

// Makes the text keep only what a report can use, and overflows when that passes text_size.
QUARNEL_NOINLINE static void keep_text() {
    flush_text();
    text_ptr = keep_for_report(text, text_ptr, group_starts, groups, error_seen != 0);
    if (error_seen != 0) groups = 0;
    ++times_kept;
    if (text_ptr > text_size) overflow();
}

// Makes room for n more characters before a report's text is appended to: when they would not fit,
// the text keeps only what a report can use.
static void make_room(std::size_t n) {
    if (for_report_text && n > text_limit - text_ptr - held_bytes) keep_text();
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
    flush_text();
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

// Copies the runs, and the one being taken, bytes[from, to), to the text, whose "(" of the groups
// still open are then the text's own.
static void copy_runs(std::size_t from, std::size_t to) {
    for (std::size_t i = 0; i < run_count; ++i) append_bytes(blk.bytes + runs[i].from, runs[i].to - runs[i].from);
    append_bytes(blk.bytes + from, to - from);
    for (std::size_t i = 0; i < open_count; ++i) group_starts[groups++] = static_cast<std::uint32_t>(open_offsets[i]);
    run_count = open_count = held_bytes = 0;
}

static void flush_text() {
    if (run_count != 0 || open_count != 0) copy_runs(0, 0);
}

// The bytes that the lines of the batch being condensed drop (lines.h): batch_drops[next_drop,
// drop_end) are still ahead.
static const std::size_t* batch_drops;
static std::size_t next_drop;
static std::size_t drop_end;

// The offset of the next byte that the batch drops, or SIZE_MAX.
static std::size_t next_dropped() { return next_drop < drop_end ? batch_drops[next_drop] : SIZE_MAX; }

// Appends bytes[from, to) but for the bytes that the batch drops there; none of them a
// group-closing ")".
static void append_kept(std::size_t from, std::size_t to) {
    for (std::size_t d; (d = next_dropped()) < to; ++next_drop) {
        append_bytes(blk.bytes + from, d - from);
        from = d + 1;
    }
    append_bytes(blk.bytes + from, to - from);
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
// the first error line that a group form finds; returns where it stopped. Before the first error
// line the bytes go to the runs, up to each byte that the batch drops and each ")", which takes the
// text back to its group's "(": to that "(" in the runs, which is cut there, or, for a group that
// opened before them, to the text's own, with the runs gone.
static std::size_t block_add_chars(std::size_t from, std::size_t to) {
    make_room(to - from);
    if (error_seen != 0) {
        flush_text();
        append_kept(from, to);
        return to;
    }
    // The run being taken begins at out: the last run goes on when the bytes follow it.
    std::size_t out = from;
    if (run_count > 0 && runs[run_count - 1].to == from) {
        out = runs[--run_count].from;
        held_bytes -= from - out;
    }
    // The runs' state in locals, which the loop's stores cannot change, so that they stay in
    // registers; the calls that read it have it written back first.
    std::size_t held = held_bytes;
    std::size_t nruns = run_count;
    std::size_t nopens = open_count;
    const auto copy = [&](std::size_t a, std::size_t b) {
        held_bytes = held;
        run_count = nruns;
        open_count = nopens;
        copy_runs(a, b);
        held = nruns = nopens = 0;
    };
    // Adds bytes[a, b) to the runs, or copies them to the text with the runs when those are full.
    const auto add = [&](std::size_t a, std::size_t b) {
        if (a == b) return;
        if (nruns == run_room) {
            copy(a, b);
            return;
        }
        runs[nruns++] = {a, b};
        held += b - a;
    };
    std::size_t dropped = next_dropped();
    // The lines before it have been looked at for a group form: each line once, at the first "("
    // followed by a group form's byte, which in such a line is its first "(".
    std::size_t looked_to = from;
    bit_walk parens = walk_bits(blk.rows[row_paren], from, to);
    for (std::size_t p; (p = next_set(parens)) < to;) {
        for (; dropped < p; dropped = (++next_drop, next_dropped())) {
            add(out, dropped);
            out = dropped + 1;
        }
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
            if (nopens == open_room || nruns == run_room) {
                copy(out, p);
                nopens = 0;  // as copy left it, which bounds the stores below
                out = p;
            }
            open_offsets[nopens] = text_ptr + held + (p - out);
            open_runs[nopens] = nruns;
            open_at[nopens++] = p;
            continue;
        }
        // The text would reach this length before the ")" shortened it. The runs alone may
        // already pass the limit, at a byte that the batch drops, so held is not subtracted.
        if (held + (p - out) > text_limit - text_ptr) overflow();
        if (nopens == 0) {
            close_group();
            nruns = held = 0;
        } else {
            // The runs after the one that holds the "(" go, and that one ends there.
            const std::size_t g = --nopens;
            const std::size_t r = open_runs[g];
            const std::size_t start = r < nruns ? runs[r].from : out;
            nruns = r;
            if (open_at[g] > start) runs[nruns++] = {start, open_at[g]};
            held = open_offsets[g] - text_ptr;
        }
        out = p + 1;
    }
    for (; dropped < to; dropped = (++next_drop, next_dropped())) {
        add(out, dropped);
        out = dropped + 1;
    }
    add(out, to);
    held_bytes = held;
    run_count = nruns;
    open_count = nopens;
    if (held_bytes > text_limit - text_ptr) overflow();
    return to;
}

// Condenses the batch of plain lines bytes[from, to), none of them an error line but perhaps the
// first, or one that a group form finds, after which the batch goes on as the text after the first
// error line; the bytes at drops[0, n) are not the lines'. Each box warning's line and the lines it
// drops go one by one; the batch goes on after them rather than being marked and searched again, so
// that no byte is searched for a warning more than twice. When the dropping runs past the batch, pos
// is left at the batch's end with skip_count set.
static void condense_batch(std::size_t from, std::size_t to, const std::size_t* drops, std::size_t n) {
    batch_drops = drops;
    next_drop = 0;
    drop_end = n;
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
            std::size_t end = next_bit(blk.rows[row_lf], blk.pos, to);
            if (next_dropped() > end) {
                condense_line(blk.bytes + blk.pos, end - blk.pos);
            } else {
                // A line that drops bytes, which only a box warning's line drops here: it holds no
                // box warning and is no error line, so it goes whole, to the LF that it keeps.
                for (std::size_t d; (d = next_dropped()) <= end; ++next_drop)
                    if (d == end) end = next_bit(blk.rows[row_lf], end + 1, to);
                --skip_count;
            }
            take(end + 1);
        } while (skip_count > 0 && blk.pos < to);
        from = blk.pos;
    }
    take(to);
}

void begin_condensing(std::FILE* stream, bool for_report) {
    text_ptr = 0;
    groups = 0;
    run_count = held_bytes = open_count = 0;
    error_seen = 0;
    skip_count = 0;
    times_kept = 0;
    for_report_text = for_report;
    condensed_stream = stream;
    text_limit = for_report ? report_room : text_size;
}

condensed_text condensed() {
    flush_text();
    return {text, text_ptr, error_seen != 0, times_kept};
}

// Condenses the next batch or line; false at the end of the input.
static bool condense_step() {
    const std::size_t from = blk.pos;
    if (skip_count == 0) {
        const plain_batch batch = pass_plain_batch(error_seen == 0);
        if (batch.first_is_error) error_seen = 1;
        if (batch.end > from) {
            condense_batch(from, batch.end, batch.dropped, batch.drops);
            return true;
        }
        if (const long len = blank_line(error_seen == 0); len >= 0) {
            take(from + 1);
            condense_batch(from + 1, from + 1 + static_cast<std::size_t>(len) + 1, nullptr, 0);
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
    // The block is read again for the line.
    flush_text();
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

void end_condensing() {
    flush_text();
    text[text_ptr] = '\0';
}

void condense_log(std::FILE* stream) {
    begin_condensing(stream, false);
    while (condense_step()) {
    }
    end_condensing();
}

}  // namespace quarnel
