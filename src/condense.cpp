// Log reading and condensing.
#include "condense.h"

#include <cstring>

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
static char block[block_size];
static std::size_t block_pos;
static std::size_t block_end;
static std::FILE* block_stream;
static bool held_cr;

// Turns every CR LF pair in buf[0..n) into LF in place and returns the new length.
static std::size_t pair_line_ends(char* buf, std::size_t n) {
    const void* first = std::memchr(buf, '\r', n);
    if (first == nullptr) return n;
    std::size_t w = static_cast<const char*>(first) - buf;
    std::size_t r = w;
    while (r < n) {
        if (buf[r] == '\r' && r + 1 < n && buf[r + 1] == '\n') ++r;
        const void* next = std::memchr(buf + r + 1, '\r', n - r - 1);
        std::size_t stop = next != nullptr ? static_cast<const char*>(next) - buf : n;
        std::memmove(buf + w, buf + r, stop - r);
        w += stop - r;
        r = stop;
    }
    return w;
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
        std::size_t got = std::fread(block + start, 1, block_size - start, stream);
        std::size_t n = start + got;
        if (got == 0 && n == 0) {
            block_stream = nullptr;
            return false;
        }
        if (got != 0) {
            n = pair_line_ends(block, n);
            if (block[n - 1] == '\r') {
                held_cr = true;
                --n;
            }
        }
        if (n > 0) {
            block_pos = 0;
            block_end = n;
            return true;
        }
    }
}

// Reads one physical line into line at pos, up to and including its LF or until the room is
// full, removes one trailing line end from the string, and returns the string's length counted
// from offset 0, or -1 at the end of the input. A zero byte ends the line's text there.
static long read_piece(long pos, std::FILE* stream) {
    if (stream != block_stream) {
        block_pos = block_end = 0;
        held_cr = false;
        block_stream = stream;
    }
    const std::size_t room = line_size - static_cast<std::size_t>(pos) - 1;
    char* dest = line + pos;
    std::size_t n = 0;
    while (n < room) {
        if (block_pos == block_end && !refill(stream)) break;
        std::size_t avail = block_end - block_pos;
        if (avail > room - n) avail = room - n;
        const char* src = block + block_pos;
        const void* lf = std::memchr(src, '\n', avail);
        std::size_t take = lf != nullptr ? static_cast<const char*>(lf) - src + 1 : avail;
        std::memcpy(dest + n, src, take);
        n += take;
        block_pos += take;
        if (lf != nullptr) break;
    }
    if (n == 0) return -1;
    const void* zero = std::memchr(dest, '\0', n);
    long len = pos + (zero != nullptr ? static_cast<const char*>(zero) - dest : static_cast<long>(n));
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
        long piece = read_piece(line_ptr, stream);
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

void add_line_to_text(int error_seen) {
    const char* p = line;
    const char* end = line + std::strlen(line);
    if (error_seen == 0) {
        const void* close;
        while ((close = std::memchr(p, ')', end - p)) != nullptr) {
            append(p, static_cast<const char*>(close) - p);
            close_group();
            p = static_cast<const char*>(close) + 1;
        }
    }
    append(p, end - p);
    append("\n", 1);
}

void condense_log(std::FILE* stream) {
    text_ptr = 0;
    int error_seen = 0;
    int skip = 0;
    while (get_line(stream) != 0) {
        if (memmem(line, line_ptr, box_warning, sizeof box_warning - 1) != nullptr) skip = 2;
        if (line[0] == '!') error_seen = 1;
        if (skip == 0)
            add_line_to_text(error_seen);
        else
            --skip;
    }
    text[text_ptr] = '\0';
}

}  // namespace quarnel
