// Standard output into a file, where its pieces go out in one gathering write.
#include "base/output.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quarnel {
namespace {

// Points standard output at a new file, in a process of its own, so that the output's first piece
// asks what it writes to.
void to_file() {
    char name[] = "/tmp/quarnel-output-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || dup2(fd, 1) < 0) std::_Exit(2);
    unlink(name);
}

// An empty write before a flush, with nothing else waiting, is no write error. The child is a
// fork, which an emulator runs as it runs the tests; a death test's suite runs before the others,
// so that no write has yet asked what standard output is.
TEST(OutputDeathTest, EmptyWriteAloneFlushes) {
    EXPECT_EXIT(
        {
            to_file();
            write_out("", 0);
            flush_out();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace quarnel

#endif
