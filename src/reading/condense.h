// The condensed text: a transcript's logical lines without the file groups closed before its
// first error line and without its box warnings.
#ifndef QUARNEL_READING_CONDENSE_H
#define QUARNEL_READING_CONDENSE_H

#include <cstddef>
#include <cstdio>

namespace quarnel {

constexpr std::size_t text_size = 1000000;

// The condensed text of the last input condensed, a terminated string.
extern char text[text_size + 1];

// Reads all of stream and leaves its condensed text in text.
void condense_log(std::FILE* stream);

}  // namespace quarnel

#endif
