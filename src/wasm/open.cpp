// How a WebAssembly build of the program opens its inputs: through its host.
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>
#include <wasi/libc-nocwd.h>

#include "base/port.h"

namespace quarnel {

// A WASI module has no working directory of its own: the C library keeps one as text and joins to
// it every name that does not begin with "/". That text cannot name every folder (a folder's name
// that is not UTF-8 reaches it with U+FFFD in it), and on Windows a name such as C:\doc.log is
// whole already. So the host gives its working directory as a descriptor, named in
// QUARNEL_WORKING_DIRECTORY_FD, and opens each name in it as the host process opens a name of its
// own. Under a runtime that gives none, the C library resolves the names.
std::FILE* open_for_reading(const char* name) {
    const char* dir = std::getenv("QUARNEL_WORKING_DIRECTORY_FD");
    if (dir == nullptr) return std::fopen(name, "r");
    const int fd = __wasilibc_nocwd_openat_nomode(static_cast<int>(std::strtol(dir, nullptr, 10)), name, O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "r");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace quarnel
