/* Reads the file named on the command line into a buffer of quarnel's block size (block_size in
   src/marking/blocks.h) and discards it: the least that any program reading the file with read(2)
   in such blocks must spend, to set quarnel's figures against. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static char buffer[1 << 18];
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0)
        return 2;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        ;
    return n < 0;
}
