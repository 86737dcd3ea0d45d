// The condensed text: a transcript's logical lines without the file groups closed before its
// first error line and without its box warnings.
#ifndef QUARNEL_LINES_CONDENSE_H
#define QUARNEL_LINES_CONDENSE_H

#include <cstddef>
#include <cstdio>

namespace quarnel {

// The most characters that the condensed display shows, and that a report keeps of the text.
constexpr std::size_t text_size = 1000000;

// The condensed text of the last input condensed, a terminated string once end_condensing has
// run.
extern char text[];

// Reads stream and leaves its condensed text in text, for the condensed display.
void condense_log(std::FILE* stream);

// The steps of condense_log, for a reader that stops once it has what it needs. For a report, the
// text keeps only what a report can use whenever it is full.
void begin_condensing(std::FILE* stream, bool for_report);

// Condenses the next lines of the stream that begin_condensing was given, all of them up to the
// first error line while there is none in the text, for a reader that has nothing to do before
// it; false at the input's end.
bool condense_more();

// Terminates the text.
void end_condensing();

// The text condensed so far: its bytes and length, whether an error line is in it, after which it
// is only appended to, and how often it has been made to keep only what a report can use, which
// moves its bytes.
struct condensed_text {
    const char* bytes;
    std::size_t len;
    bool error_seen;
    unsigned kept;
};
condensed_text condensed();

}  // namespace quarnel

#endif
