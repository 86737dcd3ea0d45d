// Error report.
#include "report/report.h"

#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "reading/condense.h"
#include "reading/error_lines.h"

namespace quarnel {

int err_cnt;

// The whitespace of the default locale; bytes from 128 up are never whitespace.
static constexpr char whitespace[] = " \t\n\v\f\r";
static constexpr char no_filename[] = "<NO FILENAME>";
static constexpr char no_linenumber[] = "<NO LINENUMBER>";
// The message runs on past the line reference until this many newlines are written.
static constexpr int context_newlines = 3;

void print_word(const char* position) {
    write_out(position, std::strcspn(position, whitespace));
}

// Writes the file name that starts at file. A name in double quotes, as some engines write a name
// with a blank in it, is written without its quotes and without the line ends where the
// typesetter broke the file-open line, when its closing quote stands before the message.
static void print_file_name(const char* file, const char* message) {
    const void* close = *file == '"' && file + 1 < message ? std::memchr(file + 1, '"', message - file - 1) : nullptr;
    if (close == nullptr) {
        print_word(file);
        return;
    }
    for (const char* p = file + 1; p < close;) {
        const void* nl = std::memchr(p, '\n', static_cast<const char*>(close) - p);
        const char* stop = nl != nullptr ? static_cast<const char*>(nl) : static_cast<const char*>(close);
        write_out(p, stop - p);
        p = stop + (nl != nullptr ? 1 : 0);
    }
}

// Writes the message from its start up to the line reference, and on until the third newline has
// been written, but never past end; then the report's own newline.
static void print_message(const char* message, const char* lineref, const char* end) {
    int newlines = 0;
    const char* p = message;
    while (p < end && ((lineref != nullptr && p < lineref) || newlines < context_newlines)) {
        if (*p == '\n') ++newlines;
        ++p;
    }
    write_out(message, p - message);
    write_out("\n", 1);
}

void print_error_message(const char* file, const char* lineref, const char* message) {
    const char* end = text + std::strlen(text);
    if (file != nullptr)
        print_file_name(file, message);
    else
        write_out(no_filename, sizeof no_filename - 1);
    write_out(":", 1);
    if (lineref != nullptr)
        print_word(end - lineref > 3 ? lineref + 3 : end);
    else
        write_out(no_linenumber, sizeof no_linenumber - 1);
    write_out(":", 1);
    print_message(message, lineref, end);
}

// The start of the first line in text[0..limit) in the file:line form, with its fields in *parts,
// or nullptr. Only a colon and a blank after a digit can end such a line's number, so the lines
// are looked at from there.
static const char* first_file_line(const char* limit, file_line* parts) {
    for (const char* p = text; p < limit;) {
        const char* colon = find_bytes(p, static_cast<std::size_t>(limit - p), ": ", 2);
        if (colon == nullptr) return nullptr;
        if (colon > text && colon[-1] >= '0' && colon[-1] <= '9') {
            const char* nl = find_last(text, '\n', static_cast<std::size_t>(colon - text));
            const char* start = nl != nullptr ? nl + 1 : text;
            if (is_file_line(start, colon + 2 - start, parts)) return start;
        }
        p = colon + 1;
    }
    return nullptr;
}

void analyse_log() {
    const std::size_t len = std::strlen(text);
    const char* end = text + len;
    // The first line that begins with "!"; one at the very start of the text has no newline
    // before it and counts too.
    const char* bang = nullptr;
    if (text[0] == '!') {
        bang = text;
    } else if (const char* nl = find_bytes(text, len, "\n!", 2)) {
        bang = nl + 1;
    }
    file_line parts{};
    if (const char* fl = first_file_line(bang != nullptr ? bang : end, &parts)) {
        // The file and the line stand in the error line itself.
        ++err_cnt;
        const char* message = fl + parts.number_end + 1;
        const char* lineref = find_bytes(message, static_cast<std::size_t>(end - message), "\nl", 2);
        write_out(fl, parts.name_end);
        write_out(":", 1);
        write_out(fl + parts.name_end + 1, parts.number_end - parts.name_end - 1);
        write_out(":", 1);
        print_message(message, lineref, end);
        return;
    }
    if (bang == nullptr) return;
    ++err_cnt;
    const char* message = bang + 1;
    const char* open = find_last(text, '(', static_cast<std::size_t>(message - text) + 1);
    const char* file = open != nullptr ? open + 1 : nullptr;
    const char* lineref = find_bytes(message, static_cast<std::size_t>(end - message), "\nl", 2);
    print_error_message(file, lineref, message);
}

}  // namespace quarnel
