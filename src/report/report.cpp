// Error report.
#include "report/report.h"

#include <cstring>

#include "base/output.h"
#include "lines/condense.h"
#include "rules/error_forms.h"
#include "rules/report_extent.h"

namespace quarnel {

int err_cnt;
report_fields last_report;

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

// Writes the place of an error whose message starts at message, as the groups and the line
// reference give it: the file name that starts at file, or the mark of none, the line number from
// the line reference, or the mark of none, and the colons after each.
static void print_place(const char* file, const char* lineref, const char* message, const char* end) {
    last_report.has_file = file != nullptr;
    if (file != nullptr)
        print_file_name(file, message);
    else
        write_out(no_filename, sizeof no_filename - 1);
    last_report.file_end = out_offset();
    write_out(":", 1);
    last_report.line_start = out_offset();
    last_report.has_line = lineref != nullptr;
    if (lineref != nullptr)
        print_word(end - lineref > 3 ? lineref + 3 : end);
    else
        write_out(no_linenumber, sizeof no_linenumber - 1);
    last_report.line_end = out_offset();
    write_out(":", 1);
    last_report.message = out_offset();
}

// Writes one report of the error line e of the text that ends at end: its place, from the line or
// from the groups and the line reference as its form's row says, the text of the row before the
// message, the message up to the line reference and on until the third newline, but never past
// end, and the report's own newline.
static void print_error_message(const error_line& e, const char* end) {
    const error_form_rule& rule = rule_of(e.form);
    const char* message = e.start + e.parts.message;
    const char* lineref = line_reference(message, end);
    if (rule.place == place_from::line) {
        last_report.has_file = last_report.has_line = true;
        write_out(e.start, e.parts.name_end);
        last_report.file_end = out_offset();
        write_out(":", 1);
        last_report.line_start = out_offset();
        write_out(e.start + e.parts.name_end + 1, e.parts.number_end - e.parts.name_end - 1);
        last_report.line_end = out_offset();
        write_out(":", 1);
        last_report.message = out_offset();
    } else {
        print_place(open_group_name(text, message, end), lineref, message, end);
    }
    write_out(rule.before_message, std::strlen(rule.before_message));
    write_out(message, message_end(message, lineref, end) - message);
    write_out("\n", 1);
    last_report.end = out_offset();
}

void analyse_log() {
    const std::size_t len = std::strlen(text);
    error_line e{};
    if (!find_error_line(text, 0, len, &e)) return;
    ++err_cnt;
    last_report.start = out_offset();
    print_error_message(e, text + len);
}

}  // namespace quarnel
