// The block decoder against libbz2: every block libbz2 writes, it reads the
// same; and a block with any one bit changed, it reads as libbz2 does or
// leaves to libbz2, never with other content.
#include <bzlib.h>

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "bzip2.h"

namespace {

std::string bzipped(const std::string &s, int level)
{
    std::string out(s.size() + s.size() / 100 + 700, '\0');
    unsigned size = unsigned(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(s.data()), unsigned(s.size()), level, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

// What libbz2 reads from STREAM: its content, or false.
bool libbz2(const std::string &stream, std::string &content)
{
    content.assign(1 << 24, '\0');
    unsigned size = unsigned(content.size());
    const int r =
        BZ2_bzBuffToBuffDecompress(content.data(), &size, const_cast<char *>(stream.data()), unsigned(stream.size()), 0, 0);
    content.resize(r == BZ_OK ? size : 0);
    return r == BZ_OK;
}

std::uint64_t bitsAt(const std::string &s, std::uint64_t at, unsigned n)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i != n; ++i, ++at)
        v = v << 1 | (static_cast<unsigned char>(s[at / 8]) >> (7 - at % 8) & 1);
    return v;
}

// The bits of the one block of STREAM: from its magic to the end magic.
std::pair<std::uint64_t, std::uint64_t> blockOf(const std::string &stream)
{
    const std::uint64_t bits = stream.size() * 8;
    for (unsigned pad = 0; pad != 8; ++pad)
        if (bitsAt(stream, bits - pad - 80, 48) == 0x177245385090ull)
            return {32, bits - pad - 80};
    ADD_FAILURE() << "no end magic";
    return {0, 0};
}

bool decode(const std::string &stream, std::uint64_t from, std::uint64_t to, std::string &content)
{
    std::string raw = stream + std::string(8, '\0');
    std::vector<char> out;
    const bool ok = decodeBzip2Block(reinterpret_cast<const unsigned char *>(raw.data()), raw.size(), from, to,
                                     unsigned(stream[3] - '0'), out);
    content.assign(out.begin(), out.end());
    return ok;
}

std::string randomBytes(std::size_t n, unsigned values, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(random() % values);
    return s;
}

TEST(Bzip2Block, ReadsWhatLibbz2Writes)
{
    std::string runs; // runs of every length around the count's bounds
    for (unsigned n : {1, 2, 3, 4, 5, 8, 255, 258, 259, 260, 261, 600, 5000})
        runs += std::string(n, static_cast<char>('a' + n % 7)) + "x";
    std::string text;
    for (int i = 0; text.size() < 150000; ++i)
        text += "TABLE_DUMP2|1733011200|B|192.0.2." + std::to_string(i % 250) + "|64500|10." + std::to_string(i % 97) +
                ".0.0/16|64500 " + std::to_string(3356 + i % 13) + " 174|IGP\n";
    const struct {
        const char *name;
        std::string content;
        int level;
    } cases[] = {
        {"one byte", "x", 9},
        {"four equal bytes, the count last", "aaaa", 9},
        {"runs", runs, 9},
        {"a long run of zeros", std::string(800000, '\0'), 9},
        {"every byte value", randomBytes(200000, 256, 1), 9},
        {"few byte values", randomBytes(90000, 3, 2), 1},
        {"short, one chain", randomBytes(3000, 40, 3), 9},
        {"text", text, 2},
    };
    for (const auto &c : cases) {
        const std::string stream = bzipped(c.content, c.level);
        const auto [from, to] = blockOf(stream);
        std::string content;
        EXPECT_TRUE(decode(stream, from, to, content)) << c.name;
        EXPECT_TRUE(content == c.content) << c.name;
        // Bits left over, or too few: not a block that ends there.
        EXPECT_FALSE(decode(stream, from, to + 1, content)) << c.name;
        EXPECT_FALSE(decode(stream, from, to - 1, content)) << c.name;
    }
}

TEST(Bzip2Block, AnyBitChangedIsReadAsLibbz2ReadsItOrLeftToIt)
{
    std::string content = randomBytes(6000, 20, 4) + std::string(300, 'z') + randomBytes(2000, 256, 5);
    const std::string stream = bzipped(content, 1);
    const auto [from, to] = blockOf(stream);
    unsigned accepted = 0;
    for (std::uint64_t bit = from + 48; bit != to; ++bit) {
        std::string damaged = stream;
        damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (0x80 >> bit % 8));
        std::string ours, theirs;
        if (decode(damaged, from, to, ours)) {
            ++accepted;
            ASSERT_TRUE(libbz2(damaged, theirs)) << "bit " << bit;
            ASSERT_TRUE(ours == theirs) << "bit " << bit;
        }
    }
    EXPECT_EQ(accepted, 0u); // the CRC holds no changed block
}

} // namespace
