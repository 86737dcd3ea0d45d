// Feeds arbitrary bytes through the line reader, the condenser and the report, in all three
// modes, on an in-memory stream, and checks the condensed text against the one built line by
// line. Built as a libFuzzer target with clang, and as a replayer of saved inputs otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "condense.h"
#include "reference.h"
#include "report.h"

// Inputs larger than this could fill the condensed text, whose overflow ends the process.
static constexpr std::size_t max_input = 900000;

static std::FILE* open_bytes(const std::uint8_t* data, std::size_t size, std::string& copy) {
    copy.assign(reinterpret_cast<const char*>(data), size);
    copy.push_back('\0');
    return size > 0 ? fmemopen(&copy[0], size, "r") : std::fopen("/dev/null", "r");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The modes write to standard output; nothing of it is looked at.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > max_input) return 0;
    std::string copy;

    std::FILE* in = open_bytes(data, size, copy);
    quarnel::unwrap_log(in);
    std::fclose(in);

    in = open_bytes(data, size, copy);
    quarnel::condense_log(in);
    std::fclose(in);
    const std::string fast = quarnel::text;
    quarnel::analyse_log();
    quarnel::err_cnt = 0;

    in = open_bytes(data, size, copy);
    const bool same = fast == reference_text(in);
    std::fclose(in);
    if (!same) std::abort();
    return 0;
}

#if !defined(QUARNEL_LIBFUZZER)
// Replays the files named on the command line.
int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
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
