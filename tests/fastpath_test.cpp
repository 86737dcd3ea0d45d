// The condenser and the unwrapper take most lines straight from the read block; the reference
// here builds the same results one logical line at a time through get_line, on generated logs
// full of the cases that leave that fast path: 79-column pieces, two leading blanks, zero bytes,
// CR LF pairs, overlong lines, error lines, box warnings and groups, across block boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "condense.h"
#include "mem_stream.h"
#include "reference.h"
#include "run.h"
#include "run_binary.h"

using quarnel::line;
using quarnel::text;

static std::string generated_log(std::mt19937& rng) {
    static const char* const fragments[] = {
        "(./file.tex", "(", ")", ") ", "text", "Overfull \\hbox (1pt too wide) in (par", "full \\hbox",
        "Underfull \\vbox", "! Undefined control sequence.", "!", "l.5 \\foo", " []", "  two blanks",
        "   three", "\\OT1/cmr/m/n/10 (x", "a\\b", "full \\hb", "\r", "\\", "./file.tex:12: Undefined",
        "x:1: ", "C:/d.tex:3: E", " x:2: y", "x:12 y", "Chapter 1: ", "[\\directlua]:1: nil",
    };
    std::uniform_int_distribution<int> pick(0, 99);
    // Enough open groups that no ")" below empties the text.
    std::string log = std::string(40, '(') + "\n";
    const int lines = pick(rng) < 10 ? 3000 : 1 + pick(rng) % 60;
    for (int i = 0; i < lines; ++i) {
        std::string l;
        const int kind = pick(rng);
        if (kind < 15) {
            l = std::string(78 + pick(rng) % 3, 'a' + static_cast<char>(pick(rng) % 26));
        } else if (kind < 17) {
            l = std::string(9990 + pick(rng) % 20, 'w');
        } else if (kind < 19) {
            l = std::string(pick(rng) % 10, 'z') + '\0' + "hidden";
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
    while (log.size() < 100000) log += short_log(rng).substr(41);
    for (std::string more = short_log(rng); !more.empty();) {
        const std::size_t lf = more.find('\n');
        log += more.substr(0, lf) + "\r\n";
        more.erase(0, lf == std::string::npos ? more.size() : lf + 1);
    }
    return log;
}

TEST(FastPath, CondensedTextMatchesLineByLine) {
    std::mt19937 rng(20261222);
    for (int i = 0; i < 410; ++i) {
        const std::string log = i < 400 ? generated_log(rng) : late_cr_lf_log(rng);
        MemStream in(log);
        quarnel::condense_log(in.get());
        const std::string fast = text;
        MemStream again(log);
        EXPECT_EQ(fast, reference_text(again.get())) << "log " << i << ": [" << log.substr(0, 300) << "]";
    }
}

// Logs whose groups the fast path could get wrong: deeper nesting inside one run of lines than it
// keeps track of, groups that close in later runs, and closes with no group left open.
TEST(FastPath, DeepGroupsMatchLineByLine) {
    const std::string opens(150, '('), closes(120, ')');
    const std::string logs[] = {
        "x\n" + opens + "\n" + closes + "\nrest\n",
        "x\n" + opens + "a" + closes + "b\n",
        "x\n(a (b (c\n" + std::string(79, 'w') + "\n) d) e\n)) f (g\n",
        "x\n" + std::string(70, '(') + "in" + std::string(70, ')') + "\n" + std::string(100, ')') + "\n(",
    };
    for (const std::string& log : logs) {
        MemStream in(log);
        quarnel::condense_log(in.get());
        const std::string fast = text;
        MemStream again(log);
        EXPECT_EQ(fast, reference_text(again.get())) << "log [" << log << "]";
    }
}

TEST(FastPathDeathTest, UnwrappedLinesMatchLineByLine) {
    std::mt19937 rng(1222);
    std::vector<std::string> logs;
    std::string expected;
    for (int i = 0; i < 310; ++i) {
        logs.push_back(i < 300 ? generated_log(rng) : late_cr_lf_log(rng));
        MemStream in(logs.back());
        while (quarnel::get_line(in.get()) != 0) expected += std::string(line) + "\n";
    }
    const std::string out = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                            "/quarnel-unwrap-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    EXPECT_EXIT(
        {
            if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::abort();
            for (const std::string& log : logs) {
                MemStream in(log);
                quarnel::unwrap_log(in.get());
            }
            quarnel::end_run(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string got = read_file(out);
    std::remove(out.c_str());
    EXPECT_TRUE(got == expected) << "unwrapped output differs from the line-by-line reference";
}
