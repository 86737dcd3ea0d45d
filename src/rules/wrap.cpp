// The wrap rules. A piece that the rule finds full is continued on the next physical line; the
// stops of a block (marking/stops.h) find the lines that the rule may continue from the rows of
// bits.
#include "rules/wrap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/chars.h"
#include "base/port.h"

namespace quarnel {

static const engine_rule& default_rule = engine_rules[sizeof engine_rules / sizeof *engine_rules - 1];
static const engine_rule* chosen_rule = &default_rule;

static constexpr std::size_t width = wrap_width;

bool begins_with_banner(const char* s, std::size_t n, const char* banner) {
    const char* star = std::strchr(banner, '*');
    const std::size_t lead = star != nullptr ? static_cast<std::size_t>(star - banner) : std::strlen(banner);
    if (n < lead || std::memcmp(s, banner, lead) != 0) return false;
    if (star == nullptr) return true;
    // The run of letters, which ends with the letters after the star, then the rest of the banner.
    const char* tail = star + 1;
    std::size_t letters = 0;
    while (is_ascii_letter(tail[letters])) ++letters;
    std::size_t i = lead;
    while (i < n && is_ascii_letter(s[i])) ++i;
    const std::size_t rest = std::strlen(tail + letters);
    return i - lead >= letters && std::memcmp(s + i - letters, tail, letters) == 0 && n - i >= rest &&
           std::memcmp(s + i, tail + letters, rest) == 0;
}

const engine_rule& rule_of_log(const char* s, std::size_t n) {
    const auto named = [s, n](const engine_rule& r) {
        return std::any_of(std::begin(r.banners), std::end(r.banners),
                           [s, n](const char* banner) { return banner != nullptr && begins_with_banner(s, n, banner); });
    };
    const auto* r = std::find_if(std::begin(engine_rules), std::end(engine_rules), named);
    return r != std::end(engine_rules) ? *r : default_rule;
}

void choose_wrap_rule(const char* s, std::size_t n) { chosen_rule = &rule_of_log(s, n); }

wrap_span continued_lengths() { return chosen_rule->lengths; }

// The bytes of the UTF-8 character that the lead byte b begins, or 0 for a byte that begins none.
static std::size_t lead_length(int b) {
    if (b < 0xc0) return 0;
    if (b < 0xe0) return 2;
    return b < 0xf0 ? 3 : 4;
}

// The sum of the eight bytes of w, each at most 255.
static std::size_t byte_sum(std::uint64_t w) {
    constexpr std::uint64_t low_bytes = 0x00ff00ff00ff00ff;
    const std::uint64_t pairs = (w & low_bytes) + ((w >> 8) & low_bytes);
    return static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
}

// The continuation bytes (0x80 to 0xbf) and the lead bytes (0xc0 up) of s[0, n), eight bytes at a
// time: bit 7 of a byte says it is either, and bit 6, shifted under it, which. Each byte of a word
// counts its own, which a byte holds for 255 words; only then are a word's bytes added up.
static void count_high_bytes(const char* s, std::size_t n, std::size_t* continuation, std::size_t* lead) {
    constexpr std::uint64_t high = 0x8080808080808080;
    constexpr std::size_t words_per_sum = 255;
    std::size_t cont = 0;
    std::size_t leads = 0;
    std::size_t i = 0;
    while (i + 8 <= n) {
        std::uint64_t cont_bytes = 0;
        std::uint64_t lead_bytes = 0;
        for (std::size_t k = 0; k < words_per_sum && i + 8 <= n; ++k, i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s + i, sizeof w);
            const std::uint64_t top = w & high;
            const std::uint64_t next = (w << 1) & high;
            cont_bytes += (top & ~next) >> 7;
            lead_bytes += (top & next) >> 7;
        }
        cont += byte_sum(cont_bytes);
        leads += byte_sum(lead_bytes);
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        cont += static_cast<std::size_t>((b & 0xc0) == 0x80);
        leads += static_cast<std::size_t>(b >= 0xc0);
    }
    *continuation = cont;
    *lead = leads;
}

// Whether the piece s[0, n) is full by the rule of XeTeX, e-pTeX or e-upTeX, next being the byte
// after its line end, or -1: kept apart from pdfTeX's and LuaTeX's, which the line scanner asks
// about most.
QUARNEL_NOINLINE static bool counted_piece_full(measure how, const char* s, std::size_t n, int next) {
    std::size_t cont = 0;
    std::size_t lead = 0;
    count_high_bytes(s, n, &cont, &lead);
    if (how == measure::characters) return n - cont == width;
    if (how == measure::columns) {
        const std::size_t columns = n - cont - lead + 2 * lead;
        return columns == width || (columns == width - 1 && lead_length(next) != 0);
    }
    const std::size_t k = lead_length(next);
    return n == width || (n < width && k != 0 && n + k > width);
}

bool piece_is_full(char first, const char* s, std::size_t n, int next) {
    if (n < chosen_rule->lengths.least || n > chosen_rule->lengths.most) return false;
    switch (chosen_rule->how) {
    case measure::bytes: return n == width;
    case measure::lua_bytes:
        // The typesetter writes its statistics unbroken, on lines that begin with a blank.
        return n == width || (n == width + 1 && first != ' ') ||
               (n < width && lead_length(next) != 0 && n + lead_length(next) >= width);
    default: return counted_piece_full(chosen_rule->how, s, n, next);
    }
}

bool needs_next_byte(std::size_t n) { return n >= chosen_rule->next_byte.least && n <= chosen_rule->next_byte.most; }

bool rule_measures_utf8() { return chosen_rule->how != measure::bytes; }

bool rule_looks_at_next_byte() { return chosen_rule->next_byte.least <= chosen_rule->next_byte.most; }

wrap_span ascii_piece_lengths() { return {width, chosen_rule->ascii_most}; }

}  // namespace quarnel
