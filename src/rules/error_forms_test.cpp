// The forms of an error line, their rows and their near misses.
#include "rules/error_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "made_up.h"
#include "marking/kernel_loop.h"

// The forms of an error line and their near misses.
TEST(ErrorLineForm, Table) {
    using quarnel::error_form;
    // Near misses stand beside the forms they resemble, often one byte away. Two dots leave
    // "..x:1: y" a file line, three or four make a Lua line, and "...:1: x" with no name after the
    // dots is neither. A blank must follow the second colon, so "./doc.tex:5:E" has no form. The
    // anchored rows begin with "./", "../" or a drive letter with its slash; "/abs/doc.tex" and a
    // bare name are file lines that are not anchored.
    const struct {
        const char* line;
        error_form form;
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
        // Asked of each row whatever its form, so a bang, Lua or driver line must come back as not
        // anchored too.
        EXPECT_EQ(quarnel::is_anchored_file_line(row.line, std::strlen(row.line)), row.anchored) << row.line;
    }
    // A "[" name ends at its line.
    EXPECT_EQ(quarnel::error_line_form("[x\n]:1: y", 9), error_form::none);
}

TEST(FileLineParts, Table) {
    // The name ends at the first colon unless that colon belongs to a drive, which takes one
    // letter before it and a slash or backslash after it. So "C:/Users/me/doc.tex:5: E" passes
    // over index 1 and ends its name at 19, while "C:x:1: y", "1:/a:1: y" and "a:b:1: y" are
    // refused. A "(" counts as part of the name, and the byte 0xe9 must not be taken for a blank
    // at the start.
    const struct {
        const char* line;
        bool in_form;
        // Index of the colon after the name: "./doc.tex" is nine bytes long, so 9.
        std::size_t name_end;
        // Index of the colon after the digits: in "x:12: " the digits stand at 2 and 3, so 4.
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
        // Set to zero before each call because the refused rows expect zeros: a refusal must not
        // leave half-found offsets behind.
        quarnel::error_parts parts{0, 0, 0};
        EXPECT_EQ(quarnel::begins_file_line(row.line, std::strlen(row.line), &parts), row.in_form) << row.line;
        EXPECT_EQ(parts.name_end, row.name_end) << row.line;
        EXPECT_EQ(parts.number_end, row.number_end) << row.line;
        // The message starts just after the second colon, at the blank itself: 11 + 1 = 12 for the
        // first row.
        EXPECT_EQ(parts.message, row.in_form ? row.number_end + 1 : 0) << row.line;
    }
    // Only the bytes before the given length count.
    quarnel::error_parts parts{};
    // Four bytes end at the second colon, and the blank that completes the form lies beyond them.
    // A fifth byte is enough, since the message may be empty.
    EXPECT_FALSE(quarnel::begins_file_line("x:2: y", 4, &parts));
    EXPECT_TRUE(quarnel::begins_file_line("x:2: y", 5, &parts));
}

// Where a Lua error that follows a ")" starts, and the lines that hold none or are error lines
// from their start.
TEST(LuaErrorAfterClose, Table) {
    const struct {
        const char* line;
        // Zero can stand for none because a ")" comes before a real find, which makes 1 the least
        // offset. The first match wins, as at 3 in "(a)[x]:1: one)[y]:2: two", and a ")" with no
        // Lua error right behind it is passed over, as in "(a) (b)[x]:1: y", which gives 7.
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
    for (const auto& row : rows) EXPECT_EQ(quarnel::lua_error_after_close(row.line, std::strlen(row.line)), row.at) << row.line;
}

// Where each form's message starts, and the first error line of a text.
TEST(FindErrorLine, Table) {
    const struct {
        const char* text;
        std::size_t start;  // of the error line, or npos for none
        quarnel::error_form form;
        // Counted from the start of the error line, not of the text: "./a.tex:3:" is ten bytes, so
        // 10 although the line starts at 2. A bang's message follows the "!", and a Lua or driver
        // line is its own message from 0.
        std::size_t message;
    } rows[] = {
        {"(a\n! E\nl.1 x\n", 3, quarnel::error_form::bang, 1},
        {"! E", 0, quarnel::error_form::bang, 1},
        {"x\n./a.tex:3: E\n! F\n", 2, quarnel::error_form::file_line, 10},
        {"x\n[\\directlua]:1: y\n", 2, quarnel::error_form::lua, 0},
        {"x\nError 9 (driver return code) generating output;\n", 2, quarnel::error_form::driver, 0},
        {"x\ny\n", std::string::npos, quarnel::error_form::none, 0},
        {"", std::string::npos, quarnel::error_form::none, 0},
        {"x\n!", 2, quarnel::error_form::bang, 1},
    };
    for (const auto& row : rows) {
        quarnel::error_line e{};
        const std::size_t len = std::strlen(row.text);
        const bool found = quarnel::find_error_line(row.text, 0, len, &e);
        EXPECT_EQ(found, row.start != std::string::npos) << row.text;
        // A row without an error line has no start to measure from, so the checks on e must not
        // run.
        if (!found) continue;
        EXPECT_EQ(static_cast<std::size_t>(e.start - row.text), row.start) << row.text;
        EXPECT_EQ(e.form, row.form) << row.text;
        EXPECT_EQ(e.parts.message, row.message) << row.text;
        // The last line may lack a newline, as in "! E"; the stop is then the end of the text,
        // where the literal's terminating zero can still be read.
        EXPECT_EQ(*e.stop == '\n' || e.stop == row.text + len, true) << row.text;
    }
    // The search starts at the line that it is given.
    quarnel::error_line e{};
    // The first four bytes are "! E" and its newline, so the search begins at "x" and must not
    // report the line before it.
    EXPECT_FALSE(quarnel::find_error_line("! E\nx\n", 4, 6, &e));
}

// The rows keep the contract of the header: a first-byte form's byte is one of the rare bytes that
// the marking marks, a group form's byte follows "(", and no form begins with whitespace.
TEST(ErrorForms, RowsKeepTheirContract) {
    for (const quarnel::error_form_rule& r : quarnel::error_forms) {
        const auto b = static_cast<unsigned char>(r.byte);
        if (r.found == quarnel::found_by::first_byte) {
            // The low four bits choose the slot, so "!" (0x21) looks in slot 1. Two bytes with the
            // same low bits cannot both be in the table, which limits the first bytes that a new
            // row can use.
            EXPECT_EQ(quarnel::rare_table[b & 15], b) << "form " << static_cast<int>(r.form);
        }
        if (r.found != quarnel::found_by::line_number) {
            EXPECT_NE(r.byte, 0) << "form " << static_cast<int>(r.form);
        }
        // Comparing addresses also shows that no two rows share a form, since rule_of could return
        // just one of them.
        EXPECT_EQ(&quarnel::rule_of(r.form), &r);
        // Without its leading blank each of these lines would be in a form: file line, Lua, bang
        // and driver.
        for (const char* blank : {" x:1: y", "\t[x]:1: y", " ! x", " Error 1 (driver return code) generating output;"})
            EXPECT_EQ(quarnel::error_line_form(blank, std::strlen(blank)), quarnel::error_form::none) << blank;
    }
    EXPECT_TRUE(quarnel::found_so<quarnel::found_by::group>('d'));
    EXPECT_FALSE(quarnel::found_so<quarnel::found_by::group>('e'));
    EXPECT_TRUE(quarnel::found_so<quarnel::found_by::first_byte>('!'));
}

// The first error line of made-up texts is the first line, from a line's start on, that
// error_line_form finds in a form: the search that passes over the lines that no row's way of
// finding its lines finds misses none.
TEST(FindErrorLine, FindsTheFirstLineInAFormOfMadeUpTexts) {
    // The pieces join into whole forms and near misses: "[a]" and ":12: y" make a Lua line, while
    // "(d" offers the driver form's group without the rest of its line.
    const char* const pieces[] = {"\n", "\n", "x", " ", "!", "! E", "E", "Error 1", " (driver return code) generating output;",
                                  "(d", "(", "1", ":", ": ", "1: ", "a.tex", ":12: y", "[a]", "...b", "./", "C:/"};
    quarnel::made_up_texts made(11);
    for (int i = 0; i < 50000; ++i) {
        const std::string text = made.text(pieces, 30);
        // The search from the start, or from the start of a line after it.
        std::size_t from = 0;
        if (made.next() % 2 == 0) {
            // The added 1 keeps the remainder defined for an empty text and lets the draw fall on
            // the end, where no newline is found and the search starts at 0.
            const std::size_t nl = text.find('\n', made.next() % (text.size() + 1));
            // A newline that ends the text puts this at text.size(); no line is left there, and
            // both searches must find none.
            from = nl == std::string::npos ? 0 : nl + 1;
        }
        std::size_t want = std::string::npos;
        // The plain search to compare with: it asks error_line_form about each line in turn and
        // skips nothing.
        for (std::size_t at = from; at < text.size();) {
            // Without a further newline find returns npos, which the minimum turns into the end of
            // the text; the step past it then ends the loop.
            const std::size_t nl = std::min(text.find('\n', at), text.size());
            if (quarnel::error_line_form(text.data() + at, nl - at) != quarnel::error_form::none) {
                want = at;
                break;
            }
            at = nl + 1;
        }
        quarnel::error_line e{};
        const bool found = quarnel::find_error_line(text.data(), from, text.size(), &e);
        // An assertion stops at the first text that differs, and prints the text and the start
        // needed to repeat it.
        ASSERT_EQ(found, want != std::string::npos) << "text [" << text << "] from " << from;
        if (found) {
            ASSERT_EQ(static_cast<std::size_t>(e.start - text.data()), want) << "text [" << text << "] from " << from;
        }
    }
}
