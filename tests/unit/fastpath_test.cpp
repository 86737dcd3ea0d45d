// The reader takes most lines straight from the read block and the condenser most groups
// without copying them; the reference reads every line the plain way. Both run here on generated
// logs full of the cases that leave the fast path (79-column pieces, and 80-column ones in LuaTeX
// logs, UTF-8 text near each engine's measure, two leading blanks, zero bytes, CR LF pairs,
// overlong lines, error lines in every form, box warnings and groups, across block boundaries),
// and every mode must write the same.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "in_process.h"
#include "reference.h"
#include "run_binary.h"

static std::string generated_log(std::mt19937& rng) {
    static const char* const fragments[] = {
        "(./file.tex", "(", ")", ") ", "text", "Overfull \\hbox (1pt too wide) in (par", "full \\hbox",
        "Underfull \\vbox", "! Undefined control sequence.", "!", "l.5 \\foo", " []", "  two blanks",
        "   three", "\\OT1/cmr/m/n/10 (x", "a\\b", "full \\hb", "\r", "\\", "./file.tex:12: Undefined",
        "x:1: ", "C:/d.tex:3: E", " x:2: y", "x:12 y", "Chapter 1: ", "[\\directlua]:1: nil",
        "../d.tex:4: E", "...dir/mod.lua:2: bad", "[x]:1:y", "stack traceback:",
        // Lua errors right after a ")", and a driver's failure with its near misses.
        "(x.luc)[\\directlua]:1: nil", ")[\\directlua]:2: module", "(m)...x/m.lua:4: b", ")[x]:1:y",
        "Error 256 (driver return code) generating output;", "Error 256 (driver return code)",
        "Error x (driver return code) generating output;", "file print.pdf may not be valid.",
    };
    // What may follow a "(" line that TeX broke inside a file name, or after one that ended there.
    static const char* const name_rests[] = {
        "3.tex", ".tex)", "x)", "tex [1]", "File: a.tex 2023", "Package: tikz 2023", "\\c@x=\\count266", "[1",
        "<./fig.png>", " bar", "done", "v1.2", "fig1.png", "(./x.tex", ")", "yy.tex www", "! E", "l.5 x",
        "./a.tex:5: E", "Z", "", "b.TEX", "b.abcdefghi", "b.tex\"", "\xc3\xa4.tex",
    };
    // The banners of the engines whose rules differ, and UTF-8 characters of two to four bytes, a
    // continuation byte alone and a lead byte alone.
    static const char* const banners[] = {"This is LuaHBTeX, Version 1.15.0\n", "This is XeTeX, Version 3.14\n",
                                          "This is e-pTeX, Version 3.14\n", "This is e-upTeX, Version 3.14\n"};
    static const char* const chars[] = {"\xc3\xa4", "\xe2\x82\xac", "\xf0\x9d\x84\x9e", "\x80", "\xe3"};
    std::uniform_int_distribution<int> pick(0, 99);
    // Mostly enough open groups that no ")" below empties the text; else the warnings come.
    std::string log = pick(rng) < 90 ? std::string(40, '(') + "\n" : "x\n";
    if (pick(rng) < 50) log = banners[pick(rng) % 4] + log;
    const int lines = pick(rng) < 10 ? 3000 : 1 + pick(rng) % 60;
    for (int i = 0; i < lines; ++i) {
        std::string l;
        const int kind = pick(rng);
        if (kind < 15) {
            l = std::string(78 + pick(rng) % 4, 'a' + static_cast<char>(pick(rng) % 26));
            // Two or three leading blanks, of which the reader drops one before the wrap rule.
            if (pick(rng) < 30) {
                const std::size_t blanks = 2 + static_cast<std::size_t>(pick(rng) % 2);
                l.replace(0, blanks, blanks, ' ');
            }
        } else if (kind < 30) {
            // Text of 60 to 90 bytes with multibyte characters, or many of them, and now and then a
            // line that begins with one.
            const std::size_t bytes = pick(rng) < 20 ? 150 + static_cast<std::size_t>(pick(rng)) * 2 : 60 + pick(rng) % 31;
            while (l.size() < bytes) l += pick(rng) < 40 ? chars[pick(rng) % 5] : "a";
            if (pick(rng) < 20) l.resize(bytes);
        } else if (kind < 32) {
            l = std::string(9990 + pick(rng) % 20, 'w');
        } else if (kind < 34) {
            l = std::string(pick(rng) % 10, 'z') + '\0' + "hidden";
        } else if (kind < 40) {
            // A "(" line of about the engine's width whose name may go on on the next line.
            static const char* const opens[] = {"(./d/", "(/usr/share/", "(./a.tex) (load cache: x", "(C:\\d\\", "("};
            l = opens[pick(rng) % 5];
            const std::size_t width = 77 + static_cast<std::size_t>(pick(rng) % 5);
            while (l.size() < width) l += pick(rng) < 10 ? chars[pick(rng) % 3] : pick(rng) < 5 ? "." : "n";
            if (pick(rng) < 70) l.resize(width);
            l += "\n";
            l += name_rests[pick(rng) % (sizeof name_rests / sizeof *name_rests)];
        } else {
            const int parts = 1 + pick(rng) % 4;
            for (int k = 0; k < parts; ++k) l += fragments[pick(rng) % (sizeof fragments / sizeof *fragments)];
        }
        if (pick(rng) < 40 && (l.find(')') != std::string::npos)) l.erase(l.find(')'), 1);
        log += l;
        log += pick(rng) < 20 ? "\r\n" : "\n";
    }
    if (pick(rng) < 20) log.pop_back();
    return log;
}

// A generated log small enough that a few of them fit the text.
static std::string short_log(std::mt19937& rng) {
    std::string log;
    do {
        log = generated_log(rng);
    } while (log.size() >= 20000);
    return log;
}

// A log whose CR LF line ends begin after more than one block of LF line ends: short logs
// without their first line, then one with CR LF.
static std::string late_cr_lf_log(std::mt19937& rng) {
    std::string log = std::string(40, '(') + "\n";
    while (log.size() < 100000) {
        const std::string more = short_log(rng);
        log += more.substr(more.find('\n') + 1);
    }
    for (std::string more = short_log(rng); !more.empty();) {
        const std::size_t lf = more.find('\n');
        log += more.substr(0, lf) + "\r\n";
        more.erase(0, lf == std::string::npos ? more.size() : lf + 1);
    }
    return log;
}

// Runs the modes over log in this process and against the reference, read whole and, when asked,
// through reads of a few bytes each.
static void expect_as_reference(const std::string& log, const std::string& label,
                                std::initializer_list<Mode> modes = {Mode::unwrap, Mode::condensed, Mode::report},
                                bool short_reads = false) {
    for (const Feed feed : {Feed::whole, Feed::short_reads}) {
        if (feed == Feed::short_reads && !short_reads) break;
        for (const Mode mode : modes) {
            const Outcome got = run_in_process(mode, log, feed);
            const Outcome want = reference_run(mode, log);
            const std::string name = std::string(mode == Mode::unwrap ? "-!" : mode == Mode::condensed ? "-c" : "report") +
                                     (feed == Feed::short_reads ? ", short reads" : "");
            EXPECT_TRUE(got.out == want.out) << label << ", " << name << ": " << first_difference(got.out, want.out)
                                             << "\nlog: [" << log.substr(0, 300) << "]";
            EXPECT_EQ(got.status, want.status) << label << ", " << name;
        }
    }
}

static const std::initializer_list<Mode> every_mode = {Mode::unwrap, Mode::condensed, Mode::report};

TEST(FastPath, EveryModeMatchesTheReference) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 410; ++i) {
        const std::string log = i < 400 ? generated_log(rng) : late_cr_lf_log(rng);
        // Every eighth small log through short reads too.
        expect_as_reference(log, "log " + std::to_string(i), every_mode, i % 8 == 0 && log.size() < 40000);
    }
}

// Logs whose groups the fast path could get wrong: deeper nesting inside one batch of lines than
// it keeps track of, groups that close in later batches, and closes with no group left open.
TEST(FastPath, DeepGroupsMatchTheReference) {
    const std::string opens(150, '('), closes(120, ')');
    const std::string logs[] = {
        "x\n" + opens + "\n" + closes + "\nrest\n",
        "x\n" + opens + "a" + closes + "b\n",
        "x\n(a (b (c\n" + std::string(79, 'w') + "\n) d) e\n)) f (g\n",
        "x\n" + std::string(70, '(') + "in" + std::string(70, ')') + "\n" + std::string(100, ')') + "\n(",
    };
    for (const std::string& log : logs) expect_as_reference(log, "log [" + log.substr(0, 40) + "...]", every_mode, true);
}

// Lines that the fast path must hand on, or take with care: a zero byte in a line that begins with
// two blanks, such a line longer than the line's room, lines with a zero byte one after another
// and at their very start, "!" lines right after them, and runs of CRs and "!" with a LF pair late.
TEST(FastPath, LinesOffTheFastPathMatchTheReference) {
    using namespace std::string_literals;
    const std::string logs[] = {
        "x\n  a\0b\n  c\n"s,
        "x\n  " + std::string(10000, 'a') + "\nend\n",
        "x\n  " + std::string(9997, 'a') + "\n   " + std::string(9996, 'b') + "\nend\n",
        "x\na\0\n\0b\n\0\n!c\nl.1 d\n"s,
        "\0!\n!a\0\n  \0\n!b\nl.2 e\n"s,
        "x\n" + std::string(70000, '\r') + "\r\n!e\r\nl.3 f\r\n",
        "x\n" + std::string(70000, '!') + "\n!g\nl.4 h\n",
    };
    for (const std::string& log : logs) expect_as_reference(log, "log [" + log.substr(0, 40) + "...]", every_mode, true);
}

// A report keeps only what it can use of a text that grows past the display's million characters:
// what it keeps must give the report that the whole text gives. The logs hold megabytes of plain
// lines between the lines that matter: groups left open across them, error lines that a ")" makes
// or takes away, quoted names broken across lines, an error line that a box warning drops, a ")"
// that closes no group, and a line reference far after its error line.
TEST(FastPath, ReportsBeyondTheDisplayMatchTheReference) {
    std::string filler;
    while (filler.size() < 2200000) filler += "[9] page output line\nloaded from here\n";
    const std::string plain = filler.substr(0, filler.find("loaded")) + filler.substr(filler.find("loaded") + 17);
    std::string context;
    for (int i = 0; i < 100000; ++i) context += "ctx\n";
    const std::string logs[] = {
        "(./a.tex\n" + filler + "(b\nc)! made by a close\nl.2 x\n" + filler + "! real\nl.3 y\n",
        "(./a.tex\n(b\nc)! made, then taken (d\n" + filler + "e)\n! real\nl.3 y\nz\n",
        "(\"./my\nlong name.tex\"\n" + filler + "! E\nl.4 z\n",
        "(./a.tex\nOverfull \\hbox x\n! dropped\n" + filler + "(./b.tex\n! second\nl.9 q\n",
        "(./a.tex\nOverfull \\hbox x\n! dropped\n" + filler + filler + "! second\nl.9 q\n",
        "(./a.tex\n" + filler + "! E\nl.3 y\n" + std::string(79, 'w') + "\nrest\n",
        "(a (b (c\n" + filler + ")\n" + filler + "! E\nl.1 x\nw\n",
        "x\n" + filler + ")\n! E\nl.1 z\n",
        "(./a.tex\n" + filler + "! E\n" + context + "l.5 q\nafter\n",
        "(./a.tex (./b.tex\n" + filler + "[\\directlua]:1: nil\nl.8 \\x\n",
        "(./a.tex\n" + filler + "./c.tex:12: Undefined\nl.12 x\n",
        "(./a.tex\n" + plain + plain + "! late\n" + plain,
        "(./a.tex\n" + plain + plain,
    };
    // The condensed display of these overflows.
    for (const std::string& log : logs) expect_as_reference(log, "log [" + log.substr(0, 40) + "...]", {Mode::report});
    // Generated logs with the filler between their lines.
    std::mt19937 rng(20261224);
    for (int i = 0; i < 12; ++i) {
        std::string log = generated_log(rng);
        std::string big;
        for (std::size_t at = 0, lf; at < log.size(); at = lf + 1) {
            lf = log.find('\n', at);
            if (lf == std::string::npos) lf = log.size() - 1;
            big += log.substr(at, lf + 1 - at);
            if (rng() % 20 == 0) big += filler.substr(0, rng() % filler.size());
        }
        expect_as_reference(big + filler, "generated log " + std::to_string(i), {Mode::report});
    }
}

// A piece whose LF ends a block, so that the byte after it comes only with the next read, and a
// piece before a last line without a LF that begins with a character: for each engine whose rule
// measures UTF-8 text, a piece that goes on by that rule.
TEST(FastPath, PiecesAtTheEndOfABlockMatchTheReference) {
    const std::string ae = "\xc3\xa4";
    const std::string euro = "\xe2\x82\xac";
    const std::string jitsu = "\xe5\xae\x9f";
    std::string xe89;
    for (int i = 0; i < 10; ++i) xe89 += ae;
    xe89 += std::string(69, 'a');
    const struct {
        const char* banner;
        std::string piece;
        std::string next;
    } rows[] = {
        {"This is LuaHBTeX, Version 1.15.0\n", std::string(78, 'a'), ae + " end"},
        {"This is e-upTeX, Version 3.14\n", std::string(77, 'a'), euro + "x"},
        {"This is e-pTeX, Version 3.14\n", std::string(78, 'a'), jitsu + "x"},
        {"This is XeTeX, Version 3.14\n", xe89, "goes on"},
    };
    for (const auto& row : rows) {
        // The piece's LF is the block's last byte.
        std::string log = row.banner;
        const std::size_t to = 65536 - row.piece.size() - 1;
        while (log.size() + 40 < to) log += std::string(39, 'p') + "\n";
        log += std::string(to - log.size() - 1, 'q') + "\n";
        log += row.piece + "\n" + row.next + "\n";
        expect_as_reference(log, std::string(row.banner, 20) + ", LF at a block's end");
        // The next line is the input's last, without a LF.
        expect_as_reference(std::string(row.banner) + "x\n" + row.piece + "\n" + row.next,
                            std::string(row.banner, 20) + ", last line without a LF");
    }
}
