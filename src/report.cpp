// Error report.
#include "report.h"

#include <cstring>

#include "condense.h"
#include "run.h"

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

void print_error_message(const char* file, const char* lineref, const char* message) {
    const char* end = text + std::strlen(text);
    if (file != nullptr)
        print_word(file);
    else
        write_out(no_filename, sizeof no_filename - 1);
    write_out(":", 1);
    if (lineref != nullptr)
        print_word(end - lineref > 3 ? lineref + 3 : end);
    else
        write_out(no_linenumber, sizeof no_linenumber - 1);
    write_out(":", 1);
    int newlines = 0;
    const char* p = message;
    while (p < end && ((lineref != nullptr && p < lineref) || newlines < context_newlines)) {
        if (*p == '\n') ++newlines;
        ++p;
    }
    write_out(message, p - message);
    write_out("\n", 1);
}

void analyse_log() {
    const std::size_t len = std::strlen(text);
    const char* message;
    // An error line at the very start of the text has no newline before it and counts too.
    if (text[0] == '!') {
        message = text + 1;
    } else {
        const void* nl = memmem(text, len, "\n!", 2);
        if (nl == nullptr) return;
        message = static_cast<const char*>(nl) + 2;
    }
    ++err_cnt;
    const void* open = memrchr(text, '(', message - text + 1);
    const char* file = open != nullptr ? static_cast<const char*>(open) + 1 : nullptr;
    const void* lineref = memmem(message, text + len - message, "\nl", 2);
    print_error_message(file, static_cast<const char*>(lineref), message);
}

}  // namespace quarnel
