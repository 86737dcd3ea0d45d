// Feeds arbitrary bytes through the line reader, the condenser and the report, in all three
// modes, and in one of them, which the input's size chooses, through reads of a few bytes each
// too, and checks what each writes against the reference reading. Built as a libFuzzer target
// with clang, and as a replayer of saved inputs otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "in_process.h"
#include "reference.h"

// Inputs larger than this could fill the condensed text, whose overflow ends the process.
static constexpr std::size_t max_input = 900000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > max_input) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const Mode modes[] = {Mode::unwrap, Mode::condensed, Mode::report};
    for (const Mode mode : modes) {
        const Outcome want = reference_run(mode, input);
        for (const Feed feed : {Feed::whole, Feed::short_reads}) {
            if (feed == Feed::short_reads && mode != modes[size % 3]) continue;
            const Outcome got = run_in_process(mode, input, feed);
            if (got.out != want.out || got.status != want.status) {
                std::fprintf(stderr, "mode %d%s: the output differs from the reference's\n", static_cast<int>(mode),
                             feed == Feed::short_reads ? ", short reads" : "");
                std::abort();
            }
        }
    }
    return 0;
}

#if !defined(QUARNEL_LIBFUZZER)
// Replays the files named on the command line.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (f == nullptr) {
            std::fprintf(stderr, "fuzz_replay: cannot open %s\n", argv[i]);
            return 2;
        }
        std::string bytes;
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
#endif
