// Option words and the program name.
#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "control/options.h"
#include "control/process.h"

using quarnel::c_flag;
using quarnel::u_flag;

struct OptionRow {
    std::string word;
    // Expected return of options(): 1 when the whole word is accepted, 0 otherwise. A rejected
    // word keeps what was counted before the bad character, so "-c!x" expects 0 with both flags at
    // 1.
    int result;
    int c;
    int u;
};

TEST(Options, Table) {
    const OptionRow rows[] = {
        {"-c", 1, 1, 0},      {"-!", 1, 0, 1},      {"-c!", 1, 1, 1},
        {"-!c", 1, 1, 1},     {"-cc", 1, 2, 0},     {"--", 0, 0, 0},
        {"-C", 0, 0, 0},      {"-c!x", 0, 1, 1},    {"-xc", 0, 0, 0},
        {"-" + std::string(39, 'c'), 1, 39, 0},
        {"-" + std::string(300, 'c'), 1, 255, 0},
    };
    for (const OptionRow& row : rows) {
        // The flags are globals that accumulate, so each row must start from zero.
        c_flag = u_flag = 0;
        std::string word = row.word;
        // argv needs writable characters, hence the copy of the const row's word.
        char* argv[] = {&word[0], nullptr};
        EXPECT_EQ(quarnel::options(1, argv), row.result) << row.word;
        EXPECT_EQ(c_flag, row.c) << row.word;
        EXPECT_EQ(u_flag, row.u) << row.word;
    }
    c_flag = u_flag = 0;
}

TEST(OptionFlag, CountsAndStopsAtTheMaximum) {
    unsigned char flag = 254;
    // The result is the first argument plus one, even once the flag is full: 254 rises to 255,
    // then stays there.
    EXPECT_EQ(quarnel::option_flag(3, &flag), 4);
    EXPECT_EQ(flag, 255);
    EXPECT_EQ(quarnel::option_flag(4, &flag), 5);
    EXPECT_EQ(flag, 255);
}

TEST(SetProgname, LastPathComponent) {
    const struct {
        const char* invocation;
        const char* name;
    } rows[] = {
        {"quarnel", "quarnel"},
        {"./bin/quarnel", "quarnel"},
        {"C:\\tools\\quarnel.exe", "quarnel.exe"},
        {"a/b\\c/d", "d"},
        {"dir/", ""},
        {nullptr, "quarnel"},
    };
    // Both slash kinds separate components, a trailing one leaves an empty name, and null gives
    // the default.
    for (const auto& row : rows) {
        quarnel::set_progname(row.invocation);
        EXPECT_STREQ(quarnel::progname, row.name) << (row.invocation != nullptr ? row.invocation : "(none)");
    }
    quarnel::set_progname("quarnel");
}

TEST(ExitBadCallDeathTest, WritesMessageAndUsage) {
    quarnel::set_progname("/usr/bin/qn");
    // The statement runs in a child process, whose stderr must match this regex; hence the escaped
    // brackets and dots.
    EXPECT_EXIT(quarnel::_exit_bad_call("some fault"), testing::ExitedWithCode(1),
                "^qn: some fault\nCall is: qn \\[-c\\(ondensed log shown\\] file \\.\\.\\.\n$");
    quarnel::set_progname("quarnel");
}
