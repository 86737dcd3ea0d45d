// The program's entry: the program name, the option words and the walk over the inputs.
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "control/options.h"
#include "control/process.h"

using namespace quarnel;

#if defined(__MINGW32__)
// Asks the MinGW-w64 run-time start-up to expand wildcards in the words, as a Unix shell does
// before main runs; a word that matches nothing arrives unchanged. (With MSVC, linking
// wsetargv.obj does the same.)
int _dowildcard = -1;
#endif

// A directory opens for reading but yields no text, so it is skipped like a file that cannot be
// opened rather than passed as an empty log. The run goes on with the next input, but it can no
// longer end with status 0: a log that was never read must not pass for one without errors, as
// when a build step names a log that is not where it looks.
static std::FILE* open_input(const char* word) {
    std::FILE* f = open_for_reading(word);
    if (f != nullptr && is_directory(f)) {
        std::fclose(f);
        f = nullptr;
    }
    if (f == nullptr) {
        flush_out();
        std::fprintf(stderr, "%s: cannot open file `%s'; file skipped\n", progname, word);
        std::fflush(stderr);
    }
    return f;
}

// A TeX source named in place of its log, an easy slip at a prompt and in a build step alike, holds
// no error line and would pass in silence: a note names the log it was likely meant to be, and the
// source is read as it was asked to be.
static void note_source(const char* word) {
    static constexpr char source_ext[] = ".tex";
    constexpr std::size_t ext_len = sizeof source_ext - 1;
    const std::size_t n = std::strlen(word);
    if (n < ext_len || std::memcmp(word + n - ext_len, source_ext, ext_len) != 0) return;
    flush_out();
    std::fprintf(stderr, "%s: `%s' is a TeX source; its log is `%.*s.log'\n", progname, word,
                 static_cast<int>(n - ext_len), word);
    std::fflush(stderr);
}

// Handles one open input, word being its name. A read that failed is named on standard error,
// also after a report, whose reader must know that it was made from part of the input; the run,
// which goes on with the next input, can then no longer end with status 0, since an unread log must
// not pass for one without errors. A report ends the run. Returns whether a read failed.
static bool read_input(const char* word, std::FILE* stream) {
    const input_outcome outcome = process(stream);
    if (outcome.read_error != 0) {
        flush_out();
        std::fprintf(stderr, "%s: read error on `%s': %s\n", progname, word, error_text(outcome.read_error));
        std::fflush(stderr);
    }
    if (outcome.reported) end_run(1);
    return outcome.read_error != 0;
}

// quarnel finds the first error in the transcripts of TeX-family typesetting runs and restates it
// as one report, file:line:message followed by the context lines the typesetter printed, ending
// with status 1; an input without an error passes silently and the run ends with status 0. With
// -c it prints each input's condensed log instead, with -! each input's lines as the typesetter
// meant them, before it broke them at column 79.
static int run(int argc, char** argv) {
    set_progname(argc > 0 ? command_word(argv, 0) : nullptr);
    read_stdin_as_is();
    int i = 1;
    while (i < argc) {
        const char* word = command_word(argv, i);
        if (word[0] != '-' || word[1] == '\0') break;
        int used = options(argc - i, &word);
        if (used <= 0) bad_option(word);
        i += used < argc - i ? used : argc - i;
    }
    int status = 0;
    do {
        const char* word = i < argc ? command_word(argv, i) : "-";
        if (std::strcmp(word, "-") == 0) {
            if (read_input(word, stdin)) status = 1;
        } else {
            note_source(word);
            if (std::FILE* f = open_input(word)) {
                if (read_input(word, f)) status = 1;
                std::fclose(f);
            } else {
                status = 1;
            }
        }
        ++i;
    } while (i < argc);
    end_run(status);
}

#if defined(_WIN32)
// Windows gives the words in UTF-16, whatever its code page, which cannot hold every name: the
// program takes them so, and reads and names them as UTF-8 (see command_word).
int wmain(int argc, wchar_t** wargv) {
    set_wide_words(wargv);
    return run(argc, nullptr);
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
