// Option words.
#include "control/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/output.h"

namespace quarnel {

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

static constexpr char bad_option_prefix[] = "error in option parameter ";
static constexpr std::size_t bad_option_size = 64;
// A refused word is cut after the character that brings the message to this length.
static constexpr std::size_t bad_option_cut = 60;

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

void bad_option(const char* word) {
    char message[bad_option_size];
    int len = std::snprintf(message, sizeof message, "%s", bad_option_prefix);
    std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
    for (const char* p = word; *p != '\0'; ++p) {
        message[n++] = *p;
        if (n == bad_option_cut) {
            std::memcpy(message + n, "...", 3);
            n += 3;
            break;
        }
    }
    message[n] = '\0';
    _exit_bad_call(message);
}

void _exit_bad_call(const char* message) {
    std::fprintf(stderr, "%s: %s\n", progname, message);
    std::fprintf(stderr, "Call is: %s", progname);
    std::fprintf(stderr, " %s", "[-c(ondensed log shown]");
    std::fputs(" file ...\n", stderr);
    std::fflush(stderr);
    end_run(1);
}

}  // namespace quarnel
