// Runs the built quarnel binary with its standard streams on temporary files.
#include "run_binary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

static std::string temp_file(const std::string& content) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/quarnel-test-XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return name;
}

std::string quarnel_binary() {
    const char* binary = std::getenv("QUARNEL");
    if (binary == nullptr) {
        std::fputs("QUARNEL must name the binary under test\n", stderr);
        std::abort();
    }
    return binary;
}

std::vector<std::string> runner() {
    std::vector<std::string> words;
    const char* r = std::getenv("QUARNEL_RUNNER");
#if defined(QUARNEL_EMULATOR)
    if (r == nullptr) r = QUARNEL_EMULATOR;
#endif
    std::istringstream in(r != nullptr ? r : "");
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool under_wine() {
    const std::vector<std::string> r = runner();
    return !r.empty() && r[0].find("wine") != std::string::npos;
}

// Under wine the program's argv[0] is the path that it was started from: a copy of the binary
// under the name and folders of argv0 gives the program name that argv0 would. A path from a
// drive C: is made in wine's own C: drive.
static std::string wine_program(const std::string& argv0) {
    std::string path;
    if (argv0.size() > 3 && (argv0[0] == 'C' || argv0[0] == 'c') && argv0[1] == ':' && argv0[2] == '\\') {
        const char* prefix = std::getenv("WINEPREFIX");
        const char* home = std::getenv("HOME");
        path = (prefix != nullptr ? std::string(prefix) : std::string(home != nullptr ? home : "") + "/.wine") + "/drive_c/" +
               argv0.substr(3);
    } else {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/quarnel-wine/" + (argv0[0] == '/' ? argv0.substr(1) : argv0);
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    // Each copy is made anew once in every run of the tests: one left by an earlier build would
    // test that build's binary.
    static std::set<std::string> copied;
    if (copied.insert(path).second) {
        const std::string mkdir = "mkdir -p '" + path.substr(0, path.rfind('/')) + "'";
        if (std::system(mkdir.c_str()) != 0) std::abort();
        // Written beside it and renamed, so that a copy still being run is not written into.
        const std::string fresh = path + "." + std::to_string(getpid());
        std::ofstream copy(fresh, std::ios::binary);
        copy << read_file(quarnel_binary());
        copy.close();
        if (copy.fail() || chmod(fresh.c_str(), 0755) != 0 || std::rename(fresh.c_str(), path.c_str()) != 0) std::abort();
    }
    return argv0.size() > 1 && argv0[1] == ':' ? argv0 : path;
}

// Whether the binary under test is a WebAssembly module, run by node.
static bool under_node() {
    const std::vector<std::string> r = runner();
    return !r.empty() && (r[0] == "node" || (r[0].size() > 5 && r[0].compare(r[0].size() - 5, 5, "/node") == 0));
}

bool runnable(const RunSetup& setup) {
    // node opens a closed standard stream on /dev/null, takes SIGPIPE to itself, and cannot start
    // within a small limit of open files.
    if (under_node())
        return setup.in != Stdin::closed && setup.out != Stdout::closed && !setup.ignore_sigpipe && setup.max_files == 0;
    if (!under_wine()) return true;
    // The program is started from a copy under the name, which a folder's name cannot be.
    const bool file_name = !setup.argv0.empty() && setup.argv0.back() != '/' && setup.argv0.back() != '\\';
    return file_name && setup.in == Stdin::content && setup.out == Stdout::capture && !setup.unprivileged &&
           setup.max_files == 0 && setup.binary.empty();
}

// The runner's words, then the program's own: its argv[0] where the runner can set it.
static std::vector<std::string> command_words(const std::vector<std::string>& words, const RunSetup& setup,
                                              const std::string& binary) {
    std::vector<std::string> all = runner();
    if (under_wine()) {
        all.push_back(wine_program(setup.argv0));
    } else if (!all.empty()) {
        all.insert(all.end(), {"-0", setup.argv0, binary});
    } else {
        all.push_back(setup.argv0);
    }
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

// Runs the command in this child process, which ends with status 126 when it cannot.
[[noreturn]] static void exec_words(std::vector<std::string>& all, const std::string& binary) {
    std::vector<char*> argv;
    for (std::string& w : all) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    if (runner().empty())
        execv(binary.c_str(), argv.data());
    else
        execvp(argv[0], argv.data());
    _exit(126);
}

static int exit_status(pid_t pid) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The binary as a path that another working directory finds too.
static std::string absolute(const std::string& binary) {
    if (binary.empty() || binary[0] == '/') return binary;
    char* full = realpath(binary.c_str(), nullptr);
    if (full == nullptr) return binary;
    std::string r = full;
    std::free(full);
    return r;
}

static RunResult run_once(const std::vector<std::string>& words, const std::string& input, const RunSetup& setup) {
    const std::string binary = absolute(setup.binary.empty() ? quarnel_binary() : setup.binary);
    const std::string in_name = temp_file(input);
    const std::string out_name = temp_file("");
    const std::string err_name = temp_file("");
    std::vector<std::string> all = command_words(words, setup, binary);

    int pipe_fds[2] = {-1, -1};
    if (setup.out == Stdout::head_1 && pipe(pipe_fds) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(setup.in == Stdin::directory ? "/" : in_name.c_str(), O_RDONLY);
        int out = setup.out == Stdout::full     ? open("/dev/full", O_WRONLY)
                  : setup.out == Stdout::head_1 ? pipe_fds[1]
                                                : open(out_name.c_str(), O_WRONLY);
        if (setup.out == Stdout::head_1) close(pipe_fds[0]);
        int err = setup.merged ? dup(out) : open(err_name.c_str(), O_WRONLY);
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (setup.in == Stdin::closed) close(0);
        if (setup.out == Stdout::closed) close(1);
        std::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (setup.max_files > 0) {
            const rlimit limit{static_cast<rlim_t>(setup.max_files), static_cast<rlim_t>(setup.max_files)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
        }
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(125);
        if (setup.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
        exec_words(all, binary);
    }
    if (setup.out == Stdout::head_1) {
        close(pipe_fds[1]);
        char byte;
        if (read(pipe_fds[0], &byte, 1) != 1) std::abort();
        close(pipe_fds[0]);
    }
    RunResult r;
    r.status = exit_status(pid);
    r.out = read_file(out_name);
    r.err = read_file(err_name);
    std::remove(in_name.c_str());
    std::remove(out_name.c_str());
    std::remove(err_name.c_str());
    return r;
}

// Under wine, about one start in a thousand ends with status 1 before the program writes
// anything, which quarnel never does: it gives status 1 only with a report or a message. Such a
// run is tried again, twice at most; anywhere else the first run counts.
RunResult run_quarnel(const std::vector<std::string>& words, const std::string& input, const RunSetup& setup) {
    RunResult r = run_once(words, input, setup);
    for (int again = 0; again < 2 && under_wine() && r.status == 1 && r.out.empty() && r.err.empty(); ++again)
        r = run_once(words, input, setup);
    return r;
}

PipeRun run_piped(const std::vector<std::string>& words, const std::vector<PipeStep>& steps, int timeout_ms) {
    const std::string binary = quarnel_binary();
    const std::string err_name = temp_file("");
    std::vector<std::string> all = command_words(words, RunSetup(), binary);
    int in_fds[2];
    int out_fds[2];
    if (pipe(in_fds) != 0 || pipe(out_fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(err_name.c_str(), O_WRONLY);
        if (err < 0) _exit(125);
        dup2(in_fds[0], 0);
        dup2(out_fds[1], 1);
        dup2(err, 2);
        for (const int fd : {in_fds[0], in_fds[1], out_fds[0], out_fds[1], err}) close(fd);
        std::signal(SIGPIPE, SIG_DFL);
        exec_words(all, binary);
    }
    close(in_fds[0]);
    close(out_fds[1]);
    // A program that ended early must fail the test, not end it with SIGPIPE.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    PipeRun r;
    r.all_written = true;
    char buf[4096];
    for (const PipeStep& step : steps) {
        std::size_t done = 0;
        while (done < step.input.size()) {
            const ssize_t n = write(in_fds[1], step.input.data() + done, step.input.size() - done);
            if (n <= 0) {
                r.all_written = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // What the step must bring out comes while the pipe stays open, or not before the time is up.
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got.size() < step.out.size()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            pollfd p{out_fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t n = read(out_fds[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        r.out_after.push_back(got);
    }
    close(in_fds[1]);
    for (ssize_t n; (n = read(out_fds[0], buf, sizeof buf)) > 0;) r.rest.append(buf, static_cast<std::size_t>(n));
    close(out_fds[0]);
    r.status = exit_status(pid);
    std::signal(SIGPIPE, old_handler);
    r.err = read_file(err_name);
    std::remove(err_name.c_str());
    return r;
}

Row::Row(int status_, std::vector<std::string> words_, std::string input_, std::string out_, std::string err_,
         RunSetup setup_, std::string label_)
    : status(status_), words(std::move(words_)), input(std::move(input_)), out(std::move(out_)),
      err(std::move(err_)), setup(std::move(setup_)), label(std::move(label_)) {}

static std::string describe(const Row& row) {
    if (!row.label.empty()) return row.label;
    std::string s = "words:";
    for (const std::string& w : row.words) s += " [" + w + "]";
    constexpr std::size_t shown = 300;
    return s + " input: [" + row.input.substr(0, shown) + (row.input.size() > shown ? "...]" : "]");
}

// Shows bytes with the line ends and other control bytes escaped, so that a difference in them
// can be seen.
static std::string escaped(const std::string& s) {
    std::string r;
    for (const char c : s) {
        if (c == '\n') {
            r += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            r += hex;
        } else {
            r += c;
        }
    }
    return r;
}

std::string first_difference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    if (at == got.size() && at == expected.size()) return "no difference";
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + at, '\n'));
    constexpr std::size_t before = 40;
    constexpr std::size_t after = 60;
    const std::size_t from = at > before ? at - before : 0;
    return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) + ") of " +
           std::to_string(got.size()) + " bytes, " + std::to_string(expected.size()) + " expected\n  got:      [" +
           escaped(got.substr(from, at - from + after)) + "]\n  expected: [" +
           escaped(expected.substr(from, at - from + after)) + "]";
}

std::string as_written(const std::string& s) {
    if (!under_wine()) return s;
    std::string r;
    for (const char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// The first file that the run of setup needs and that nobody (uid 65534), as whom an unprivileged
// row runs, cannot reach: the binary, and each word of the runner that names a file, such as the
// script that node runs. A folder above the clone that is closed to others (a clone inside
// mktemp -d) hides them all. "" when nobody reaches every one, or when the row runs as the user
// who runs the tests.
static std::string closed_to_nobody(const RunSetup& setup) {
    if (!setup.unprivileged || geteuid() != 0) return "";
    std::vector<std::string> files{setup.binary.empty() ? quarnel_binary() : setup.binary};
    for (const std::string& w : runner()) {
        struct stat st {};
        if (w.find('/') != std::string::npos && stat(w.c_str(), &st) == 0) files.push_back(w);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (access(files[i].c_str(), i == 0 ? X_OK : R_OK) != 0) _exit(static_cast<int>(i + 1));
        _exit(0);
    }
    const int status = exit_status(pid);
    if (status == 0) return "";
    return status > 0 && static_cast<std::size_t>(status) <= files.size() ? files[static_cast<std::size_t>(status) - 1]
                                                                           : "(uid 65534 cannot be taken)";
}

void check(const Row& row) {
    if (!runnable(row.setup)) return;
    if (const std::string closed = closed_to_nobody(row.setup); !closed.empty()) {
        std::printf("%s: left out: uid 65534, as whom it runs, cannot reach %s (a folder above it is closed to "
                    "others)\n",
                    describe(row).c_str(), closed.c_str());
        return;
    }
    const RunResult r = run_quarnel(row.words, row.input, row.setup);
    const std::string out = as_written(row.out);
    const std::string err = as_written(row.err);
    EXPECT_TRUE(r.out == out) << describe(row) << ": standard output differs, " << first_difference(r.out, out);
    EXPECT_TRUE(r.err == err) << describe(row) << ": standard error differs, " << first_difference(r.err, err);
    EXPECT_EQ(r.status, row.status) << describe(row);
}
