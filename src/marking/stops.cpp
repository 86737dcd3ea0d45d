// The stops of a block.
//
// The line scanner takes the lines between two stops as they stand, a batch at a time, and so
// every line that it must look at closer starts on a stop: a stop too many costs a look, a stop
// too few a wrong line. The stops come from the rows of bits alone, each line looked at once.
#include "marking/stops.h"

#include "base/chars.h"
#include "base/port.h"
#include "marking/blocks.h"
#include "marking/wrap.h"

namespace quarnel {

static std::uint64_t stops[bit_chunks];
static std::size_t end_of_lines;
// Whether the block was marked since its stops were built.
static bool stale = true;

void block_marked() { stale = true; }

// The start of the line that holds block[at], found from the LF bits; no LF lies in [0, from)
// that matters, so the search stops there.
static std::size_t line_start(std::size_t from, std::size_t at) {
    const std::size_t lf = last_bit(lf_bits, from, at);
    return lf < at ? lf + 1 : from;
}

// Bit j of the result: a LF w bytes after byte j of chunk c, w from 65 to 127.
static QUARNEL_ALWAYS_INLINE std::uint64_t lf_on(std::size_t c, std::size_t w) {
    return (lf_bits[c + 1] >> (w - chunk_size)) | (lf_bits[c + 2] << (2 * chunk_size - w));
}

// The starts of the lines in chunk c that begin with two blanks or end a piece of least to most
// bytes on, given the LF bits of the chunk before.
template <std::size_t least, std::size_t most>
static QUARNEL_ALWAYS_INLINE std::uint64_t piece_starts(std::size_t c, std::uint64_t before) {
    std::uint64_t ends = 0;
    for (std::size_t w = least; w <= most; ++w) ends |= lf_on(c, w);
    return ((lf_bits[c] << 1) | (before >> (chunk_size - 1))) & (two_blank_bits[c] | ends);
}

// One pass over the chunks without branches, which the compiler can widen.
template <std::size_t least, std::size_t most>
static void mark_starts(std::size_t chunks) {
    if (chunks > 0) stops[0] = piece_starts<least, most>(0, 0);
    for (std::size_t c = 1; c < chunks; ++c) stops[c] = piece_starts<least, most>(c, lf_bits[c - 1]);
}

// Sets the stop of the line block[start, end) when the rule finds it full, as a piece that begins
// its logical line, or when the byte after it, not read yet, may make the rule do so; the line
// scanner tells whether it goes on.
static void mark_if_continued(std::size_t len, std::size_t start, std::size_t end) {
    const std::size_t n = end - start;
    const bool unread = end + 1 >= len;
    const int next = unread ? -1 : static_cast<unsigned char>(block[end + 1]);
    if ((unread && needs_next_byte(n)) || piece_is_full(block[start], block + start, n, next)) set_bit(stops, start);
}

// The line before the one that begins at h, which the character at h may make go on, for the
// rules that look at it; none when it is the block's first line, which a reader looks at anyway.
static void mark_line_before(std::size_t len, std::size_t h) {
    if (!rule_looks_at_next_byte() || h < 2) return;
    const std::size_t before = h - 1;
    const std::size_t prior = last_bit(lf_bits, 0, before);
    if (prior < before) mark_if_continued(len, prior + 1, before);
}

// The rules that measure UTF-8 text measure a line without a byte from 0x80 up as bytes, and a
// line before one that begins with an ASCII byte as if nothing followed: only the lines that hold
// such a byte, and those before a line that begins with one, are measured. They are found from
// the bits of those bytes, each line once; the block's first line, which a reader looks at anyway,
// is not, nor a line that runs past the block, which is not read whole yet.
static void mark_measured_starts(std::size_t len) {
    for (std::size_t from = 0, h; (h = next_bit(high_bits, from, len)) < len;) {
        const std::size_t before = last_bit(lf_bits, from > 0 ? from - 1 : 0, h);
        if (before + 1 == h) mark_line_before(len, h);
        const std::size_t end = next_bit(lf_bits, h, len);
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
    if (high_bytes_marked() && block_high) mark_measured_starts(len);
    // The block's last line, whose next byte is not read yet, may go on before a character.
    if (len >= 2 && block[len - 1] == '\n') {
        const std::size_t before = last_bit(lf_bits, 0, len - 1);
        if (before < len - 1) mark_if_continued(len, before + 1, len - 1);
    }
}

// Adds the starts of the lines that may be error lines that their start alone does not tell,
// which the condenser must look at one by one before the first error line: only a digit, a colon
// and a blank can end the line number of a file:line line or a Lua error, and a driver's failure
// ("Error 256 (driver return code) ...") has a digit and a blank before its "(". Each line is
// looked at once for each, whatever number of them it holds.
static void mark_candidates(std::size_t len, std::size_t chunks) {
    std::size_t done = 0;  // the lines before it have been looked at
    for (std::size_t c = 0; c < chunks; ++c) {
        for (std::uint64_t marks = digit_colon_bits[c]; marks != 0; marks &= marks - 1) {
            const std::size_t p = c * chunk_size + trailing_zeros(marks);
            if (p < done || !is_digit(block[p]) || block[p + 2] != ' ') continue;
            set_bit(stops, line_start(done, p));
            done = next_bit(lf_bits, p, len) + 1;
        }
    }
    done = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        for (std::uint64_t marks = paren_bits[c]; marks != 0; marks &= marks - 1) {
            const std::size_t p = c * chunk_size + trailing_zeros(marks);
            if (p < done + 2 || block[p] != '(' || block[p - 1] != ' ' || !is_digit(block[p - 2])) continue;
            const std::size_t start = line_start(done, p);
            if (block[start] == 'E') set_bit(stops, start);
            done = next_bit(lf_bits, p, len) + 1;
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
        if (lf_bits[c] != 0 || c < done) continue;
        std::size_t first = c;
        while (first > 0 && lf_bits[first - 1] == 0) --first;
        std::size_t end = c;
        while (end < chunks && lf_bits[end] == 0) ++end;
        done = end;
        if (first > 0 && end - first >= long_line_chunks)
            set_bit(stops, after_last_lf(first - 1, lf_bits[first - 1]));
    }
}

// The line starts in chunk c: the bytes after its LFs, and its first byte when carry is 1.
static std::uint64_t line_starts(std::size_t c, std::uint64_t carry) { return (lf_bits[c] << 1) | carry; }

// Builds the stops of block[0, len), each kind from its own rows; out of line, so that asking for
// the stops once they are built costs a test.
QUARNEL_NOINLINE static void mark_stops(std::size_t len, bool candidates) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    mark_piece_starts(len, chunks);
    // The two chunks after the block, which a look 128 bytes on reads.
    stops[chunks] = stops[chunks + 1] = 0;
    if (candidates) mark_candidates(len, chunks);
    mark_long_lines(chunks);
    std::size_t last = chunks;
    while (last > 0 && lf_bits[last - 1] == 0) --last;
    end_of_lines = last == 0 ? 0 : after_last_lf(last - 1, lf_bits[last - 1]);
    if (!block_rare) return;
    // A "!" that begins a line is one of the rare bytes at the line starts, where the block's
    // start is one.
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::uint64_t starts = line_starts(c, c > 0 ? lf_bits[c - 1] >> (chunk_size - 1) : 1);
        for (std::uint64_t m = rare_bits[c] & starts; m != 0; m &= m - 1) {
            const std::size_t at = c * chunk_size + trailing_zeros(m);
            if (block[at] == '!') set_bit(stops, at);
        }
    }
    // Every zero byte of a line gives the same start: the search goes on after the line's end.
    for (std::size_t from = 0, z; (z = next_zero(from, len)) < len;) {
        set_bit(stops, line_start(from, z));
        from = next_bit(lf_bits, z, len) + 1;
    }
}

block_stops stops_of_block(bool candidates) {
    if (stale) {
        mark_stops(block_end, candidates);
        stale = false;
    }
    return {stops, end_of_lines};
}

}  // namespace quarnel
