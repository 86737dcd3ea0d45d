// The run over the inputs.
#include "control/process.h"

#include <cstring>

#include "base/output.h"
#include "control/options.h"
#include "lines/condense.h"
#include "lines/lines.h"
#include "marking/blocks.h"
#include "report/report.h"

namespace quarnel {

void set_progname(const char* invocation_name) {
    // Without an invocation name (argc 0, which some kernels turn into one empty word) the
    // messages still need a name.
    Progname = invocation_name != nullptr && *invocation_name != '\0' ? invocation_name : "quarnel";
    progname = Progname;
    for (const char* p = Progname; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') progname = p + 1;
}

// Writes every logical line of stream to standard output, each followed by a newline.
static void unwrap_log(std::FILE* stream) {
    for (;;) {
        const std::size_t from = block_pos;
        pass_plain_batch(false);
        if (block_pos > from) {
            write_out(block + from, block_pos - from);
            continue;
        }
        if (const long len = blank_line(false); len >= 0) {
            write_out(block + from + 1, static_cast<std::size_t>(len) + 1);
            take(from + 1 + static_cast<std::size_t>(len) + 1);
            continue;
        }
        if (get_line(stream) == 0) break;
        // The terminator's place takes the newline so that the line goes out in one piece.
        const std::size_t len = line_length();
        line[len] = '\n';
        write_out(line, len + 1);
        line[len] = '\0';
    }
}

input_outcome process_input(std::FILE* stream, input_mode mode) {
    begin_input(mode != input_mode::unwrap);
    input_outcome outcome{false, 0};
    if (mode == input_mode::unwrap) {
        unwrap_log(stream);
    } else {
        const bool complete = condense_log(stream, mode == input_mode::report);
        if (mode == input_mode::condensed) {
            write_out(text, std::strlen(text));
            write_out("\n", 1);
        } else {
            const int before = err_cnt;
            analyse_log();
            if (err_cnt > before) {
                // The reader has the report while the writer of a pipe still writes.
                flush_out();
                if (complete) drain_input(stream);
                outcome.reported = true;
            }
        }
    }
    outcome.read_error = input_error();
    return outcome;
}

int process(std::FILE* stream) {
    const input_mode mode = u_flag != 0 ? input_mode::unwrap : c_flag != 0 ? input_mode::condensed : input_mode::report;
    const input_outcome outcome = process_input(stream, mode);
    if (outcome.reported) end_run(1);
    return outcome.read_error;
}

}  // namespace quarnel
