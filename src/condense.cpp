// Log reading and condensing.
#include "condense.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run.h"

namespace quarnel {

char line[line_size];
char text[text_size + 1];

static constexpr long wrap_width = 79;
static constexpr char box_warning[] = "full \\hbox";
static constexpr char unbalanced_warning[] = "Warning: unbalanced ) found\n";
static constexpr char overflow_message[] = "Error: text buffer overflow\n";

// The offset of the piece being read, and after get_line the length of the logical line.
static long line_ptr;
static std::size_t text_ptr;

// Input is taken from the stream in blocks and cut into physical lines here. A CR LF pair is
// turned into one LF before a line's room is counted, as text mode does on the platforms that
// have one; a CR that ends a block waits for the next block to show whether a LF follows.
static constexpr std::size_t block_size = 1 << 16;
// One byte more than a read fills, so that the two bytes at a line start can always be loaded.
static char block[block_size + 1];
static std::size_t block_pos;
static std::size_t block_end;
// The offset of the block's next zero byte at or after block_pos, block_end when it has none.
static std::size_t block_zero;
static std::FILE* block_stream;
static bool held_cr;
// Counts the blocks read, so that what was found in one block is not taken for the next.
static std::size_t blocks_read;
// The error of the read that failed, until input_error takes it.
static int read_errno;

// One bit for each byte of the block that is a LF, so that finding the end of a short line costs
// a few instructions rather than a library call; the same for blanks, since two of them at a line
// start change the line, and for the bytes that the condenser looks for inside runs of lines:
// ")" closes a group, and a backslash may start the "\hbox" of a box warning.
static constexpr std::size_t word_bits = 64;
static constexpr std::size_t block_words = block_size / word_bits;
// Two words more than the block fills, always zero, for the look-ahead of the line scanner.
static constexpr std::size_t bit_words = block_words + 2;
static std::uint64_t lf_bits[bit_words];
static std::uint64_t close_bits[bit_words];
static std::uint64_t backslash_bits[bit_words];
static std::uint64_t blank_bits[bit_words];
static std::uint64_t cr_bits[bit_words];

// Sets the bits of one 64-byte word of the block in each of the n arrays, one array for each
// byte value wanted.
template <std::size_t n>
static void mark_word(std::size_t w, std::uint64_t* const (&bits)[n], const char (&wanted)[n]) {
    const char* p = block + w * word_bits;
    std::uint64_t words[n] = {};
#if defined(__SSE2__)
    for (std::size_t i = 0; i < word_bits; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        for (std::size_t k = 0; k < n; ++k) {
            const __m128i eq = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted[k]));
            words[k] |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << i;
        }
    }
#else
    for (std::size_t i = 0; i < word_bits; ++i)
        for (std::size_t k = 0; k < n; ++k) words[k] |= static_cast<std::uint64_t>(p[i] == wanted[k]) << i;
#endif
    for (std::size_t k = 0; k < n; ++k) bits[k][w] = words[k];
}

// Sets the bits of every array for block[0..len); bytes past len are left over from earlier
// reads and get no bits.
template <std::size_t n>
static void mark_bytes(std::size_t len, std::uint64_t* const (&bits)[n], const char (&wanted)[n]) {
    const std::size_t words = (len + word_bits - 1) / word_bits;
    for (std::size_t w = 0; w < words; ++w) mark_word(w, bits, wanted);
    if (len % word_bits != 0)
        for (std::size_t k = 0; k < n; ++k) bits[k][words - 1] &= (std::uint64_t{1} << (len % word_bits)) - 1;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t w = words; w < bit_words; ++w) bits[k][w] = 0;
}

static void mark_block(std::size_t len) {
    static std::uint64_t* const bits[] = {lf_bits, close_bits, backslash_bits, blank_bits};
    static const char wanted[] = {'\n', ')', '\\', ' '};
    mark_bytes(len, bits, wanted);
}

// The offset of the first set bit of bits in [from, limit), or limit when there is none.
static std::size_t next_bit(const std::uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t w = from / word_bits;
    const std::size_t last = (limit - 1) / word_bits;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % word_bits));
    while (word == 0) {
        if (++w > last) return limit;
        word = bits[w];
    }
    const std::size_t at = w * word_bits + static_cast<std::size_t>(__builtin_ctzll(word));
    return at < limit ? at : limit;
}

// Turns every CR LF pair in block[0..n) into LF in place, marks the block, and returns the new
// length.
static std::size_t pair_line_ends(std::size_t n) {
    if (std::memchr(block, '\r', n) == nullptr) {
        mark_block(n);
        return n;
    }
    static std::uint64_t* const bits[] = {lf_bits, cr_bits};
    static const char wanted[] = {'\n', '\r'};
    mark_bytes(n, bits, wanted);
    const std::size_t words = (n + word_bits - 1) / word_bits;
    std::size_t w = 0;  // where the kept bytes go
    std::size_t r = 0;  // the first byte not yet kept
    for (std::size_t k = 0; k < words; ++k) {
        const std::uint64_t lf_next_word = k + 1 < words ? lf_bits[k + 1] << (word_bits - 1) : 0;
        std::uint64_t pairs = cr_bits[k] & ((lf_bits[k] >> 1) | lf_next_word);
        while (pairs != 0) {
            const std::size_t cr = k * word_bits + static_cast<std::size_t>(__builtin_ctzll(pairs));
            pairs &= pairs - 1;
            if (w != r) std::memmove(block + w, block + r, cr - r);
            w += cr - r;
            r = cr + 1;
        }
    }
    if (w != r) {
        std::memmove(block + w, block + r, n - r);
        n = w + (n - r);
    }
    mark_block(n);
    return n;
}

static std::size_t find_zero(std::size_t from) {
    const void* z = std::memchr(block + from, '\0', block_end - from);
    return z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - block) : block_end;
}

// Reads the next bytes of stream into the block; false at the end of the input.
static bool refill(std::FILE* stream) {
    for (;;) {
        std::size_t start = 0;
        if (held_cr) {
            block[0] = '\r';
            start = 1;
            held_cr = false;
        }
        const std::size_t got = std::fread(block + start, 1, block_size - start, stream);
        if (got < block_size - start && std::ferror(stream) != 0 && read_errno == 0)
            read_errno = errno != 0 ? errno : EIO;
        std::size_t n = start + got;
        if (got == 0 && n == 0) {
            block_stream = nullptr;
            return false;
        }
        if (got != 0) {
            n = pair_line_ends(n);
            if (block[n - 1] == '\r') {
                held_cr = true;
                --n;
            }
        } else {
            mark_block(n);
        }
        if (n > 0) {
            block_pos = 0;
            block_end = n;
            block_zero = find_zero(0);
            ++blocks_read;
            return true;
        }
    }
}

// Makes the block belong to stream; bytes left over from another stream are dropped.
static void bind_stream(std::FILE* stream) {
    if (stream != block_stream) {
        block_pos = block_end = block_zero = 0;
        held_cr = false;
        block_stream = stream;
    }
}

// Reads one physical line into line at pos, up to and including its LF or until the room is
// full, removes one trailing line end from the string, and returns the string's length counted
// from offset 0, or -1 at the end of the input. A zero byte ends the line's text there.
static long read_piece(long pos, std::FILE* stream) {
    bind_stream(stream);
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

int input_error() {
    const int e = read_errno;
    read_errno = 0;
    return e;
}

char* get_sub_line_at(int pos, std::FILE* stream) {
    return read_piece(pos, stream) < 0 ? nullptr : line;
}

int get_line(std::FILE* stream) {
    long len = read_piece(0, stream);
    if (len < 0) return 0;
    len = drop_blank(0, len);
    line_ptr = 0;
    while (len - line_ptr == wrap_width && line[0] != '(') {
        line_ptr += wrap_width;
        const long piece = read_piece(line_ptr, stream);
        if (piece < 0) break;
        len = drop_blank(line_ptr, piece);
    }
    // A zero byte or a CR that follows a full piece can shorten the string below the offset.
    line_ptr = len;
    return 1;
}

[[noreturn]] static void overflow() {
    std::fputs(overflow_message, stderr);
    end_run(1);
}

// Appends n characters, none of them a group-closing ")".
static void append(const char* chars, std::size_t n) {
    if (n > text_size - text_ptr) overflow();
    std::memcpy(text + text_ptr, chars, n);
    text_ptr += n;
}

static void close_group() {
    const void* open = memrchr(text, '(', text_ptr);
    if (open != nullptr) {
        text_ptr = static_cast<const char*>(open) - text;
    } else {
        text_ptr = 0;
        write_out(unbalanced_warning, sizeof unbalanced_warning - 1);
    }
}

void add_char_to_text(char c, int error_seen) {
    if (c == ')' && error_seen == 0)
        close_group();
    else
        append(&c, 1);
}

// Appends n characters of the text that a line contributes, closing a group at each ")" unless
// an error line has been seen.
static void add_chars(const char* p, std::size_t n, int error_seen) {
    const char* end = p + n;
    if (error_seen == 0) {
        const void* close;
        while ((close = std::memchr(p, ')', end - p)) != nullptr) {
            append(p, static_cast<const char*>(close) - p);
            close_group();
            p = static_cast<const char*>(close) + 1;
        }
    }
    append(p, end - p);
}

void add_line_to_text(int error_seen) {
    add_chars(line, std::strlen(line), error_seen);
    append("\n", 1);
}

// Whether s[0..n) mentions a horizontal box warning. Backslashes are rarer in a log than the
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

// Most physical lines are logical lines as they stand: they end with a LF inside the block, are
// not 79 long, fit the line's room, hold no zero byte and do not begin with two blanks. Such
// plain lines are taken from the block where they lie, a run of them at once; every other line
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

// The length of the line at block_pos when it is plain, else -1.
static long plain_line() {
    const std::size_t lf = next_bit(lf_bits, block_pos, block_end);
    if (lf == block_end || not_plain(block_pos, lf)) return -1;
    return static_cast<long>(lf - block_pos);
}

// Where the scanner must stop in the current block: before the line that holds the next zero
// byte, and before the first line that begins with "!". Both are found once and kept until
// the block or its next zero byte changes.
static constexpr std::size_t none = static_cast<std::size_t>(-1);
static std::size_t zero_block = none;
static std::size_t zero_for;
static std::size_t zero_line;
static std::size_t bang_block = none;
static std::size_t bang_from;
static std::size_t bang_line;

// The start of the line at or after from that holds the zero byte at block_zero.
static std::size_t zero_line_start(std::size_t from) {
    if (block_zero >= block_end) return block_end;
    if (zero_block != blocks_read || zero_for != block_zero) {
        zero_block = blocks_read;
        zero_for = block_zero;
        const void* lf = memrchr(block, '\n', block_zero);
        zero_line = lf != nullptr ? static_cast<const char*>(lf) + 1 - block : 0;
    }
    return zero_line > from ? zero_line : from;
}

// The start of the first line at or after from that begins with "!", or block_end.
static std::size_t bang_line_start(std::size_t from) {
    if (bang_block == blocks_read && bang_from <= from && from <= bang_line) return bang_line;
    bang_block = blocks_read;
    bang_from = from;
    std::size_t p = from;
    for (;;) {
        const void* bang = std::memchr(block + p, '!', block_end - p);
        if (bang == nullptr) {
            p = block_end;
            break;
        }
        p = static_cast<const char*>(bang) - block;
        if (p == from || block[p - 1] == '\n') break;
        ++p;
    }
    bang_line = p;
    return p;
}

// A line of more than 9998 characters leaves this many bytes at least without a LF; a shorter one
// may too, and then goes through get_line like the long one.
static constexpr std::size_t long_line_gap = line_size - 2 * word_bits;

// Moves block_pos past the plain lines that follow it. The LF and blank bits of a word show at
// once which lines start in it with two blanks, and which may be 79 long; only those are looked
// at one by one. With error_seen given and still 0, a line beginning with "!" sets it when it is
// the first line of the run and ends the run before it otherwise, so that one run is condensed
// under one flag.
static void pass_plain_lines(int* error_seen) {
    const std::size_t start = block_pos;
    std::size_t limit = zero_line_start(start);
    if (error_seen != nullptr && *error_seen == 0) {
        const std::size_t bang = bang_line_start(start);
        if (bang == start && bang < limit) {
            *error_seen = 1;
        } else if (bang < limit) {
            limit = bang;
        }
    }
    const std::size_t words = (block_end + word_bits - 1) / word_bits;
    std::size_t w = start / word_bits;
    std::size_t end = start;  // just after the last LF passed
    const std::uint64_t from_start = ~std::uint64_t{0} << (start % word_bits);
    std::uint64_t carry = w > 0 ? lf_bits[w - 1] >> (word_bits - 1) : 0;
    for (bool first = true; w < words && w * word_bits < limit; ++w, first = false) {
        const std::uint64_t lf = lf_bits[w];
        std::uint64_t starts = (lf << 1) | carry;
        carry = lf >> (word_bits - 1);
        std::uint64_t lfs = lf;
        if (first) {
            starts = (starts & from_start) | (std::uint64_t{1} << (start % word_bits));
            lfs &= from_start;
        }
        const std::uint64_t blank = blank_bits[w];
        const std::uint64_t two_blanks = blank & ((blank >> 1) | (blank_bits[w + 1] << (word_bits - 1)));
        // Bit j: a LF 79 bytes after byte j of this word.
        const std::uint64_t lf_79_on = (lf_bits[w + 1] >> (wrap_width - word_bits)) |
                                       (lf_bits[w + 2] << (2 * word_bits - wrap_width));
        std::uint64_t odd = starts & (two_blanks | lf_79_on);
        while (odd != 0) {
            const std::size_t at = w * word_bits + static_cast<std::size_t>(__builtin_ctzll(odd));
            odd &= odd - 1;
            if (at >= limit) break;
            const bool is_two_blanks = (two_blanks >> (at % word_bits)) & 1;
            if (is_two_blanks || next_bit(lf_bits, at, at + wrap_width) == at + wrap_width) {
                block_pos = at > start ? at : start;
                return;
            }
        }
        if (lfs != 0) {
            end = w * word_bits + word_bits - static_cast<std::size_t>(__builtin_clzll(lfs));
        } else if ((w + 1) * word_bits - end > long_line_gap) {
            break;
        }
    }
    block_pos = end < limit ? end : limit;
}

// The condenser's state for the input being read.
static int error_seen;
static int skip;

// Handles one logical line of len characters.
static void condense_line(const char* p, std::size_t len) {
    if (has_box_warning(p, len)) skip = 2;
    if (len > 0 && p[0] == '!') error_seen = 1;
    if (skip == 0) {
        add_chars(p, len, error_seen);
        append("\n", 1);
    } else {
        --skip;
    }
}

// The offset of the first box warning in block[from..to), or to; found from the backslash bits.
static std::size_t block_box_warning(std::size_t from, std::size_t to) {
    constexpr std::size_t lead = 5;  // "full " before the backslash
    constexpr std::size_t tail = 5;  // "\hbox" from the backslash on
    if (to - from < lead + tail) return to;
    const std::size_t last = to - tail + 1;
    // Most backslashes start some other control sequence; one byte tells.
    for (std::size_t p = from + lead; (p = next_bit(backslash_bits, p, last)) < last; ++p)
        if (block[p + 1] == 'h' && std::memcmp(block + p - lead, box_warning, sizeof box_warning - 1) == 0)
            return p - lead;
    return to;
}

// Appends block[from..to), closing a group at each ")" found from the bits unless an error line
// has been seen.
static void block_add_chars(std::size_t from, std::size_t to) {
    if (error_seen == 0) {
        std::size_t close;
        while ((close = next_bit(close_bits, from, to)) < to) {
            append(block + from, close - from);
            close_group();
            from = close + 1;
        }
    }
    append(block + from, to - from);
}

// Condenses the plain lines block[from..to), each with its LF, none of them an error line but
// perhaps the first. A box warning ends the run there; its line and the ones it drops go one by
// one, and block_pos goes back to the line after the last of them.
static void condense_run(std::size_t from, std::size_t to) {
    const std::size_t at = block_box_warning(from, to);
    if (at == to) {
        block_add_chars(from, to);
        return;
    }
    const void* lf = memrchr(block + from, '\n', at - from);
    const std::size_t box_line = lf != nullptr ? static_cast<const char*>(lf) + 1 - block : from;
    block_add_chars(from, box_line);
    block_pos = box_line;
    do {
        const std::size_t len = next_bit(lf_bits, block_pos, to) - block_pos;
        condense_line(block + block_pos, len);
        block_pos += len + 1;
    } while (skip > 0 && block_pos < to);
}

void condense_log(std::FILE* stream) {
    bind_stream(stream);
    text_ptr = 0;
    error_seen = 0;
    skip = 0;
    for (;;) {
        const std::size_t from = block_pos;
        if (skip == 0) {
            pass_plain_lines(&error_seen);
            if (block_pos > from) {
                condense_run(from, block_pos);
                continue;
            }
        } else {
            // Lines dropped after a box warning go one at a time.
            const long len = plain_line();
            if (len >= 0) {
                condense_line(block + from, static_cast<std::size_t>(len));
                block_pos = from + static_cast<std::size_t>(len) + 1;
                continue;
            }
        }
        if (get_line(stream) == 0) break;
        condense_line(line, static_cast<std::size_t>(line_ptr));
    }
    text[text_ptr] = '\0';
}

void unwrap_log(std::FILE* stream) {
    bind_stream(stream);
    for (;;) {
        const std::size_t from = block_pos;
        pass_plain_lines(nullptr);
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
