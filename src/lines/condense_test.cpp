// The condensed text built from in-memory streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lines/condense.h"
#include "lines/lines.h"
#include "marking/blocks.h"
#include "mem_stream.h"
#include "reference.h"

using quarnel::condense_log;
using quarnel::text;
using quarnel::text_size;

static std::string condensed(const std::string& input) {
    MemStream in(input);
    quarnel::begin_input(true);
    condense_log(in.get());
    return text;
}

struct CondenseRow {
    std::string input;
    std::string text;
};

TEST(CondenseLog, Table) {
    const CondenseRow rows[] = {
        {"", ""},
        {"plain\nlines\n", "plain\nlines\n"},
        {"(a(b)c)\n", "\n"},
        {"(./doc.tex\ntext\n)\n", "\n"},
        {"(./doc.tex (./a.sty)\nin doc\n", "(./doc.tex \nin doc\n"},
        {"(outer\n(inner\n)\nafter inner\n", "(outer\n\nafter inner\n"},
        {"! Undefined.\n(a)\n", "! Undefined.\n(a)\n"},
        {"(f\n! Err (x) y.\n)\n", "(f\n! Err (x) y.\n)\n"},
        {"before (g) \n! E\n", "before  \n! E\n"},
        {"Overfull \\hbox (1pt too wide) in paragraph\nA\nB\n", "B\n"},
        {"Underfull \\hbox (badness 10000)\nUnderfull \\hbox (badness 10000)\nA\nB\n", "B\n"},
        {"Overfull \\vbox (1pt too high) detected\nA\n", "Overfull \\vbox  detected\nA\n"},
        {"overfull \\Hbox\nA\n", "overfull \\Hbox\nA\n"},
        {"! Bad full \\hbox\nA\n(a)\n", "(a)\n"},
        {"! E\nOverfull \\hbox (2pt)\n [] \\OT1/cmr)\nkept\n", "! E\nkept\n"},
        {"(a\n" + std::string(79, 'x') + "\n)rest\n", "rest\n"},
        {"(a\r\nb\r\n)\r\n", "\n"},
        // A line in the file:line form is an error line too.
        {"(f\n./f.tex:3: Oops (x) y.\n)\n", "(f\n./f.tex:3: Oops (x) y.\n)\n"},
        {"(f\nC:/f.tex:3: E\n)\n", "(f\nC:/f.tex:3: E\n)\n"},
        {"(f\n x:2: y\n)\n", "\n"},
        {"(f\nx:12 y\n)\n", "\n"},
        // So is a Lua error line.
        {"(f\n[\\directlua]:1: attempt (x)\n)\n", "(f\n[\\directlua]:1: attempt (x)\n)\n"},
        {"(f\n...dir/mod.lua:2: bad (x)\n)\n", "(f\n...dir/mod.lua:2: bad (x)\n)\n"},
        {"(f\n[x]:1:y (x)\n)\n", "\n"},
        {"Overfull \\hbox\n[x]:1: E\n(a)\n", "(a)\n"},
        {"Overfull \\hbox\n./f.tex:3: E\n(a)\n", "(a)\n"},
        // A Lua error right after a ")" starts the first error line there.
        {"(./main.tex\n(load cache: a.luc)[\\directlua]:1: attempt (global 'foo')\nl.4 x\n",
         "(./main.tex\n\n[\\directlua]:1: attempt (global 'foo')\nl.4 x\n"},
        {"(./a.tex\n(luacode\n)[\\directlua]:1: module 'src.x' not found:\n", "(./a.tex\n\n[\\directlua]:1: module 'src.x' not found:\n"},
        {"(./main.tex (x.luc)...tex/luatex/foo/foo.lua:12: bad (y)\n", "(./main.tex \n...tex/luatex/foo/foo.lua:12: bad (y)\n"},
        {"(a)[x]:1: one)[y]:2: two\n", "\n[x]:1: one)[y]:2: two\n"},
        {"(a) x (b)[y]:1: z\n", " x \n[y]:1: z\n"},
        {"(a)[x]:1:y\n", "[x]:1:y\n"},
        {"(a)[x:1: y\n", "(a)[x:1: y\n"},
        {"./a.tex:3: foo)[\\directlua]:1: x\n(b)\n", "./a.tex:3: foo)[\\directlua]:1: x\n(b)\n"},
        {"! E\n(x)[\\directlua]:1: y\n", "! E\n(x)[\\directlua]:1: y\n"},
        {"Overfull \\hbox (load cache: a.luc)[\\directlua]:1: x\nA\n(b)\n", "\n"},
        {"Overfull \\hbox a)[\\directlua]:1: x\nA\n(b)\n", "(b)\n"},
        {"  (a)[\\directlua]:1: x\n(b)\n", " \n[\\directlua]:1: x\n(b)\n"},
        // So is a driver's failure, but not its near misses.
        {"(f\nError 256 (driver return code) generating output;\nfile print.pdf may not be valid.\n)\n",
         "(f\nError 256 (driver return code) generating output;\nfile print.pdf may not be valid.\n)\n"},
        {"(f\nError 256 (driver return code)\n)\n", "\n"},
    };
    for (const CondenseRow& row : rows) {
        EXPECT_EQ(condensed(row.input), row.text) << "input: " << row.input;
        EXPECT_EQ(reference_run(Mode::condensed, row.input).out, row.text + "\n") << "reference, input: " << row.input;
    }
}

TEST(CondenseLog, EachInputStartsEmpty) {
    EXPECT_EQ(condensed("(open\nfirst\n"), "(open\nfirst\n");
    EXPECT_EQ(condensed("second\n"), "second\n");
}

// 125 lines of 7999 characters and their newlines fill the text exactly.
static std::string full_input(std::size_t extra) {
    std::string input;
    for (int i = 0; i < 125; ++i) input += std::string(7999, 'x') + "\n";
    return input + std::string(extra, '\n');
}

// Three characters short of the room: a group that closes on the next line may still fill it.
static std::string nearly_full(const std::string& next) {
    std::string input;
    for (int i = 0; i < 124; ++i) input += std::string(7999, 'x') + "\n";
    return input + std::string(7996, 'x') + "\n" + next;
}

// The condensed display holds its room, and appending a character while the text holds that many
// ends the run, even when a later ")" would shorten the text again.
TEST(CondenseLogDeathTest, TheRoomOfTheText) {
    const struct {
        const char* label;
        std::string input;
        bool overflows;
        std::size_t size;
    } rows[] = {
        {"exactly full", full_input(0), false, text_size},
        {"one character more", full_input(1), true, 0},
        {"full, in a group that closes after", "(" + full_input(0) + ")\n", true, 0},
        {"a group that fits before it closes", nearly_full("(ab)\n"), false, text_size - 2},
        {"a group that passes the room before it closes", nearly_full("(abc)\n"), true, 0},
    };
    for (const auto& row : rows) {
        if (row.overflows)
            EXPECT_EXIT(condensed(row.input), testing::ExitedWithCode(1), "^Error: text buffer overflow\n$") << row.label;
        else
            EXPECT_EQ(condensed(row.input).size(), row.size) << row.label;
    }
}
