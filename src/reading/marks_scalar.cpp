// The byte marking in plain C++, for any processor.
#include "reading/kernels.h"

namespace quarnel {

// Marks one byte at a time, gathering each pattern's matches in a chunk into one word with byte i
// at bit i, and returns whether any byte equalled its entry in unmarked_table.
template <typename Patterns>
static bool mark_scalar(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    constexpr std::size_t n = count_of<Patterns>;
    std::uint64_t* bits[n];
    rows_in<Patterns>(rows, bits);
    bool unmarked = false;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        for (std::size_t k = 0; k < n; ++k) {
            const pattern& w = Patterns::set[k];
            std::uint64_t found = 0;
            // The following byte is read only after a first match; at the chunk's last byte it
            // belongs to the next chunk.
            for (std::size_t i = 0; i < chunk_size; ++i)
                found |= static_cast<std::uint64_t>((p[i] | w.fold) == w.byte && (w.next == 0 || p[i + 1] == w.next))
                         << i;
            bits[k][c] = found;
        }
        // A byte 0x2d is compared with entry 13 alone, its low four bits.
        for (std::size_t i = 0; Patterns::unmarked && i < chunk_size; ++i)
            unmarked |= unmarked_table[static_cast<unsigned char>(p[i]) & 15] == static_cast<unsigned char>(p[i]);
    }
    return unmarked;
}

const kernel scalar_kernel = {
    "scalar",
    {mark_scalar<line_patterns>, mark_scalar<condense_patterns>, mark_scalar<pair_patterns>},
    drop_pair_crs_with<scalar_pair_ops>,
};

}  // namespace quarnel
