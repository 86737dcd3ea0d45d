// Standard output and the run's end.
#include "base/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/port.h"

// Pieces are written from where they lie, by the descriptor, but on Windows, whose text mode the C
// library keeps, and in WebAssembly, whose host makes a write of its own for each piece.
#if !defined(_WIN32) && !defined(__wasi__)
#define QUARNEL_GATHERS 1
#include <sys/uio.h>
#endif

namespace quarnel {

const char* Progname = "quarnel";
const char* progname = "quarnel";

// Standard output goes out in pieces, one system call for many of them, so that unwrap mode does not
// pay a call per line: the bytes that write_out is given are copied into a block of their own,
// and those that write_out_in_place is given are written from where they lie where the output
// gathers them (gathers), which spares unwrap mode a copy of each byte.
static constexpr std::size_t out_size = 1 << 16;
static char out_buf[out_size];
static std::size_t out_len;
struct out_piece {
    const char* bytes;
    std::size_t n;
};
// At most 1024, the most pieces that one gathering write takes on Linux, the BSDs and macOS.
static constexpr std::size_t piece_room = 1024;
static out_piece pieces[piece_room];
static std::size_t piece_count;
// The bytes of the pieces.
static std::size_t pieces_bytes;
// Whether a piece lies outside the block of copies, whose bytes its owner must keep until written.
static bool in_place;
// The bytes written so far, before those of the pieces.
static std::size_t out_handed;

// Output that cannot be written ends the run at once: nothing later could reach the reader, and
// the status must not say that all went well.
[[noreturn]] static void write_failed() {
    std::fprintf(stderr, "%s: write error: %s\n", progname, error_text(errno != 0 ? errno : EIO));
    std::exit(1);
}

#if defined(QUARNEL_GATHERS)
// Whether pieces are written from where they lie: not into a pipe, which a gathering write of many
// small pieces fills more slowly than the C library's writes of their copies.
// Asked once, at the first piece; a static of the function would need the C++ run-time library's
// guard, which the program does without.
static int gathering = -1;
static bool gathers() {
    if (gathering < 0) gathering = is_pipe(stdout) ? 0 : 1;
    return gathering != 0;
}

// Writes the pieces to the descriptor in one gathering write, or more when it takes fewer bytes.
static void write_gathered() {
    iovec vec[piece_room];
    for (std::size_t i = 0; i < piece_count; ++i) vec[i] = {const_cast<char*>(pieces[i].bytes), pieces[i].n};
    iovec* const end = vec + piece_count;
    for (iovec* v = vec; v < end;) {
        const ssize_t put = writev(1, v, static_cast<int>(end - v));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            write_failed();
        }
        auto rest = static_cast<std::size_t>(put);
        for (; v < end && rest >= v->iov_len; ++v) rest -= v->iov_len;
        if (v < end) {
            v->iov_base = static_cast<char*>(v->iov_base) + rest;
            v->iov_len -= rest;
        }
    }
}
#endif

// Writes the pieces, through the C library unless they are gathered, as the C library writes whole
// multiples of its own buffer and keeps the rest for later.
static void drain() {
#if defined(QUARNEL_GATHERS)
    if (gathers()) {
        write_gathered();
    } else
#endif
    {
        for (std::size_t i = 0; i < piece_count; ++i)
            if (std::fwrite(pieces[i].bytes, 1, pieces[i].n, stdout) != pieces[i].n) write_failed();
    }
    out_handed += pieces_bytes;
    piece_count = pieces_bytes = out_len = 0;
    in_place = false;
}

std::size_t out_offset() { return out_handed + pieces_bytes; }

void flush_out() {
    drain();
    if (std::fflush(stdout) != 0) write_failed();
}

// Adds a piece, never an empty one, which would make a gathering write of nothing look like a
// failed one; the caller has made room for it.
static void add_piece(const char* bytes, std::size_t n) {
    pieces[piece_count++] = {bytes, n};
    pieces_bytes += n;
}

void write_out(const char* bytes, std::size_t n) {
    if (n == 0) return;
    if (n > out_size - out_len || piece_count == piece_room) drain();
    if (n >= out_size) {
        add_piece(bytes, n);
        drain();
        return;
    }
    char* const to = out_buf + out_len;
    std::memcpy(to, bytes, n);
    out_len += n;
    // The copy goes on the last piece when it is the one before in the block of copies.
    if (piece_count > 0 && pieces[piece_count - 1].bytes + pieces[piece_count - 1].n == to) {
        pieces[piece_count - 1].n += n;
        pieces_bytes += n;
        return;
    }
    add_piece(to, n);
}

void write_out_in_place(const char* bytes, std::size_t n) {
#if defined(QUARNEL_GATHERS)
    if (gathers()) {
        if (n == 0) return;
        if (piece_count == piece_room) drain();
        add_piece(bytes, n);
        in_place = true;
        return;
    }
#endif
    write_out(bytes, n);
}

void flush_in_place() {
    if (in_place) drain();
}

void end_run(int status) {
    flush_out();
    std::exit(status);
}

}  // namespace quarnel
