// The scalar kernel marks what each row's rule says, byte by byte, and every marking kernel that
// this build and processor have gives its bits, and drops the CRs of CR LF pairs, on random blocks
// rich in the bytes that they look for. The kernels share one loop, so the rules, not the scalar
// kernel, are what holds that loop to the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/port.h"
#include "marking/kernels.h"

using quarnel::chunk_size;
using quarnel::kernel;

static std::vector<const kernel*> kernels_here() {
    std::vector<const kernel*> ks{&quarnel::scalar_kernel};
#if defined(QUARNEL_X86_64)
    ks.push_back(&quarnel::sse2_kernel);
    if (quarnel::cpu_has_avx2()) ks.push_back(&quarnel::avx2_kernel);
    if (quarnel::cpu_has_avx512()) ks.push_back(&quarnel::avx512_kernel);
#endif
#if defined(QUARNEL_AARCH64)
    ks.push_back(&quarnel::neon_kernel);
#endif
#if defined(QUARNEL_WASM_SIMD)
    ks.push_back(&quarnel::wasm_simd_kernel);
#endif
    return ks;
}

// Random bytes, most of them ones that some pattern or the rare search looks for, the rest of
// every value.
static std::string random_bytes(std::mt19937& rng, std::size_t n) {
    static const char wanted[] = "\n\n  ()\\h0123456789:;?>:\r\r!x";
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::string s(n, 'x');
    for (char& c : s) {
        const int p = pick(rng);
        c = p < 70 ? wanted[p % (sizeof wanted - 1)] : p < 80 ? '\0' : static_cast<char>(any_byte(rng));
    }
    return s;
}

// What each row marks, told byte by byte from the byte and the one after it, and the sets that
// mark it, a bit for each set in the order of mark_set.
struct row_rule {
    quarnel::mark_row row;
    const char* name;
    bool (*marks)(unsigned char byte, unsigned char next);
    unsigned sets;
};
static const row_rule row_rules[] = {
    {quarnel::row_lf, "LF", [](unsigned char b, unsigned char) { return b == '\n'; }, 0xf},
    {quarnel::row_two_blanks, "two blanks",
     [](unsigned char b, unsigned char n) { return b == ' ' && n == ' '; }, 0xf},
    {quarnel::row_paren, "parenthesis", [](unsigned char b, unsigned char) { return b == '(' || b == ')'; }, 0xa},
    {quarnel::row_box, "box", [](unsigned char b, unsigned char n) { return b == '\\' && n == 'h'; }, 0xa},
    {quarnel::row_digit_colon, "digit colon",
     [](unsigned char b, unsigned char n) { return b >= '0' && b <= '?' && n == ':'; }, 0xa},
    {quarnel::row_rare, "rare",
     [](unsigned char b, unsigned char) { return b == '\0' || b == '!' || b == '\r'; }, 0xf},
    {quarnel::row_high, "high", [](unsigned char b, unsigned char) { return b >= 0x80; }, 0xc},
};

TEST(MarkingKernels, SameBitsAsScalar) {
    const std::vector<const kernel*> ks = kernels_here();
    constexpr std::size_t max_chunks = 64;
    constexpr std::size_t rows = quarnel::row_count;
    static_assert(sizeof row_rules / sizeof row_rules[0] == rows, "a rule for each row");
    std::mt19937 rng(64);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t chunks = 1 + static_cast<std::size_t>(trial) % max_chunks;
        // The chunks and the byte after them that the look-ahead reads.
        std::string bytes = random_bytes(rng, chunks * chunk_size + 1);
        // Rare bytes in only some of the blocks, and bytes from 0x80 up in only some, so that both
        // answers of each come.
        if (trial % 3 == 0)
            for (char& c : bytes)
                if (c == '\0' || c == '!' || c == '\r') c = 'y';
        if (trial % 2 == 0)
            for (char& c : bytes)
                if (static_cast<unsigned char>(c) >= 0x80) c = 'z';
        const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
        for (int set = 0; set < 4; ++set) {
            // Rows that start as neither zero nor ones, so that a kernel must write every mask of
            // its set's rows, zero ones too, and leave the other rows alone, as the block reader
            // needs, whose rows keep the last block's masks.
            constexpr std::uint64_t unwritten = 0xa5a5a5a55a5a5a5a;
            std::vector<std::uint64_t> want(rows * max_chunks, unwritten), got(rows * max_chunks);
            std::uint64_t* want_rows[rows];
            std::uint64_t* got_rows[rows];
            for (std::size_t k = 0; k < rows; ++k) {
                want_rows[k] = &want[k * max_chunks];
                got_rows[k] = &got[k * max_chunks];
            }
            const unsigned want_found = quarnel::scalar_kernel.mark[set](bytes.data(), chunks, want_rows);
            // The scalar kernel's rows hold what their rules say, byte by byte, and the rows of
            // the other sets are left as they were.
            bool any = false;
            bool high = false;
            for (const row_rule& rule : row_rules) {
                const bool in_set = ((rule.sets >> set) & 1) != 0;
                for (std::size_t c = 0; c < max_chunks; ++c) {
                    std::uint64_t expected = unwritten;
                    if (in_set && c < chunks) {
                        expected = 0;
                        for (std::size_t j = 0; j < chunk_size; ++j) {
                            const std::size_t i = c * chunk_size + j;
                            expected |= static_cast<std::uint64_t>(rule.marks(u[i], u[i + 1])) << j;
                        }
                        any |= rule.row == quarnel::row_rare && expected != 0;
                        high |= rule.row == quarnel::row_high && expected != 0;
                    }
                    const std::uint64_t mask = want_rows[rule.row][c];
                    ASSERT_EQ(mask, expected) << "set " << set << ", trial " << trial << ", row " << rule.name
                                              << ", chunk " << c
                                              << ", bit " << quarnel::trailing_zeros(mask ^ expected);
                }
            }
            EXPECT_EQ((want_found & quarnel::marked_rare) != 0, any) << "set " << set << ", trial " << trial;
            EXPECT_EQ((want_found & quarnel::marked_high) != 0, high) << "set " << set << ", trial " << trial;
            for (const kernel* k : ks) {
                std::fill(got.begin(), got.end(), unwritten);
                const unsigned got_found = k->mark[set](bytes.data(), chunks, got_rows);
                EXPECT_EQ(got, want) << k->name << ", set " << set << ", trial " << trial;
                EXPECT_EQ(got_found, want_found) << k->name << ", set " << set << ", trial " << trial;
            }
        }
    }
}

TEST(MarkingKernels, SameDropsOfPairCrs) {
    const std::vector<const kernel*> ks = kernels_here();
    std::mt19937 rng(65);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t chunks = 1 + static_cast<std::size_t>(trial) % 40;
        // The chunks, the byte after them, which a CR at their end may pair with, and the rest of
        // a chunk that the kernels may read.
        const std::size_t n = chunks * chunk_size;
        std::string from(n + chunk_size, 'z');
        for (std::size_t i = 0; i <= n; ++i)
            from[i] = pick(rng) < 3 ? '\r' : pick(rng) < 4 ? '\n' : static_cast<char>('a' + pick(rng));
        std::string expected;
        for (std::size_t i = 0; i < n; ++i)
            if (!(from[i] == '\r' && from[i + 1] == '\n')) expected += from[i];
        for (const kernel* k : ks) {
            std::string got(from.size() + chunk_size, '\0');
            const std::size_t kept = k->drop_pair_crs(&got[0], from.data(), chunks);
            EXPECT_EQ(got.substr(0, kept), expected) << k->name << ", trial " << trial;
        }
    }
}

// The kernel that marks is the widest that the build and processor allow.
TEST(MarkingKernels, TheWidestIsUsed) {
    const std::string used = quarnel::current_kernel().name;
#if defined(QUARNEL_SCALAR)
    EXPECT_EQ(used, "scalar");
#elif defined(QUARNEL_X86_64) && defined(QUARNEL_NO_AVX2)
    EXPECT_EQ(used, "sse2");
#elif defined(QUARNEL_X86_64) && defined(QUARNEL_NO_AVX512)
    EXPECT_EQ(used, quarnel::cpu_has_avx2() ? "avx2" : "sse2");
#elif defined(QUARNEL_X86_64)
    EXPECT_EQ(used, quarnel::cpu_has_avx512() ? "avx512" : quarnel::cpu_has_avx2() ? "avx2" : "sse2");
#elif defined(QUARNEL_AARCH64)
    EXPECT_EQ(used, "neon");
#elif defined(QUARNEL_WASM_SIMD)
    EXPECT_EQ(used, "wasm-simd128");
#else
    EXPECT_EQ(used, "scalar");
#endif
}

TEST(Port, ByteSearches) {
    const std::string s = "ab(cd(ef\nxy\n!z" + std::string(40, 'q') + "(end";
    for (std::size_t n = 0; n <= s.size(); ++n) {
        const std::string head = s.substr(0, n);
        const std::size_t last = head.rfind('(');
        const char* found = quarnel::find_last(s.data(), '(', n);
        EXPECT_EQ(found == nullptr ? std::string::npos : static_cast<std::size_t>(found - s.data()), last) << n;
        const std::size_t first = head.find("\n!");
        const char* at = quarnel::find_bytes(s.data(), n, "\n!", 2);
        EXPECT_EQ(at == nullptr ? std::string::npos : static_cast<std::size_t>(at - s.data()), first) << n;
    }
    EXPECT_EQ(quarnel::trailing_zeros(std::uint64_t{1} << 63), 63U);
    EXPECT_EQ(quarnel::leading_zeros(1), 63U);
    EXPECT_EQ(quarnel::leading_zeros(std::uint64_t{3} << 40), 22U);
}
