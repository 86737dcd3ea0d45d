// The modules run in this process, standard output caught in a temporary file.
#include "in_process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A pipe whose reader gets input a few bytes at a time: a child writes the pieces, each once the
// pipe is empty again, so that each read gives one piece, as from a slow writer. The pieces are
// of 1 to 97 bytes, in a fixed order. Returns the reading end; *writer is the child.
static int slow_pipe(const std::string& input, pid_t* writer) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    *writer = fork();
    if (*writer < 0) std::abort();
    if (*writer == 0) {
        close(fds[0]);
        std::size_t at = 0;
        for (std::size_t piece = 1; at < input.size(); piece = piece * 7 % 97 + 1) {
            const std::size_t n = std::min(piece, input.size() - at);
            if (write(fds[1], input.data() + at, n) != static_cast<ssize_t>(n)) _exit(1);
            at += n;
            for (int left = 1; ioctl(fds[1], FIONREAD, &left) == 0 && left > 0;) sched_yield();
        }
        _exit(0);
    }
    close(fds[1]);
    return fds[0];
}

Outcome run_in_process(Mode mode, const std::string& input, Feed feed) {
    if (caught < 0) open_caught();
    if (ftruncate(caught, 0) != 0 || lseek(caught, 0, SEEK_SET) != 0) std::abort();
    std::string copy = input + '\0';
    pid_t writer = -1;
    std::FILE* in = nullptr;
    if (feed == Feed::short_reads)
        in = fdopen(slow_pipe(input, &writer), "r");
    else
        in = input.empty() ? std::fopen("/dev/null", "r") : fmemopen(&copy[0], input.size(), "r");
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
    if (writer > 0) {
        int ended = 0;
        if (waitpid(writer, &ended, 0) != writer || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0) std::abort();
    }
    Outcome o{"", "", status};
    const off_t size = lseek(caught, 0, SEEK_END);
    o.out.resize(static_cast<std::size_t>(size));
    if (size > 0 && pread(caught, &o.out[0], o.out.size(), 0) != size) std::abort();
    return o;
}
