// Option words: the mode flags that their letters set, the words --help and --version, and the
// usage exit for a word that is not understood.
#ifndef QUARNEL_CONTROL_OPTIONS_H
#define QUARNEL_CONTROL_OPTIONS_H

namespace quarnel {

// How often the letters c and ! occurred in the option words; non-zero selects the mode.
extern unsigned char c_flag;
extern unsigned char u_flag;

// Interprets the option word argv[0]; returns the number of words it consumed, or 0 when a letter
// is not an option letter. The whole words --help and --version write their text to standard
// output and end the run with status 0.
int options(int argc, const char* const* argv);

// Writes the message for the option word that options refused, and the usage lines, to standard
// error, and ends the run with status 1.
[[noreturn]] void bad_option(const char* word);

}  // namespace quarnel

#endif
