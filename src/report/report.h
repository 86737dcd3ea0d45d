// Error report: the first error of the condensed text restated as file:line:message.
#ifndef QUARNEL_REPORT_REPORT_H
#define QUARNEL_REPORT_REPORT_H

namespace quarnel {

// The number of inputs in which an error line was found.
extern int err_cnt;

// Writes the report of the first error line in text, if there is one, and counts it in err_cnt.
void analyse_log();

}  // namespace quarnel

#endif
