// What a report can use of the condensed text.
#include "lines/keep.h"

#include <cstring>

#include "rules/error_forms.h"
#include "rules/report_extent.h"

namespace quarnel {

// The end of the line that holds text[at]: just after its newline, or len.
static std::size_t line_end(const char* text, std::size_t len, std::size_t at) {
    const void* nl = std::memchr(text + at, '\n', len - at);
    return nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1 : len;
}

// How far the report of the error line e reads the text: past its message and the word of its
// line number; len while the text does not hold them whole.
static std::size_t report_end(const char* text, std::size_t len, const error_line& e) {
    const char* end = text + len;
    const char* message = e.start + e.parts.message;
    const char* lineref = line_reference(message, end);
    if (lineref == nullptr || lineref + 3 >= end) return len;
    const char* stop = message_end(message, lineref, end);
    const char* word = line_number_end(lineref, end);
    if (stop == end || word == end) return len;
    return static_cast<std::size_t>((stop > word ? stop : word) - text);
}

// The text up to which a quoted name after the "(" at q runs: its closing quote, or len.
static std::size_t quote_end(const char* text, std::size_t len, std::size_t q) {
    if (q + 1 >= len || text[q + 1] != '"') return q;
    const void* close = q + 2 < len ? std::memchr(text + q + 2, '"', len - q - 2) : nullptr;
    return close != nullptr ? static_cast<std::size_t>(static_cast<const char*>(close) - text) : len;
}

std::size_t keep_for_report(char* text, std::size_t len, std::uint32_t* group_starts, std::size_t groups,
                            bool error_seen) {
    // The first error line that a newline ends.
    error_line e{};
    const bool found = find_error_line(text, 0, len, &e) && e.stop < text + len;
    const std::size_t error_at = found ? static_cast<std::size_t>(e.start - text) : len;
    // The lines from error_at up to keep_to show the error.
    const std::size_t keep_to = found ? report_end(text, len, e) : len;
    // After an error line, the file of the report is named by the last "(" before its message (none
    // of a line that names its own place), or, while no error line stands in the text, the last.
    std::size_t last_open = len;
    if (error_seen && (!found || rule_of(e.form).place == place_from::groups)) {
        const char* name = found ? open_group_name(text, e.start + e.parts.message, text + len)
                                 : open_group_name(text, text + len, text + len);
        if (name != nullptr) last_open = static_cast<std::size_t>(name - 1 - text);
    }
    std::size_t out = 0;
    std::size_t g = 0;
    // Lines that start before it are kept for a quoted name that runs on into them.
    std::size_t quoted_to = 0;
    for (std::size_t a = 0; a < len;) {
        const std::size_t b = line_end(text, len, a);
        bool keep = text[b - 1] != '\n' || a < quoted_to || (a >= error_at && a < keep_to);
        for (; !error_seen && g < groups && group_starts[g] < b; ++g) {
            keep = true;
            const std::size_t q = group_starts[g];
            const std::size_t to = quote_end(text, len, q);
            if (to >= quoted_to) quoted_to = to + 1;
            group_starts[g] = static_cast<std::uint32_t>(q - (a - out));
        }
        if (last_open >= a && last_open < b) {
            keep = true;
            quoted_to = quote_end(text, len, last_open) + 1;
        }
        if (keep) {
            std::memmove(text + out, text + a, b - a);
            out += b - a;
        }
        a = b;
    }
    return out;
}

}  // namespace quarnel
