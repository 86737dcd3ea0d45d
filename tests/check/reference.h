// A second reading of the transcript, written plainly over std::string and sharing nothing with
// the program's reader but the engines' rows (rules/wrap.h), whose banners and measures it reads,
// against which the tests and the fuzzer check what the program writes in each mode. A wrong row
// shows in the rows' own tests (src/rules/wrap_test.cpp), not here.
#ifndef QUARNEL_TESTS_REFERENCE_H
#define QUARNEL_TESTS_REFERENCE_H

#include <string>
#include <vector>

enum class Mode { unwrap, condensed, report };

// What a run writes and how it ends.
struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// The logical lines of input, as the line reader must return them.
std::vector<std::string> reference_lines(const std::string& input);

// What a run of the program over input alone must write in mode, and its exit status.
Outcome reference_run(Mode mode, const std::string& input);

#endif
