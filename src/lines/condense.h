// The condensed text: a transcript's logical lines without the file groups closed before its
// first error line and without its box warnings.
#ifndef QUARNEL_LINES_CONDENSE_H
#define QUARNEL_LINES_CONDENSE_H

#include <cstddef>
#include <cstdio>

namespace quarnel {

// The most characters that the condensed display shows, and that a report keeps of the text.
constexpr std::size_t text_size = 1000000;

// The condensed text of the last input condensed, a terminated string.
extern char text[];

// Reads stream and leaves its condensed text in text. For a report, the text keeps only what a
// report can use, and the reading stops once the report is complete; returns whether it stopped
// so, before the end of the input.
bool condense_log(std::FILE* stream, bool for_report);

}  // namespace quarnel

#endif
