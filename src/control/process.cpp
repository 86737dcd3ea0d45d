// The run over the inputs.
#include "control/process.h"

#include <cstring>

#include "base/output.h"
#include "control/options.h"
#include "control/report_mode.h"
#include "lines/condense.h"
#include "lines/lines.h"
#include "marking/blocks.h"

namespace quarnel {

// The block that the reader hands on, which this module reads.
static const marked_block& blk = current_block();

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
        std::size_t from = blk.pos;
        if (const plain_batch batch = pass_plain_batch(false); batch.end > from) {
            // The bytes of the batch but those that its lines drop.
            for (std::size_t i = 0; i < batch.drops; ++i) {
                write_out_in_place(blk.bytes + from, batch.dropped[i] - from);
                from = batch.dropped[i] + 1;
            }
            write_out_in_place(blk.bytes + from, batch.end - from);
            continue;
        }
        if (const long len = blank_line(false); len >= 0) {
            write_out_in_place(blk.bytes + from + 1, static_cast<std::size_t>(len) + 1);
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
    } else if (mode == input_mode::condensed) {
        condense_log(stream);
        write_out(text, std::strlen(text));
        write_out("\n", 1);
    } else {
        outcome.reported = report_input(stream);
    }
    outcome.read_error = input_error();
    return outcome;
}

input_outcome process(std::FILE* stream) {
    const input_mode mode = u_flag != 0 ? input_mode::unwrap : c_flag != 0 ? input_mode::condensed : input_mode::report;
    return process_input(stream, mode);
}

}  // namespace quarnel
