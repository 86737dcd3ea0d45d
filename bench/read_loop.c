/* Reads the file named on the command line into a 64 KiB buffer and discards it: the least that any
   program reading the file with read(2) must spend, to set quarnel's figures against. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static char buffer[1 << 16];
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0)
        return 2;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        ;
    return n < 0;
}
