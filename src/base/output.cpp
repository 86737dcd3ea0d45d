// Standard output and the run's end.
#include "base/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/port.h"

namespace quarnel {

const char* Progname = "quarnel";
const char* progname = "quarnel";

// Standard output goes through one block so that unwrap mode does not pay a library call per
// line.
static constexpr std::size_t out_size = 1 << 16;
static char out_buf[out_size];
static std::size_t out_len;
// The bytes handed to the C library so far, before those of the block.
static std::size_t out_handed;

// Output that cannot be written ends the run at once: nothing later could reach the reader, and
// the status must not say that all went well.
[[noreturn]] static void write_failed() {
    std::fprintf(stderr, "%s: write error: %s\n", progname, error_text(errno != 0 ? errno : EIO));
    std::exit(1);
}

static void write_stdout(const char* bytes, std::size_t n) {
    if (std::fwrite(bytes, 1, n, stdout) != n) write_failed();
    out_handed += n;
}

// Hands the block to the C library, which writes whole multiples of its own buffer and keeps the
// rest for later.
static void drain() {
    write_stdout(out_buf, out_len);
    out_len = 0;
}

std::size_t out_offset() { return out_handed + out_len; }

void flush_out() {
    drain();
    if (std::fflush(stdout) != 0) write_failed();
}

void write_out(const char* bytes, std::size_t n) {
    if (n > out_size - out_len) {
        drain();
        if (n >= out_size) {
            write_stdout(bytes, n);
            return;
        }
    }
    std::memcpy(out_buf + out_len, bytes, n);
    out_len += n;
}

void end_run(int status) {
    flush_out();
    std::exit(status);
}

}  // namespace quarnel
