// Reads the file named on the command line as read_loop does, and marks each block as quarnel
// marks the blocks of the mode named after it ("-!" for its line marks, else those of the report
// and -c), and nothing more: the least that quarnel's design must spend before it looks at a line.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "marking/blocks.h"
#include "marking/marks.h"

using namespace quarnel;

static constexpr std::size_t buffer_size = block_size;
static constexpr std::size_t chunks_room = buffer_size / chunk_size + 1;
static char buffer[buffer_size + chunk_size + 1];
static std::uint64_t bits[row_count][chunks_room];

int main(int argc, char** argv) {
    const int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0) return 2;
    const mark_set set = argc > 2 && std::strcmp(argv[2], "-!") == 0 ? mark_set::lines : mark_set::condense;
    std::uint64_t* row[row_count];
    for (std::size_t r = 0; r < row_count; ++r) row[r] = bits[r];
    ssize_t n;
    while ((n = read(fd, buffer, buffer_size)) > 0) {
        const std::size_t len = static_cast<std::size_t>(n);
        const std::size_t chunks = (len + chunk_size - 1) / chunk_size;
        // The rest of the last chunk takes a byte that no pattern takes, as in quarnel.
        std::memset(buffer + len, 'x', chunks * chunk_size + 1 - len);
        mark_chunks(set, buffer, chunks, row);
    }
    return n < 0;
}
