// Command line and run control.
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "condense.h"
#include "report.h"

namespace quarnel {

const char* Progname = "quarnel";
const char* progname = "quarnel";
unsigned char c_flag;
unsigned char u_flag;

using option_handler = int (*)(int position, unsigned char* flag);

struct option_row {
    char letter;
    option_handler handler;
    unsigned char* destination;
};

static const option_row option_table[] = {
    {'c', option_flag, &c_flag},
    {'!', option_flag, &u_flag},
};

static constexpr unsigned char flag_max = 255;

// Standard output goes through one block so that unwrap mode does not pay a library call per
// line.
static constexpr std::size_t out_size = 1 << 16;
static char out_buf[out_size];
static std::size_t out_len;

// Output that cannot be written ends the run at once: nothing later could reach the reader, and
// the status must not say that all went well.
[[noreturn]] static void write_failed() {
    std::fprintf(stderr, "%s: write error: %s\n", progname, std::strerror(errno != 0 ? errno : EIO));
    std::exit(1);
}

static void write_stdout(const char* bytes, std::size_t n) {
    if (std::fwrite(bytes, 1, n, stdout) != n) write_failed();
}

static void flush_out() {
    write_stdout(out_buf, out_len);
    out_len = 0;
}

void set_progname(const char* invocation_name) {
    // Without an invocation name (argc 0, which some kernels turn into one empty word) the
    // messages still need a name.
    Progname = invocation_name != nullptr && *invocation_name != '\0' ? invocation_name : "quarnel";
    progname = Progname;
    for (const char* p = Progname; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') progname = p + 1;
}

int option_flag(int position, unsigned char* flag) {
    if (*flag < flag_max) ++*flag;
    return position + 1;
}

int options(int /*argc*/, char* const* argv) {
    const char* word = argv[0];
    int position = 1;
    while (word[position] != '\0') {
        const char letter = word[position];
        const option_row* row = std::find_if(std::begin(option_table), std::end(option_table),
                                             [letter](const option_row& r) { return r.letter == letter; });
        if (row == std::end(option_table)) return 0;
        position = row->handler(position, row->destination);
    }
    return 1;
}

void _exit_bad_call(const char* message) {
    std::fprintf(stderr, "%s: %s\n", progname, message);
    std::fprintf(stderr, "Call is: %s", progname);
    std::fprintf(stderr, " %s", "[-c(ondensed log shown]");
    std::fputs(" file ...\n", stderr);
    std::fflush(stderr);
    end_run(1);
}

void process(std::FILE* stream) {
    if (u_flag != 0) {
        unwrap_log(stream);
        return;
    }
    condense_log(stream);
    if (c_flag != 0) {
        write_out(text, std::strlen(text));
        write_out("\n", 1);
        return;
    }
    analyse_log();
    if (err_cnt > 0) end_run(1);
}

void write_out(const char* bytes, std::size_t n) {
    if (n > out_size - out_len) {
        flush_out();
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
    if (std::fflush(stdout) != 0) write_failed();
    std::exit(status);
}

}  // namespace quarnel
