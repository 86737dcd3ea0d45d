// The run over the inputs.
#include "control/process.h"

#include <cstring>

#include "base/output.h"
#include "control/options.h"
#include "reading/blocks.h"
#include "reading/condense.h"
#include "reading/lines.h"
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

void unwrap_log(std::FILE* stream) {
    for (;;) {
        const std::size_t from = block_pos;
        pass_plain_batch(nullptr);
        if (block_pos > from) {
            write_out(block + from, block_pos - from);
            continue;
        }
        if (const long len = blank_line(); len >= 0) {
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

int process(std::FILE* stream) {
    begin_input(u_flag == 0);
    if (u_flag != 0) {
        unwrap_log(stream);
    } else {
        const bool complete = condense_log(stream, c_flag == 0);
        if (c_flag != 0) {
            write_out(text, std::strlen(text));
            write_out("\n", 1);
        } else {
            analyse_log();
            if (err_cnt > 0) {
                // The reader has the report while the writer of a pipe still writes.
                flush_out();
                if (complete) drain_input(stream);
                end_run(1);
            }
        }
    }
    return input_error();
}

}  // namespace quarnel
