// What a report can use of the condensed text.
#include "lines/keep.h"

#include <cstring>

#include "base/chars.h"
#include "base/port.h"

namespace quarnel {

// A report shows the message on past the line reference until this many newlines are written.
static constexpr int context_newlines = 3;

const char* message_start(const char* start, const char* stop, error_form form) {
    switch (form) {
    case error_form::file_line: {
        file_line parts{};
        is_file_line(start, static_cast<std::size_t>(stop - start), &parts);
        return start + parts.number_end + 1;
    }
    // A Lua error's or a driver's whole line is its message.
    case error_form::lua:
    case error_form::driver: return start;
    default: return start + 1;
    }
}

const char* line_reference(const char* message, const char* end) {
    return find_bytes(message, static_cast<std::size_t>(end - message), "\nl", 2);
}

const char* message_end(const char* message, const char* lineref, const char* end) {
    int newlines = 0;
    const char* p = message;
    while (p < end && ((lineref != nullptr && p < lineref) || newlines < context_newlines)) {
        if (*p == '\n') ++newlines;
        ++p;
    }
    return p;
}

// The end of the line that holds text[at]: just after its newline, or len.
static std::size_t line_end(const char* text, std::size_t len, std::size_t at) {
    const void* nl = std::memchr(text + at, '\n', len - at);
    return nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) + 1 : len;
}

// The first error line that a newline ends, as its start, or len; its form in *form.
static std::size_t first_error_line(const char* text, std::size_t len, error_form* form) {
    for (std::size_t a = 0; a < len;) {
        const std::size_t b = line_end(text, len, a);
        if (text[b - 1] != '\n') break;
        *form = error_line_form(text + a, b - 1 - a);
        if (*form != error_form::none) return a;
        a = b;
    }
    return len;
}

// How far the report of the error line at start, of form, reads the text: past its message and
// the word of its line number; len while the text does not hold them whole.
static std::size_t report_end(const char* text, std::size_t len, std::size_t start, error_form form) {
    const char* end = text + len;
    const char* message = message_start(text + start, text + line_end(text, len, start) - 1, form);
    const char* lineref = line_reference(message, end);
    if (lineref == nullptr || lineref + 3 >= end) return len;
    const char* stop = message_end(message, lineref, end);
    const char* word = lineref + 3;
    while (word < end && !is_space(*word)) ++word;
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
    error_form form = error_form::none;
    const std::size_t error_at = first_error_line(text, len, &form);
    // The lines from error_at up to keep_to show the error.
    const std::size_t keep_to = error_at < len ? report_end(text, len, error_at, form) : len;
    // After an error line, the file of the report is named by the last "(" before it (none of a
    // file:line line, which names its own), or, while no error line stands in the text, the last.
    std::size_t last_open = len;
    if (error_seen && form != error_form::file_line) {
        std::size_t limit = len;
        if (error_at < len) {
            const char* message = message_start(text + error_at, text + line_end(text, len, error_at) - 1, form);
            limit = static_cast<std::size_t>(message - text) + (form == error_form::bang ? 1 : 0);
        }
        const char* open = find_last(text, '(', limit);
        if (open != nullptr) last_open = static_cast<std::size_t>(open - text);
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

// The watch over the text of one input once it is only appended to: where the search for the
// first error line goes on, and that line's message, line reference and how far the walk of its
// message has come, as offsets into the text.
struct watch_state {
    std::size_t scanned;
    bool error_found;
    std::size_t message;
    std::size_t reference_from;
    bool reference_found;
    std::size_t reference;
    std::size_t walked;
    int newlines;
};
static watch_state watch;

void begin_watch() { watch = watch_state{}; }

bool report_complete(const char* text, std::size_t len) {
    while (!watch.error_found) {
        const void* nl = std::memchr(text + watch.scanned, '\n', len - watch.scanned);
        if (nl == nullptr) return false;
        const char* stop = static_cast<const char*>(nl);
        const error_form form = error_line_form(text + watch.scanned, static_cast<std::size_t>(stop - text) - watch.scanned);
        if (form != error_form::none) {
            watch.error_found = true;
            watch.message = static_cast<std::size_t>(message_start(text + watch.scanned, stop, form) - text);
            watch.reference_from = watch.walked = watch.message;
            watch.newlines = 0;
        }
        watch.scanned = static_cast<std::size_t>(stop - text) + 1;
    }
    if (!watch.reference_found) {
        const char* r = line_reference(text + watch.reference_from, text + len);
        if (r == nullptr) {
            // A newline that ends the text may begin the reference in the next text.
            if (len > watch.reference_from + 1) watch.reference_from = len - 1;
            return false;
        }
        watch.reference_found = true;
        watch.reference = static_cast<std::size_t>(r - text);
    }
    while (watch.walked < len && (watch.walked < watch.reference || watch.newlines < context_newlines)) {
        if (text[watch.walked] == '\n') ++watch.newlines;
        ++watch.walked;
    }
    if (watch.walked < watch.reference || watch.newlines < context_newlines) return false;
    // The line number is the word three bytes after the reference's newline.
    for (std::size_t p = watch.reference + 3; p < len; ++p)
        if (is_space(text[p])) return true;
    return false;
}

}  // namespace quarnel
