// The report mode.
#include "control/report_mode.h"

#include <cstddef>

#include "base/output.h"
#include "base/port.h"
#include "lines/condense.h"
#include "marking/blocks.h"
#include "report/report.h"
#include "rules/error_forms.h"
#include "rules/report_extent.h"

namespace quarnel {

// The watch over the text of one input once an error line is in it, after which it is only
// appended to: where the search for the first error line goes on, and that line's message, line
// reference and how far the walk of its message has come, as offsets into the text. The text's
// bytes move when it keeps only what a report can use, and the watch then starts again.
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

// Whether the report of the text t is complete: no more text can change it. Each call goes on
// where the last one stopped.
static bool report_complete(watch_state& w, const condensed_text& t) {
    const char* bytes = t.bytes;
    const std::size_t len = t.len;
    if (!w.error_found) {
        error_line e{};
        if (!find_error_line(bytes, w.scanned, len, &e) || e.stop == bytes + len) {
            // The search goes on at the line that no newline ends yet.
            const char* last = find_last(bytes + w.scanned, '\n', len - w.scanned);
            if (last != nullptr) w.scanned = static_cast<std::size_t>(last - bytes) + 1;
            return false;
        }
        w.error_found = true;
        w.message = w.reference_from = w.walked = static_cast<std::size_t>(e.start - bytes) + e.parts.message;
    }
    if (!w.reference_found) {
        const char* r = line_reference(bytes + w.reference_from, bytes + len);
        if (r == nullptr) {
            // A newline that ends the text may begin the reference in the next text.
            if (len > w.reference_from + 1) w.reference_from = len - 1;
            return false;
        }
        w.reference_found = true;
        w.reference = static_cast<std::size_t>(r - bytes);
    }
    while (w.walked < len && (w.walked < w.reference || w.newlines < context_newlines)) {
        if (bytes[w.walked] == '\n') ++w.newlines;
        ++w.walked;
    }
    if (w.walked < w.reference || w.newlines < context_newlines) return false;
    // The line number is the word three bytes after the reference's newline.
    return line_number_end(bytes + w.reference, bytes + len) < bytes + len;
}

bool report_input(std::FILE* stream) {
    begin_condensing(stream, true);
    watch_state watch{};
    unsigned kept = 0;
    bool complete = false;
    for (;;) {
        const condensed_text t = condensed();
        if (t.kept != kept) {
            watch = watch_state{};
            kept = t.kept;
        }
        if (t.error_seen && report_complete(watch, t)) {
            complete = true;
            break;
        }
        if (!condense_more()) break;
    }
    end_condensing();
    const int before = err_cnt;
    analyse_log();
    if (err_cnt == before) return false;
    // The reader has the report while the writer of a pipe still writes.
    flush_out();
    if (complete) drain_input(stream);
    return true;
}

}  // namespace quarnel
