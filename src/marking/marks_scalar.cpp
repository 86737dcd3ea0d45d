// The byte marking in plain C++, for any processor.
#include "marking/kernels.h"

namespace quarnel {

template <typename Patterns>
static unsigned mark_scalar(const char* bytes, std::size_t chunks, std::uint64_t* const* rows) {
    constexpr std::size_t n = count_of<Patterns>;
    std::uint64_t* bits[row_count];
    rows_in(rows, bits);
    std::uint64_t any = 0;
    std::uint64_t high = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const char* p = bytes + c * chunk_size;
        for (std::size_t k = 0; k < n; ++k) {
            const pattern& w = Patterns::set[k];
            std::uint64_t found = 0;
            for (std::size_t i = 0; i < chunk_size; ++i)
                found |= static_cast<std::uint64_t>((p[i] | w.fold) == w.byte && (w.next == 0 || p[i + 1] == w.next))
                         << i;
            bits[w.row][c] = found;
        }
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < chunk_size; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            found |= static_cast<std::uint64_t>(rare_table[b & 15] == b) << i;
        }
        bits[row_rare][c] = found;
        if constexpr (Patterns::high) {
            std::uint64_t upper = 0;
            for (std::size_t i = 0; i < chunk_size; ++i)
                upper |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]) >> 7) << i;
            bits[row_high][c] = upper;
            high |= upper;
        }
        any |= found;
    }
    return (any != 0 ? marked_rare : 0) | (high != 0 ? marked_high : 0);
}

const kernel scalar_kernel = {
    "scalar",
    {mark_scalar<line_patterns>, mark_scalar<condense_patterns>, mark_scalar<with_high<line_patterns>>,
     mark_scalar<with_high<condense_patterns>>},
    drop_pair_crs_with<scalar_pair_ops>,
};

}  // namespace quarnel
