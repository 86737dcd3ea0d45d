// Loaded into the binary under test with LD_PRELOAD: each read of standard input gives at most
// QUARNEL_READ_CAP bytes, as a pipe may when its writer is slow, so that the reader meets every
// split a pipe can make, wherever it falls.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace {

using read_function = ssize_t (*)(int, void*, std::size_t);

std::size_t cap() {
    static const char* const words = std::getenv("QUARNEL_READ_CAP");
    static const std::size_t n = words != nullptr ? std::strtoul(words, nullptr, 10) : 0;
    return n;
}

std::size_t capped(int fd, std::size_t n) { return fd == 0 && cap() != 0 && n > cap() ? cap() : n; }

}  // namespace

extern "C" ssize_t read(int fd, void* bytes, std::size_t n) {
    static const auto real = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
    return real(fd, bytes, capped(fd, n));
}

// The name that a fortified build calls read by.
extern "C" ssize_t __read_chk(int fd, void* bytes, std::size_t n, std::size_t /*room*/) {
    return read(fd, bytes, n);
}
