// Runs the built quarnel binary on given words and standard input and captures what it did.
#ifndef QUARNEL_TESTS_RUN_BINARY_H
#define QUARNEL_TESTS_RUN_BINARY_H

#include <string>
#include <vector>

// Where the child's standard input comes from and where its standard output goes.
enum class Stdin { content, closed };
enum class Stdout { capture, full, closed };

struct RunResult {
    int status;  // the exit status, or 128 plus the signal that ended the process
    std::string out;
    std::string err;
};

struct RunSetup {
    std::string argv0 = "quarnel";
    Stdin in = Stdin::content;
    Stdout out = Stdout::capture;
};

// Runs the binary named by the environment variable QUARNEL in the current directory.
RunResult run_quarnel(const std::vector<std::string>& words, const std::string& input,
                      const RunSetup& setup = RunSetup());

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

#endif
