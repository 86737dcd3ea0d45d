// The block reader.
//
// The pipeline, from the stream to logical lines:
//
//   read  --> block (or raw, once the input has shown a CR LF pair)
//   raw   --> the CRs of its CR LF pairs marked, and the rest copied to the block
//   block --> marked (marks.h): lf_bits, two_blank_bits, and for the condenser paren_bits,
//             box_bits and digit_colon_bits
//         --> odd_bits, from those bits, a zero-byte search and a "!" search
//   block --> logical lines (lines.cpp), a batch of plain lines at a time where odd_bits allow,
//             else one physical line at a time through get_line
//
// What holds between two blocks:
//   - block[block_pos, block_end) are the bytes not yet taken; every byte before block_pos has
//     gone into a logical line or a batch.
//   - A CR that ends a read is held back (held below) and put in front of the next read, so that
//     a CR LF pair split by the read is seen whole; the bytes of a line that get_line must look
//     at before it reads it are held the same way (look_ahead).
//   - The bits cover block[0, block_end), and the slack after block_end is filled with a byte
//     that no pattern takes; the bits of the chunks past it are zero.
//   - Once an input has shown a CR LF pair, all its later reads go through raw.
#include "reading/blocks.h"

#include <cerrno>
#include <cstring>

#include "base/output.h"
#include "reading/error_lines.h"
#include "reading/marks.h"

namespace quarnel {

char block[block_size + block_slack];
std::size_t block_pos;
std::size_t block_end;
std::size_t block_zero;
std::size_t lines_end;

// Two chunks more than the block fills, always zero, for the look-ahead of the line scanner.
static constexpr std::size_t block_chunks = block_size / chunk_size;
static constexpr std::size_t bit_chunks = block_chunks + 2;
std::uint64_t lf_bits[bit_chunks];
std::uint64_t two_blank_bits[bit_chunks];
std::uint64_t paren_bits[bit_chunks];
std::uint64_t box_bits[bit_chunks];
std::uint64_t digit_colon_bits[bit_chunks];
std::uint64_t odd_bits[bit_chunks];
// The CRs of the CR LF pairs in a block, until the input has shown one.
static std::uint64_t cr_bits[bit_chunks];

// Once an input has shown a CR LF pair, its bytes are read here and copied to the block without
// the CRs of the pairs.
static char raw[block_size + block_slack];
static bool pairs_seen;

// Bytes held back for the front of the next read: a CR that ends a read, and the first bytes of
// a line that look_ahead was asked to show; never more than two.
static char held[2];
static std::size_t held_len;

static bool text_bits_wanted;
// Whether a read of the input may wait for a writer: asked at its first read, -1 until then.
static int input_waits;
// The error of the read that failed, until input_error takes it.
static int read_errno;

static constexpr char neutral_byte = 'x';
static constexpr std::size_t wrap_width = 79;
static constexpr std::size_t line_room = 9999;

void begin_input(bool text_bits) {
    block_pos = block_end = block_zero = lines_end = 0;
    held_len = 0;
    pairs_seen = false;
    text_bits_wanted = text_bits;
    input_waits = -1;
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

std::size_t find_zero(std::size_t from) {
    const void* z = std::memchr(block + from, '\0', block_end - from);
    return z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - block) : block_end;
}

static void set_bit(std::uint64_t* bits, std::size_t at) {
    bits[at / chunk_size] |= std::uint64_t{1} << (at % chunk_size);
}

// Just after the last LF in the masks of chunk c, which must have one.
static std::size_t after_last_lf(std::size_t c, std::uint64_t mask) {
    return c * chunk_size + chunk_size - leading_zeros(mask);
}

// The start of the line that holds block[at], found from the LF bits.
static std::size_t line_start(std::size_t at) {
    const std::size_t lf = last_bit(lf_bits, 0, at);
    return lf < at ? lf + 1 : 0;
}

// Marks bytes[0, len) for set into bits, the rest of the last chunk filled with a byte that no
// pattern takes and the chunks after it left without bits; returns whether the bytes may hold a
// zero byte, a "!" or a CR.
template <std::size_t n>
static bool mark(mark_set set, char* bytes, std::size_t len, std::uint64_t* const (&bits)[n]) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    std::memset(bytes + len, neutral_byte, chunks * chunk_size + 1 - len);
    const bool rare = mark_chunks(set, bytes, chunks, bits);
    for (std::uint64_t* b : bits)
        for (std::size_t c = chunks; c < bit_chunks; ++c) b[c] = 0;
    return rare;
}

// A line of 9999 characters or more leaves at least this many whole chunks after the chunk of the
// LF before it without a LF; a shorter line may too, and is then only looked at more closely.
static constexpr std::size_t long_line_chunks = line_room / chunk_size - 1;

// Adds to odd_bits the starts of the lines in the file:line form whose number ends in chunk c,
// which the condenser must see one by one before the first error line: only a digit, a colon and
// a blank can end such a line's number.
static void mark_file_lines(std::size_t c) {
    for (std::uint64_t marks = digit_colon_bits[c]; marks != 0; marks &= marks - 1) {
        const std::size_t p = c * chunk_size + trailing_zeros(marks);
        if (block[p] < '0' || block[p] > '9' || block[p + 2] != ' ') continue;
        const std::size_t start = line_start(p);
        if (is_file_line(block + start, p + 3 - start, nullptr)) set_bit(odd_bits, start);
    }
}

// Adds to odd_bits the start of each line that may fill the line's room: one that runs on for at
// least long_line_chunks chunks without a LF, after a LF in the block. Such a run holds a chunk
// whose number is a multiple of this, so only those are looked at.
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
            set_bit(odd_bits, after_last_lf(first - 1, lf_bits[first - 1]));
    }
}

// Sets odd_bits, lines_end and block_zero for block[0, len) from its bits; rare tells whether the
// block may hold a zero byte or a "!", which only a search finds.
static void mark_odd_lines(std::size_t len, bool rare) {
    const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
    // The line starts of each chunk that begin with two blanks or end 79 bytes on, in one pass
    // without branches: the bits of chunk c - 1 give the start that follows a LF at its end.
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::uint64_t carry = c > 0 ? lf_bits[c - 1] >> (chunk_size - 1) : 0;
        const std::uint64_t starts = (lf_bits[c] << 1) | carry;
        // Bit j: a LF 79 bytes after byte j of this chunk.
        const std::uint64_t lf_79_on =
            (lf_bits[c + 1] >> (wrap_width - chunk_size)) | (lf_bits[c + 2] << (2 * chunk_size - wrap_width));
        odd_bits[c] = starts & (two_blank_bits[c] | lf_79_on);
    }
    for (std::size_t c = chunks; c < bit_chunks; ++c) odd_bits[c] = 0;
    if (text_bits_wanted)
        for (std::size_t c = 0; c < chunks; ++c)
            if (digit_colon_bits[c] != 0) mark_file_lines(c);
    mark_long_lines(chunks);
    std::size_t last = chunks;
    while (last > 0 && lf_bits[last - 1] == 0) --last;
    lines_end = last == 0 ? 0 : after_last_lf(last - 1, lf_bits[last - 1]);
    block_zero = len;
    if (!rare) return;
    for (const char* z = block; (z = static_cast<const char*>(std::memchr(z, '\0', block + len - z))) != nullptr; ++z) {
        const auto at = static_cast<std::size_t>(z - block);
        if (block_zero == len) block_zero = at;
        set_bit(odd_bits, line_start(at));
    }
    for (const char* b = block; (b = static_cast<const char*>(std::memchr(b, '!', block + len - b))) != nullptr; ++b)
        if (b == block || b[-1] == '\n') set_bit(odd_bits, static_cast<std::size_t>(b - block));
}

// Marks block[0, len) for the line scanner, and for the condenser when it wants; returns whether
// the block may hold a zero byte, a "!" or a CR.
static bool mark_block(std::size_t len) {
    bool rare;
    if (text_bits_wanted) {
        static std::uint64_t* const bits[] = {lf_bits, two_blank_bits, paren_bits, box_bits, digit_colon_bits};
        rare = mark(mark_set::text, block, len, bits);
    } else {
        static std::uint64_t* const bits[] = {lf_bits, two_blank_bits};
        rare = mark(mark_set::lines, block, len, bits);
    }
    mark_odd_lines(len, rare);
    return rare;
}

// Marks in cr_bits the CR of each CR LF pair in bytes[0, n); returns whether there is one.
static bool mark_pair_crs(char* bytes, std::size_t n) {
    static std::uint64_t* const bits[] = {cr_bits};
    // A CR that ends the bytes is followed by the neutral byte: it pairs with nothing yet.
    mark(mark_set::pairs, bytes, n, bits);
    return next_bit(cr_bits, 0, n) < n;
}

// Copies raw[0, n) to the block without the CRs of its CR LF pairs and returns the new length. The
// rest of the last chunk and the byte after it are the neutral byte, which no CR pairs with.
static std::size_t drop_raw_pair_crs(std::size_t n) {
    const std::size_t chunks = (n + chunk_size - 1) / chunk_size;
    std::memset(raw + n, neutral_byte, chunks * chunk_size + 1 - n);
    return drop_pair_crs(block, raw, chunks) - (chunks * chunk_size - n);
}

bool refill(std::FILE* stream) {
    for (;;) {
        const std::size_t start = held_len;
        char* const into = pairs_seen ? raw : block;
        std::memcpy(into, held, held_len);
        held_len = 0;
        // What was written so far must not wait with the reader for a writer.
        if (input_waits < 0) input_waits = may_wait(stream) ? 1 : 0;
        if (input_waits != 0) flush_out();
        const std::ptrdiff_t r = read_some(stream, into + start, block_size - start);
        if (r < 0 && read_errno == 0) read_errno = errno != 0 ? errno : EIO;
        const std::size_t got = r > 0 ? static_cast<std::size_t>(r) : 0;
        std::size_t n = start + got;
        if (n == 0) return false;
        if (pairs_seen) n = drop_raw_pair_crs(n);
        bool rare = mark_block(n);
        // A rare byte may be the CR of the input's first pair.
        if (got != 0 && rare && !pairs_seen && mark_pair_crs(block, n)) {
            pairs_seen = true;
            std::memcpy(raw, block, n);
            n = drop_raw_pair_crs(n);
            rare = mark_block(n);
        }
        if (got != 0 && rare && block[n - 1] == '\r') {
            held[0] = '\r';
            held_len = 1;
            if (block_zero == n) block_zero = n - 1;
            --n;
        }
        if (n > 0) {
            block_pos = 0;
            block_end = n;
            return true;
        }
    }
}

std::size_t look_ahead(std::FILE* stream, std::size_t n) {
    const std::size_t avail = block_end - block_pos;
    // A held CR is the byte right after the block: a line end, or a byte of the line that is no
    // more than a CR.
    if (avail >= n || held_len != 0 || std::memchr(block + block_pos, '\n', avail) != nullptr) return avail;
    std::memcpy(held, block + block_pos, avail);
    held_len = avail;
    block_pos = block_end;
    return refill(stream) ? block_end - block_pos : 0;
}

}  // namespace quarnel
