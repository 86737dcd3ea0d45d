// Runs the program's reading, condensing and report in this process, over one input held in
// memory, with what they write to standard output caught.
#ifndef QUARNEL_TESTS_IN_PROCESS_H
#define QUARNEL_TESTS_IN_PROCESS_H

#include <string>

#include "reference.h"

// How the input reaches the reader: from memory, whose reads give all that is asked for, or
// through a pipe whose reads give a few bytes each, as a slow writer's do.
enum class Feed { whole, short_reads };

// What the modules write for input in mode, and the status the run would end with. Inputs whose
// condensed text overflows end the process and must not be given.
Outcome run_in_process(Mode mode, const std::string& input, Feed feed = Feed::whole);

#endif
