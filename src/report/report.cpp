// Error report.
#include "report/report.h"

#include <cstring>

#include "base/output.h"
#include "base/port.h"
#include "lines/condense.h"
#include "lines/error_lines.h"
#include "lines/keep.h"

namespace quarnel {

int err_cnt;

// The whitespace of the default locale; bytes from 128 up are never whitespace.
static constexpr char whitespace[] = " \t\n\v\f\r";
static constexpr char no_filename[] = "<NO FILENAME>";
static constexpr char no_linenumber[] = "<NO LINENUMBER>";

// Writes the characters from position up to the first whitespace or the end of the text.
static void print_word(const char* position) {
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
    write_out(message, message_end(message, lineref, end) - message);
    write_out("\n", 1);
}

// Writes the file name that starts at file, or the mark of none, the line number from the line
// reference, or the mark of none, and the colons after each: the place of an error whose message
// starts at message.
static void print_place(const char* file, const char* lineref, const char* message, const char* end) {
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
}

// Writes one report from the file-name start and the line reference (either may be nullptr) and
// the message start, all positions in text.
static void print_error_message(const char* file, const char* lineref, const char* message) {
    const char* end = text + std::strlen(text);
    print_place(file, lineref, message, end);
    print_message(message, lineref, end);
}

// The start of the first error line in text[0, end), with its form in *form and its end in *stop,
// or nullptr. An error line at the very start of the text counts too.
static const char* first_error_line(const char* end, error_form* form, const char** stop) {
    for (const char* start = text; start < end;) {
        const void* nl = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
        *stop = nl != nullptr ? static_cast<const char*>(nl) : end;
        *form = error_line_form(start, static_cast<std::size_t>(*stop - start));
        if (*form != error_form::none) return start;
        start = *stop + 1;
    }
    return nullptr;
}

// The innermost group open at p: just after the last "(" in text[0, p), or nullptr.
static const char* open_file(const char* p) {
    const char* open = find_last(text, '(', static_cast<std::size_t>(p - text));
    return open != nullptr ? open + 1 : nullptr;
}

void analyse_log() {
    const char* end = text + std::strlen(text);
    error_form form = error_form::none;
    const char* stop = end;
    const char* start = first_error_line(end, &form, &stop);
    if (start == nullptr) return;
    ++err_cnt;
    const char* message = message_start(start, stop, form);
    switch (form) {
    case error_form::file_line: {
        // The file and the line stand in the error line itself.
        file_line parts{};
        is_file_line(start, static_cast<std::size_t>(stop - start), &parts);
        write_out(start, parts.name_end);
        write_out(":", 1);
        write_out(start + parts.name_end + 1, parts.number_end - parts.name_end - 1);
        write_out(":", 1);
        print_message(message, line_reference(message, end), end);
        break;
    }
    case error_form::lua:
    case error_form::driver: {
        // A Lua error names a chunk of Lua code, and a driver's failure no place at all: the place
        // is TeX's, and the message is the whole error line.
        const char* lineref = line_reference(message, end);
        print_place(open_file(message), lineref, message, end);
        write_out(" ", 1);
        print_message(message, lineref, end);
        break;
    }
    default:
        // The "(" of a group that opens right after the "!" counts.
        print_error_message(open_file(message + 1), line_reference(message, end), message);
        break;
    }
}

}  // namespace quarnel
