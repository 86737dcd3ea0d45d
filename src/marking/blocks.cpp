// The block reader.
//
// The pipeline, from the stream to logical lines:
//
//   read     --> the block's bytes (or crlf_read, once the input has shown a CR LF pair)
//   crlf_read --> copied to the block without the CRs of its CR LF pairs
//   bytes    --> marked (marks.h): the rows of LFs and of two blanks, and for the condenser those
//                of parentheses, of box warnings and of digits before a colon; the rare row,
//                which shows whether the block holds the input's first pair; for a log whose
//                engine measures UTF-8 text, the high row; zero from a zero-byte search
//            --> the stops (stops.h): the lines that are not plain, from those rows
//   bytes    --> logical lines (lines/lines.cpp), a batch of plain lines at a time where they
//                allow, else one physical line at a time through get_line
//
// What holds between two blocks:
//   - bytes[pos, end) are the bytes not yet taken; every byte before pos has gone into a logical
//     line or a batch.
//   - A CR that ends a read is held back (held_bytes below) and put in front of the next read, so
//     that a CR LF pair split by the read is seen whole; the bytes of a line that get_line must
//     look at before it reads it are held the same way (look_ahead).
//   - The rows cover bytes[0, end), and the slack after end is filled with a byte that no pattern
//     takes; the rows' bits of the two chunks past it are zero, and no reader looks further.
//   - Once an input has shown a CR LF pair, all its later reads go through crlf_read.
#include "marking/blocks.h"

#include <cerrno>
#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "marking/marks.h"
#include "marking/stops.h"

namespace quarnel {

static marked_block blk;

const marked_block& current_block() noexcept { return blk; }

// Once an input has shown a CR LF pair, its bytes are read here and copied to the block without
// the CRs of the pairs.
static char crlf_read[block_size + block_slack];
static bool pairs_seen;

// Bytes held back for the front of the next read: a CR that ends a read, and before it the
// first bytes of a line that look_ahead was asked to show.
static char held_bytes[look_ahead_room + 1];
static std::size_t held_count;
// Whether a read has met the end of the input, after which no read is tried again: one answer
// holds for the reader and for look_ahead, whatever a terminal gives after its end of input.
static bool at_end;

static bool text_rows_wanted;
static bool high_row_wanted;
// Whether a read of the input may wait for a writer: asked at its first read, -1 until then.
static int input_waits;
// The error of the read that failed, until input_error takes it.
static int read_errno;

// The byte that fills the slack: no pattern takes it, nor pairs a CR.
static constexpr char filler_byte = 'x';

void begin_blocks(bool text_rows) {
    blk.pos = blk.end = blk.zero = 0;
    blk.rare_sections = blk.high_sections = 0;
    held_count = 0;
    at_end = false;
    pairs_seen = false;
    text_rows_wanted = text_rows;
    high_row_wanted = false;
    input_waits = -1;
    // The empty block has no stops, whatever the last input's had.
    block_marked();
}

int input_error() {
    const int e = read_errno;
    read_errno = 0;
    return e;
}

// The offset of the first zero byte of bytes[from, limit), or limit, from is the first byte of
// a section: from the first section on that holds a rare byte.
static std::size_t zero_in_sections(std::size_t from, std::size_t limit) {
    for (std::size_t section = from / section_size; from < limit; from = ++section * section_size) {
        const std::uint64_t later = blk.rare_sections >> section;
        if (later == 0) return limit;
        section += trailing_zeros(later);
        from = section * section_size;
        if (from >= limit) return limit;
        const std::size_t end = (section + 1) * section_size < limit ? (section + 1) * section_size : limit;
        if (const void* z = std::memchr(blk.bytes + from, '\0', end - from))
            return static_cast<std::size_t>(static_cast<const char*>(z) - blk.bytes);
    }
    return limit;
}

// A search rather than a walk over the rare row, which a log may fill with CRs or "!": each
// search starts where the last one ended, and steps over them at the speed of memchr, in the
// sections that hold a rare byte alone; most find their zero byte in the section they start in.
std::size_t next_zero(std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    const std::size_t section = from / section_size;
    const std::size_t end = (section + 1) * section_size < limit ? (section + 1) * section_size : limit;
    if (((blk.rare_sections >> section) & 1) != 0) {
        if (const void* z = std::memchr(blk.bytes + from, '\0', end - from))
            return static_cast<std::size_t>(static_cast<const char*>(z) - blk.bytes);
    }
    return zero_in_sections(end, limit);
}

// Marks bytes[0, len) for set into the rows a section at a time, the rest of the last chunk filled
// with a byte that no pattern takes and the two chunks after it, which a look 128 bytes on reads,
// left without bits; no reader looks further, so the rest of the rows stays as it is, which spares
// a short read the clearing of whole rows. Sets the block's sections of rare and high bytes.
static void mark(mark_set set, std::size_t len) {
    constexpr std::size_t section_chunks = section_size / chunk_size;
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    std::memset(blk.bytes + len, filler_byte, chunks * chunk_size + 1 - len);
    blk.rare_sections = blk.high_sections = 0;
    for (std::size_t c = 0; c < chunks; c += section_chunks) {
        std::uint64_t* rows[row_count];
        for (std::size_t r = 0; r < row_count; ++r) rows[r] = blk.rows[r] + c;
        const std::size_t n = chunks - c < section_chunks ? chunks - c : section_chunks;
        const unsigned found = mark_chunks(set, blk.bytes + c * chunk_size, n, rows);
        const std::uint64_t section = std::uint64_t{1} << (c / section_chunks);
        if ((found & marked_rare) != 0) blk.rare_sections |= section;
        if ((found & marked_high) != 0) blk.high_sections |= section;
    }
    for (auto& row : blk.rows) row[chunks] = row[chunks + 1] = 0;
}

// Marks bytes[0, len) for the line scanner, and for the condenser when it wants, and finds its
// first zero byte; returns whether the block holds a zero byte, a "!" or a CR.
static bool mark_block(std::size_t len) {
    const mark_set set = text_rows_wanted ? (high_row_wanted ? mark_set::condense_high : mark_set::condense)
                                          : (high_row_wanted ? mark_set::lines_high : mark_set::lines);
    mark(set, len);
    blk.end = len;
    blk.zero = next_zero(0, len);
    return blk.rare_sections != 0;
}

// Whether bytes[0, n) holds a CR LF pair: a rare byte that a LF follows, and a CR. The byte
// after the block, filler or held, pairs with nothing.
static bool has_pair(std::size_t n) {
    constexpr std::size_t section_chunks = section_size / chunk_size;
    const std::size_t chunks = (n + chunk_size - 1) / chunk_size;
    for (std::size_t c = 0; c < chunks; ++c) {
        if (((blk.rare_sections >> (c / section_chunks)) & 1) == 0) {
            c += section_chunks - 1 - c % section_chunks;
            continue;
        }
        const std::uint64_t before_lf = (blk.rows[row_lf][c] >> 1) | (blk.rows[row_lf][c + 1] << (chunk_size - 1));
        for (std::uint64_t m = blk.rows[row_rare][c] & before_lf; m != 0; m &= m - 1)
            if (blk.bytes[c * chunk_size + trailing_zeros(m)] == '\r') return true;
    }
    return false;
}

// Copies crlf_read[0, n) to the block without the CRs of its CR LF pairs and returns the new
// length. The rest of the last chunk and the byte after it are the neutral byte, which no CR pairs with.
static std::size_t drop_read_pair_crs(std::size_t n) {
    const std::size_t chunks = (n + chunk_size - 1) / chunk_size;
    std::memset(crlf_read + n, filler_byte, chunks * chunk_size + 1 - n);
    return drop_pair_crs(blk.bytes, crlf_read, chunks) - (chunks * chunk_size - n);
}

// Reads what the input gives into to[0, room), and returns the number of bytes: 0 at its end or
// on an error, after which no read is tried again.
static std::size_t read_input(std::FILE* stream, char* to, std::size_t room) {
    if (at_end) return 0;
    // What was written so far must not wait with the reader for a writer.
    if (input_waits < 0) input_waits = may_wait(stream) ? 1 : 0;
    if (input_waits != 0) flush_out();
    const std::ptrdiff_t r = read_some(stream, to, room);
    if (r < 0 && read_errno == 0) read_errno = errno != 0 ? errno : EIO;
    if (r <= 0) {
        at_end = true;
        return 0;
    }
    return static_cast<std::size_t>(r);
}

// Makes the held bytes and, when read asks, what the next read gives the block, and marks it;
// false at the end of the input.
static bool fill(std::FILE* stream, bool read) {
    // Standard output may still hold the block's bytes where they lie.
    flush_in_place();
    for (;; read = true) {
        const std::size_t start = held_count;
        char* const into = pairs_seen ? crlf_read : blk.bytes;
        std::memcpy(into, held_bytes, held_count);
        held_count = 0;
        const std::size_t got = read ? read_input(stream, into + start, block_size - start) : 0;
        std::size_t n = start + got;
        if (n == 0) return false;
        if (pairs_seen) n = drop_read_pair_crs(n);
        bool rare = mark_block(n);
        // A rare byte may be the CR of the input's first pair.
        if (rare && !pairs_seen && has_pair(n)) {
            pairs_seen = true;
            std::memcpy(crlf_read, blk.bytes, n);
            n = drop_read_pair_crs(n);
            rare = mark_block(n);
        }
        // A CR at the end may pair with the next byte, unless none comes.
        if (!at_end && rare && blk.bytes[n - 1] == '\r') {
            held_bytes[0] = '\r';
            held_count = 1;
            if (blk.zero == n) blk.zero = n - 1;
            --n;
        }
        if (n > 0) {
            blk.pos = 0;
            blk.end = n;
            block_marked();
            return true;
        }
    }
}

bool refill(std::FILE* stream) { return fill(stream, true); }

void mark_high_bytes(bool wanted) {
    high_row_wanted = wanted;
    // The block in hand was marked before its first line told the engine.
    if (wanted && blk.end > 0) {
        mark_block(blk.end);
        blk.zero = next_zero(blk.pos, blk.end);
        block_marked();
    }
}

bool high_bytes_marked() { return high_row_wanted; }

void drain_input(std::FILE* stream) {
    if (at_end || !may_wait(stream)) return;
    flush_in_place();
    std::ptrdiff_t r;
    while ((r = read_some(stream, blk.bytes, block_size)) > 0) {
    }
    // The input was not read to its end, which its reader must know as after any read.
    if (r < 0 && read_errno == 0) read_errno = errno != 0 ? errno : EIO;
    at_end = true;
    blk.pos = blk.end = 0;
    block_marked();
}

void take(std::size_t to) {
    blk.pos = to;
    if (blk.zero < to) blk.zero = next_zero(to, blk.end);
}

std::size_t look_ahead(std::FILE* stream, std::size_t n) {
    if (n > look_ahead_room) n = look_ahead_room;
    for (bool again = false;; again = true) {
        const std::size_t avail = blk.end - blk.pos;
        if (avail >= n || at_end || std::memchr(blk.bytes + blk.pos, '\n', avail) != nullptr) return avail;
        // The bytes go in front of a held CR, which comes after them in the input.
        std::memmove(held_bytes + avail, held_bytes, held_count);
        std::memcpy(held_bytes, blk.bytes + blk.pos, avail);
        held_count += avail;
        blk.pos = blk.end;
        if (!again) {
            if (!fill(stream, true)) return 0;
            continue;
        }
        // A read that gave too few bytes is followed by reads into held_bytes alone, until it shows the
        // bytes asked for, so that short reads mark the block once, not once for each read. A CR
        // that would end them waits for the byte after it, which may make it a pair's: held_bytes has
        // room for that byte.
        for (bool lf = false; !lf && (held_count < n || (held_count == n && held_bytes[n - 1] == '\r'));) {
            const std::size_t got = read_input(stream, held_bytes + held_count, n + 1 - held_count);
            if (got == 0) break;
            lf = std::memchr(held_bytes + held_count, '\n', got) != nullptr;
            held_count += got;
        }
        if (!fill(stream, false)) return 0;
    }
}

}  // namespace quarnel
