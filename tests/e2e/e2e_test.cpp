// The built binary run on words and standard input: exact output, errors and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "reference.h"
#include "run_binary.h"

static std::string rep(std::size_t n, char c) { return std::string(n, c); }

// Runs the row, and when it reads standard input alone in one mode, holds the reference reading
// to the same expected results.
static void check_with_reference(const Row& row) {
    check(row);
    if (row.words.size() > 1 || (row.words.size() == 1 && row.words[0] != "-c")) return;
    const Outcome want = reference_run(row.words.empty() ? Mode::report : Mode::condensed, row.input);
    EXPECT_TRUE(want.out == row.out) << "reference: " << first_difference(want.out, row.out) << "\ninput: [" << row.input.substr(0, 300) << "]";
    EXPECT_EQ(want.err, row.err) << "reference, input: [" << row.input.substr(0, 300) << "]";
    EXPECT_EQ(want.status, row.status) << "reference, input: [" << row.input.substr(0, 300) << "]";
}

static const char usage[] = "Call is: quarnel [-c(ondensed log shown] file ...\n";

static RunSetup named(const std::string& argv0) {
    RunSetup s;
    s.argv0 = argv0;
    return s;
}

static const char help[] =
    " [-c] [-!] [file ...]\n"
    "Reports the first error of a TeX log as file:line:message, with its context.\n"
    "With no file, or with the file -, reads standard input.\n"
    "  -c         print each input's condensed log instead\n"
    "  -!         print each input's lines with the 79-column pieces rejoined\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and the license and exit\n"
    "Exit status:\n"
    "  0  no error was found, or -c or -! was given, and every input was read\n"
    "  1  an error was reported, or an option was not understood, a file could not be opened\n"
    "     (it is skipped, and the inputs after it are read) or read to its end, the condensed\n"
    "     log overflowed or the output could not be written\n"
    "The manual: man quarnel\n";

TEST(CommandLine, Table) {
    const std::string version =
        "quarnel " QUARNEL_VERSION "\nCopyright (c) 2026 the quarnel authors; released under the MIT License.\n";
    const std::string x38 = "-x" + rep(38, 'y');
    const std::string w34 = "-x" + rep(32, 'y');
    const std::string w33 = "-x" + rep(31, 'y');
    const Row rows[] = {
        {0, {}, "plain\n", "", ""},
        {0, {"-!"}, "a\nb\n", "a\nb\n", ""},
        {0, {"-c"}, "(a)\nline\n", "\nline\n\n", ""},
        {0, {"-c!"}, "(a)\n", "(a)\n", ""},
        {0, {"-!c"}, "(a)\n", "(a)\n", ""},
        {0, {"-cc"}, "(a)\n", "\n\n", ""},
        {0, {"-c", "-!"}, "(a)\n", "(a)\n", ""},
        {0, {"-" + rep(256, 'c')}, "(a)\n", "\n\n", ""},
        {0, {"-" + rep(256, '!')}, "(a)\n", "(a)\n", ""},
        {1, {"-c!x"}, "", "", "quarnel: error in option parameter -c!x\n" + std::string(usage)},
        {1, {"--"}, "", "", "quarnel: error in option parameter --\n" + std::string(usage)},
        {1, {"-C"}, "", "", "quarnel: error in option parameter -C\n" + std::string(usage)},
        {1, {"-c", "-q", "a.log"}, "", "", "quarnel: error in option parameter -q\n" + std::string(usage)},
        {1, {x38}, "", "", "quarnel: error in option parameter " + x38.substr(0, 34) + "...\n" + usage},
        {1, {w34}, "", "", "quarnel: error in option parameter " + w34 + "...\n" + usage},
        {1, {w33}, "", "", "quarnel: error in option parameter " + w33 + "\n" + usage},
        {0, {"-" + rep(39, 'c')}, "", "\n", ""},
        {1, {"-z"}, "", "", "quarnel.exe: error in option parameter -z\nCall is: quarnel.exe [-c(ondensed log shown] file ...\n",
         named("C:\\tools\\quarnel.exe")},
        {1, {"-z"}, "", "", "quarnel: error in option parameter -z\n" + std::string(usage), named("./bin/quarnel")},
        {1, {"-z"}, "", "", "qn: error in option parameter -z\nCall is: qn [-c(ondensed log shown] file ...\n", named("qn")},
        {1, {"-z"}, "", "", "quarnel: error in option parameter -z\n" + std::string(usage), named("")},
        {1, {"-z"}, "", "", "d: error in option parameter -z\nCall is: d [-c(ondensed log shown] file ...\n", named("a/b\\c/d")},
        {1, {"-z"}, "", "", ": error in option parameter -z\nCall is:  [-c(ondensed log shown] file ...\n", named("dir/")},
        // --help and --version are whole words in the place of an option word; any other word
        // that begins with "-" is an option word as before.
        {0, {"--help"}, "", "Usage: quarnel" + std::string(help), ""},
        {0, {"-c", "--help", "-z"}, "", "Usage: quarnel" + std::string(help), ""},
        {0, {"--help"}, "", "Usage: qn" + std::string(help), "", named("qn")},
        {0, {"--version"}, "", version, ""},
        {0, {"-!", "--version", "--help"}, "", version, ""},
        {1, {"--helpx"}, "", "", "quarnel: error in option parameter --helpx\n" + std::string(usage)},
        {1, {"--versio"}, "", "", "quarnel: error in option parameter --versio\n" + std::string(usage)},
        {1, {"-h"}, "", "", "quarnel: error in option parameter -h\n" + std::string(usage)},
        {1, {"-z", "--help"}, "", "", "quarnel: error in option parameter -z\n" + std::string(usage)},
        {1, {"-c", "a.log", "--version"}, "", "(open.tex\nno error here\n\n",
         "quarnel: cannot open file `--version'; file skipped\n"},
    };
    for (const Row& row : rows) check(row);
}

TEST(Inputs, Table) {
    const Row rows[] = {
        {0, {"-!", "a.log", "b.log"}, "", "(open.tex\nno error here\nsecond (x) file\n", ""},
        {0, {"-!", "a.log", "-", "b.log"}, "in\n", "(open.tex\nno error here\nin\nsecond (x) file\n", ""},
        {0, {"-!", "-", "-"}, "once\n", "once\n", ""},
        {0, {"-!"}, "", "", ""},
        {1, {"-!", "a.log", "-c"}, "", "(open.tex\nno error here\n", "quarnel: cannot open file `-c'; file skipped\n"},
        {1, {"-!", "missing.log", "b.log"}, "", "second (x) file\n",
         "quarnel: cannot open file `missing.log'; file skipped\n"},
        {1, {"-!", ".", "b.log"}, "", "second (x) file\n", "quarnel: cannot open file `.'; file skipped\n"},
        {1, {"missing.log"}, "", "", "quarnel: cannot open file `missing.log'; file skipped\n"},
        {1, {"-c", "missing.log"}, "", "", "quarnel: cannot open file `missing.log'; file skipped\n"},
        {1, {"missing.log", "a.log"}, "", "", "quarnel: cannot open file `missing.log'; file skipped\n"},
        {1, {"-c", ".", "-"}, "(in)\nx\n", "\nx\n\n", "quarnel: cannot open file `.'; file skipped\n"},
        {0, {"-!", "-"}, "x\r\ny\r\n", "x\ny\n", ""},
        {0, {"-!", "-"}, "no newline", "no newline\n", ""},
        // A control-Z is a byte like any other, on every platform.
        {0, {"-!"}, "a\x1a" "b\n\x1a\nc\n", "a\x1a" "b\n\x1a\nc\n", ""},
        {0, {"-!"}, rep(79, 'a') + "\n" + rep(79, 'b') + "\n  " + rep(8, 'c') + "\n",
         rep(79, 'a') + rep(79, 'b') + " " + rep(8, 'c') + "\n", ""},
        {1, {"err.log", "missing.log"}, "",
         "./err.tex:12: Missing $ inserted.\n<inserted text> \n" + rep(15, ' ') + "$\n\n", ""},
    };
    for (const Row& row : rows) check(row);
}

// A message on standard error comes after the output written before it, where both streams go
// to one place, as on a terminal or with 2>&1.
TEST(Inputs, MessagesAfterEarlierOutput) {
    RunSetup merged;
    merged.merged = true;
    RunSetup merged_closed = merged;
    merged_closed.in = Stdin::closed;
    std::string big;
    for (int i = 0; i < 125; ++i) big += rep(7999, 'x') + "\n";
    const Row rows[] = {
        {1, {"-c", "a.log", "missing.log", "b.log"}, "",
         "(open.tex\nno error here\n\nquarnel: cannot open file `missing.log'; file skipped\nsecond  file\n\n", "",
         merged},
        {1, {"-!", "a.log", "."}, "", "(open.tex\nno error here\nquarnel: cannot open file `.'; file skipped\n", "", merged},
        {1, {"-c", "a.log", "-"}, "", "(open.tex\nno error here\n\n\nquarnel: read error on `-': Bad file descriptor\n", "",
         merged_closed},
        {1, {"-c"}, ")\n" + big + "y\n", "Warning: unbalanced ) found\nError: text buffer overflow\n", "", merged,
         "a warning, then the condensed log outgrown"},
    };
    for (const Row& row : rows) check(row);
}

// The report comes out as soon as its context is in, while the writer of the pipe still writes,
// and the rest is read to its end, so that the writer is not cut off; so does the overflow
// message of a report that keeps too much.
TEST(Inputs, ReportOfAPipeComesOutBeforeItsEnd) {
    const std::string report = as_written("./main.tex:3: Undefined control sequence.\nl.3 \\foo\nbar\n\n");
    std::string rest;
    for (int i = 0; i < 60000; ++i) rest += "[" + std::to_string(i) + "] page output line\n";
    const PipeRun r = run_piped({}, {{"(./main.tex\n! Undefined control sequence.\nl.3 \\foo\nbar\n", report}, {rest, ""}},
                                10000);
    ASSERT_EQ(r.out_after.size(), 2U);
    EXPECT_EQ(r.out_after[0], report);
    EXPECT_EQ(r.out_after[1], "");
    EXPECT_TRUE(r.all_written);
    EXPECT_EQ(r.rest, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    // An error line without a line reference keeps every line after it, and overflows.
    const PipeRun over = run_piped({}, {{"(./main.tex\n! Emergency stop.\n" + rest, ""}, {rest, ""}}, 1000);
    EXPECT_TRUE(over.all_written);
    EXPECT_EQ(over.rest, "");
    EXPECT_EQ(over.err, as_written("Error: text buffer overflow\n"));
    EXPECT_EQ(over.status, 1);
}

// What quarnel has written reaches its reader before it waits for more input: each line written
// into a pipe comes out while the pipe is still open. The time bound is only reached when a line
// does not come.
TEST(Inputs, LinesOfAPipeComeOutAsTheyAreWritten) {
    const std::string first = as_written("(./doc.tex\n");
    const std::string then = as_written("second\nthird\n");
    const PipeRun r = run_piped({"-!"}, {{"(./doc.tex\n", first}, {"second\r\nthird\n", then}}, 10000);
    ASSERT_EQ(r.out_after.size(), 2U);
    EXPECT_EQ(r.out_after[0], first);
    EXPECT_EQ(r.out_after[1], then);
    EXPECT_EQ(r.rest, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Names in any script, in every mode and several at once: real logs of the corpus under Chinese,
// Greek and German names. On Windows, whose code page holds few of them, the program takes its
// words and opens its files in UTF-16, and names them in its messages in UTF-8.
TEST(Inputs, NamesInAnyScript) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/quarnel-names-XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    struct named_log {
        std::string name;
        std::string golden;  // the corpus log, less its .log
    };
    const named_log logs[] = {{"实验.log", "../corpus/chinese-thesis/xelatex"},
                              {"εργασία.log", "../corpus/greek-article/xelatex"},
                              {"größe.log", "../corpus/german-thesis/pdflatex"},
                              {"没有错误.log", "../corpus/no-error/pdflatex"}};
    for (const named_log& l : logs) std::ofstream(dir + "/" + l.name, std::ios::binary) << read_file(l.golden + ".log");
    std::ofstream(dir + "/κείμενο.tex") << "\\documentclass{article}\n";
    const auto golden = [&logs](int i, const char* what) { return read_file(logs[i].golden + what); };
    ASSERT_NE(golden(0, ".report"), "");
    RunSetup in_dir;
    in_dir.cwd = dir;
    const Row rows[] = {
        {1, {logs[0].name}, "", golden(0, ".report"), "", in_dir},
        {1, {logs[1].name}, "", golden(1, ".report"), "", in_dir},
        {1, {logs[2].name}, "", golden(2, ".report"), "", in_dir},
        {1, {logs[3].name, logs[1].name, logs[0].name}, "", golden(1, ".report"), "", in_dir},
        {0, {"-c", logs[0].name, logs[1].name, logs[2].name}, "",
         golden(0, ".condensed") + golden(1, ".condensed") + golden(2, ".condensed"), "", in_dir},
        {0, {"-!", logs[2].name, logs[1].name, logs[0].name}, "",
         golden(2, ".unwrap") + golden(1, ".unwrap") + golden(0, ".unwrap"), "", in_dir},
        {1, {"-c", "缺失.log", logs[2].name}, "", golden(2, ".condensed"),
         "quarnel: cannot open file `缺失.log'; file skipped\n", in_dir},
        {0, {"κείμενο.tex"}, "", "", "quarnel: `κείμενο.tex' is a TeX source; its log is `κείμενο.log'\n", in_dir},
    };
    for (const Row& row : rows) check(row);
    for (const named_log& l : logs) std::remove((dir + "/" + l.name).c_str());
    std::remove((dir + "/κείμενο.tex").c_str());
    rmdir(dir.c_str());
}

// A TeX source named in place of its log gets a note, and is read as it was asked to be: it holds
// no error line, so the status is the one its reading gives.
TEST(Inputs, SourceNamedForItsLog) {
    const std::string note = "quarnel: `doc.tex' is a TeX source; its log is `doc.log'\n";
    const Row rows[] = {
        {0, {"doc.tex"}, "", "", note},
        {0, {"-c", "doc.tex"}, "", read_file("doc.tex") + "\n", note},
        {1, {"a.log", "missing.tex", "err.log"}, "",
         "./err.tex:12: Missing $ inserted.\n<inserted text> \n" + rep(15, ' ') + "$\n\n",
         "quarnel: `missing.tex' is a TeX source; its log is `missing.log'\n"
         "quarnel: cannot open file `missing.tex'; file skipped\n"},
        {1, {"-c", "./sub/.tex"}, "", "",
         "quarnel: `./sub/.tex' is a TeX source; its log is `./sub/.log'\n"
         "quarnel: cannot open file `./sub/.tex'; file skipped\n"},
        // Only a name that ends in .tex, and not standard input.
        {1, {"doc.tex.log", "doc.texinfo", "-"}, "", "",
         "quarnel: cannot open file `doc.tex.log'; file skipped\nquarnel: cannot open file `doc.texinfo'; file skipped\n"},
    };
    for (const Row& row : rows) check(row);
}

// Wildcards in input words are the platform's: a Unix shell expands them before the program
// runs, and on Windows, where the shell leaves them alone, the run-time start-up does. The
// program's own code never does, and a word that matches nothing arrives as it is.
TEST(Inputs, Wildcards) {
    check({1, {"-c", "nomatch*.log"}, "", "", "quarnel: cannot open file `nomatch*.log'; file skipped\n"});
    if (under_wine())
        check({0, {"-c", "?.log"}, "", "(open.tex\nno error here\n\nsecond  file\n\n", ""});
    else
        check({1, {"-c", "?.log"}, "", "", "quarnel: cannot open file `?.log'; file skipped\n"});
}

TEST(Condensed, Table) {
    std::string big;
    for (int i = 0; i < 125; ++i) big += rep(7999, 'x') + "\n";
    const Row rows[] = {
        {0, {"-c"}, "", "\n", ""},
        {0, {"-c"}, "(./doc.tex (./a.sty)\nbody\n! Undefined (x).\nl.3 \\foo\n",
         "(./doc.tex \nbody\n! Undefined (x).\nl.3 \\foo\n\n", ""},
        {0, {"-c"}, ")\nx\n", "Warning: unbalanced ) found\n\nx\n\n", ""},
        {0, {"-c"}, "a)b)\n", "Warning: unbalanced ) found\nWarning: unbalanced ) found\n\n\n", ""},
        {0, {"-c", "a.log", "b.log"}, "", "(open.tex\nno error here\n\nsecond  file\n\n", ""},
        // A pdflatex log: the finished class and package files are cut out, the main file's group
        // stays open, the overfull box warning and its box line are dropped.
        {0, {"-c", "doc.log"}, "", read_file("doc.condensed"), ""},
        {0, {"-c", "err.log"}, "",
         "(./err.tex\n! Missing $ inserted.\n<inserted text> \n" + rep(15, ' ') + "$\nl.12 x^\n" + rep(6, ' ') + "2\n\n", ""},
        {0, {"-c"}, big, big + "\n", ""},
        {1, {"-c"}, big + "y\n", "", "Error: text buffer overflow\n"},
        // The limit is the display's: a report keeps only what it can use.
        {0, {}, big + "y\n", "", ""},
        {1, {"-c"}, ")\n" + big + "y\n", "Warning: unbalanced ) found\n", "Error: text buffer overflow\n"},
        // The text outgrows the display before a byte that a line drops (the LF that joins a full
        // piece, the first of two leading blanks), and a ")" later in the same block shortens it
        // again: the display has overflowed all the same.
        {1, {"-c"}, "(\n" + big + rep(79, 'a') + "\nb)\n", "", "Error: text buffer overflow\n"},
        {1, {"-c"}, "(\n" + big + "  two blanks)\n", "", "Error: text buffer overflow\n"},
    };
    for (const Row& row : rows) check_with_reference(row);
}

TEST(Report, Table) {
    const Row rows[] = {
        // The example of a typical run: file, line number and three lines of context.
        {1, {}, "(./doc.tex (./defs.tex)\n! Undefined control sequence.\nl.5 \\foo\n        bar\n?\n",
         "./doc.tex:5: Undefined control sequence.\nl.5 \\foo\n       bar\n\n", ""},
        {1, {"doc.log"}, "",
         "./doc.tex:8: Undefined control sequence.\nl.8 Some text with an \\undefinedmacro\n" + rep(37, ' ') + "here.\n\n",
         ""},
        {0, {}, "(./doc.tex\nno error\n)\n", "", ""},
        {0, {}, "", "", ""},
        // Where the reference line stands decides how much of the message is shown.
        {1, {}, "(d\n! E\nctx\nl.7 x\nafter\nmore\n", "d:7: E\nctx\nl.7 x\n\n", ""},
        {1, {}, "(d\n! E\nc1\nc2\nl.9 x\nafter\n", "d:9: E\nc1\nc2\n\n", ""},
        {1, {}, "(d\n! E\nc1\nc2\nc3\nl.9 x\n", "d:9: E\nc1\nc2\nc3\n", ""},
        {1, {}, "(d\n! E\nc1\nc2\nc3\n", "d:<NO LINENUMBER>: E\nc1\nc2\n\n", ""},
        {1, {}, "(d\n! E\n", "d:<NO LINENUMBER>: E\n\n", ""},
        // Any line beginning with a lower-case l is the reference.
        {1, {}, "(d\n! E\nlater text\nmore\n", "d:ter: E\nlater text\nmore\n\n", ""},
        {1, {}, "(d\n! E\nl.\nnext\n", "d:: E\nl.\nnext\n\n", ""},
        {1, {}, "(d\n! E\nl\nword here\n", "d:word: E\nl\nword here\n\n", ""},
        {1, {}, "(d\n! E\nl\n", "d:: E\nl\n\n", ""},
        {1, {}, "(d\n! E\nL.4 x\nl.5 y\n", "d:5: E\nL.4 x\nl.5 y\n\n", ""},
        // The file name is the word after the last "(" at or before the message.
        {1, {}, "( doc\n! E\nl.1 x\n", ":1: E\nl.1 x\n\n", ""},
        {1, {}, "(\n! E\nl.1 x\n", ":1: E\nl.1 x\n\n", ""},
        {1, {}, "(d\n!(inner x\nl.2 y\n", "inner:2:(inner x\nl.2 y\n\n", ""},
        {1, {}, "(./main.tex (./ch1.tex\n! E\nl.3 z\n", "./ch1.tex:3: E\nl.3 z\n\n", ""},
        {1, {}, "(./my\tdoc.tex\n! E\nl.3 z\n", "./my:3: E\nl.3 z\n\n", ""},
        {1, {}, "(./d\xe9j\xe0\xa0x.tex\n! E\nl.3 z\n", "./d\xe9j\xe0\xa0x.tex:3: E\nl.3 z\n\n", ""},
        {1, {}, "x\n! E (a\nl.1 q\n", "<NO FILENAME>:1: E (a\nl.1 q\n\n", ""},
        // Only the first error is reported.
        {1, {}, "(d\n! First.\nl.1 a\n! Second.\nl.2 b\n", "d:1: First.\nl.1 a\n! Second.\n\n", ""},
        // A dropped error line still ends group removal; the later error names the last group.
        {1, {}, "(d\n! Bad full \\hbox\nA\n(g1)\n(g2)x\n! Real.\nl.4 q\n", "g2)x:4: Real.\nl.4 q\n\n", ""},
        // A group removal can bring a "!" to the start of a line.
        {1, {}, "(d\n(x\n)! c\nl.1 y\n", "d:1: c\nl.1 y\n\n", ""},
        // An error line at the start of the text is found.
        {1, {}, "! E\nl.1 x\n", "<NO FILENAME>:1: E\nl.1 x\n\n", ""},
        {1, {}, "(a)\n! E\nl.1 x\n", "<NO FILENAME>:1: E\nl.1 x\n\n", ""},
        // Each input is analysed alone.
        {1, {"a.log", "-"}, "! E\nl.3 x\n", "<NO FILENAME>:3: E\nl.3 x\n\n", ""},
        {1, {"err.log", "missing.log"}, "", "./err.tex:12: Missing $ inserted.\n<inserted text> \n" + rep(15, ' ') + "$\n\n", ""},
        // The typesetter's file:line form names the file and the line itself.
        {1, {}, "(./doc.tex (./defs.tex)\n./doc.tex:5: Undefined control sequence.\nl.5 \\foo\n        bar\n?\n",
         "./doc.tex:5: Undefined control sequence.\nl.5 \\foo\n       bar\n\n", ""},
        {1, {}, "(./a b.tex\n./a b.tex:12: E\nl.12 x\n", "./a b.tex:12: E\nl.12 x\n\n", ""},
        {1, {}, "C:/Users/me/doc.tex:5: E\nc1\nc2\nc3\n", "C:/Users/me/doc.tex:5: E\nc1\nc2\n\n", ""},
        {1, {}, "(d\n./d.tex:3: First.\nl.3 a\n! Emergency stop.\nl.3 a\n", "./d.tex:3: First.\nl.3 a\n! Emergency stop.\n\n", ""},
        {1, {}, "(d\n! First.\nl.1 a\n./d.tex:3: Second.\nl.3 b\n", "d:1: First.\nl.1 a\n./d.tex:3: Second.\n\n", ""},
        {1, {}, "(d\nx:: y\nx:12:y\n x:2: y\n[x]:1:y\n[\\directlua]:1:\n...:1: x\n[abc:1: x\n ...a:1: x\n! E\nl.4 q\n",
         "d:4: E\nl.4 q\n\n", ""},
        {0, {}, "(d\nx:12 y\na:b:1: y\n:1: y\n[x]:1:y\n [x]:1: y\n", "", ""},
        // A Lua error is reported at TeX's place, with the whole error line as its message.
        {1, {}, "(./main.tex\n[\\directlua]:1: attempt to call a nil value (global 'foo')\nstack traceback:\n"
                "\t[\\directlua]:1: in main chunk.\nl.4 \\directlua{foo()}\n",
         "./main.tex:4: [\\directlua]:1: attempt to call a nil value (global 'foo')\nstack traceback:\n"
         "\t[\\directlua]:1: in main chunk.\n\n", ""},
        {1, {}, "(./main.tex (./sub.tex\n...long-dir/mod.lua:2: attempt to perform arithmetic\nl.7 x\nnext\n",
         "./sub.tex:7: ...long-dir/mod.lua:2: attempt to perform arithmetic\nl.7 x\nnext\n\n", ""},
        {1, {}, "[x]:12: y\n", "<NO FILENAME>:<NO LINENUMBER>: [x]:12: y\n\n", ""},
        {1, {}, "(\"./a b.tex\"\n[C]:3: e (q\nl.2 z\n", "./a b.tex:2: [C]:3: e (q\nl.2 z\n\n", ""},
        {1, {}, "(d\n[\\directlua]:1: first\nl.1 a\n! Second.\nl.2 b\n", "d:1: [\\directlua]:1: first\nl.1 a\n! Second.\n\n", ""},
        // A Lua file named as it was loaded is in the file:line form.
        {1, {}, "(./main.tex\nshort.lua:2: attempt to perform arithmetic\nl.4 x\n", "short.lua:2: attempt to perform arithmetic\nl.4 x\n\n", ""},
        // A Lua error right after a ")" is the first error line, at TeX's place.
        {1, {}, "(./main.tex\n(load cache: a.luc)[\\directlua]:1: attempt to call a nil value (global 'foo')\n"
                "stack traceback:\n\t[\\directlua]:1: in main chunk.\nl.4 \\directlua{foo()}\n",
         "./main.tex:4: [\\directlua]:1: attempt to call a nil value (global 'foo')\nstack traceback:\n"
         "\t[\\directlua]:1: in main chunk.\n\n", ""},
        {1, {}, "(./main.tex\n(load cache: extra_lmsans12-regula\nr.luc)[\\directlua]:1: attempt to index a nil value\nl.9 }\n",
         "./main.tex:9: [\\directlua]:1: attempt to index a nil value\nl.9 }\n\n", ""},
        {1, {}, "(./main.tex (x.luc)...tex/luatex/foo/foo.lua:12: bad argument #1\nl.7 \\foo\n",
         "./main.tex:7: ...tex/luatex/foo/foo.lua:12: bad argument #1\nl.7 \\foo\n\n", ""},
        {1, {}, "(./main.tex (luacode\n)[\\directlua]:1: module 'src.physicalx' not found:\nl.12 \\end{luacode}\n",
         "./main.tex:12: [\\directlua]:1: module 'src.physicalx' not found:\nl.12 \\end{luacode}\n\n", ""},
        {1, {}, "(./a.tex\n./a.tex:3: foo)[\\directlua]:1: x\nl.3 y\n", "./a.tex:3: foo)[\\directlua]:1: x\nl.3 y\n\n", ""},
        // A driver that failed to write the output is an error, without a place.
        {1, {}, "Output written on print.xdv (1 page, 1234 bytes).\nError 256 (driver return code) generating output;\n"
                "file print.pdf may not be valid.\n",
         "<NO FILENAME>:<NO LINENUMBER>: Error 256 (driver return code) generating output;\n"
         "file print.pdf may not be valid.\n\n", ""},
        {1, {}, "(./print.tex\nError 256 (driver return code) generating output;\nl.3 x\n",
         "./print.tex:3: Error 256 (driver return code) generating output;\nl.3 x\n\n", ""},
        {0, {}, "Error 256 (driver return code)\nError x (driver return code) generating output;\n", "", ""},
        // A "(" line goes on where TeX broke a file name.
        {1, {}, "(./sections/experimental_results_and_discussion_of_the_measurement_campaign_202\n3.tex\n"
                "! Undefined control sequence.\nl.7 \\foo\n",
         "./sections/experimental_results_and_discussion_of_the_measurement_campaign_2023.tex:7: Undefined control "
         "sequence.\nl.7 \\foo\n\n", ""},
        // A name in double quotes may hold a blank, and be broken across lines.
        {1, {}, "(\"./my part.tex\"\n! E\nl.2 x\n", "./my part.tex:2: E\nl.2 x\n\n", ""},
        {1, {}, "(\"./a dir/lo\nng name.tex\"\n! E\nl.2 x\n", "./a dir/long name.tex:2: E\nl.2 x\n\n", ""},
        {1, {}, "(\"\"\n! E\nl.2 x\n", ":2: E\nl.2 x\n\n", ""},
        {1, {}, "(\"./my part\n! E \"q\"\nl.2 x\n", "\"./my:2: E \"q\"\nl.2 x\n\n", ""},
        {1, {}, "(d\n!(\"in x\" y\nl.2 z\n", "\"in:2:(\"in x\" y\nl.2 z\n\n", ""},
        {1, {"a.log", "missing.log", "err.log", "b.log"}, "",
         "./err.tex:12: Missing $ inserted.\n<inserted text> \n" + rep(15, ' ') + "$\n\n",
         "quarnel: cannot open file `missing.log'; file skipped\n"},
    };
    for (const Row& row : rows) check_with_reference(row);
}
