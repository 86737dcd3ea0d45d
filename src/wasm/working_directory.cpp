// Where a WebAssembly build of the program starts: the host's working directory.
//
// A WASI module has no working directory of its own: the C library resolves a relative name from
// "/", and the host gives the whole of its file system as the one directory "/". The host names
// its working directory in QUARNEL_WORKING_DIRECTORY, and the program moves there before main
// runs, so that a relative name means what it means to the user's shell.
#include <cstdlib>

#include <unistd.h>

namespace quarnel {

__attribute__((constructor)) static void enter_working_directory() {
    if (const char* dir = std::getenv("QUARNEL_WORKING_DIRECTORY")) (void)chdir(dir);
}

}  // namespace quarnel
