// The stops of a block.
//
// The line scanner takes the lines between two stops as they stand, a batch at a time, and so
// every line that it must look at closer starts on a stop: a stop too many costs a look, a stop
// too few a wrong line. The stops come from the rows of bits alone, each line looked at once.
#include "marking/stops.h"

#include "base/chars.h"
#include "base/port.h"
#include "marking/bits.h"
#include "marking/blocks.h"
#include "rules/error_forms.h"
#include "rules/wrap.h"

namespace quarnel {

// The block that the reader hands on, which this module reads.
static const marked_block& blk = current_block();

static std::uint64_t stop_bits[bit_chunks];
static std::size_t end_of_lines;
// Whether the block was marked since its stops were built, and whether they were built with the
// candidates, which stand in for a build without them too.
static bool stops_stale = true;
static bool stops_have_candidates;

void block_marked() { stops_stale = true; }

// The start of the line that holds bytes[at], found from the LF bits; no LF lies in [0, from)
// that matters, so the search stops there.
static std::size_t line_start(std::size_t from, std::size_t at) {
    const std::size_t lf = last_bit(blk.rows[row_lf], from, at);
    return lf < at ? lf + 1 : from;
}

// Bit j of the result: a LF w bytes after byte j of chunk c, w from 65 to 127.
static QUARNEL_ALWAYS_INLINE std::uint64_t lf_on(std::size_t c, std::size_t w) {
    return (blk.rows[row_lf][c + 1] >> (w - chunk_size)) | (blk.rows[row_lf][c + 2] << (2 * chunk_size - w));
}

// The starts of the lines in chunk c that begin with two blanks or end a piece of least to most
// bytes on, given the LF bits of the chunk before.
template <std::size_t least, std::size_t most>
static QUARNEL_ALWAYS_INLINE std::uint64_t piece_starts(std::size_t c, std::uint64_t before) {
    std::uint64_t ends = 0;
    for (std::size_t w = least; w <= most; ++w) ends |= lf_on(c, w);
    return ((blk.rows[row_lf][c] << 1) | (before >> (chunk_size - 1))) & (blk.rows[row_two_blanks][c] | ends);
}

// One pass over the chunks without branches, which the compiler can widen.
template <std::size_t least, std::size_t most>
static void mark_starts(std::size_t chunks) {
    if (chunks > 0) stop_bits[0] = piece_starts<least, most>(0, 0);
    for (std::size_t c = 1; c < chunks; ++c) stop_bits[c] = piece_starts<least, most>(c, blk.rows[row_lf][c - 1]);
}

// Sets the stop of the line bytes[start, end) when the rule finds it full, as a piece that begins
// its logical line, or when the byte after it, not read yet, may make the rule do so; the line
// scanner tells whether it goes on.
static void mark_if_continued(std::size_t len, std::size_t start, std::size_t end) {
    const std::size_t n = end - start;
    const bool unread = end + 1 >= len;
    const int next = unread ? -1 : static_cast<unsigned char>(blk.bytes[end + 1]);
    if ((unread && needs_next_byte(n)) || piece_is_full(blk.bytes[start], blk.bytes + start, n, next)) set_bit(stop_bits, start);
}

// The line before the one that begins at h, which the character at h may make go on, for the
// rules that look at it; none when it is the block's first line, which a reader looks at anyway.
static void mark_line_before(std::size_t len, std::size_t h) {
    if (!rule_looks_at_next_byte() || h < 2) return;
    const std::size_t before = h - 1;
    const std::size_t prior = last_bit(blk.rows[row_lf], 0, before);
    if (prior < before) mark_if_continued(len, prior + 1, before);
}

// The offset of the first set bit of bits in [from, limit), or limit, in the sections of the block
// that sections has a bit for, which alone hold such bits.
static std::size_t next_in_sections(std::uint64_t sections, const std::uint64_t* bits, std::size_t from,
                                    std::size_t limit) {
    for (std::size_t at = from; at < limit;) {
        const std::size_t section = at / section_size;
        const std::size_t end = (section + 1) * section_size < limit ? (section + 1) * section_size : limit;
        if (((sections >> section) & 1) != 0) {
            const std::size_t b = next_bit(bits, at, end);
            if (b < end) return b;
        }
        at = end;
    }
    return limit;
}

// The rules that measure UTF-8 text measure a line without a byte from 0x80 up as bytes, and a
// line before one that begins with an ASCII byte as if nothing followed: only the lines that hold
// such a byte, and those before a line that begins with one, are measured. They are found from
// the bits of those bytes, each line once; the block's first line, which a reader looks at anyway,
// is not, nor a line that runs past the block, which is not read whole yet.
static void mark_measured_starts(std::size_t len) {
    for (std::size_t from = 0, h; (h = next_in_sections(blk.high_sections, blk.rows[row_high], from, len)) < len;) {
        const std::size_t before = last_bit(blk.rows[row_lf], from > 0 ? from - 1 : 0, h);
        if (before + 1 == h) mark_line_before(len, h);
        const std::size_t end = next_bit(blk.rows[row_lf], h, len);
        if (end == len) break;
        if (before < h) mark_if_continued(len, before + 1, end);
        from = end + 1;
    }
}

// Sets the stops of the lines that begin with two blanks or may be pieces that go on.
static void mark_piece_starts(std::size_t len, std::size_t chunks) {
    // Lines of ASCII text end a piece at 79 bytes, and at 80 in a LuaTeX log: the lengths are
    // constants of the loop.
    constexpr std::size_t width = wrap_width;
    if (ascii_piece_lengths().most == width + 1)
        mark_starts<width, width + 1>(chunks);
    else
        mark_starts<width, width>(chunks);
    if (!rule_measures_utf8()) return;
    if (high_bytes_marked() && blk.high_sections != 0) mark_measured_starts(len);
    // The block's last line, whose next byte is not read yet, may go on before a character.
    if (len >= 2 && blk.bytes[len - 1] == '\n') {
        const std::size_t before = last_bit(blk.rows[row_lf], 0, len - 1);
        if (before < len - 1) mark_if_continued(len, before + 1, len - 1);
    }
}

// Adds the starts of the lines that may be in an error form found by its line number
// (rules/error_forms.h), which the condenser must look at one by one before the first error line:
// only a digit, a colon and a blank can end such a line's number. Each line is looked at once,
// whatever number of them it holds.
static void mark_candidates(std::size_t len, std::size_t chunks) {
    if (chunks == 0) return;
    std::size_t done = 0;  // the lines before it have been looked at
    const std::uint64_t* const row = blk.rows[row_digit_colon];
    for (std::size_t c = next_chunk_with_bits(row, 0, chunks - 1); c < chunks; c = next_chunk_with_bits(row, c + 1, chunks - 1)) {
        for (std::uint64_t marks = row[c]; marks != 0; marks &= marks - 1) {
            const std::size_t p = c * chunk_size + trailing_zeros(marks);
            if (p < done || !is_digit(blk.bytes[p]) || blk.bytes[p + 2] != ' ') continue;
            set_bit(stop_bits, line_start(done, p));
            done = next_bit(blk.rows[row_lf], p, len) + 1;
        }
    }
}

// A line that fills the line's room leaves at least this many whole chunks after the chunk of the
// LF before it without a LF; a shorter line may too, and is then only looked at more closely.
static constexpr std::size_t long_line_chunks = (line_size - 1) / chunk_size - 1;

// Just after the last LF in the mask of chunk c, which must have one.
static std::size_t after_last_lf(std::size_t c, std::uint64_t mask) {
    return c * chunk_size + chunk_size - leading_zeros(mask);
}

// Adds the start of each line that may fill the line's room: one that runs on for at least
// long_line_chunks chunks without a LF, after a LF in the block. Such a run holds a chunk whose
// number is a multiple of this, so only those are looked at.
static constexpr std::size_t long_line_stride = 128;
static_assert(long_line_stride <= long_line_chunks, "a long run must hold a chunk that is looked at");

static void mark_long_lines(std::size_t chunks) {
    std::size_t done = 0;  // the runs before it have been looked at
    for (std::size_t c = 0; c < chunks; c += long_line_stride) {
        if (blk.rows[row_lf][c] != 0 || c < done) continue;
        std::size_t first = c;
        while (first > 0 && blk.rows[row_lf][first - 1] == 0) --first;
        std::size_t end = c;
        while (end < chunks && blk.rows[row_lf][end] == 0) ++end;
        done = end;
        if (first > 0 && end - first >= long_line_chunks)
            set_bit(stop_bits, after_last_lf(first - 1, blk.rows[row_lf][first - 1]));
    }
}

// The line starts in chunk c: the bytes after its LFs, and its first byte when carry is 1.
static std::uint64_t line_starts(std::size_t c, std::uint64_t carry) { return (blk.rows[row_lf][c] << 1) | carry; }

// Builds the stops of bytes[0, len), each kind from its own rows; out of line, so that asking for
// the stops once they are built costs a test.
QUARNEL_NOINLINE static void mark_stops(std::size_t len, bool candidates) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    mark_piece_starts(len, chunks);
    // The two chunks after the block, which a look 128 bytes on reads.
    stop_bits[chunks] = stop_bits[chunks + 1] = 0;
    if (candidates) mark_candidates(len, chunks);
    mark_long_lines(chunks);
    std::size_t last = chunks;
    while (last > 0 && blk.rows[row_lf][last - 1] == 0) --last;
    end_of_lines = last == 0 ? 0 : after_last_lf(last - 1, blk.rows[row_lf][last - 1]);
    if (blk.rare_sections == 0) return;
    // The byte that begins the lines of a form found by its first byte, "!", is one of the rare
    // bytes at the line starts, where the block's start is one.
    constexpr std::size_t section_chunks = section_size / chunk_size;
    for (std::size_t c = 0; c < chunks; ++c) {
        if (((blk.rare_sections >> (c / section_chunks)) & 1) == 0) {
            c += section_chunks - 1 - c % section_chunks;
            continue;
        }
        const std::uint64_t starts = line_starts(c, c > 0 ? blk.rows[row_lf][c - 1] >> (chunk_size - 1) : 1);
        for (std::uint64_t m = blk.rows[row_rare][c] & starts; m != 0; m &= m - 1) {
            const std::size_t at = c * chunk_size + trailing_zeros(m);
            if (found_so<found_by::first_byte>(blk.bytes[at])) set_bit(stop_bits, at);
        }
    }
    // Every zero byte of a line gives the same start: the search goes on after the line's end.
    for (std::size_t from = 0, z; (z = next_zero(from, len)) < len;) {
        set_bit(stop_bits, line_start(from, z));
        from = next_bit(blk.rows[row_lf], z, len) + 1;
    }
}

block_stops stops_of_block(bool candidates) {
    if (stops_stale || (candidates && !stops_have_candidates)) {
        mark_stops(blk.end, candidates);
        stops_stale = false;
        stops_have_candidates = candidates;
    }
    return {stop_bits, end_of_lines};
}

}  // namespace quarnel
