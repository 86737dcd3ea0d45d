// How far a report reads the condensed text.
#include "rules/report_extent.h"

#include <cstddef>

#include "base/chars.h"
#include "base/port.h"

namespace quarnel {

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

const char* open_group_name(const char* text, const char* message, const char* end) {
    const char* open = find_last(text, '(', static_cast<std::size_t>((message < end ? message + 1 : end) - text));
    return open != nullptr ? open + 1 : nullptr;
}

const char* line_number_end(const char* lineref, const char* end) {
    // The word starts three bytes after the reference's newline, after the "l" and the byte after.
    const char* p = end - lineref > 3 ? lineref + 3 : end;
    while (p < end && !is_space(*p)) ++p;
    return p;
}

}  // namespace quarnel
