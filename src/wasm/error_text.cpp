// The words of a WebAssembly build for the host's errors.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/port.h"

namespace quarnel {

// The texts of the GNU C library, which the native program prints on Linux, where the C library of
// this build has texts of its own.
struct error_words {
    int number;
    const char* text;
};
static constexpr error_words gnu_words[] = {
    {EADDRINUSE, "Address already in use"},
    {EADDRNOTAVAIL, "Cannot assign requested address"},
    {EBUSY, "Device or resource busy"},
    {ECHILD, "No child processes"},
    {ECONNABORTED, "Software caused connection abort"},
    {EDEADLK, "Resource deadlock avoided"},
    {EDOM, "Numerical argument out of domain"},
    {EDQUOT, "Disk quota exceeded"},
    {EHOSTUNREACH, "No route to host"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character"},
    {EINPROGRESS, "Operation now in progress"},
    {EIO, "Input/output error"},
    {EISCONN, "Transport endpoint is already connected"},
    {ELOOP, "Too many levels of symbolic links"},
    {EMFILE, "Too many open files"},
    {EMSGSIZE, "Message too long"},
    {ENAMETOOLONG, "File name too long"},
    {ENETRESET, "Network dropped connection on reset"},
    {ENETUNREACH, "Network is unreachable"},
    {ENOMEM, "Cannot allocate memory"},
    {ENOTCONN, "Transport endpoint is not connected"},
    {ENOTSOCK, "Socket operation on non-socket"},
    {ENOTSUP, "Operation not supported"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EOWNERDEAD, "Owner died"},
    {ERANGE, "Numerical result out of range"},
    {ESPIPE, "Illegal seek"},
    {ETIMEDOUT, "Connection timed out"},
    {EXDEV, "Invalid cross-device link"},
};

const char* error_text(int e) {
    const error_words* w = std::find_if(std::begin(gnu_words), std::end(gnu_words),
                                        [e](const error_words& g) { return g.number == e; });
    return w != std::end(gnu_words) ? w->text : std::strerror(e);
}

}  // namespace quarnel
