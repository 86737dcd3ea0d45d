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

void process(std::FILE* stream) {
    begin_input(u_flag == 0);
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

}  // namespace quarnel
