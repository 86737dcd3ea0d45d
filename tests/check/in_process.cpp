// The modules run in this process, standard output caught in a temporary file.
#include "in_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "control/process.h"

// The same temporary file takes the output of every run.
static int caught = -1;

static void open_caught() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/quarnel-caught-XXXXXX";
    caught = mkstemp(&name[0]);
    if (caught < 0) std::abort();
    unlink(name.c_str());
}

Outcome run_in_process(Mode mode, const std::string& input) {
    if (caught < 0) open_caught();
    if (ftruncate(caught, 0) != 0 || lseek(caught, 0, SEEK_SET) != 0) std::abort();
    std::string copy = input + '\0';
    std::FILE* in = input.empty() ? std::fopen("/dev/null", "r") : fmemopen(&copy[0], input.size(), "r");
    if (in == nullptr) std::abort();
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(caught, 1);
    const quarnel::input_mode modes[] = {quarnel::input_mode::unwrap, quarnel::input_mode::condensed,
                                         quarnel::input_mode::report};
    const quarnel::input_outcome outcome = quarnel::process_input(in, modes[static_cast<int>(mode)]);
    const int status = outcome.reported ? 1 : 0;
    quarnel::flush_out();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(in);
    Outcome o{"", "", status};
    const off_t size = lseek(caught, 0, SEEK_END);
    o.out.resize(static_cast<std::size_t>(size));
    if (size > 0 && pread(caught, &o.out[0], o.out.size(), 0) != size) std::abort();
    return o;
}
