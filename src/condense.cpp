// Log reading and condensing.
#include "condense.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "run.h"

namespace quarnel {

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whitespace of the default locale; bytes from 128 up are never whitespace.
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
// Room past what a read fills: the byte after the last word can always be loaded, and so can the
// two bytes at a line start; and the CR LF pairing moves bytes in whole words that may run past
// their end.
static constexpr std::size_t block_slack = 64;
static char block[block_size + block_slack];
static std::size_t block_pos;
static std::size_t block_end;
// The offset of the block's next zero byte at or after block_pos, block_end when it has none.
static std::size_t block_zero;
// Just after the block's last LF, 0 when it has none: the lines before it end inside the block.
static std::size_t run_end;
static std::FILE* block_stream;
// Bytes held back for the front of the next block: a CR that ends a block, until the next block
// shows whether a LF follows it, and the first bytes of a line that the reader looks at before
// it reads the line.
static char held[2];
static std::size_t held_len;
// Whether a CR LF pair has been seen in the stream, so that its next blocks are read into raw
// (below) and paired on the way to the block, before they are marked.
static bool pairs_seen;
// The error of the read that failed, until input_error takes it.
static int read_errno;

// One bit for each byte of the block that is a LF, so that finding the end of a short line costs
// a few instructions rather than a library call; the same for a blank followed by a blank, since
// two of them at a line start change the line, and for the bytes that the condenser looks for
// inside runs of lines: "(" and ")" open and close groups, and "\h" may start the "\hbox" of a
// box warning.
static constexpr std::size_t word_bits = 64;
static constexpr std::size_t block_words = block_size / word_bits;
// Two words more than the block fills, always zero, for the look-ahead of the line scanner.
static constexpr std::size_t bit_words = block_words + 2;
static std::uint64_t lf_bits[bit_words];
static std::uint64_t two_blank_bits[bit_words];
static std::uint64_t paren_bits[bit_words];
static std::uint64_t box_bits[bit_words];
// A byte from "0" to "?" followed by a colon: every line in the file:line form has a digit and a
// colon after its name, and few other lines have a digit before a colon.
static std::uint64_t digit_colon_bits[bit_words];
// The CRs of the CR LF pairs in raw (below).
static std::uint64_t cr_bits[bit_words];
// The starts of the lines after the block's first that may not be plain (see not_plain): the
// lines that begin with two blanks or "!", hold a zero byte, may be 79 long or may overfill the
// line's room. Every other line start is known to begin a plain line, if it ends in the block.
static std::uint64_t odd_bits[bit_words];

// Only the condenser needs the group and box bits; marking them costs the unwrapper time.
static bool want_text_bits;
static bool text_bits_marked;

static constexpr char neutral_byte = 'x';
static constexpr std::size_t none = static_cast<std::size_t>(-1);

// A byte b is marked for a Wanted w when (b | w.fold) == w.byte, and when w.next is not 0, the
// byte after b is w.next: a fold of 1 takes "(" with ")".
struct Wanted {
    char byte;
    char fold;
    char next;
};

// The bytes that only a search finds where they are: a zero byte, a CR and "!". A byte is one of
// them when it equals this table's entry at its low four bits; 0xff is no byte's entry.
alignas(16) static constexpr unsigned char rare_table[16] = {0x00, '!',  0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                             0xff, 0xff, 0xff, 0xff, 0xff, '\r', 0xff, 0xff};

#if defined(__x86_64__) || defined(__i386__)
// Whether the processor has AVX2, asked once; a build for testing can say no. A plain flag rather
// than a local static, whose guard would need the C++ runtime library.
#if defined(QUARNEL_NO_AVX2)
static bool has_avx2() { return false; }
#else
static int avx2_known = -1;
static bool has_avx2() {
    if (avx2_known < 0) avx2_known = __builtin_cpu_supports("avx2") != 0 ? 1 : 0;
    return avx2_known == 1;
}
#endif

// Marks the words [0, words) of bytes 32 bytes at a time, on processors that can.
template <std::size_t n>
__attribute__((target("avx2"))) static bool mark_words_avx2(const char* bytes, std::size_t words,
                                                            std::uint64_t* const (&bits)[n], const Wanted (&wanted)[n]) {
    const __m256i table = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rare_table)));
    __m256i rare = _mm256_setzero_si256();
    for (std::size_t w = 0; w < words; ++w) {
        const char* p = bytes + w * word_bits;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        for (std::size_t k = 0; k < n; ++k) {
            const __m256i byte = _mm256_set1_epi8(wanted[k].byte);
            const __m256i fold = _mm256_set1_epi8(wanted[k].fold);
            __m256i eq_lo = _mm256_cmpeq_epi8(_mm256_or_si256(lo, fold), byte);
            __m256i eq_hi = _mm256_cmpeq_epi8(_mm256_or_si256(hi, fold), byte);
            if (wanted[k].next != 0) {
                const __m256i next = _mm256_set1_epi8(wanted[k].next);
                const __m256i lo_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
                const __m256i hi_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
                eq_lo = _mm256_and_si256(eq_lo, _mm256_cmpeq_epi8(lo_next, next));
                eq_hi = _mm256_and_si256(eq_hi, _mm256_cmpeq_epi8(hi_next, next));
            }
            const auto low = static_cast<unsigned>(_mm256_movemask_epi8(eq_lo));
            const auto high = static_cast<unsigned>(_mm256_movemask_epi8(eq_hi));
            bits[k][w] = low | (static_cast<std::uint64_t>(high) << 32);
        }
        rare = _mm256_or_si256(rare, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lo), lo));
        rare = _mm256_or_si256(rare, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, hi), hi));
    }
    return _mm256_testz_si256(rare, rare) == 0;
}
#endif

// Marks the words [0, words) of bytes with what every processor has.
template <std::size_t n>
static bool mark_words_plain(const char* bytes, std::size_t words, std::uint64_t* const (&bits)[n],
                             const Wanted (&wanted)[n]) {
    bool rare = false;
#if defined(__SSE2__)
    __m128i rare_bytes = _mm_setzero_si128();
    for (std::size_t w = 0; w < words; ++w) {
        const char* p = bytes + w * word_bits;
        __m128i v[word_bits / 16];
        for (std::size_t i = 0; i < word_bits / 16; ++i) {
            v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            rare_bytes = _mm_or_si128(rare_bytes, _mm_cmpeq_epi8(v[i], _mm_setzero_si128()));
            rare_bytes = _mm_or_si128(rare_bytes, _mm_cmpeq_epi8(v[i], _mm_set1_epi8('!')));
            rare_bytes = _mm_or_si128(rare_bytes, _mm_cmpeq_epi8(v[i], _mm_set1_epi8('\r')));
        }
        for (std::size_t k = 0; k < n; ++k) {
            const __m128i byte = _mm_set1_epi8(wanted[k].byte);
            const __m128i fold = _mm_set1_epi8(wanted[k].fold);
            std::uint64_t found = 0;
            for (std::size_t i = 0; i < word_bits / 16; ++i) {
                __m128i eq = _mm_cmpeq_epi8(_mm_or_si128(v[i], fold), byte);
                if (wanted[k].next != 0) {
                    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i + 1));
                    eq = _mm_and_si128(eq, _mm_cmpeq_epi8(next, _mm_set1_epi8(wanted[k].next)));
                }
                found |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * i);
            }
            bits[k][w] = found;
        }
    }
    rare = _mm_movemask_epi8(rare_bytes) != 0;
#else
    for (std::size_t w = 0; w < words; ++w) {
        const char* p = bytes + w * word_bits;
        for (std::size_t k = 0; k < n; ++k) {
            std::uint64_t found = 0;
            for (std::size_t i = 0; i < word_bits; ++i)
                found |= static_cast<std::uint64_t>((p[i] | wanted[k].fold) == wanted[k].byte &&
                                                    (wanted[k].next == 0 || p[i + 1] == wanted[k].next))
                         << i;
            bits[k][w] = found;
        }
        for (std::size_t i = 0; i < word_bits; ++i)
            rare |= rare_table[static_cast<unsigned char>(p[i]) & 15] == static_cast<unsigned char>(p[i]);
    }
#endif
    return rare;
}

// Sets the bits of bytes[0..len) in the n arrays, one array for each Wanted, and returns whether
// the bytes hold a zero byte, a "!" or a CR. Bytes past len get no bits.
template <std::size_t n>
static bool mark_bytes(char* bytes, std::size_t len, std::uint64_t* const (&bits)[n], const Wanted (&wanted)[n]) {
    const std::size_t words = (len + word_bits - 1) / word_bits;
    // The rest of the last word is filled with a byte that is neither wanted nor rare.
    std::memset(bytes + len, neutral_byte, words * word_bits - len);
#if defined(__x86_64__) || defined(__i386__)
    const bool rare =
        has_avx2() ? mark_words_avx2(bytes, words, bits, wanted) : mark_words_plain(bytes, words, bits, wanted);
#else
    const bool rare = mark_words_plain(bytes, words, bits, wanted);
#endif
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t w = words; w < bit_words; ++w) bits[k][w] = 0;
    return rare;
}

static void set_bit(std::uint64_t* bits, std::size_t at) {
    bits[at / word_bits] |= std::uint64_t{1} << (at % word_bits);
}

// The start of the line that holds block[at].
static std::size_t line_start(std::size_t at) {
    const void* lf = memrchr(block, '\n', at);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) + 1 - block) : 0;
}

// A line of 9999 characters or more leaves at least this many whole words after the word of the
// LF before it without a LF; a shorter line may too, and is then only looked at more closely.
static constexpr std::size_t long_line_words = (line_size - 1) / word_bits - 1;

// Adds to odd_bits the starts of the lines in the file:line form that end a number in word w,
// which the condenser must see one by one before the first error line: only a digit, a colon and
// a blank can end such a line's number. lf_word is the last word before w with a LF.
static void mark_file_lines(std::size_t w, std::size_t lf_word) {
    for (std::uint64_t dc = digit_colon_bits[w]; dc != 0; dc &= dc - 1) {
        const auto j = static_cast<std::size_t>(__builtin_ctzll(dc));
        const std::size_t p = w * word_bits + j;
        if (!is_digit(block[p]) || block[p + 2] != ' ') continue;
        const std::uint64_t before = lf_bits[w] & ((std::uint64_t{1} << j) - 1);
        const std::size_t start = before != 0 ? w * word_bits + word_bits - static_cast<std::size_t>(__builtin_clzll(before))
                                  : lf_word != none ? lf_word * word_bits + word_bits -
                                                          static_cast<std::size_t>(__builtin_clzll(lf_bits[lf_word]))
                                                    : 0;
        if (is_file_line(block + start, p + 3 - start, nullptr)) set_bit(odd_bits, start);
    }
}

// Sets odd_bits and run_end for block[0..len), from the LF and two-blank bits; rare tells whether
// the block may hold a zero byte or a "!", which only a search finds.
static void mark_odd_lines(std::size_t len, bool rare) {
    const std::size_t words = (len + word_bits - 1) / word_bits;
    std::uint64_t carry = 0;
    std::size_t lf_word = none;  // the last word with a LF
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t lf = lf_bits[w];
        const std::uint64_t starts = (lf << 1) | carry;
        carry = lf >> (word_bits - 1);
        // Bit j: a LF 79 bytes after byte j of this word.
        const std::uint64_t lf_79_on = (lf_bits[w + 1] >> (wrap_width - word_bits)) |
                                       (lf_bits[w + 2] << (2 * word_bits - wrap_width));
        odd_bits[w] = starts & (two_blank_bits[w] | lf_79_on);
        if (text_bits_marked && digit_colon_bits[w] != 0) mark_file_lines(w, lf_word);
        if (lf != 0) {
            lf_word = w;
        } else if (lf_word != none && w - lf_word == long_line_words) {
            const std::size_t lf_at = lf_word * word_bits + word_bits - 1 -
                                      static_cast<std::size_t>(__builtin_clzll(lf_bits[lf_word]));
            set_bit(odd_bits, lf_at + 1);
        }
    }
    for (std::size_t w = words; w < bit_words; ++w) odd_bits[w] = 0;
    run_end = lf_word == none ? 0
                              : lf_word * word_bits + word_bits -
                                    static_cast<std::size_t>(__builtin_clzll(lf_bits[lf_word]));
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

// Marks block[0..len) for the line scanner, and the condenser when it wants; returns whether the
// bytes may hold a zero byte, a "!" or a CR.
static bool mark_block(std::size_t len) {
    text_bits_marked = want_text_bits;
    bool rare;
    if (want_text_bits) {
        static std::uint64_t* const bits[] = {lf_bits, two_blank_bits, paren_bits, box_bits, digit_colon_bits};
        static constexpr Wanted wanted[] = {
            {'\n', 0, 0}, {' ', 0, ' '}, {')', 1, 0}, {'\\', 0, 'h'}, {'?', 0x0f, ':'}};
        rare = mark_bytes(block, len, bits, wanted);
    } else {
        static std::uint64_t* const bits[] = {lf_bits, two_blank_bits};
        static constexpr Wanted wanted[] = {{'\n', 0, 0}, {' ', 0, ' '}};
        rare = mark_bytes(block, len, bits, wanted);
    }
    mark_odd_lines(len, rare);
    return rare;
}

// Once a stream has shown a CR LF pair, its bytes are read here and moved to the block without
// the CRs of the pairs.
static char raw[block_size + block_slack];

// Copies a whole word of bytes.
struct word_copy {
    static void word(char* to, const char* from) { std::memcpy(to, from, word_bits); }
};

// Moves the words [0, words) of raw to the block without the CRs that cr_bits marks, and returns
// the number of bytes written. Each stretch of a word between dropped CRs goes as a whole word of
// bytes; the next stretch overwrites what lies past its end, and the slack takes what the last
// one leaves.
template <typename Copy>
__attribute__((always_inline)) static inline std::size_t move_words(std::size_t words) {
    std::size_t out = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const char* word = raw + w * word_bits;
        std::size_t from = 0;
        for (std::uint64_t crs = cr_bits[w]; crs != 0; crs &= crs - 1) {
            const auto cr = static_cast<std::size_t>(__builtin_ctzll(crs));
            Copy::word(block + out, word + from);
            out += cr - from;
            from = cr + 1;
        }
        Copy::word(block + out, word + from);
        out += word_bits - from;
    }
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
// Copies a whole word of bytes in two 32-byte pieces.
struct word_copy_avx2 {
    __attribute__((target("avx2"))) static void word(char* to, const char* from) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), hi);
    }
};

__attribute__((target("avx2"))) static std::size_t move_words_avx2(std::size_t words) {
    return move_words<word_copy_avx2>(words);
}
#endif

// Marks in cr_bits the CR of each CR LF pair in bytes[0..n); returns whether there is one.
static bool mark_pair_crs(char* bytes, std::size_t n) {
    static std::uint64_t* const bits[] = {cr_bits};
    static constexpr Wanted wanted[] = {{'\r', 0, '\n'}};
    mark_bytes(bytes, n, bits, wanted);
    // A CR that ends the bytes is marked by whatever lies after them; it pairs with nothing yet.
    cr_bits[(n - 1) / word_bits] &= ~(std::uint64_t{1} << ((n - 1) % word_bits));
    return next_bit(cr_bits, 0, n) < n;
}

// Moves raw[0..n) to the block without the CRs that cr_bits marks and returns the new length.
static std::size_t drop_pair_crs(std::size_t n) {
    const std::size_t words = (n + word_bits - 1) / word_bits;
#if defined(__x86_64__) || defined(__i386__)
    const std::size_t out = has_avx2() ? move_words_avx2(words) : move_words<word_copy>(words);
#else
    const std::size_t out = move_words<word_copy>(words);
#endif
    return out - (words * word_bits - n);
}

// Reads the next bytes of stream into the block; false at the end of the input.
static bool refill(std::FILE* stream) {
    for (;;) {
        const std::size_t start = held_len;
        char* const into = pairs_seen ? raw : block;
        std::memcpy(into, held, held_len);
        held_len = 0;
        const std::size_t got = std::fread(into + start, 1, block_size - start, stream);
        if (got < block_size - start && std::ferror(stream) != 0 && read_errno == 0)
            read_errno = errno != 0 ? errno : EIO;
        std::size_t n = start + got;
        if (got == 0 && n == 0) {
            block_stream = nullptr;
            return false;
        }
        if (pairs_seen) {
            mark_pair_crs(raw, n);
            n = drop_pair_crs(n);
        }
        bool rare = mark_block(n);
        // A rare byte may be the CR of the stream's first pair.
        if (got != 0 && rare && !pairs_seen && mark_pair_crs(block, n)) {
            pairs_seen = true;
            std::memcpy(raw, block, n);
            n = drop_pair_crs(n);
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

// Makes the block belong to stream; bytes left over from another stream are dropped.
static void bind_stream(std::FILE* stream) {
    if (stream != block_stream) {
        block_pos = block_end = block_zero = run_end = 0;
        held_len = 0;
        pairs_seen = false;
        block_stream = stream;
    }
}

static std::size_t find_zero(std::size_t from) {
    const void* z = std::memchr(block + from, '\0', block_end - from);
    return z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - block) : block_end;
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

// Whether the next physical line begins with "!" or with "l." and a digit: the typesetter starts
// its error lines and line references on a line of their own, so such a line is never the
// continuation of a piece. Fewer than three bytes of it in the block, with no LF among them, are
// held and read again in front of the next block.
static bool next_starts_error(std::FILE* stream) {
    bind_stream(stream);
    std::size_t avail = block_end - block_pos;
    if (avail < 3 && held_len == 0 && std::memchr(block + block_pos, '\n', avail) == nullptr) {
        std::memcpy(held, block + block_pos, avail);
        held_len = avail;
        block_pos = block_end;
        if (!refill(stream)) return false;
        avail = block_end - block_pos;
    }
    const char* p = block + block_pos;
    return avail > 0 && (p[0] == '!' || (avail >= 3 && p[0] == 'l' && p[1] == '.' && is_digit(p[2])));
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
    while (len - line_ptr == wrap_width && line[0] != '(' && !next_starts_error(stream)) {
        line_ptr += wrap_width;
        const long piece = read_piece(line_ptr, stream);
        if (piece < 0) break;
        len = drop_blank(line_ptr, piece);
    }
    // A zero byte or a CR that follows a full piece can shorten the string below the offset.
    line_ptr = len;
    return 1;
}

bool is_file_line(const char* s, std::size_t n, file_line* parts) {
    // Lua's chunk names, "[\directlua]:1:" and "...texmf/foo.lua:12:", are not file names.
    if (n == 0 || is_space(s[0]) || s[0] == '[' || (n >= 3 && std::memcmp(s, "...", 3) == 0)) return false;
    std::size_t i = 0;
    const bool drive = n >= 3 && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':' &&
                       (s[2] == '/' || s[2] == '\\');
    if (drive) i = 3;
    while (i < n && s[i] != ':') ++i;
    const std::size_t name_end = i;
    if (name_end == 0 || name_end == n) return false;
    for (++i; i < n && is_digit(s[i]); ++i) {
    }
    if (i == name_end + 1 || i + 1 >= n || s[i] != ':' || s[i + 1] != ' ') return false;
    if (parts != nullptr) *parts = {name_end, i};
    return true;
}

bool is_error_line(const char* s, std::size_t n) {
    return (n > 0 && s[0] == '!') || is_file_line(s, n, nullptr);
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

// Whether the plain line block[at..lf) is an error line; the digit-colon bits spare the lines
// without a digit before a colon the search for a file:line form.
static bool block_error_line(std::size_t at, std::size_t lf) {
    return block[at] == '!' || (next_bit(digit_colon_bits, at, lf) < lf && is_file_line(block + at, lf - at, nullptr));
}

// Moves block_pos past the plain lines that follow it, the first one looked at on its own and the
// rest found from the odd bits. With error_seen given and still 0, an error line sets it when it
// is the first line of the run and ends the run before it otherwise, so that one run is condensed
// under one flag.
static void pass_plain_lines(int* error_seen) {
    const std::size_t start = block_pos;
    if (start >= run_end) return;
    const bool stop_at_error = error_seen != nullptr && *error_seen == 0;
    std::size_t lf = next_bit(lf_bits, start, block_end);
    if (not_plain(start, lf)) return;
    if (stop_at_error && block_error_line(start, lf)) *error_seen = 1;
    std::size_t at = lf + 1;
    while ((at = next_bit(odd_bits, at, run_end)) < run_end) {
        lf = next_bit(lf_bits, at, block_end);
        if (not_plain(at, lf) || (stop_at_error && block_error_line(at, lf))) break;
        ++at;
    }
    block_pos = at;
}

// The condenser's state for the input being read.
static int error_seen;
static int skip;

// Handles one logical line of len characters.
static void condense_line(const char* p, std::size_t len) {
    if (has_box_warning(p, len)) skip = 2;
    if (error_seen == 0 && is_error_line(p, len)) error_seen = 1;
    if (skip == 0) {
        add_chars(p, len, error_seen);
        append("\n", 1);
    } else {
        --skip;
    }
}

// The offset of the first box warning in block[from..to), or to; found from the box bits.
static std::size_t block_box_warning(std::size_t from, std::size_t to) {
    constexpr std::size_t lead = 5;  // "full " before the backslash
    constexpr std::size_t tail = 5;  // "\hbox" from the backslash on
    if (to - from < lead + tail) return to;
    const std::size_t last = to - tail + 1;
    for (std::size_t p = from + lead; (p = next_bit(box_bits, p, last)) < last; ++p)
        if (std::memcmp(block + p - lead, box_warning, sizeof box_warning - 1) == 0)
            return p - lead;
    return to;
}

// Room for the groups that open in one stretch of the block and are still open; with more, the
// stretch so far goes to the text, where close_group finds them.
static constexpr std::size_t open_room = 64;
static std::size_t opens[open_room];

// Appends block[from..to), closing a group at each ")" unless an error line has been seen. Most
// groups close in the stretch they open in, so their bytes are never copied: the text is kept as
// if block[from..p) had been appended, with the bytes from out on still in the block, and each "("
// of the stretch still open is kept as the offset it would have in the text.
static void block_add_chars(std::size_t from, std::size_t to) {
    std::size_t out = from;
    if (error_seen == 0) {
        std::size_t depth = 0;
        for (std::size_t p = from; (p = next_bit(paren_bits, p, to)) < to; ++p) {
            if (block[p] == '(') {
                if (depth == open_room) {
                    append(block + out, p - out);
                    out = p;
                    depth = 0;
                }
                opens[depth++] = text_ptr + (p - out);
                continue;
            }
            // The text would reach this length before the ")" shortened it.
            if (p - out > text_size - text_ptr) overflow();
            if (depth == 0) {
                append(block + out, p - out);
                close_group();
            } else if (const std::size_t open = opens[--depth]; open >= text_ptr) {
                append(block + out, open - text_ptr);
            } else {
                text_ptr = open;
            }
            out = p + 1;
        }
    }
    append(block + out, to - out);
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

// Makes the block's marks what the reader of stream needs; a block marked for the unwrapper is
// marked again for the condenser.
static void bind_reader(std::FILE* stream, bool text_bits) {
    bind_stream(stream);
    want_text_bits = text_bits;
    if (text_bits && !text_bits_marked && block_end > 0) {
        const std::size_t zero = block_zero;
        mark_block(block_end);
        block_zero = zero;
    }
}

void condense_log(std::FILE* stream) {
    bind_reader(stream, true);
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
    bind_reader(stream, false);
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
