// Hostile and broken input and failing output, run through the built binary: every row states
// exactly what the program writes and how it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_binary.h"

namespace {

Row fault(std::string label, int status, std::vector<std::string> words, std::string input, std::string out,
          std::string err, RunSetup setup = RunSetup()) {
    return Row(status, std::move(words), std::move(input), std::move(out), std::move(err), std::move(setup),
               std::move(label));
}

void check_all(const std::vector<Row>& rows) {
    for (const Row& row : rows) check(row);
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
}

RunSetup with(Stdin in) {
    RunSetup s;
    s.in = in;
    return s;
}

RunSetup with(Stdout out, bool ignore_sigpipe = false) {
    RunSetup s;
    s.out = out;
    s.ignore_sigpipe = ignore_sigpipe;
    return s;
}

}  // namespace

TEST(Faults, BrokenInput) {
    const std::string garbage("\x7f" "ELF\x02\x01\x01\0junk(\xff\xfe)\x80!\x01\n\x90\x91(\x92\n\xc3\x28\x1b[0m\n", 32);
    const std::string garbage_lines("\x7f" "ELF\x02\x01\x01\n\x90\x91(\x92\n\xc3(\x1b[0m\n");
    const std::string zeros("ab\0cd\n\0\0\nx\0\n(a\0)\n", 17);
    const std::string cr_only = "(./doc.tex\r! Undefined control sequence.\rl.3 \\foo\r";
    const std::string high = "(./d\xe9j\xe0.tex\n! \xff\xfe error\nl.3 \xa0x\n";
    const std::vector<Row> rows = {
        fault("binary garbage", 0, {}, garbage, "", ""),
        fault("binary garbage, -!", 0, {"-!"}, garbage, garbage_lines, ""),
        fault("binary garbage, -c", 0, {"-c"}, garbage, garbage_lines + "\n", ""),
        fault("garbage with an error line", 1, {}, "\x01\x02(\xfa\xfb\n! \x80\x81\nl.\xff" "9 z\n",
         "\xfa\xfb:\xff" "9: \x80\x81\nl.\xff" "9 z\n\n", ""),
        fault("zero bytes, -!", 0, {"-!"}, zeros, "ab\n\nx\n(a\n", ""),
        fault("zero bytes, -c", 0, {"-c"}, zeros, "ab\n\nx\n(a\n\n", ""),
        // A CR alone does not end a line: the whole log is one line that starts with "(".
        fault("CR-only line ends", 0, {}, cr_only, "", ""),
        fault("CR-only line ends, -!", 0, {"-!"}, cr_only, cr_only.substr(0, cr_only.size() - 1) + "\n", ""),
        fault("bytes from 128 up", 1, {}, high, "./d\xe9j\xe0.tex:3: \xff\xfe error\nl.3 \xa0x\n\n", ""),
        fault("a directory", 1, {"."}, "", "", "quarnel: cannot open file `.'; file skipped\n"),
        fault("a missing file", 1, {"no-such.log"}, "", "", "quarnel: cannot open file `no-such.log'; file skipped\n"),
        fault("standard input closed", 1, {}, "", "", "quarnel: read error on `-': Bad file descriptor\n",
         with(Stdin::closed)),
        fault("standard input closed, -c", 1, {"-c"}, "", "\n", "quarnel: read error on `-': Bad file descriptor\n",
         with(Stdin::closed)),
        fault("standard input a directory", 1, {"-!", "-"}, "", "", "quarnel: read error on `-': Is a directory\n",
         with(Stdin::directory)),
    };
    check_all(rows);
}

TEST(Faults, LargeInput) {
    // One line of 100 MB: pieces of 9999 characters as lines; far more than the condensed text holds.
    const std::string huge = std::string(100000000, 'a') + "\n";
    const std::string huge_lines = repeat(std::string(9999, 'a') + "\n", 10001) + "a\n";
    // Every group closes, but each line leaves its newline in the text, and "(x" needs room
    // before its ")" takes it away again.
    const std::string million = repeat("(x)\n", 1000000);
    const std::string fitting = repeat("(x)\n", 999998);
    const std::string near_million = repeat("(x)\n", 999000) + "(main\n! Bad.\nl.7 z\n";
    // A report keeps only what it can use: the groups still open with their lines, the error line
    // and the lines it shows; more than the display's million characters of those overflow.
    const std::string pages = repeat("[9] page output line\n", 100000);
    const std::string error = "! Undefined control sequence.\nl.3 \\foo\n";
    const std::string open_lines = repeat("(./" + std::string(97, 'o') + "\n", 10001);
    const std::vector<Row> rows = {
        fault("100 MB line", 0, {}, huge, "", ""),
        fault("100 MB line, -!", 0, {"-!"}, huge, huge_lines, ""),
        fault("a million short lines", 0, {}, million, "", ""),
        fault("an error, then 2 MB", 1, {}, "(./main.tex\n" + error + pages, "./main.tex:3: Undefined control sequence.\nl.3 \\foo\n[9] page output line\n\n", ""),
        fault("2 MB, then an error", 1, {}, "(./main.tex (./ch.tex\n" + pages + error + pages,
              "./ch.tex:3: Undefined control sequence.\nl.3 \\foo\n[9] page output line\n\n", ""),
        fault("2 MB in an open group", 0, {}, "(./main.tex\n" + pages + pages, "", ""),
        fault("2 MB in an open group, -c", 1, {"-c"}, "(./main.tex\n" + pages, "", "Error: text buffer overflow\n"),
        fault("a million characters of open groups", 1, {}, open_lines + pages, "", "Error: text buffer overflow\n"),
        fault("an error without a line reference, then 2 MB", 1, {}, "(./main.tex\n! Emergency stop.\n" + pages, "",
              "Error: text buffer overflow\n"),
        fault("a million short lines, -c", 1, {"-c"}, million, "", "Error: text buffer overflow\n"),
        fault("a million short lines, -!", 0, {"-!"}, million, million, ""),
        fault("999998 short lines, -c", 0, {"-c"}, fitting, std::string(999999, '\n'), ""),
        fault("999998 short lines", 0, {}, fitting, "", ""),
        fault("an error after 999000 lines", 1, {}, near_million, "main:7: Bad.\nl.7 z\n\n", ""),
    };
    check_all(rows);
}

TEST(Faults, FailingOutput) {
    const std::string big = repeat("some log line that goes on for a while\n", 300000);
    const std::vector<Row> rows = {
        fault("/dev/full", 1, {"-!"}, "text\n", "", "quarnel: write error: No space left on device\n", with(Stdout::full)),
        fault("/dev/full, a report", 1, {}, "! E\nl.1 x\n", "", "quarnel: write error: No space left on device\n",
              with(Stdout::full)),
        fault("/dev/full, no output", 0, {}, "no error\n", "", "", with(Stdout::full)),
        fault("standard output closed", 1, {"-c"}, "text\n", "", "quarnel: write error: Bad file descriptor\n",
         with(Stdout::closed)),
        fault("standard output closed, no output", 0, {}, "no error\n", "", "", with(Stdout::closed)),
        // A reader that goes away ends the program by SIGPIPE, as for any filter.
        fault("reader goes away", 128 + 13, {"-!"}, big, "", "", with(Stdout::head_1)),
        fault("reader goes away, SIGPIPE ignored", 1, {"-!"}, big, "", "quarnel: write error: Broken pipe\n",
         with(Stdout::head_1, true)),
    };
    check_all(rows);
}

TEST(Faults, ManyInputsFewDescriptors) {
    std::vector<std::string> words{"-c"};
    for (int i = 0; i < 10000; ++i) words.emplace_back("b.log");
    RunSetup few;
    few.max_files = 16;
    check_all({fault("10000 input words", 0, words, "", repeat("second  file\n\n", 10000), "", few)});
}

TEST(Faults, UnreadableFile) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/quarnel-unreadable-XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    // Root reads any file, so the row runs as nobody when the tests run as root, from a copy of the
    // binary that nobody may run, wherever the build lies.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string binary = dir + "/quarnel";
    const std::string log = dir + "/hidden.log";
    {
        std::ofstream copy(binary, std::ios::binary);
        copy << read_file(quarnel_binary());
        std::ofstream hidden(log);
        hidden << "! Hidden.\nl.1 x\n";
    }
    ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
    ASSERT_EQ(chmod(log.c_str(), 0), 0);
    RunSetup nobody;
    nobody.unprivileged = true;
    nobody.binary = binary;
    nobody.cwd = "/";
    check_all({fault("unreadable file", 1, {log}, "", "", "quarnel: cannot open file `" + log + "'; file skipped\n",
                     nobody)});
    std::remove(log.c_str());
    std::remove(binary.c_str());
    rmdir(dir.c_str());
}
