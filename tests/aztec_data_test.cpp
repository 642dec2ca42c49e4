// Aztec data words on libzint module matrices: every version decodes to its input through
// the stages after sampling, errors are corrected up to the limit and refused beyond it,
// stuffed bits, blank words and the decode quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "AztecMatrix.h"
#include "AztecTables.h"

namespace {

class AztecData : public ::testing::Test {
protected:
    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    CAztecCodeDecoder& d = rig.dec;
};

// The data bytes a message comes out as: every backslash doubled.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char ch : s) {
        out += ch;
        if (ch == '\\') out += ch;
    }
    return out;
}

struct Alphabet {
    const char* name;
    std::string (*make)(size_t length);
};

std::string Cycle(const std::string& pattern, size_t length) {
    std::string s;
    while (s.size() < length) s += pattern[s.size() % pattern.size()];
    return s;
}

const Alphabet kAlphabets[] = {
    {"upper", [](size_t n) { return Cycle("THE QUICK BROWN FOX JUMPS", n); }},
    {"lower", [](size_t n) { return Cycle("over the lazy dog", n); }},
    {"mixed", [](size_t n) { return Cycle("Mixed@Case^_`|~\\Text\x7f\x01\r\n", n); }},
    {"punct", [](size_t n) { return Cycle("!\"#$%&'()*+,-./:;<=>?[]{}. , : ", n); }},
    {"digits", [](size_t n) { return Cycle("0123456789,.", n); }},
    {"binary", [](size_t n) { return Cycle(std::string("\x80\xff\x00\x00\x00\x00\x5c\xe9\xfe\x00\x01", 11), n); }},
    {"everything", [](size_t n) { return Cycle(std::string("Ab1;\xc4 xY\\z\x00 99!", 15), n); }},
};

// The longest prefix length (up to `wanted`) of the alphabet that libzint fits in the
// version, shrinking by a quarter each time.
aztest::Matrix RenderFitting(const Alphabet& a, int version, size_t wanted, std::string& input) {
    aztest::RenderOptions o;
    o.version = version;
    for (size_t n = wanted; n > 0; n = n * 3 / 4) {
        input = a.make(n);
        aztest::Matrix m = aztest::Render(input, o);
        if (m.size > 0) return m;
    }
    return aztest::Matrix();
}

// Every version, every alphabet, a short message (many check words) and a long one (few).
TEST_F(AztecData, EveryVersionAndAlphabetDecodesToItsInput) {
    int decoded = 0;
    for (int version = 1; version <= 36; ++version) {
        for (const Alphabet& a : kAlphabets) {
            for (size_t wanted : {size_t(3), size_t(version <= 4 ? 8 * version : 55 * (version - 4))}) {
                std::string input;
                const aztest::Matrix m = RenderFitting(a, version, wanted, input);
                if (m.size == 0) continue;
                SCOPED_TRACE(std::string(a.name) + " version " + std::to_string(version) + " length " +
                             std::to_string(input.size()));
                std::string data, text;
                ASSERT_TRUE(aztest::DecodeSymbol(d, m, data, text));
                EXPECT_EQ(d.layers, m.layers);
                EXPECT_EQ(data, Escaped(input));
                EXPECT_EQ(text, data);  // no identifier without ECI, FNC1 or the prefix setting
                EXPECT_EQ(d.decodeQuality, 100);
                ++decoded;
            }
        }
    }
    EXPECT_GT(decoded, 36 * 7);
}

// libzint's four error-correction levels at its own choice of size, each read back with
// at least the level's share of check words.
TEST_F(AztecData, EveryLevelDecodes) {
    const double kShare[5] = {0, 0.10, 0.23, 0.36, 0.50};
    for (int level = 1; level <= 4; ++level) {
        for (size_t length : {1, 10, 40, 150, 600, 1000}) {
            SCOPED_TRACE(std::to_string(level) + " " + std::to_string(length));
            aztest::RenderOptions o;
            o.level = level;
            const std::string input = kAlphabets[6].make(length);
            const aztest::Matrix m = aztest::Render(input, o);
            ASSERT_GT(m.size, 0);
            CBitArray layerBits;
            ASSERT_TRUE(aztest::ReadSymbol(d, m, layerBits));
            EXPECT_EQ(d.layers, m.layers);
            int w = 0, polynomial = 0;
            ASSERT_TRUE(AztecCodewordField(d.layers, w, polynomial));
            const int total = static_cast<int>(layerBits.size) / w;
            EXPECT_GE(total - d.dataWords, kShare[level] * total);
            bdvector<unsigned char> out;
            ASSERT_TRUE(d.DecodeLayerBits(layerBits, out));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.count), Escaped(input));
        }
    }
}

// Corrupts `count` distinct codewords (never into an all-zero or all-one word).
void CorruptWords(CBitArray& layerBits, int w, uint32_t total, int count, std::mt19937& rng) {
    std::vector<uint32_t> order(total);
    for (uint32_t i = 0; i < total; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    const uint32_t mask = (1u << w) - 1;
    for (int e = 0; e < count; ++e) {
        const uint32_t j = order[static_cast<size_t>(e)];
        // The word as it stands (reading order j), to keep the corrupted one away from blanks.
        unsigned word = 0;
        const uint32_t n = layerBits.size / static_cast<uint32_t>(w);
        for (int b = 0; b < w; ++b)
            word = word << 1 | static_cast<unsigned>(layerBits.GetBit(n * static_cast<uint32_t>(w) - 1 - (j * static_cast<uint32_t>(w) + static_cast<uint32_t>(b))));
        unsigned flip = 1 + rng() % mask;
        while ((word ^ flip) == 0 || (word ^ flip) == mask) flip = 1 + rng() % mask;
        aztest::FlipWord(layerBits, w, j, flip);
    }
}

// Up to (k - 1) / 2 corrupted words are corrected; one more is refused, never misread.
TEST_F(AztecData, ErrorsUpToTheLimitAreCorrectedOneMoreIsRefused) {
    std::mt19937 rng(20);
    for (int version = 1; version <= 36; ++version) {
        SCOPED_TRACE(version);
        std::string input;
        const Alphabet errors = {"errors", [](size_t n) { return Cycle("Errors 12345 abc ", n); }};
        const aztest::Matrix m = RenderFitting(errors, version, static_cast<size_t>(20 * version), input);
        ASSERT_GT(m.size, 0);
        CBitArray clean;
        ASSERT_TRUE(aztest::ReadSymbol(d, m, clean));
        int w = 0, polynomial = 0;
        ASSERT_TRUE(AztecCodewordField(d.layers, w, polynomial));
        const uint32_t total = clean.size / static_cast<uint32_t>(w);
        const int k = static_cast<int>(total) - d.dataWords;
        const int limit = (k - 1) / 2;
        for (int errors : {limit, limit + 1}) {
            CBitArray bits;
            for (uint32_t i = 0; i < clean.size; ++i) bits.AppendBits(static_cast<unsigned char>(clean.GetBit(i)), 1);
            CorruptWords(bits, w, total, errors, rng);
            bdvector<unsigned char> out;
            const bool ok = d.DecodeLayerBits(bits, out);
            if (errors == limit) {
                ASSERT_TRUE(ok) << errors << " of " << k;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.count), input);
                EXPECT_EQ(d.decodeQuality, SharedDecodeQuality(static_cast<int>(total), k, errors));
            } else {
                EXPECT_FALSE(ok) << errors << " of " << k;
            }
        }
    }
}

// Crafted codewords of a compact 1-layer symbol: 17 six-bit words, 2 bits to spare.
TEST_F(AztecData, StuffedWordsStandForTheirRunsOfBits) {
    d.compact = 1;
    d.layers = 1;
    d.dataWords = 6;
    const std::vector<unsigned> data = {1, 62, 0, 63, 0x2A, 2};
    CBitArray layerBits;
    aztest::WordsToLayerBits(aztest::EncodeWords(data, 6, 0x43, 11), 6, layerBits, 2);
    bdvector<unsigned char> out;
    d.DecodeLayerBits(layerBits, out);
    // 1 -> five zeros, 62 -> five ones, 0 and 63 as they are, the rest whole.
    const char* expected = "00000" "11111" "000000" "111111" "101010" "000010";
    ASSERT_EQ(d.bits.size, std::strlen(expected));
    for (uint32_t i = 0; i < d.bits.size; ++i) EXPECT_EQ(d.bits.GetBit(i), expected[i] - '0') << i;
}

// A compact 2-layer symbol, 10 data and 30 check words: a word set with as many blank
// words as check words is refused before any correction, one blank fewer is corrected.
TEST_F(AztecData, AsManyBlankWordsAsCheckWordsAreRefused) {
    d.compact = 1;
    d.layers = 2;
    d.dataWords = 10;
    const std::vector<unsigned> words = aztest::EncodeWords(std::vector<unsigned>(10, 0), 6, 0x43, 30);
    for (int corrupted : {10, 11}) {
        std::vector<unsigned> received = words;
        for (int j = 0; j < corrupted; ++j) received[static_cast<size_t>(3 * j + 1)] = 5;
        CBitArray layerBits;
        aztest::WordsToLayerBits(received, 6, layerBits);
        bdvector<unsigned char> out;
        EXPECT_EQ(d.DecodeLayerBits(layerBits, out), corrupted == 11) << corrupted;
    }
}

// With k check words, k / 2 corrections are refused although the codec finds them.
TEST_F(AztecData, HalfTheCheckWordsInCorrectionsAreRefused) {
    d.compact = 0;
    d.layers = 3;  // 60 words of 8 bits
    d.dataWords = 30;
    std::vector<unsigned> data;
    for (int i = 0; i < 30; ++i) data.push_back(static_cast<unsigned>(37 * i + 11) & 0xFF);
    const std::vector<unsigned> words = aztest::EncodeWords(data, 8, 0x12D, 30);
    for (int errors : {14, 15}) {
        std::vector<unsigned> received = words;
        for (int j = 0; j < errors; ++j) received[static_cast<size_t>(4 * j)] ^= 0x5A;
        CBitArray layerBits;
        aztest::WordsToLayerBits(received, 8, layerBits);
        bdvector<unsigned char> out;
        EXPECT_EQ(d.DecodeLayerBits(layerBits, out), errors == 14) << errors;
    }
}

TEST_F(AztecData, TooFewCodewordsOrAnUnknownLayerCountFail) {
    CBitArray layerBits;
    aztest::WordsToLayerBits(aztest::EncodeWords({7, 9}, 6, 0x43, 4), 6, layerBits);
    bdvector<unsigned char> out;
    d.layers = 1;
    d.dataWords = 6;  // all six words would be data
    EXPECT_FALSE(d.DecodeLayerBits(layerBits, out));
    d.dataWords = 2;
    EXPECT_TRUE(d.DecodeLayerBits(layerBits, out));
    for (int layers : {0, 33, 255}) {
        d.layers = static_cast<unsigned char>(layers);
        EXPECT_FALSE(d.DecodeLayerBits(layerBits, out)) << layers;
    }
}

TEST_F(AztecData, QualityFollowsTheCorrections) {
    const struct { int t, n, c, q; } kCases[] = {
        {0, 40, 30, 100}, {2, 20, 10, 81}, {5, 40, 30, 80}, {14, 60, 30, 59}, {0, 10, 1, 50}};
    for (const auto& k : kCases) {
        EXPECT_EQ(d.ComputeQuality(k.t, k.n, k.c), k.q) << k.t << " " << k.n << " " << k.c;
        EXPECT_EQ(d.decodeQuality, k.q);
    }
}

}  // namespace
