// What a report keeps of a condensed text that fills its room.
#include "lines/keep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The text that keep_for_report leaves of text, whose open groups' "(" are at the offsets that
// the text's "(" not closed by a ")" after them stand at, and the offsets moved with them.
static std::string kept(std::string text, bool error_seen, std::vector<std::uint32_t>* moved = nullptr) {
    std::vector<std::uint32_t> opens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') opens.push_back(static_cast<std::uint32_t>(i));
        if (text[i] == ')' && !opens.empty()) opens.pop_back();
    }
    const std::size_t len = quarnel::keep_for_report(&text[0], text.size(), opens.data(), opens.size(), error_seen);
    if (moved != nullptr) *moved = opens;
    return text.substr(0, len);
}

TEST(KeepForReport, Table) {
    const struct {
        const char* label;
        std::string text;
        bool error_seen;
        std::string kept;
    } rows[] = {
        {"no group, no error", "a\nb\nc\n", false, ""},
        {"the line being read", "a\nb\npartial", false, "partial"},
        {"the lines of open groups", "a\n(./x.tex\nb\n(./y.tex\nc\n", false, "(./x.tex\n(./y.tex\n"},
        {"a quoted name up to its closing quote", "(\"./a dir/lo\nng name.tex\"\nb\nc\n", false,
         "(\"./a dir/lo\nng name.tex\"\n"},
        {"an unclosed quote keeps the rest", "(\"./a\nb\nc", false, "(\"./a\nb\nc"},
        {"an error line and what its report shows", "a\n(./x.tex\nb\n! E\nc1\nl.5 x\nafter\nmore\nrest\n", true,
         "(./x.tex\n! E\nc1\nl.5 x\n"},
        {"the report's context past the line reference", "! E\nl.5 x\nc1\nc2\nc3\n", true, "! E\nl.5 x\nc1\n"},
        {"a report that is not complete yet keeps the rest", "(./x.tex\n! E\nc1\n", true, "(./x.tex\n! E\nc1\n"},
        {"after an error line, the last ( before it", "(./a.tex\n(./b.tex\nq\n! E\nl.1 x\nz\nw\n", true,
         "(./b.tex\n! E\nl.1 x\nz\n"},
        {"a file:line line names its own place", "(./a.tex\nq\n./a.tex:3: E\nl.3 x\nz\nw\n", true,
         "./a.tex:3: E\nl.3 x\nz\n"},
        {"a Lua error's file is the last group's", "(./a.tex\nq\n[\\directlua]:1: E\nl.3 x\nz\nw\n", true,
         "(./a.tex\n[\\directlua]:1: E\nl.3 x\nz\n"},
        {"an error seen and dropped: the last (", "a\n(./g1\nb\n(./g2)x\nc\n", true, "(./g2)x\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(kept(row.text, row.error_seen), row.kept) << row.label;
}

// The offsets of the open groups' "(" move with the bytes that are kept.
TEST(KeepForReport, MovesTheGroupsOffsets) {
    std::vector<std::uint32_t> moved;
    EXPECT_EQ(kept("a\nbb\n(./x.tex\nc\n(./y.tex (./z\nd\n", false, &moved), "(./x.tex\n(./y.tex (./z\n");
    EXPECT_EQ(moved, (std::vector<std::uint32_t>{0, 9, 18}));
}
