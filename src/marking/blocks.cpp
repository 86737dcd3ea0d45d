// The block reader.
//
// The pipeline, from the stream to logical lines:
//
//   read  --> block (or raw, once the input has shown a CR LF pair)
//   raw   --> copied to the block without the CRs of its CR LF pairs
//   block --> marked (marks.h): lf_bits, two_blank_bits, and for the condenser paren_bits,
//             box_bits and digit_colon_bits; rare_bits, which show whether the block
//             holds the input's first pair; for a log whose engine measures UTF-8 text,
//             high_bits; block_zero from a zero-byte search
//         --> the stops (stops.h): the lines that are not plain, from those bits
//   block --> logical lines (lines/lines.cpp), a batch of plain lines at a time where they allow,
//             else one physical line at a time through get_line
//
// What holds between two blocks:
//   - block[block_pos, block_end) are the bytes not yet taken; every byte before block_pos has
//     gone into a logical line or a batch.
//   - A CR that ends a read is held back (held below) and put in front of the next read, so that
//     a CR LF pair split by the read is seen whole; the bytes of a line that get_line must look
//     at before it reads it are held the same way (look_ahead).
//   - The bits cover block[0, block_end), and the slack after block_end is filled with a byte
//     that no pattern takes; the bits of the two chunks past it are zero, and no reader looks
//     further.
//   - Once an input has shown a CR LF pair, all its later reads go through raw.
#include "marking/blocks.h"

#include <cerrno>
#include <cstring>

#include "base/output.h"
#include "marking/marks.h"
#include "marking/stops.h"

namespace quarnel {

char block[block_size + block_slack];
std::size_t block_pos;
std::size_t block_end;
std::size_t block_zero;
bool block_rare;
bool block_high;

std::uint64_t lf_bits[bit_chunks];
std::uint64_t two_blank_bits[bit_chunks];
std::uint64_t paren_bits[bit_chunks];
std::uint64_t box_bits[bit_chunks];
std::uint64_t digit_colon_bits[bit_chunks];
std::uint64_t rare_bits[bit_chunks];
std::uint64_t high_bits[bit_chunks];

// Once an input has shown a CR LF pair, its bytes are read here and copied to the block without
// the CRs of the pairs.
static char raw[block_size + block_slack];
static bool pairs_seen;

// Bytes held back for the front of the next read: a CR that ends a read, and before it the first
// bytes of a line that look_ahead was asked to show.
static char held[look_ahead_room + 1];
static std::size_t held_len;
// Whether a read has met the end of the input, after which no read is tried again: one answer
// holds for the reader and for look_ahead, whatever a terminal gives after its end of input.
static bool at_end;

static bool text_bits_wanted;
static bool high_bits_wanted;
// Whether a read of the input may wait for a writer: asked at its first read, -1 until then.
static int input_waits;
// The error of the read that failed, until input_error takes it.
static int read_errno;

// The byte that fills the slack: no pattern takes it, nor pairs a CR.
static constexpr char filler_byte = 'x';

void begin_blocks(bool text_bits) {
    block_pos = block_end = block_zero = 0;
    block_rare = block_high = false;
    held_len = 0;
    at_end = false;
    pairs_seen = false;
    text_bits_wanted = text_bits;
    high_bits_wanted = false;
    input_waits = -1;
    // The empty block has no stops, whatever the last input's had.
    block_marked();
}

int input_error() {
    const int e = read_errno;
    read_errno = 0;
    return e;
}

std::size_t last_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t c = (limit - 1) / chunk_size;
    const std::size_t first = from / chunk_size;
    std::uint64_t mask = bits[c] & (~std::uint64_t{0} >> (chunk_size - 1 - (limit - 1) % chunk_size));
    while (mask == 0) {
        if (c-- == first) return limit;
        mask = bits[c];
    }
    const std::size_t at = c * chunk_size + chunk_size - 1 - leading_zeros(mask);
    return at >= from ? at : limit;
}

// A search rather than a walk over the rare bits, which a log may fill with CRs or "!": each
// search starts where the last one ended, and steps over them at the speed of memchr.
std::size_t next_zero(std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    const void* z = std::memchr(block + from, '\0', limit - from);
    return z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - block) : limit;
}

// Marks block[0, len) for set into bits, the rest of the last chunk filled with a byte that no
// pattern takes and the two chunks after it, which a look 128 bytes on reads, left without bits;
// no reader looks further, so the rest of the rows stays as it is, which spares a short read the
// clearing of whole rows. Returns what mark_chunks found.
template <std::size_t n>
static unsigned mark(mark_set set, std::size_t len, std::uint64_t* const (&bits)[n]) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    std::memset(block + len, filler_byte, chunks * chunk_size + 1 - len);
    const unsigned found = mark_chunks(set, block, chunks, bits);
    for (std::uint64_t* b : bits) b[chunks] = b[chunks + 1] = 0;
    return found;
}

// Marks block[0, len) for the line scanner, and for the condenser when it wants, and finds its
// first zero byte; returns whether the block holds a zero byte, a "!" or a CR, and sets block_high.
static bool mark_block(std::size_t len) {
    // The rows in the order of mark_row.
    static std::uint64_t* const bits[row_count] = {lf_bits,          two_blank_bits, paren_bits, box_bits,
                                                   digit_colon_bits, rare_bits,  high_bits};
    const mark_set set = text_bits_wanted ? (high_bits_wanted ? mark_set::condense_high : mark_set::condense)
                                          : (high_bits_wanted ? mark_set::lines_high : mark_set::lines);
    const unsigned found = mark(set, len, bits);
    const bool rare = (found & marked_rare) != 0;
    block_high = (found & marked_high) != 0;
    block_end = len;
    block_zero = rare ? next_zero(0, len) : len;
    return rare;
}

// Whether block[0, n) holds a CR LF pair: a rare byte that a LF follows, and a CR. The byte
// after the block, filler or held, pairs with nothing.
static bool has_pair(std::size_t n) {
    const std::size_t chunks = (n + chunk_size - 1) / chunk_size;
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::uint64_t before_lf = (lf_bits[c] >> 1) | (lf_bits[c + 1] << (chunk_size - 1));
        for (std::uint64_t m = rare_bits[c] & before_lf; m != 0; m &= m - 1)
            if (block[c * chunk_size + trailing_zeros(m)] == '\r') return true;
    }
    return false;
}

// Copies raw[0, n) to the block without the CRs of its CR LF pairs and returns the new length. The
// rest of the last chunk and the byte after it are the neutral byte, which no CR pairs with.
static std::size_t drop_raw_pair_crs(std::size_t n) {
    const std::size_t chunks = (n + chunk_size - 1) / chunk_size;
    std::memset(raw + n, filler_byte, chunks * chunk_size + 1 - n);
    return drop_pair_crs(block, raw, chunks) - (chunks * chunk_size - n);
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
    for (;; read = true) {
        const std::size_t start = held_len;
        char* const into = pairs_seen ? raw : block;
        std::memcpy(into, held, held_len);
        held_len = 0;
        const std::size_t got = read ? read_input(stream, into + start, block_size - start) : 0;
        std::size_t n = start + got;
        if (n == 0) return false;
        if (pairs_seen) n = drop_raw_pair_crs(n);
        bool rare = mark_block(n);
        // A rare byte may be the CR of the input's first pair.
        if (rare && !pairs_seen && has_pair(n)) {
            pairs_seen = true;
            std::memcpy(raw, block, n);
            n = drop_raw_pair_crs(n);
            rare = mark_block(n);
        }
        // A CR at the end may pair with the next byte, unless none comes.
        if (!at_end && rare && block[n - 1] == '\r') {
            held[0] = '\r';
            held_len = 1;
            if (block_zero == n) block_zero = n - 1;
            --n;
        }
        if (n > 0) {
            block_pos = 0;
            block_end = n;
            block_rare = rare;
            block_marked();
            return true;
        }
    }
}

bool refill(std::FILE* stream) { return fill(stream, true); }

void mark_high_bytes(bool wanted) {
    high_bits_wanted = wanted;
    // The block in hand was marked before its first line told the engine.
    if (wanted && block_end > 0) {
        block_rare = mark_block(block_end);
        block_zero = block_rare ? next_zero(block_pos, block_end) : block_end;
        block_marked();
    }
}

bool high_bytes_marked() { return high_bits_wanted; }

void drain_input(std::FILE* stream) {
    if (at_end || !may_wait(stream)) return;
    std::ptrdiff_t r;
    while ((r = read_some(stream, block, block_size)) > 0) {
    }
    // The input was not read to its end, which its reader must know as after any read.
    if (r < 0 && read_errno == 0) read_errno = errno != 0 ? errno : EIO;
    at_end = true;
    block_pos = block_end = 0;
    block_marked();
}

void take(std::size_t to) {
    block_pos = to;
    if (block_zero < to) block_zero = next_zero(to, block_end);
}

std::size_t look_ahead(std::FILE* stream, std::size_t n) {
    if (n > look_ahead_room) n = look_ahead_room;
    for (bool again = false;; again = true) {
        const std::size_t avail = block_end - block_pos;
        if (avail >= n || at_end || std::memchr(block + block_pos, '\n', avail) != nullptr) return avail;
        // The bytes go in front of a held CR, which comes after them in the input.
        std::memmove(held + avail, held, held_len);
        std::memcpy(held, block + block_pos, avail);
        held_len += avail;
        block_pos = block_end;
        if (!again) {
            if (!fill(stream, true)) return 0;
            continue;
        }
        // A read that gave too few bytes is followed by reads into held alone, until it shows the
        // bytes asked for, so that short reads mark the block once, not once for each read. A CR
        // that would end them waits for the byte after it, which may make it a pair's: held has
        // room for that byte.
        for (bool lf = false; !lf && (held_len < n || (held_len == n && held[n - 1] == '\r'));) {
            const std::size_t got = read_input(stream, held + held_len, n + 1 - held_len);
            if (got == 0) break;
            lf = std::memchr(held + held_len, '\n', got) != nullptr;
            held_len += got;
        }
        if (!fill(stream, false)) return 0;
    }
}

}  // namespace quarnel
