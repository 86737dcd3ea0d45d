// Texts made up of pieces, for the tests that hold a rule to a plainer one: the same texts on every
// run and platform, from a seed.
#ifndef QUARNEL_TESTS_CHECK_MADE_UP_H
#define QUARNEL_TESTS_CHECK_MADE_UP_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel {

class made_up_texts {
public:
    explicit made_up_texts(std::uint32_t seed) : seed_(seed) {}

    // The next number of a linear congruential sequence, from 0 to 32767.
    unsigned next() {
        seed_ = seed_ * 1103515245 + 12345;
        return (seed_ >> 16) & 0x7fff;
    }

    // A text of fewer than most pieces, each taken at random.
    template <std::size_t n>
    std::string text(const char* const (&pieces)[n], std::size_t most) {
        std::string made;
        const std::size_t count = next() % most;
        for (std::size_t k = 0; k < count; ++k) made += pieces[next() % n];
        return made;
    }

private:
    std::uint32_t seed_;
};

}  // namespace quarnel

#endif
