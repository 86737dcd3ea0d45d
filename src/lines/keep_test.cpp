// What a report keeps of a condensed text that fills its room.
#include "lines/keep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "made_up.h"
#include "rules/error_forms.h"
#include "rules/report_extent.h"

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

// The rule of keep_for_report line by line, as the header states it: a line is kept when it is the
// line being read, holds the "(" of an open group or the line after it up to the closing quote of
// a quoted name that it begins, or after an error line the last "(" that names the report's file,
// or is one of the error line's that the report shows.
static std::string kept_line_by_line(const std::string& text, const std::vector<std::uint32_t>& opens,
                                     bool error_seen) {
    const char* t = text.data();
    const std::size_t len = text.size();
    const auto quote_end = [&](std::size_t q) {
        if (q + 1 >= len || t[q + 1] != '"') return q;
        const std::size_t close = q + 2 < len ? text.find('"', q + 2) : std::string::npos;
        return close != std::string::npos ? close : len;
    };
    quarnel::error_line e{};
    const bool found = quarnel::find_error_line(t, 0, len, &e) && e.stop < t + len;
    const std::size_t error_at = found ? static_cast<std::size_t>(e.start - t) : len;
    std::size_t keep_to = len;
    if (found) {
        const char* message = e.start + e.parts.message;
        const char* lineref = quarnel::line_reference(message, t + len);
        if (lineref != nullptr && lineref + 3 < t + len) {
            const char* stop = quarnel::message_end(message, lineref, t + len);
            const char* word = quarnel::line_number_end(lineref, t + len);
            if (stop != t + len && word != t + len) keep_to = static_cast<std::size_t>((stop > word ? stop : word) - t);
        }
    }
    std::size_t last_open = len;
    if (error_seen && (!found || quarnel::rule_of(e.form).place == quarnel::place_from::groups)) {
        const char* name = quarnel::open_group_name(t, found ? e.start + e.parts.message : t + len, t + len);
        if (name != nullptr) last_open = static_cast<std::size_t>(name - 1 - t);
    }
    std::string out;
    std::size_t g = 0;
    std::size_t quoted_to = 0;
    for (std::size_t a = 0; a < len;) {
        const std::size_t nl = text.find('\n', a);
        const std::size_t b = nl == std::string::npos ? len : nl + 1;
        bool keep = t[b - 1] != '\n' || a < quoted_to || (a >= error_at && a < keep_to);
        for (; !error_seen && g < opens.size() && opens[g] < b; ++g) {
            keep = true;
            quoted_to = std::max(quoted_to, quote_end(opens[g]) + 1);
        }
        if (last_open >= a && last_open < b) {
            keep = true;
            quoted_to = quote_end(last_open) + 1;
        }
        if (keep) out += text.substr(a, b - a);
        a = b;
    }
    return out;
}

// Texts made of the pieces that the rule tells apart, each kept as the rule says, with the
// groups' offsets moved to their "(" in what is kept.
TEST(KeepForReport, KeepsWhatTheRuleSaysOfMadeUpTexts) {
    const char* const pieces[] = {"(", "(./a.tex", ")", "\"", "(\"", "\n", "\n", "\n", "x", "a b", "! E",
                                  "l.5 x", "./a.tex:3: E", "[\\directlua]:1: E", "\nl.7 y", "c\nd\n"};
    quarnel::made_up_texts made(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = made.text(pieces, 40);
        const bool error_seen = made.next() % 3 == 0;
        std::vector<std::uint32_t> opens;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '(') opens.push_back(static_cast<std::uint32_t>(k));
            if (text[k] == ')' && !opens.empty()) opens.pop_back();
        }
        const std::string want = kept_line_by_line(text, opens, error_seen);
        std::vector<std::uint32_t> moved;
        const std::string got = kept(text, error_seen, &moved);
        ASSERT_EQ(got, want) << "text [" << text << "], error_seen " << error_seen;
        if (error_seen) continue;
        ASSERT_EQ(moved.size(), opens.size());
        for (std::size_t k = 0; k < moved.size(); ++k)
            ASSERT_EQ(got.substr(moved[k], 1), "(") << "group " << k << " of text [" << text << "]";
    }
}
