// The stops of a block: the lines that the line scanner looks at one by one, and those it takes in
// a batch without a look.
#include "marking/stops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "marking/blocks.h"
#include "mem_stream.h"
#include "rules/wrap.h"

// Whether the start of each of lines is a stop, in a block that holds the banner's line first and
// a last line after them, so that none of lines is the block's first or last.
static std::vector<bool> stops_at(const std::string& banner, const std::vector<std::string>& lines, bool candidates) {
    std::string input = banner + "\n";
    std::vector<std::size_t> starts;
    for (const std::string& l : lines) {
        starts.push_back(input.size());
        input += l + "\n";
    }
    input += "last\n";
    MemStream in(input);
    quarnel::begin_blocks(true);
    quarnel::choose_wrap_rule(banner.data(), banner.size());
    EXPECT_TRUE(quarnel::refill(in.get()));
    quarnel::mark_high_bytes(quarnel::rule_measures_utf8());
    const quarnel::block_stops stops = quarnel::stops_of_block(candidates);
    std::vector<bool> got;
    for (const std::size_t at : starts) got.push_back(((stops.bits[at / 64] >> (at % 64)) & 1) != 0);
    EXPECT_EQ(stops.lines_end, input.size()) << banner;
    quarnel::choose_wrap_rule("", 0);
    return got;
}

TEST(Stops, Table) {
    const std::string pdf = "This is pdfTeX, Version 3.14";
    const std::string lua = "This is LuaHBTeX, Version 1.15.0";
    const std::string xe = "This is XeTeX, Version 3.14";
    const std::string ae = "\xc3\xa4";
    const struct {
        const char* label;
        const std::string& banner;
        std::string line;
        bool stop;              // without the candidates
        bool stop_with_candidates;
    } rows[] = {
        {"a plain line", pdf, "plain text", false, false},
        {"two blanks", pdf, "  two blanks", true, true},
        {"one blank", pdf, " one blank", false, false},
        {"a piece of 79", pdf, std::string(79, 'a'), true, true},
        {"a ( line of 79", pdf, "(" + std::string(78, 'a'), true, true},
        {"a line of 78", pdf, std::string(78, 'a'), false, false},
        {"a line of 80", pdf, std::string(80, 'a'), false, false},
        {"a LuaTeX line of 80", lua, std::string(80, 'a'), true, true},
        {"a LuaTeX line of 81", lua, std::string(81, 'a'), false, false},
        {"an error line", pdf, "! Undefined control sequence.", true, true},
        {"a ! inside", pdf, "x ! y", false, false},
        {"a zero byte", pdf, std::string("a\0b", 3), true, true},
        {"a file:line line", pdf, "./a.tex:5: E", false, true},
        {"a Lua error", pdf, "[\\directlua]:1: nil", false, true},
        {"a Lua error after a )", pdf, "(a.luc)[\\directlua]:1: nil", false, true},
        {"a number without a blank", pdf, "x:5:y", false, false},
        {"a line that fills the room", pdf, std::string(12000, 'w'), true, true},
        {"XeTeX: 79 characters in more bytes", xe, ae + std::string(78, 'a'), true, true},
        {"XeTeX: 80 bytes of 78 characters", xe, ae + ae + std::string(76, 'a'), false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(stops_at(row.banner, {"before", row.line, "after"}, false),
                  (std::vector<bool>{false, row.stop, false}))
            << row.label;
        EXPECT_EQ(stops_at(row.banner, {"before", row.line, "after"}, true),
                  (std::vector<bool>{false, row.stop_with_candidates, false}))
            << row.label << ", with the candidates";
    }
}

// The stops are built again when asked for the candidates that they were built without, and serve
// as they are a reader that asks for fewer.
TEST(Stops, CachedByWhatTheyWereAskedFor) {
    MemStream in("first\n./a.tex:5: E\nlast\n");
    quarnel::begin_blocks(true);
    ASSERT_TRUE(quarnel::refill(in.get()));
    constexpr std::size_t at = 6;
    const auto stop = [](const quarnel::block_stops& s) { return ((s.bits[at / 64] >> (at % 64)) & 1) != 0; };
    EXPECT_FALSE(stop(quarnel::stops_of_block(false)));
    EXPECT_TRUE(stop(quarnel::stops_of_block(true)));
    EXPECT_TRUE(stop(quarnel::stops_of_block(false)));
}
