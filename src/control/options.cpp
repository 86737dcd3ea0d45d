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

// Counts one more occurrence of an option letter in *flag, stopping at the counter's maximum, and
// returns the position of the next letter to examine.
static int option_flag(int position, unsigned char* flag);

// Writes message and the usage lines to standard error and ends the run with status 1.
[[noreturn]] static void _exit_bad_call(const char* message);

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

static constexpr char help_text[] =
    " [-c] [-!] [file ...]\n"
    "Reports the first error of a TeX log as file:line:message, with its context.\n"
    "With no file, or with the file -, reads standard input.\n"
    "  -c         print each input's condensed log instead\n"
    "  -!         print each input's lines with the 79-column pieces rejoined\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and the license and exit\n"
    "Exit status:\n"
    "  0  no error was found, or -c or -! was given, and every input was read\n"
    "  1  an error was reported, or an option was not understood, a file could not be opened\n"
    "     (it is skipped, and the inputs after it are read) or read to its end, the condensed\n"
    "     log overflowed or the output could not be written\n"
    "The manual: man quarnel\n";

static constexpr char version_text[] =
    "quarnel " QUARNEL_VERSION "\n"
    "Copyright (c) 2026 the quarnel authors; released under the MIT License.\n";

[[noreturn]] static void show_help() {
    write_out("Usage: ", 7);
    write_out(progname, std::strlen(progname));
    write_out(help_text, sizeof help_text - 1);
    end_run(0);
}

[[noreturn]] static void show_version() {
    write_out(version_text, sizeof version_text - 1);
    end_run(0);
}

// The words that are options only as a whole: each writes its text to standard output and ends
// the run with status 0.
struct word_row {
    const char* word;
    void (*handler)();
};

static const word_row word_table[] = {
    {"--help", show_help},
    {"--version", show_version},
};

static constexpr char bad_option_prefix[] = "error in option parameter ";
static constexpr std::size_t bad_option_size = 64;
// A refused word is cut after the character that brings the message to this length.
static constexpr std::size_t bad_option_cut = 60;

static int option_flag(int position, unsigned char* flag) {
    if (*flag < flag_max) ++*flag;
    return position + 1;
}

int options(int /*argc*/, const char* const* argv) {
    const char* word = argv[0];
    for (const word_row& row : word_table)
        if (std::strcmp(word, row.word) == 0) row.handler();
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

static void _exit_bad_call(const char* message) {
    std::fprintf(stderr, "%s: %s\n", progname, message);
    std::fprintf(stderr, "Call is: %s", progname);
    std::fprintf(stderr, " %s", "[-c(ondensed log shown]");
    std::fputs(" file ...\n", stderr);
    std::fflush(stderr);
    end_run(1);
}

}  // namespace quarnel
