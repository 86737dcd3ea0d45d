// Runs the built quarnel binary with its standard streams on temporary files.
#include "run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkstemp replaces the six X in place and creates the file, so the name must be a writable string.
// The caller owns the file; run_quarnel removes its three once it has read the results.
static std::string temp_file(const std::string& content) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/quarnel-test-XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from done until the whole
    // content is stored.
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return name;
}

RunResult run_quarnel(const std::vector<std::string>& words, const std::string& input, const RunSetup& setup) {
    const char* binary = std::getenv("QUARNEL");
    if (binary == nullptr) {
        std::fputs("QUARNEL must name the binary under test\n", stderr);
        std::abort();
    }
    const std::string in_name = temp_file(input);
    const std::string out_name = temp_file("");
    const std::string err_name = temp_file("");
    std::vector<char*> argv;
    std::string argv0 = setup.argv0;
    argv.push_back(&argv0[0]);
    // execv takes pointers to writable characters, so argv points into these copies, which must
    // stay alive and unresized until the fork.
    std::vector<std::string> copies(words);
    for (std::string& w : copies) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_name.c_str(), O_RDONLY);
        // A write to /dev/full fails for lack of space. The capture file is then never opened
        // here, so r.out comes back empty.
        int out = setup.out == Stdout::full ? open("/dev/full", O_WRONLY) : open(out_name.c_str(), O_WRONLY);
        int err = open(err_name.c_str(), O_WRONLY);
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // exit would run and flush a second time. Status 125 means a failed open, 126 a failed
        // execv.
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (setup.in == Stdin::closed) close(0);
        if (setup.out == Stdout::closed) close(1);
        execv(binary, argv.data());
        _exit(126);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult r;
    // A child ended by SIGABRT, signal 6, gives 134.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_name);
    r.err = read_file(err_name);
    std::remove(in_name.c_str());
    std::remove(out_name.c_str());
    std::remove(err_name.c_str());
    return r;
}
