// Runs the built quarnel binary on given words and standard input and captures what it did.
#ifndef QUARNEL_TESTS_RUN_BINARY_H
#define QUARNEL_TESTS_RUN_BINARY_H

#include <string>
#include <vector>

// Where the child's standard input comes from and where its standard output goes.
enum class Stdin { content, closed, directory };
// head_1 is a pipe whose reader takes one byte and goes away.
enum class Stdout { capture, full, closed, head_1 };

struct RunResult {
    int status;  // the exit status, or 128 plus the signal that ended the process
    std::string out;
    std::string err;
};

struct RunSetup {
    std::string argv0 = "quarnel";
    Stdin in = Stdin::content;
    Stdout out = Stdout::capture;
    bool unprivileged = false;    // run as nobody when the tests run as root
    bool ignore_sigpipe = false;  // start with SIGPIPE ignored, as some parents leave it
    bool merged = false;          // standard error written into standard output, as 2>&1 does
    int max_files = 0;            // a limit on open files, when not 0
    std::string binary;           // another binary to run, when not empty
    std::string cwd;              // another directory to run in, when not empty
};

// The binary under test: the one that the environment variable QUARNEL names.
std::string quarnel_binary();

// The command that runs the binary under test, from the environment variable QUARNEL_RUNNER, or
// else the emulator of a cross build: none for a native build, "wine" (or its wine64) for a
// Windows build, "qemu-aarch64 -L SYSROOT" for one for another processor.
std::vector<std::string> runner();

// Whether the binary under test is a Windows build, run under wine.
bool under_wine();

// Whether the setup can be made where the binary runs: under wine, no other standard streams than
// a file and no user, descriptor limit or invocation name but the usual; under node, no closed
// standard stream, no SIGPIPE ignored and no descriptor limit. check() leaves out a row that
// cannot.
bool runnable(const RunSetup& setup);

// Runs the binary under test (or setup.binary) in the current directory (or setup.cwd).
RunResult run_quarnel(const std::vector<std::string>& words, const std::string& input,
                      const RunSetup& setup = RunSetup());

// One step of a run on a pipe: the bytes written into the pipe, and the output they must bring.
struct PipeStep {
    std::string input;
    std::string out;
};

// What a run on a pipe gave: the output read after each step, while the pipe was still open; the
// output after the pipe was closed; standard error and the exit status.
struct PipeRun {
    std::vector<std::string> out_after;
    bool all_written;  // whether every step's input went into the pipe
    std::string rest;
    std::string err;
    int status;
};

// Runs the binary under test with standard input and output on pipes. Each step writes its input
// into the pipe and reads the output until the step's output has come, or timeout_ms milliseconds
// have passed; then the pipe is closed and the output read to its end.
PipeRun run_piped(const std::vector<std::string>& words, const std::vector<PipeStep>& steps, int timeout_ms);

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// One case: the words and standard input it runs with, and the exact standard output, standard
// error and exit status it must give. A failing row is named by its label, or else by its words
// and input.
struct Row {
    Row(int status_, std::vector<std::string> words_, std::string input_, std::string out_, std::string err_,
        RunSetup setup_ = RunSetup(), std::string label_ = "");
    int status;
    std::vector<std::string> words;
    std::string input;
    std::string out;
    std::string err;
    RunSetup setup;
    std::string label;
};

// The text as the binary under test writes it on its standard streams: with CR LF line ends for a
// Windows build.
std::string as_written(const std::string& s);

// Where got first differs from expected, with the bytes around that place, for a test's message.
std::string first_difference(const std::string& got, const std::string& expected);

// Runs the row and checks all three results.
void check(const Row& row);

#endif
