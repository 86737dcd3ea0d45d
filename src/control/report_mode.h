// The report mode: an input condensed only as far as its first error's report needs, then reported.
#ifndef QUARNEL_CONTROL_REPORT_MODE_H
#define QUARNEL_CONTROL_REPORT_MODE_H

#include <cstdio>

namespace quarnel {

// Condenses stream until its first error's report is complete or the input ends, writes the
// report when there is one, and returns whether there was. A file is then read no further, and a
// pipe or a terminal is read on to its end, after the report has gone out, so that its writer is
// never cut off.
bool report_input(std::FILE* stream);

}  // namespace quarnel

#endif
