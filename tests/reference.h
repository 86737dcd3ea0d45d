// The condensed text built the plain way, one logical line at a time through get_line, against
// which the tests and the fuzzer check the condenser's fast path.
#ifndef QUARNEL_TESTS_REFERENCE_H
#define QUARNEL_TESTS_REFERENCE_H

#include <cstdio>
#include <cstring>
#include <string>

#include "condense.h"

// Condenses in line by line, starting from an empty text, and returns the text.
inline std::string reference_text(std::FILE* in) {
    std::FILE* none = std::fopen("/dev/null", "r");
    quarnel::condense_log(none);
    std::fclose(none);
    int error_seen = 0;
    int skip = 0;
    while (quarnel::get_line(in) != 0) {
        if (std::strstr(quarnel::line, "full \\hbox") != nullptr) skip = 2;
        if (quarnel::is_error_line(quarnel::line, std::strlen(quarnel::line))) error_seen = 1;
        if (skip > 0) {
            --skip;
            continue;
        }
        quarnel::add_line_to_text(error_seen);
    }
    // The text ends where the zero is appended.
    quarnel::add_char_to_text('\0', 1);
    return quarnel::text;
}

#endif
