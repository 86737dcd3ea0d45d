// What a report can use of the condensed text.
#include "lines/keep.h"

#include <cstring>

#include "base/port.h"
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

// The start of the line that holds text[at], no line start lying in [from, at) but after a LF.
static std::size_t line_start(const char* text, std::size_t from, std::size_t at) {
    const char* lf = find_last(text + from, '\n', at - from);
    return lf != nullptr ? static_cast<std::size_t>(lf - text) + 1 : from;
}

// The lines kept, gathered as runs of whole lines in the order of their starts: a run that begins
// in or just after the last one joins it, and the last one goes to its place in the text when the
// next begins further on.
struct kept_runs {
    char* text;
    std::size_t len;
    std::size_t out;  // the length of the text kept before the last run
    std::size_t from;
    std::size_t to;  // the last run, text[from, to); none while to is 0
};

// Moves the last run to its place.
static void flush_run(kept_runs& k) {
    if (k.to == 0) return;
    if (k.from != k.out) std::memmove(k.text + k.out, k.text + k.from, k.to - k.from);
    k.out += k.to - k.from;
}

// Keeps the lines from the one that holds text[at] to the one that holds text[through], which is
// at or after it: all of them to the end when through is len or more; at is at or after the start
// of the last run. Returns the offset that text[at] moves to.
static std::size_t add_run(kept_runs& k, std::size_t at, std::size_t through) {
    if (at >= k.to) {
        const std::size_t start = line_start(k.text, k.to, at);
        if (start > k.to || k.to == 0) {
            flush_run(k);
            k.from = start;
        }
        k.to = start;
    }
    if (through >= k.to) k.to = through >= k.len ? k.len : line_end(k.text, k.len, through);
    return at - (k.from - k.out);
}

std::size_t keep_for_report(char* text, std::size_t len, std::uint32_t* group_starts, std::size_t groups,
                            bool error_seen) {
    if (len == 0) return 0;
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
    // The runs that are kept besides the groups' lines, in the order of their starts: the error
    // line and what its report shows, the line of the last "(" and the quoted name after it, and
    // the line being read, which no newline ends yet.
    struct run {
        std::size_t at, through;
    };
    run others[3];
    std::size_t count = 0;
    const auto put = [&](std::size_t at, std::size_t through) {
        std::size_t i = count++;
        for (; i > 0 && others[i - 1].at > at; --i) others[i] = others[i - 1];
        others[i] = {at, through};
    };
    if (found && keep_to > error_at) put(error_at, keep_to - 1);
    if (last_open < len) put(last_open, quote_end(text, len, last_open));
    if (text[len - 1] != '\n') put(len - 1, len - 1);
    kept_runs kept{text, len, 0, 0, 0};
    std::size_t next = 0;
    // The lines that the "(" of the open groups stand on, with a quoted name after one of them up
    // to its closing quote, and their offsets moved with them.
    for (std::size_t g = 0; !error_seen && g < groups; ++g) {
        const std::size_t q = group_starts[g];
        for (; next < count && others[next].at <= q; ++next) add_run(kept, others[next].at, others[next].through);
        group_starts[g] = static_cast<std::uint32_t>(add_run(kept, q, quote_end(text, len, q)));
    }
    for (; next < count; ++next) add_run(kept, others[next].at, others[next].through);
    flush_run(kept);
    return kept.out;
}

}  // namespace quarnel
