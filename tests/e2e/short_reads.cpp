// Loaded into the binary under test with LD_PRELOAD: each read of standard input gives at most
// QUARNEL_READ_CAP bytes, as a pipe may when its writer is slow, so that the reader meets every
// split a pipe can make, wherever it falls; and with QUARNEL_READ_FAIL_AT set to n, standard input
// gives its first n bytes and then fails with EIO, as a failing disk or pipe does, and the first
// failed read creates the file that QUARNEL_READ_FAILED names, so that a test knows it came.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

using read_function = ssize_t (*)(int, void*, std::size_t);

std::size_t setting(const char* name) {
    const char* words = std::getenv(name);
    return words != nullptr ? std::strtoul(words, nullptr, 10) : 0;
}

std::size_t cap() {
    static const std::size_t n = setting("QUARNEL_READ_CAP");
    return n;
}

std::size_t capped(int fd, std::size_t n) { return fd == 0 && cap() != 0 && n > cap() ? cap() : n; }

// The bytes that standard input gives before it fails, or nullptr where it never fails.
const std::size_t* fail_at() {
    static const std::size_t n = setting("QUARNEL_READ_FAIL_AT");
    static const bool fails = std::getenv("QUARNEL_READ_FAIL_AT") != nullptr;
    return fails ? &n : nullptr;
}

std::size_t given;

}  // namespace

extern "C" ssize_t read(int fd, void* bytes, std::size_t n) {
    static const auto real = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
    n = capped(fd, n);
    if (fd == 0 && fail_at() != nullptr) {
        const std::size_t left = *fail_at() - given;
        if (left == 0) {
            static bool told;
            if (!told) {
                told = true;
                if (const char* flag = std::getenv("QUARNEL_READ_FAILED")) close(open(flag, O_WRONLY | O_CREAT, 0644));
            }
            errno = EIO;
            return -1;
        }
        if (n > left) n = left;
        const ssize_t got = real(fd, bytes, n);
        if (got > 0) given += static_cast<std::size_t>(got);
        return got;
    }
    return real(fd, bytes, n);
}

// The name that a fortified build calls read by.
extern "C" ssize_t __read_chk(int fd, void* bytes, std::size_t n, std::size_t /*room*/) {
    return read(fd, bytes, n);
}
