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
// setargv.obj does the same.)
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

// An input that could not be read to its end, e being the error number of the read that failed,
// is named on standard error, and the run, which goes on with the next input, can no longer end
// with status 0: an unread log must not pass for one without errors.
static bool read_failed(const char* word, int e) {
    if (e == 0) return false;
    flush_out();
    std::fprintf(stderr, "%s: read error on `%s': %s\n", progname, word, error_text(e));
    std::fflush(stderr);
    return true;
}

// quarnel finds the first error in the transcripts of TeX-family typesetting runs and restates it
// as one report, file:line:message followed by the context lines the typesetter printed, ending
// with status 1; an input without an error passes silently and the run ends with status 0. With
// -c it prints each input's condensed log instead, with -! each input's lines as the typesetter
// meant them, before it broke them at column 79.
int main(int argc, char** argv) {
    set_progname(argc > 0 ? argv[0] : nullptr);
    read_stdin_as_is();
    int i = 1;
    while (i < argc && argv[i][0] == '-' && argv[i][1] != '\0') {
        int used = options(argc - i, argv + i);
        if (used <= 0) bad_option(argv[i]);
        i += used < argc - i ? used : argc - i;
    }
    int status = 0;
    do {
        const char* word = i < argc ? argv[i] : "-";
        if (std::strcmp(word, "-") == 0) {
            if (read_failed(word, process(stdin))) status = 1;
        } else if (std::FILE* f = open_input(word)) {
            if (read_failed(word, process(f))) status = 1;
            std::fclose(f);
        } else {
            status = 1;
        }
        ++i;
    } while (i < argc);
    end_run(status);
}
