// The JavaScript calls' way into a WebAssembly build: one log, the module's standard input, in one
// mode, in a module instance that serves call after call, and where the report's fields went.
#include <cstdint>
#include <cstdio>

#include "base/output.h"
#include "control/process.h"
#include "report/report.h"

namespace quarnel {

// What the last call came to, for the host to read from the module's memory: whether a report was
// written, whether it named a file and a line, and then the offsets of report_fields in the bytes
// that the call wrote on standard output.
static std::uint32_t call_fields[9];

static std::uint32_t since(std::size_t at, std::size_t from) { return static_cast<std::uint32_t>(at - from); }

}  // namespace quarnel

using namespace quarnel;

// Handles the module's standard input in mode (0 a report, 1 the condensed log, 2 the unwrapped
// lines) as the program does one input, and returns 1 when a report was written, else 0. Nothing
// here ends the module's process but what ends the program's (an overflow), after which the
// instance serves no more calls.
extern "C" __attribute__((export_name("quarnel_call"))) int quarnel_call(int mode) {
    static constexpr input_mode modes[] = {input_mode::report, input_mode::condensed, input_mode::unwrap};
    const std::size_t from = out_offset();
    last_report = report_fields{};
    const input_outcome outcome = process_input(stdin, modes[mode >= 0 && mode < 3 ? mode : 0]);
    flush_out();
    const report_fields& r = last_report;
    const std::uint32_t fields[] = {1U,
                                    r.has_file ? 1U : 0U,
                                    r.has_line ? 1U : 0U,
                                    since(r.start, from),
                                    since(r.file_end, from),
                                    since(r.line_start, from),
                                    since(r.line_end, from),
                                    since(r.message, from),
                                    since(r.end, from)};
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) call_fields[i] = outcome.reported ? fields[i] : 0;
    return outcome.reported ? 1 : 0;
}

// Where the fields of the last call lie in the module's memory.
extern "C" __attribute__((export_name("quarnel_call_fields"))) const std::uint32_t* quarnel_call_fields() {
    return call_fields;
}
