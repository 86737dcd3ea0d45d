// Logical lines read from in-memory streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lines/lines.h"
#include "marking/blocks.h"
#include "mem_stream.h"
#include "reference.h"

using quarnel::get_line;
using quarnel::get_sub_line_at;
using quarnel::line;

// Reads a whole input the way a caller would: begin_input first, then get_line until it gives 0.
// Each result is copied out at once, because the next call writes over the one shared line buffer.
// An empty input gives an empty vector, while a lone line end gives one empty string.
static std::vector<std::string> logical_lines(const std::string& input) {
    MemStream in(input);
    // The reader keeps its state outside the stream, so this has to come before the first read of
    // each input. Without it a row could start with bytes, or with an engine's piece rule, that an
    // earlier row left behind.
    quarnel::begin_input(false);
    std::vector<std::string> lines;
    while (get_line(in.get()) != 0) {
        lines.emplace_back(line);
        // The copy above stops at the first zero byte, so the two lengths agree only if
        // line_length also ends the text there. For "ab\0cd" both must be 2. This is an EXPECT
        // since gtest's ASSERT macros return without a value and cannot stand in a function that
        // returns one.
        EXPECT_EQ(quarnel::line_length(), lines.back().size());
    }
    return lines;
}

static std::string rep(std::size_t n, char c) { return std::string(n, c); }

// One input and the logical lines that it must give, without their line ends. The input is a
// std::string and not a C string, so that a row can carry zero bytes, which then need a
// constructor that takes the length.
struct ReaderRow {
    const char* label;
    std::string input;
    std::vector<std::string> lines;
};

// A first line is joined to the next when its piece is 79 wide, and the width is taken after two
// leading blanks have become one. So two blanks and 78 letters are 80 bytes but count 79 and go
// on, while in a continuation two blanks and 77 letters count 78 and end the line. A CR LF pair
// adds nothing to the width, but a lone CR counts as a character.
TEST(GetLine, Table) {
    // A piece of exactly the full width. The pieces after it use other letters, so a lost, doubled
    // or swapped piece shows in the joined text.
    const std::string a79 = rep(79, 'a');
    const std::string b79 = rep(79, 'b');
    // File-open lines of 79 characters, as TeX writes them.
    const std::string name79 = "(./sections/experimental_results_and_discussion_of_the_measurement_campaign_202";
    const std::string pgf79 = "(/usr/lib/texlive/2023/texmf-dist/tex/generic/pgf/basiclayer/pgfcorepoints.code";
    const std::string pgfte79 = "(/usr/share/texlive/texmf-dist/tex/generic/pgf/basiclayer/pgfcorepoints.code.te";
    // The folder part has 46 characters, so 46 + 29 + 4 for ".cls" makes 79. The 29 must change
    // with the folder if that is ever edited, or the row no longer tests a full piece.
    const std::string cls79 = "(/usr/share/texlive/texmf-dist/tex/latex/base/" + rep(29, 'x') + ".cls";
    // A logical line has room for 9999 bytes, its LF included. 9998 letters fit with their LF, but
    // 9999 leave the LF behind, which is then read as an empty line. A dropped blank has still
    // used its room: of two blanks and 11998 letters, 9999 bytes are read, 9998 are kept, and 2001
    // letters remain. An anchored name is judged by the room of a line of its own: "./", 9993
    // letters and ":5: " are just 9999 and start a new line, while with 9997 letters the ":5: " no
    // longer fits and the text is joined.
    const ReaderRow rows[] = {
        {"empty input", "", {}},
        {"one empty line", "\n", {""}},
        {"plain lines", "abc\n\ndef\n", {"abc", "", "def"}},
        {"last line without newline", "abc\ndef", {"abc", "def"}},
        {"79 + 79 + 10 join", a79 + "\n" + b79 + "\n" + rep(10, 'c') + "\nz\n",
         {a79 + b79 + rep(10, 'c'), "z"}},
        {"79 as last line", a79 + "\n", {a79}},
        {"79 as last line, no newline", a79, {a79}},
        {"80 with two blanks counts 79", "  " + rep(78, 'x') + "\ntail\n", {" " + rep(78, 'x') + "tail"}},
        {"three blanks become two", "   x\n", {"  x"}},
        {"continuation of 80 with two blanks continues",
         a79 + "\n  " + rep(78, 'b') + "\nc\nd\n", {a79 + " " + rep(78, 'b') + "c", "d"}},
        {"continuation of 79 with two blanks ends",
         a79 + "\n  " + rep(77, 'b') + "\nc\n", {a79 + " " + rep(77, 'b'), "c"}},
        {"79 starting with ( is not continued", "(" + rep(78, 'a') + "\nnext\n", {"(" + rep(78, 'a'), "next"}},
        {"( in a continuation piece does not stop it", a79 + "\n(" + rep(78, 'b') + "\nc\n",
         {a79 + "(" + rep(78, 'b') + "c"}},
        {"79 then empty line", a79 + "\n\nnext\n", {a79, "next"}},
        {"line of 12000 is cut at 9999", rep(12000, 'x') + "\n", {rep(9999, 'x'), rep(2001, 'x')}},
        {"cut line with two blanks", "  " + rep(11998, 'x') + "\n", {" " + rep(9997, 'x'), rep(2001, 'x')}},
        {"rest of a cut line of 79 is continued", rep(9999 + 79, 'x') + "\nX\n", {rep(9999, 'x'), rep(79, 'x') + "X"}},
        {"line of exactly 9999", rep(9999, 'x') + "\nn\n", {rep(9999, 'x'), "", "n"}},
        {"line of 9998", rep(9998, 'x') + "\nn\n", {rep(9998, 'x'), "n"}},
        {"zero byte ends the text", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
        {"zero byte at column 80 of a piece", a79 + std::string("\0zz\n", 4) + "b\n", {a79 + "b"}},
        {"CR LF line ends", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"lone CR stays", "a\rb\n", {"a\rb"}},
        {"only one line end removed", "ab\r\r\n", {"ab\r"}},
        {"CR at the end of input", "ab\r", {"ab"}},
        {"CR LF counts as one for the width", a79 + "\r\nb\r\n", {a79 + "b"}},
        {"CR LF counts as one for the room", rep(9998, 'x') + "\r\nn\r\n", {rep(9998, 'x'), "n"}},
        {"LF after a full room of CR LF input", rep(9999, 'x') + "\r\nn\n", {rep(9999, 'x'), "", "n"}},
        {"lone CR ends a piece of 80", a79 + "\r" + std::string("\0\n", 2) + "n\n", {a79 + "n"}},
        {"empty piece after a CR removes the CR", rep(78, 'a') + "\r\r\n" + std::string("\0\n", 2) + "n\n",
         {rep(78, 'a'), "n"}},
        // The typesetter starts error lines and line references on a line of their own.
        {"error line after 79", a79 + "\n! Undefined.\nl.5 x\n", {a79, "! Undefined.", "l.5 x"}},
        {"line reference after 79", a79 + "\nl.5 x\n", {a79, "l.5 x"}},
        {"lone ! after 79", a79 + "\n!", {a79, "!"}},
        {"error line after two pieces", a79 + "\n" + b79 + "\n! E\n", {a79 + b79, "! E"}},
        {"error line of 79 before its line reference", "! " + rep(77, 'e') + "\nl.5 x\n", {"! " + rep(77, 'e'), "l.5 x"}},
        {"l. without a digit continues", a79 + "\nl.x\n", {a79 + "l.x"}},
        {"l and a digit continues", a79 + "\nl5 x\n", {a79 + "l5 x"}},
        {"l. at the end of input continues", a79 + "\nl.", {a79 + "l."}},
        {"L. continues", a79 + "\nL.5\n", {a79 + "L.5"}},
        {"! after blanks continues", a79 + "\n  ! x\n", {a79 + " ! x"}},
        // A broken file name cannot go on with "./", "../" or a drive.
        {"anchored file:line line after 79", a79 + "\n./a.tex:5: E\n", {a79, "./a.tex:5: E"}},
        {"../ file:line line after 79", a79 + "\n../a.tex:5: E\n", {a79, "../a.tex:5: E"}},
        {"drive file:line line after 79", a79 + "\r\nC:\\a.tex:5: E\r\n", {a79, "C:\\a.tex:5: E"}},
        {"unanchored file:line line continues", a79 + "\na.tex:5: E\n", {a79 + "a.tex:5: E"}},
        {"absolute file:line line continues", a79 + "\n/a.tex:5: E\n", {a79 + "/a.tex:5: E"}},
        {"./ line not in the form continues", a79 + "\n./a.tex:5:E\n", {a79 + "./a.tex:5:E"}},
        {"./ at the end of input continues", a79 + "\n./", {a79 + "./"}},
        {"zero byte in the name of a file:line line", a79 + "\n./a" + std::string(1, '\0') + ".tex:5: E\nz\n", {a79 + "./a", "z"}},
        {"zero byte after the name of a file:line line", a79 + "\n./a.tex:5: E" + std::string(1, '\0') + "x\nz\n",
         {a79, "./a.tex:5: E", "z"}},
        {"anchored name that ends in the line's room", a79 + "\n./" + rep(9993, 'n') + ":5: E\n",
         {a79, "./" + rep(9993, 'n') + ":5: ", "E"}},
        {"anchored name past the line's room continues", a79 + "\n./" + rep(9997, 'n') + ":5: E\n",
         {a79 + "./" + rep(9997, 'n').substr(0, 9999 - 81), rep(9997 - (9999 - 81), 'n') + ":5: E"}},
        {"error line after 79 with CR LF", a79 + "\r\n!\r\nl.5\r\n", {a79, "!", "l.5"}},
        {"l. and a CR continues", a79 + "\r\nl.\r\nz\r\n", {a79 + "l.", "z"}},
        {"( line of 79 before an error line", "(" + rep(78, 'a') + "\n! E\n", {"(" + rep(78, 'a'), "! E"}},
        // A "(" line goes on where TeX broke a file name, and nowhere else.
        {"name broken before its last character", name79 + "\n3.tex\n", {name79 + "3.tex"}},
        {"name broken before its extension", pgf79 + "\n.tex)\n", {pgf79 + ".tex)"}},
        {"name broken inside its extension", pgfte79 + "\nx)\n", {pgfte79 + "x)"}},
        {"name broken after its dot", "(./d/" + rep(73, 'q') + ".\ntex [1]\n", {"(./d/" + rep(73, 'q') + ".tex [1]"}},
        {"backslash path", "(C:\\d\\" + rep(73, 'q') + "\n.tex\n", {"(C:\\d\\" + rep(73, 'q') + ".tex"}},
        {"three pieces", "(./d/" + rep(74, 'z') + "\n" + rep(71, 'y') + ".tex www\nend\n",
         {"(./d/" + rep(74, 'z') + rep(71, 'y') + ".tex wwwend"}},
        {"the second piece goes on by the rule of any line", "(./d/" + rep(74, 'z') + "\n" + rep(75, 'y') + ".tex\n! E\n",
         {"(./d/" + rep(74, 'z') + rep(75, 'y') + ".tex", "! E"}},
        {"name that ends at the break, then the file's first line", pgf79 + ".tex\nFile: x.tex 2023-01-15 (3.1.10a)\n",
         {pgf79 + ".tex", "File: x.tex 2023-01-15 (3.1.10a)"}},
        {"a class, then its first line", cls79 + "\nDocument Class: x\n", {cls79, "Document Class: x"}},
        {"package line", pgf79 + ".tex\nPackage: tikz 2023-01-15 v3.1.10 (3.1.10)\n",
         {pgf79 + ".tex", "Package: tikz 2023-01-15 v3.1.10 (3.1.10)"}},
        {"register line", pgf79 + ".tex\n\\c@x=\\count266\n", {pgf79 + ".tex", "\\c@x=\\count266"}},
        {"page", pgf79 + ".tex\n[1\n", {pgf79 + ".tex", "[1"}},
        {"figure", pgf79 + ".tex\n<./fig.png>\n", {pgf79 + ".tex", "<./fig.png>"}},
        {"no folder", "(" + rep(78, 'a') + "\nZ.tex\n", {"(" + rep(78, 'a'), "Z.tex"}},
        {"a blank begins the next line", "(./a/" + rep(74, 'y') + "\n bar.tex\n", {"(./a/" + rep(74, 'y'), " bar.tex"}},
        {"a blank after the last (", "(./a.tex) (load cache: extra_lmsans12-" + rep(41, 'r') + "\n.luc)\n",
         {"(./a.tex) (load cache: extra_lmsans12-" + rep(41, 'r'), ".luc)"}},
        {"no extension", "(./d/" + rep(74, 'z') + "\n" + rep(20, 'w') + "\n", {"(./d/" + rep(74, 'z'), rep(20, 'w')}},
        {"an extension of nine", "(./d/" + rep(74, 'z') + "\n.abcdefghi\n", {"(./d/" + rep(74, 'z'), ".abcdefghi"}},
        {"an extension of eight", "(./d/" + rep(74, 'z') + "\n.abcdefgh\n", {"(./d/" + rep(74, 'z') + ".abcdefgh"}},
        {"an upper-case extension", "(./d/" + rep(74, 'z') + "\n.TEX\n", {"(./d/" + rep(74, 'z'), ".TEX"}},
        {"a closed group before the name", "(./a.tex) (./d/" + rep(64, 'z') + "\n.tex\n", {"(./a.tex) (./d/" + rep(64, 'z') + ".tex"}},
        {"a ) after the last (", "(./d/" + rep(60, 'z') + ") x/" + rep(11, 'y') + "\n.tex\n",
         {"(./d/" + rep(60, 'z') + ") x/" + rep(11, 'y'), ".tex"}},
        {"a quote in the name", "(\"./d/" + rep(73, 'z') + "\n.tex\"\n", {"(\"./d/" + rep(73, 'z'), ".tex\""}},
        {"a parenthesis begins the next line", "(./d/" + rep(74, 'z') + "\n(.tex\n", {"(./d/" + rep(74, 'z'), "(.tex"}},
        {"the next line is empty", "(./d/" + rep(74, 'z') + "\n\n.tex\n", {"(./d/" + rep(74, 'z'), "", ".tex"}},
        {"no next line", "(./d/" + rep(74, 'z') + "\n", {"(./d/" + rep(74, 'z')}},
        {"an error line after a broken name", "(./d/" + rep(70, 'z') + ".te\n! x.tex\n", {"(./d/" + rep(70, 'z') + ".te", "! x.tex"}},
        {"an anchored file:line line after a broken name", "(./d/" + rep(74, 'z') + "\n./x.tex:5: E\n",
         {"(./d/" + rep(74, 'z'), "./x.tex:5: E"}},
        {"a word that passes for the rest of the name is glued", "(./d/" + rep(70, 'z') + ".tex\ndone\n",
         {"(./d/" + rep(70, 'z') + ".texdone"}},
        {"the name ends at a zero byte", "(./d/" + rep(74, 'z') + "\n.t" + std::string(1, '\0') + "ex\n",
         {"(./d/" + rep(74, 'z') + ".t"}},
        {"the name ends at a zero byte before its extension", "(./d/" + rep(74, 'z') + "\n" + std::string(1, '\0') + ".tex\n",
         {"(./d/" + rep(74, 'z'), ""}},
        {"CR LF", "(./d/" + rep(74, 'z') + "\r\n.tex\r\nz\r\n", {"(./d/" + rep(74, 'z') + ".tex", "z"}},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the others, and the label tells
    // them apart.
    for (const ReaderRow& row : rows) {
        EXPECT_EQ(logical_lines(row.input), row.lines) << row.label;
        // The reference reader is held to the same hand-written lines. A rule changed in only one
        // of the two readers fails here, and a change to both still has to agree with the table.
        EXPECT_EQ(reference_lines(row.input), row.lines) << "reference: " << row.label;
    }
}

// LuaTeX breaks what its C and Lua code write at column 80 and TeX's own messages at 79; its logs
// say so in their first line.
TEST(GetLine, LuaTeXPieces) {
    // The banner is 30 characters and an LF, which is why the rows expect lua.substr(0, 30) as
    // their first line. A longer version number here would need that 30 changed too.
    const std::string lua = "This is LuaTeX, Version 1.15.0\n";
    // 80 is the width that tells the rules apart: after a LuaTeX banner such a piece goes on,
    // after a pdfTeX one it ends its line. After the LuaTeX banner a continuation goes on at 79 as
    // well as at 80.
    const std::string a80 = rep(80, 'a');
    const std::string b80 = rep(80, 'b');
    const std::string a79 = rep(79, 'a');
    // The banner counts only in the first line, and only when the comma comes straight after the
    // engine's name, so "LuaTeXx," and "Lua TeX," leave the rule for 79 in force. Blanks are again
    // dropped before measuring: in a continuation, two blanks and 79 letters are 81 bytes and
    // count 80, so the line goes on. A first piece of 80 that begins with a blank or a "(" ends
    // instead.
    const ReaderRow rows[] = {
        {"80 continues in a LuaTeX log", lua + a80 + "\nrest\nz\n", {lua.substr(0, 30), a80 + "rest", "z"}},
        {"80 ends the line in a pdfTeX log", "This is pdfTeX, Version 3\n" + a80 + "\nrest\n",
         {"This is pdfTeX, Version 3", a80, "rest"}},
        {"LuaHBTeX", "This is LuaHBTeX, Version 1\n" + a80 + "\nrest\n", {"This is LuaHBTeX, Version 1", a80 + "rest"}},
        {"LuajitTeX", "This is LuajitTeX,\n" + a80 + "\nrest\n", {"This is LuajitTeX,", a80 + "rest"}},
        {"a blank in the engine's name", "This is Lua TeX, Version 1\n" + a80 + "\nrest\n",
         {"This is Lua TeX, Version 1", a80, "rest"}},
        {"no comma", "This is LuaTeXx, Version 1\n" + a80 + "\nrest\n", {"This is LuaTeXx, Version 1", a80, "rest"}},
        {"not the first line", "x\nThis is LuaTeX, Version 1\n" + a80 + "\nrest\n",
         {"x", "This is LuaTeX, Version 1", a80, "rest"}},
        {"80 then 79 then 80", lua + a80 + "\n" + a79 + "\n" + b80 + "\nend\n",
         {lua.substr(0, 30), a80 + a79 + b80 + "end"}},
        {"81 with two blanks counts 80", lua + "x\n" + a79 + "\n  " + rep(79, 'b') + "\nend\n",
         {lua.substr(0, 30), "x", a79 + " " + rep(79, 'b') + "end"}},
        {"80 that begins with a blank ends", lua + " " + rep(79, 's') + "\nnext\n", {lua.substr(0, 30), " " + rep(79, 's'), "next"}},
        {"81 that begins with two blanks ends", lua + "  " + rep(79, 's') + "\nnext\n", {lua.substr(0, 30), " " + rep(79, 's'), "next"}},
        {"80 that begins with ( ends", lua + "(" + rep(79, 'p') + "\nnext\n", {lua.substr(0, 30), "(" + rep(79, 'p'), "next"}},
        {"error line after 80", lua + a80 + "\n! E\nl.5 x\n", {lua.substr(0, 30), a80, "! E", "l.5 x"}},
        {"anchored file:line line after 80", lua + a80 + "\n./a.tex:5: E\n", {lua.substr(0, 30), a80, "./a.tex:5: E"}},
        {"file:line line broken at 80", lua + "./" + rep(78, 'd') + "\n/name.tex:2: Undefined control sequence.\n",
         {lua.substr(0, 30), "./" + rep(78, 'd') + "/name.tex:2: Undefined control sequence."}},
        {"banner without a line end", "This is LuaTeX,", {"This is LuaTeX,"}},
        {"banner as a CR LF line", "This is LuaTeX,\r\n" + a80 + "\r\nrest\r\n", {"This is LuaTeX,", a80 + "rest"}},
        // A CR that makes a piece full, and a zero byte that empties the next piece, under the
        // rules whose spans have no end.
        {"XeTeX: empty piece after a CR", "This is XeTeX,\n" + rep(78, 'a') + "\r\r\n" + std::string("\0x\n", 3) + "n\n",
         {"This is XeTeX,", rep(78, 'a'), "n"}},
        {"e-pTeX: empty piece after a CR", "This is e-pTeX,\n" + rep(78, 'a') + "\r\r" + std::string("\0\n\0x\n", 5),
         {"This is e-pTeX,", rep(78, 'a')}},
    };
    // Each row brings its own banner or does without one, so the rows also show that the rule
    // chosen for one input does not carry over to the next.
    for (const ReaderRow& row : rows) {
        EXPECT_EQ(logical_lines(row.input), row.lines) << row.label;
        EXPECT_EQ(reference_lines(row.input), row.lines) << "reference: " << row.label;
    }
}

// The engines that break UTF-8 text measure a piece each in their own way, and some look at the
// character that comes next: XeTeX counts characters, LuaTeX and e-upTeX never split a character,
// e-pTeX gives a multibyte character two columns; pdfTeX counts bytes.
TEST(GetLine, UTF8Pieces) {
    // One character for each length of a multibyte UTF-8 sequence, so that counts of bytes,
    // characters and columns come apart. 39 of the three-byte ones are 117 bytes, 39 characters,
    // or 78 columns at two each.
    const std::string ae = "\xc3\xa4";            // two bytes
    const std::string euro = "\xe2\x82\xac";      // three
    const std::string clef = "\xf0\x9d\x84\x9e";  // four
    // Repeats a whole string, which rep cannot do, as it takes a single char and would split a
    // multibyte character.
    const auto times = [](std::size_t n, const std::string& s) {
        std::string r;
        for (std::size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    // Each banner picks the way in which the pieces after it are measured. The same 89 bytes of 79
    // characters are joined to the next line after this one but not after the pdfTeX banner.
    const std::string xe = "This is XeTeX, Version 3.141592653\n";
    const std::string lua = "This is LuaHBTeX, Version 1.15.0\n";
    const std::string ep = "This is e-pTeX, Version 3.141592653\n";
    const std::string up = "This is e-upTeX, Version 3.141592653\n";
    const std::string pdf = "This is pdfTeX, Version 3.141592653\n";
    // Drops the LF, since the banner comes back as the first logical line without its line end.
    const auto banner = [](const std::string& b) { return b.substr(0, b.size() - 1); };
    // 79 characters in 89 bytes.
    const std::string xe89 = times(10, ae) + rep(69, 'a');
    // The banner and the two physical lines after it, and whether those two make one logical line.
    // The test builds both the input and the expected lines from these fields, so a row states
    // only the decision.
    struct Row {
        const char* label;
        std::string banner, piece, next;
        bool joined;
    };
    // With LuaTeX a piece goes on if a multibyte character next would bring it to 79 bytes or
    // more: 76 + 3 does, 76 + 2 does not. With e-upTeX the sum must pass 79: 77 + 3 does, 77 + 2
    // does not. With e-pTeX columns count, so 26 characters of two columns and 26 letters make 78,
    // which is full before another wide character but not before ASCII. With XeTeX continuation
    // bytes add nothing, so 79 letters and 300 of those bytes still count 79.
    const Row rows[] = {
        {"XeTeX: 79 characters in 89 bytes", xe, xe89, "rest", true},
        {"XeTeX: 79 bytes of 74 characters", xe, times(5, ae) + rep(69, 'a'), "rest", false},
        {"XeTeX: 79 characters of four bytes", xe, times(79, clef), "rest", true},
        {"XeTeX: 78 characters", xe, times(78, euro), "rest", false},
        {"XeTeX: stray continuation bytes are no characters", xe, rep(79, 'a') + "\x80\x80", "rest", true},
        {"XeTeX: 79 characters in any number of bytes", xe, rep(40, 'a') + rep(300, '\x80') + rep(39, 'b'), "rest", true},
        {"XeTeX: a banner without its comma", "This is XeTeX Version 3\n", xe89, "rest", false},
        {"pdfTeX: 79 bytes that end inside a character", pdf, rep(78, 'a') + "\xc3", "\xa4rest", true},
        {"pdfTeX: 79 characters in 89 bytes", pdf, xe89, "rest", false},
        {"LuaTeX: 78 bytes before a character of two", lua, rep(78, 'a'), ae + "rest", true},
        {"LuaTeX: 76 bytes before a character of two", lua, rep(76, 'a'), ae + "rest", false},
        {"LuaTeX: 76 bytes before a character of three", lua, rep(76, 'a'), euro + "rest", true},
        {"LuaTeX: 75 bytes before a character of four", lua, rep(75, 'a'), clef + "rest", true},
        {"LuaTeX: 75 bytes before a character of three", lua, rep(75, 'a'), euro + "rest", false},
        {"LuaTeX: 78 bytes before a continuation byte", lua, rep(78, 'a'), "\x80rest", false},
        {"LuaTeX: 78 bytes before ASCII", lua, rep(78, 'a'), "rest", false},
        {"LuaTeX: 78 bytes, then the end of the input", lua, rep(78, 'a'), "", false},
        {"LuaTeX: 78 bytes before a character, in a line that begins with (", lua, "(" + rep(77, 'a'), ae, false},
        {"LuaTeX: 78 bytes that begin with a blank, before a character", lua, " " + rep(77, 'a'), ae + "x", true},
        {"e-pTeX: 79 columns in 79 bytes", ep, times(39, ae) + "a", "rest", true},
        {"e-pTeX: 79 columns in 118 bytes", ep, times(39, euro) + "a", "rest", true},
        {"e-pTeX: 78 columns before a multibyte character", ep, times(26, euro) + rep(26, 'a'), euro + "x", true},
        {"e-pTeX: 78 columns before ASCII", ep, times(26, euro) + rep(26, 'a'), "x", false},
        {"e-pTeX: 79 bytes of 66 columns", ep, times(13, euro) + rep(40, 'a'), "x", false},
        {"e-pTeX: 79 columns in any number of bytes", ep, rep(79, 'a') + rep(200, '\xbf'), "x", true},
        {"e-pTeX: 79 columns in 40 bytes of lead bytes alone", ep, rep(39, '\xc3') + "a", "bbb", true},
        {"e-pTeX: 78 columns in 39 bytes before a lead byte", ep, rep(39, '\xc6'), "\xe5x", true},
        {"e-pTeX: 76 columns in 38 bytes before a lead byte", ep, rep(38, '\xc6'), "\xe5x", false},
        {"pTeX's banner", "This is pTeX, Version 3.14\n", times(39, euro) + "a", "rest", true},
        {"e-upTeX: 79 bytes", up, times(26, euro) + "a", "rest", true},
        {"e-upTeX: 77 bytes before a character of three", up, rep(77, 'a'), euro + "x", true},
        {"e-upTeX: 77 bytes before a character of two", up, rep(77, 'a'), ae + "x", false},
        {"e-upTeX: 78 bytes before a character of two", up, rep(78, 'a'), ae + "x", true},
        {"upTeX's banner", "This is upTeX, Version 3.14\n", rep(78, 'a'), ae + "x", true},
        // A file name that each engine broke where its piece was full.
        {"XeTeX: a name broken at 79 characters", xe, "(./\xd0\xb3\xd0\xbb/" + times(73, "\xd1\x80"), "\xd1\x8b.tex", true},
        {"XeTeX: a name of 79 bytes and fewer characters", xe, "(./\xd0\xb3\xd0\xbb/" + times(35, "\xd1\x80") + "r", "s.tex", false},
        {"LuaTeX: a name broken at 80 bytes", lua, "(./d/" + rep(75, 'n'), ".tex", true},
        {"LuaTeX: a name broken before a character of two", lua, "(./d/" + rep(73, 'n'), ae + ".tex", true},
        {"e-pTeX: a name broken at 79 columns", ep, "(./\xe7\xab\xa0/" + rep(73, 'n'), "a.tex", true},
        {"e-upTeX: a name broken at 79 bytes", up, "(./d/" + rep(74, 'n'), "x.tex", true},
        {"pdfTeX: a name broken inside a character", pdf, "(./d/" + rep(73, 'n') + "\xc3", "\xa4.tex", true},
    };
    for (const Row& row : rows) {
        // An empty next adds no line at all, not an empty one, so "end" then comes straight after
        // the piece.
        const std::string input = row.banner + row.piece + "\n" + row.next + (row.next.empty() ? "" : "\n") + "end\n";
        // The banner is never joined to what follows, being far shorter than a full piece.
        std::vector<std::string> lines = {banner(row.banner)};
        if (row.joined) {
            lines.push_back(row.piece + row.next);
        } else {
            lines.push_back(row.piece);
            // Must mirror how the input was built: where no line was written for an empty next,
            // none may be expected.
            if (!row.next.empty()) lines.push_back(row.next);
        }
        // Has to come out as a line of its own in every row, which shows that a joined line stops
        // after its short second piece.
        lines.emplace_back("end");
        // The reader drops the first of two blanks that begin a piece.
        if (row.piece.compare(0, 2, "  ") == 0) lines[1].erase(0, 1);
        EXPECT_EQ(logical_lines(input), lines) << row.label;
        EXPECT_EQ(reference_lines(input), lines) << "reference: " << row.label;
    }
}

// With pieces of 80 a continuation can start at offset 9999, where the room holds nothing: the
// piece read there is empty, and the rest of the physical line starts the next logical line.
TEST(GetLine, PieceWithoutRoom) {
    std::string input = "This is LuaTeX,\n";
    std::string first;
    // 45 pieces of 80 and 81 of 79 are 3600 + 6399 = 9999 bytes, exactly the room of a line.
    // Pieces of 79 alone cannot do this, as 9999 is not a multiple of 79.
    for (int i = 0; i < 126; ++i) {
        const std::string piece = rep(i < 45 ? 80 : 79, static_cast<char>('a' + i % 26));
        // The last piece has "tail" behind it in place of a line end. It starts at offset 9920,
        // where 79 bytes of room are left, so it is cut right before "tail" and still counts as
        // full. That is what makes the reader try for one more piece at offset 9999.
        input += piece + (i == 125 ? "tail\n" : "\n");
        first += piece;
    }
    // Guards the sums above: if the pieces did not fill the room exactly, the rest of the test
    // would check some other case.
    ASSERT_EQ(first.size(), 9999U);
    input += "rest\n";
    const std::vector<std::string> expected = {"This is LuaTeX,", first, "tail", "rest"};
    for (const auto& got : {logical_lines(input), reference_lines(input)}) {
        // ASSERT, because the loop below indexes both vectors by the same number and would run
        // past the end of the shorter one.
        ASSERT_EQ(got.size(), expected.size());
        // Compares with == inside EXPECT_TRUE, so that a failure prints the sizes and not
        // thousands of characters.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == expected[i]) << "line " << i << " has " << got[i].size() << " characters";
    }
}

// Joining through many full pieces until the room runs out in the middle of one. 126 pieces take
// 126 * 79 = 9954 bytes, so 45 bytes of the next piece still fit and its other 34 are left for the
// following line.
TEST(GetLine, JoinStopsAtLastOffset) {
    std::string input;
    // The letter changes with every piece, so the expected text also shows where the cut fell and
    // that no piece was skipped.
    for (int i = 0; i < 200; ++i) input += rep(79, static_cast<char>('a' + i % 26)) + "\n";
    const std::vector<std::string> got = logical_lines(input);
    ASSERT_EQ(got.size(), 3U);
    std::string first;
    for (int i = 0; i < 126; ++i) first += rep(79, static_cast<char>('a' + i % 26));
    // The 45 bytes that still fit. A cut piece of 45 is not full, so the first line ends here.
    first += rep(45, static_cast<char>('a' + 126 % 26));
    EXPECT_EQ(got[0], first);
    // The 34 bytes left of the cut piece are not a full piece either, so they end their line and
    // are not joined to the next piece.
    EXPECT_EQ(got[1], rep(34, static_cast<char>('a' + 126 % 26)));
    // 127 of the 200 pieces are used up by now. The other 73 make 5767 bytes, which fit in one
    // line.
    EXPECT_EQ(got[2].size(), 73U * 79U);
}

// A CR LF pair is one line end wherever the stream's reads happen to split it.
TEST(GetLine, CrLfAcrossReads) {
    // The CR stands at each offset from 65533 to 65539 in turn, so the pair falls before, across
    // and after offset 65536.
    for (std::size_t at = (1U << 16) - 3; at <= (1U << 16) + 3; ++at) {
        std::string input;
        std::vector<std::string> expected;
        // Whole lines of 5002 bytes as long as they end short of the target. That leaves at least
        // one byte to fill, so the unsigned subtraction below cannot wrap. 13 of them end at
        // 65026.
        while (input.size() + 5002 < at) {
            input += rep(5000, 'y') + "\r\n";
            expected.push_back(rep(5000, 'y'));
        }
        // Puts the CR exactly at offset at. The fill is 507 to 513 letters here, well away from
        // 79, at which the line would be joined to "end".
        const std::size_t last = at - input.size();
        input += rep(last, 'z') + "\r\nend\r\n";
        expected.push_back(rep(last, 'z'));
        expected.emplace_back("end");
        EXPECT_EQ(logical_lines(input), expected) << "CR at offset " << at;
    }
}

// CR LF pairs that first appear after a block and more of lines with LF alone, and lone CRs
// before and after them.
TEST(GetLine, CrLfAfterTheFirstBlock) {
    std::string input;
    std::vector<std::string> expected;
    // These lines are 90030 bytes, more than 65536, so the first pair comes well into the input. A
    // reader that looks for pairs only at the start would leave a CR at the end of each later
    // line.
    for (int i = 0; i < 30000; ++i) {
        input += i % 1000 == 0 ? "a\rb\n" : "ab\n";
        expected.emplace_back(i % 1000 == 0 ? "a\rb" : "ab");
    }
    for (int i = 0; i < 30000; ++i) {
        // Only the CR right before the LF belongs to the line end. The one between the letters
        // must stay, also in a line that has both.
        input += i % 1000 == 0 ? "c\rd\r\n" : "cd\r\n";
        expected.emplace_back(i % 1000 == 0 ? "c\rd" : "cd");
    }
    EXPECT_EQ(logical_lines(input), expected);
}

// A line that follows a piece of 79 is looked at before it is read, wherever the block ends.
TEST(GetLine, ErrorLineAfterAPieceAcrossReads) {
    // Both answers for each start: "!" alone is enough for a line of its own, while "l." needs a
    // digit after it. "l." and "l5" stop one byte short of that pattern, so what follows them is a
    // line end and not a digit.
    const char* const nexts[] = {"! E", "l.5 x", "l.x", "l5", "!", "l.", "l.5"};
    // Telling "l.5" apart takes three bytes. With the next line at offsets 65532 to 65537, offset
    // 65536 falls before, between and after those bytes.
    for (std::size_t at = (1U << 16) - 4; at <= (1U << 16) + 1; ++at) {
        for (const char* next : nexts) {
            for (const char* end : {"\n", "\r\n"}) {
                std::string input;
                std::vector<std::string> expected;
                // Leaves room for what must still come before the offset: a filler line, the piece
                // of 79 and their line ends. After the last round at least 83 bytes remain, and
                // the fill takes off at most 79 + 4, so it cannot go below zero and wrap.
                while (input.size() + 5000 + 2 + 80 + 2 < at) {
                    input += rep(5000, 'y') + end;
                    expected.push_back(rep(5000, 'y'));
                }
                // The piece of 79 ends where its line end leaves the next line at offset at.
                const std::size_t fill = at - input.size() - 79 - 2 * std::strlen(end);
                input += rep(fill, 'z') + end + rep(79, 'p') + end + next + end + "last" + end;
                expected.push_back(rep(fill, 'z'));
                const std::string n = next;
                // States the rule anew, apart from the reader's code. The size is tested first, so
                // "l." is turned down before its missing third byte is looked at.
                const bool own_line = n[0] == '!' || (n.size() >= 3 && n.compare(0, 2, "l.") == 0 && n[2] >= '0' && n[2] <= '9');
                if (own_line) {
                    expected.push_back(rep(79, 'p'));
                    expected.push_back(n);
                } else {
                    // A next line that is not recognised is glued to the piece. It is far from
                    // full, so "last" still begins a new line.
                    expected.push_back(rep(79, 'p') + n);
                }
                expected.emplace_back("last");
                EXPECT_EQ(logical_lines(input), expected)
                    << "next line [" << next << "] at offset " << at << (end[0] == '\r' ? " with CR LF" : "");
                EXPECT_EQ(reference_lines(input), expected) << "reference: next line [" << next << "] at offset " << at;
            }
        }
    }
}

// The end of the input is told by a null pointer alone. The buffer keeps the last piece, so a
// caller that asks for a continuation and gets none still has its line whole.
TEST(GetSubLineAt, NullAtEndOfInputAndLineUnchanged) {
    MemStream in("x\n");
    quarnel::begin_input(false);
    // ASSERT_EQ compares the addresses here, and the STREQ after it the text.
    ASSERT_EQ(get_sub_line_at(0, in.get()), line);
    EXPECT_STREQ(line, "x");
    EXPECT_EQ(get_sub_line_at(0, in.get()), nullptr);
    EXPECT_STREQ(line, "x");
}

// Room is measured from the offset to the end of the line: at 9954 it is 9999 - 9954 = 45 bytes.
// The other 55 of the 100 stay in the input and come with the next read, whatever its offset.
TEST(GetSubLineAt, ReadsAtOffsetWithShrunkRoom) {
    MemStream in(rep(100, 'q') + "\n");
    quarnel::begin_input(false);
    line[0] = 'A';
    line[1] = '\0';
    ASSERT_NE(get_sub_line_at(9954, in.get()), nullptr);
    EXPECT_EQ(std::string(line + 9954), rep(45, 'q'));
    ASSERT_NE(get_sub_line_at(0, in.get()), nullptr);
    // 55 letters and no more: the cut neither lost bytes nor gave any of them twice.
    EXPECT_EQ(std::string(line), rep(55, 'q'));
}

// At offset 9999 there is room for nothing, yet this is not the end of the input. The call returns
// line, not null, and takes no bytes, so a caller can tell an empty piece from no piece.
TEST(GetSubLineAt, EmptyPieceWhereTheRoomIsNone) {
    MemStream in("abc\n");
    quarnel::begin_input(false);
    // A mark in the last byte of text, to show that the empty piece does not touch what stands
    // before its offset.
    line[9998] = 'z';
    line[9999] = '\0';
    ASSERT_EQ(get_sub_line_at(9999, in.get()), line);
    EXPECT_EQ(line[9998], 'z');
    // All of "abc" is still there, so the call without room used up none of the input.
    ASSERT_EQ(get_sub_line_at(0, in.get()), line);
    EXPECT_STREQ(line, "abc");
    // With the input used up the answer is null even where there is no room, so the end is still
    // seen from a full line.
    EXPECT_EQ(get_sub_line_at(9999, in.get()), nullptr);
}

// Offsets from 0 to 9999 are accepted by the tests above; -1 and line_size are not. A refusal
// looks like the end of the input, a null pointer, but it writes nothing to the line and takes
// nothing from the stream, so a read at offset 0 afterwards still gets "x".
TEST(GetSubLineAt, RefusesAnOffsetOutsideTheLine) {
    MemStream in("x\n");
    quarnel::begin_input(false);
    line[0] = 'A';
    line[1] = '\0';
    EXPECT_EQ(get_sub_line_at(-1, in.get()), nullptr);
    EXPECT_EQ(get_sub_line_at(static_cast<int>(quarnel::line_size), in.get()), nullptr);
    EXPECT_STREQ(line, "A");
    ASSERT_EQ(get_sub_line_at(0, in.get()), line);
    EXPECT_STREQ(line, "x");
}

// The bytes of one input never show in the next, even when its stream was closed before its end
// and the next one's opened at the same address.
TEST(BeginInput, DropsTheLastInputsBytes) {
    {
        // Only "one" is read before the stream goes out of scope, so "two" and "three" are input
        // that nobody has asked for yet.
        MemStream first("one\ntwo\nthree\n");
        quarnel::begin_input(false);
        ASSERT_EQ(get_line(first.get()), 1);
        EXPECT_STREQ(line, "one");
    }
    MemStream second("four\n");
    // Has to forget what was read ahead, and cannot go by the stream's address, which may be the
    // same as before. Otherwise the next get_line could give "two".
    quarnel::begin_input(false);
    ASSERT_EQ(get_line(second.get()), 1);
    EXPECT_STREQ(line, "four");
    // Nothing follows "four", so the unread lines of the first input do not turn up after the
    // second one's end either.
    EXPECT_EQ(get_line(second.get()), 0);
}
