// The classes of bytes that the reader, the condenser and the report tell apart, in one place.
#ifndef QUARNEL_BASE_CHARS_H
#define QUARNEL_BASE_CHARS_H

namespace quarnel {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whitespace of the default locale, which ends a report's words: blank, tab, LF, VT, FF and
// CR. No byte from 0x80 up is whitespace.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace quarnel

#endif
