// The engines' rows: which engine a log's first line names, and the rows' own contract.
#include "rules/wrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(WrapRule, TheFirstLineNamesTheEngine) {
    const struct {
        const char* first_line;
        const char* engine;
    } rows[] = {
        {"This is pdfTeX, Version 3.141592653-2.6-1.40.24", "pdfTeX"},
        {"This is LuaTeX, Version 1.15.0", "LuaTeX"},
        {"This is LuaHBTeX, Version 1.15.0 (TeX Live 2022)", "LuaTeX"},
        {"This is LuajitTeX, Version 1.15.0", "LuaTeX"},
        {"This is LuaTeX,", "LuaTeX"},
        {"This is Lua TeX, Version 1", "pdfTeX"},
        {"This is LuaTeXx, Version 1", "pdfTeX"},
        {"This is LuaTe, Version 1", "pdfTeX"},
        {"This is Lua,", "pdfTeX"},
        {"This is XeTeX, Version 3.141592653-2.6-0.999994", "XeTeX"},
        {"This is XeTeX Version 3", "pdfTeX"},
        {"This is e-pTeX, Version 3.141592653-p4.1.0", "e-pTeX"},
        {"This is pTeX, Version 3.14", "e-pTeX"},
        {"This is e-upTeX, Version 3.141592653-u1.29", "e-upTeX"},
        {"This is upTeX, Version 3.14", "e-upTeX"},
        {"This is TeX, Version 3.141592653", "pdfTeX"},
        {"", "pdfTeX"},
        {" This is XeTeX,", "pdfTeX"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(quarnel::rule_of_log(row.first_line, std::strlen(row.first_line)).name, row.engine) << row.first_line;
    // Only the bytes before the given length count.
    EXPECT_STREQ(quarnel::rule_of_log("This is XeTeX,", 13).name, "pdfTeX");
}

// A row's lengths hold every piece that its measure may find full, its ASCII pieces among them,
// and the lengths at which it asks for the next byte; the last row names no banner, so that every
// log has a rule.
TEST(WrapRule, RowsKeepTheirContract) {
    using quarnel::engine_rules;
    const std::size_t rows = sizeof engine_rules / sizeof *engine_rules;
    EXPECT_EQ(engine_rules[rows - 1].banners[0], nullptr);
    EXPECT_EQ(engine_rules[rows - 1].how, quarnel::measure::bytes);
    for (const quarnel::engine_rule& r : engine_rules) {
        const std::string name = r.name;
        EXPECT_LE(r.lengths.least, quarnel::wrap_width) << name;
        EXPECT_GE(r.lengths.most, r.ascii_most) << name;
        EXPECT_TRUE(r.ascii_most == quarnel::wrap_width || r.ascii_most == quarnel::wrap_width + 1) << name;
        if (r.next_byte.least <= r.next_byte.most) {
            EXPECT_GE(r.next_byte.least, r.lengths.least) << name;
            EXPECT_LE(r.next_byte.most, r.lengths.most) << name;
        }
        // Each banner names its own row.
        for (const char* banner : r.banners) {
            if (banner == nullptr) continue;
            std::string line = banner;
            const std::size_t star = line.find('*');
            if (star != std::string::npos) line.replace(star, 1, "HB");
            EXPECT_STREQ(quarnel::rule_of_log(line.c_str(), line.size()).name, r.name) << banner;
        }
    }
}

// Each measure at its edges, the next line's first byte given as a lead byte of two, three or four
// bytes, a continuation byte, ASCII or none.
TEST(WrapRule, PiecesAtTheEdgesOfEachMeasure) {
    const std::string ae = "\xc3\xa4";
    const std::string euro = "\xe2\x82\xac";
    const auto times = [](std::size_t n, const std::string& s) {
        std::string r;
        for (std::size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        const char* banner;
        std::string piece;
        int next;
        bool full;
    } rows[] = {
        {"This is pdfTeX,", std::string(79, 'a'), 'x', true},
        {"This is pdfTeX,", std::string(80, 'a'), 'x', false},
        {"This is pdfTeX,", std::string(78, 'a'), 0xc3, false},
        {"This is LuaTeX,", std::string(80, 'a'), -1, true},
        {"This is LuaTeX,", " " + std::string(79, 'a'), -1, false},
        {"This is LuaTeX,", std::string(81, 'a'), -1, false},
        {"This is LuaTeX,", std::string(77, 'a'), 0xe2, true},
        {"This is LuaTeX,", std::string(77, 'a'), 0xc3, true},
        {"This is LuaTeX,", std::string(76, 'a'), 0xc3, false},
        {"This is LuaTeX,", std::string(75, 'a'), 0xf0, true},
        {"This is LuaTeX,", std::string(74, 'a'), 0xf0, false},
        {"This is LuaTeX,", std::string(78, 'a'), 0x80, false},
        {"This is XeTeX,", times(10, ae) + std::string(69, 'a'), 'x', true},
        {"This is XeTeX,", times(5, ae) + std::string(69, 'a'), 'x', false},
        {"This is e-pTeX,", times(39, ae) + "a", 'x', true},
        {"This is e-pTeX,", times(26, euro) + std::string(26, 'a'), 0xe5, true},
        {"This is e-pTeX,", times(26, euro) + std::string(26, 'a'), 'x', false},
        {"This is e-upTeX,", std::string(77, 'a'), 0xe2, true},
        {"This is e-upTeX,", std::string(77, 'a'), 0xc3, false},
        {"This is e-upTeX,", std::string(78, 'a'), 0xc3, true},
    };
    for (const auto& row : rows) {
        quarnel::choose_wrap_rule(row.banner, std::strlen(row.banner));
        EXPECT_EQ(quarnel::piece_is_full(row.piece[0], row.piece.data(), row.piece.size(), row.next), row.full)
            << row.banner << " " << row.piece.size() << " bytes before " << row.next;
        // A full piece's length lies in the row's lengths, and one whose answer hangs on the next
        // byte in its next_byte lengths.
        if (row.full) {
            const quarnel::wrap_span span = quarnel::continued_lengths();
            EXPECT_TRUE(row.piece.size() >= span.least && row.piece.size() <= span.most) << row.banner;
        }
    }
    quarnel::choose_wrap_rule("", 0);
}
