// The condensed text built from in-memory streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lines/condense.h"
#include "lines/error_lines.h"
#include "lines/lines.h"
#include "marking/blocks.h"
#include "mem_stream.h"
#include "reference.h"

using quarnel::condense_log;
using quarnel::text;
using quarnel::text_size;

// Runs one input through the condenser and returns a copy of the global text, so a later call
// cannot change a result already taken. begin_input comes before condense_log in each call, since
// the tests run many inputs in one process.
static std::string condensed(const std::string& input) {
    MemStream in(input);
    quarnel::begin_input(true);
    condense_log(in.get(), false);
    return text;
}

struct CondenseRow {
    std::string input;
    std::string text;
};

// Before the first error line a ")" cuts the text back to its open "(", so "(a(b)c)" leaves only
// the newline; from that line on, parentheses stay. A line with "full \hbox" is dropped together
// with the next one, and a second such line starts the count again: of two warnings, A and B, only
// B is left. A dropped line can still be the first error line: after "! Bad full \hbox" and A, the
// group "(a)" survives.
TEST(CondenseLog, Table) {
    // For a Lua error behind a ")", the part before it is condensed as usual, then a newline is
    // put in and the error starts its own line: "(a) x (b)[y]:1: z" gives " x ", then "[y]:1: z".
    // Without the blank after the second colon, as in "(a)[x]:1:y", nothing is split. Of the two
    // box warnings with a Lua part, only the one with no earlier colon counts as an error, so its
    // later "(b)" stays; the colon in "load cache:" makes the other fail the file:line form.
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
        // The reference is held to the same handwritten results, so that it and the condenser
        // cannot agree on a wrong text unnoticed. Its output has one newline more than the text.
        EXPECT_EQ(reference_run(Mode::condensed, row.input).out, row.text + "\n") << "reference, input: " << row.input;
    }
}

// The first input leaves a group open and text behind it, so the second call shows that neither is
// carried over.
TEST(CondenseLog, EachInputStartsEmpty) {
    EXPECT_EQ(condensed("(open\nfirst\n"), "(open\nfirst\n");
    EXPECT_EQ(condensed("second\n"), "second\n");
}

// 125 lines of 7999 characters and their newlines fill the text exactly.
static std::string full_input(std::size_t extra) {
    // 125 times 8000 is 1,000,000 characters, which holds only while each line keeps its own
    // newline. Each extra newline is an empty line and adds one character.
    std::string input;
    for (int i = 0; i < 125; ++i) input += std::string(7999, 'x') + "\n";
    return input + std::string(extra, '\n');
}

// Three characters short of the room: a group that closes on the next line may still fill it.
static std::string nearly_full(const std::string& next) {
    std::string input;
    for (int i = 0; i < 124; ++i) input += std::string(7999, 'x') + "\n";
    // 124 times 8000 plus 7997 makes 999,997 characters before next is read.
    return input + std::string(7996, 'x') + "\n" + next;
}

// The condensed display holds its room, and appending a character while the text holds that many
// ends the run, even when a later ")" would shorten the text again.
TEST(CondenseLogDeathTest, TheRoomOfTheText) {
    const struct {
        const char* label;
        std::string input;
        bool overflows;
        // The expected length of the text, compared only when overflows is false; the overflowing
        // rows hold 0 as a filler.
        std::size_t size;
    } rows[] = {
        {"exactly full", full_input(0), false, text_size},
        {"one character more", full_input(1), true, 0},
        {"full, in a group that closes after", "(" + full_input(0) + ")\n", true, 0},
        {"a group that fits before it closes", nearly_full("(ab)\n"), false, text_size - 2},
        {"a group that passes the room before it closes", nearly_full("(abc)\n"), true, 0},
    };
    // After nearly_full, "(ab" takes the last three places, the ")" is not stored but cuts the
    // text back to 999,997, and the newline makes 999,998, which is text_size - 2. With "(abc)"
    // the c finds no room, so the run ends before the ")" is reached.
    for (const auto& row : rows) {
        // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the
        // test program, and the pattern must match the child's whole error output.
        if (row.overflows)
            EXPECT_EXIT(condensed(row.input), testing::ExitedWithCode(1), "^Error: text buffer overflow\n$") << row.label;
        else
            EXPECT_EQ(condensed(row.input).size(), row.size) << row.label;
    }
}

// The forms of an error line and their near misses.
TEST(ErrorLineForm, Table) {
    using quarnel::error_form;
    // Some rows fit two forms and fix which one wins: three dots before a name give lua where two
    // give file_line, and a driver failure stays driver even when "x:1: y" follows it. A "[" name
    // may be empty, as in "[]:1: x", but the name after "..." may not.
    const struct {
        const char* line;
        error_form form;
        // True only for a file_line whose name starts with "./", "../" or a drive letter, colon
        // and slash or backslash. "/abs/doc.tex" and ".doc.tex" have the form but are not
        // anchored.
        bool anchored;
    } rows[] = {
        {"! Undefined control sequence.", error_form::bang, false},
        {"!", error_form::bang, false},
        {"./doc.tex:5: Undefined control sequence.", error_form::file_line, true},
        {"../doc.tex:5: E", error_form::file_line, true},
        {"C:/doc.tex:5: E", error_form::file_line, true},
        {"c:\\doc.tex:5: E", error_form::file_line, true},
        {"/abs/doc.tex:5: E", error_form::file_line, false},
        {"doc.tex:5: E", error_form::file_line, false},
        {".doc.tex:5: E", error_form::file_line, false},
        {"./doc.tex:5:E", error_form::none, false},
        {"[\\directlua]:1: attempt to call a nil value (global 'foo')", error_form::lua, false},
        {"[C]:12: x", error_form::lua, false},
        {"[]:1: x", error_form::lua, false},
        {"[a:b]:1: x", error_form::lua, false},
        {"...name-for-lua/mod.lua:2: attempt to perform arithmetic", error_form::lua, false},
        {"...x:1: y", error_form::lua, false},
        {"[x]:1:y", error_form::none, false},
        {"[\\directlua]:1:", error_form::none, false},
        {"...:1: x", error_form::none, false},
        {"[abc:1: x", error_form::none, false},
        {" [x]:1: y", error_form::none, false},
        {"[x] :1: y", error_form::none, false},
        {"[x]:: y", error_form::none, false},
        {"....x:1: y", error_form::lua, false},
        {"Error 256 (driver return code) generating output;", error_form::driver, false},
        {"Error 1 (driver return code) generating output; x:1: y", error_form::driver, false},
        {"Error 256 (driver return code)", error_form::none, false},
        {"Error x (driver return code) generating output;", error_form::none, false},
        {"Error  (driver return code) generating output;", error_form::none, false},
        {"error 256 (driver return code) generating output;", error_form::none, false},
        {"..x:1: y", error_form::file_line, false},
        {"", error_form::none, false},
        {"plain text", error_form::none, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(quarnel::error_line_form(row.line, std::strlen(row.line)), row.form) << row.line;
        // Checked on every row, so lines of the other forms must not pass as anchored either.
        EXPECT_EQ(quarnel::is_anchored_file_line(row.line, std::strlen(row.line)), row.anchored) << row.line;
    }
    // A "[" name ends at its line.
    EXPECT_EQ(quarnel::error_line_form("[x\n]:1: y", 9), error_form::none);
}

// The form is a name, a colon, digits, a colon and a blank; nothing need follow the blank. The
// name may hold blanks inside but not start with a blank or tab, and its only permitted colon is
// the one after a drive letter that a slash or backslash follows, so "C:x:1: y" and "1:/a:1: y"
// are refused. Names that start with "[" or "..." are left to the Lua form.
TEST(IsFileLine, Table) {
    const struct {
        const char* line;
        bool in_form;
        // Both ends are byte offsets of colons: in "./doc.tex:5: " the name takes bytes 0 to 8, so
        // name_end is 9, and the 5 is byte 10, so number_end is 11. The byte \xe9 counts as one.
        std::size_t name_end;
        std::size_t number_end;
    } rows[] = {
        {"./doc.tex:5: Undefined control sequence.", true, 9, 11},
        {"x:2: y", true, 1, 3},
        {"x:12: ", true, 1, 4},
        {"./my part.tex:123: E", true, 13, 17},
        {"C:/Users/me/doc.tex:5: E", true, 19, 21},
        {"c:\\doc.tex:5: E", true, 10, 12},
        {"C::5: E", false, 0, 0},
        {"(x:1: y", true, 2, 4},
        {"\xe9.tex:1: y", true, 5, 7},
        {" x:2: y", false, 0, 0},
        {"\tx:2: y", false, 0, 0},
        {"x:12 y", false, 0, 0},
        {"x:: y", false, 0, 0},
        {":1: y", false, 0, 0},
        {"x:12:y", false, 0, 0},
        {"x:12:", false, 0, 0},
        {"a:b:1: y", false, 0, 0},
        {"C:x:1: y", false, 0, 0},
        {"1:/a:1: y", false, 0, 0},
        {"[\\directlua]:1: attempt to call a nil value", false, 0, 0},
        {"...texmf/foo.lua:12: bad", false, 0, 0},
        {"..x:1: y", true, 3, 5},
        {"x:1a: y", false, 0, 0},
        {"", false, 0, 0},
        {"plain text", false, 0, 0},
    };
    for (const auto& row : rows) {
        // Set to zero afresh for each row, so offsets from an earlier row cannot carry over; a
        // refused line must leave both at 0.
        quarnel::file_line parts{0, 0};
        EXPECT_EQ(quarnel::is_file_line(row.line, std::strlen(row.line), &parts), row.in_form) << row.line;
        EXPECT_EQ(parts.name_end, row.name_end) << row.line;
        EXPECT_EQ(parts.number_end, row.number_end) << row.line;
    }
    // Only the bytes before the given length count.
    EXPECT_FALSE(quarnel::is_file_line("x:2: y", 4, nullptr));
    // Five bytes just take in the blank after the second colon, which four leave out. The parts
    // pointer may be null when only the answer is wanted.
    EXPECT_TRUE(quarnel::is_file_line("x:2: y", 5, nullptr));
}

// Where a Lua error that follows a ")" starts, and the lines that hold none or are error lines
// from their start.
TEST(LuaErrorAfterClose, Table) {
    const struct {
        const char* line;
        // The offset of the byte after the ")": "(load cache: a.luc)" is 19 bytes long, so the
        // error starts at 19. As a ")" has to come first, a real offset is at least 1 and 0 can
        // mean none.
        std::size_t at;
    } rows[] = {
        {"(load cache: a.luc)[\\directlua]:1: attempt", 19},
        {")[\\directlua]:1: module 'src.x' not found:", 1},
        {"r.luc)[\\directlua]:1: x", 6},
        {"(./main.tex (x.luc)...tex/luatex/foo/foo.lua:12: bad", 19},
        {"(a) (b)[x]:1: y", 7},
        {"(a)[x]:1: one)[y]:2: two", 3},
        {"./a.tex:3: foo)[\\directlua]:1: x", 0},
        {"! E)[x]:1: y", 0},
        {"[x]:1: y)[z]:2: w", 0},
        {"Error 1 (driver return code) generating output;)[x]:1: y", 0},
        {"(a)[x]:1:y", 0},
        {"(a)[x:1: y", 0},
        {"(a)...:1: y", 0},
        {"(a) [x]:1: y", 0},
        {"(a)", 0},
        {"", 0},
    };
    // The first ")" with a Lua error directly behind it counts: "(a) (b)[x]:1: y" passes over the
    // ")" at 2 and gives 7, while "(a)[x]:1: one)[y]:2: two" stops at 3. A blank in between, as in
    // "(a) [x]:1: y", gives 0.
    for (const auto& row : rows) EXPECT_EQ(quarnel::lua_error_after_close(row.line, std::strlen(row.line)), row.at) << row.line;
}
