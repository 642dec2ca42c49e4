// The Aztec mode message read from libzint module matrices: layers and data words, and
// the limit of 2 corrections in both kinds.
#include <gtest/gtest.h>

#include <vector>

#include "AztecMatrix.h"

namespace {

class AztecMode : public ::testing::Test {
protected:
    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    CAztecCodeDecoder& d = rig.dec;
};

// The mode bits with the 4-bit words at `positions` changed by XOR with `flip`.
void CorruptModeWords(const CBitArray& in, CBitArray& out, const std::vector<int>& positions, unsigned flip) {
    out.Clear();
    for (uint32_t i = 0; i < in.size; ++i) {
        int bit = in.GetBit(i);
        for (int p : positions)
            if (static_cast<int>(i) / 4 == p) bit ^= (flip >> (3 - i % 4)) & 1;
        out.AppendBits(static_cast<unsigned char>(bit), 1);
    }
}

TEST_F(AztecMode, EveryVersionGivesItsLayersAndDataWords) {
    for (int version = 1; version <= 36; ++version) {
        aztest::RenderOptions o;
        o.version = version;
        const aztest::Matrix m = aztest::Render("MODE 1", o);
        ASSERT_GT(m.size, 0);
        d.compact = m.compact ? 1 : 0;
        CBitArray bits;
        aztest::ReadModeBits(m, bits);
        ASSERT_EQ(bits.size, m.compact ? 28u : 40u);
        ASSERT_TRUE(d.DecodeModeMessage(bits)) << version;
        EXPECT_EQ(d.layers, m.layers) << version;
        // "MODE 1" needs a handful of words; the rest of the symbol is check words.
        EXPECT_GE(d.dataWords, 1) << version;
        EXPECT_LE(d.dataWords, 6) << version;
    }
}

// Full-range messages have 6 check words, compact ones 5; both accept 2 corrections at
// most, although 6 check words could correct 3.
TEST_F(AztecMode, AtMostTwoCorrectionsInBothKinds) {
    const struct {
        int version;
        std::vector<int> words;
        bool accepted;
    } kCases[] = {
        {2, {0}, true},          {2, {1, 6}, true},       {2, {0, 3, 5}, false},
        {12, {3}, true},         {12, {0, 9}, true},      {12, {1, 4, 8}, false},
        {36, {0, 1}, true},      {36, {0, 1, 2}, false},  {36, {5, 6, 7}, false},
    };
    for (const auto& k : kCases) {
        aztest::RenderOptions o;
        o.version = k.version;
        const aztest::Matrix m = aztest::Render("CORRECT ME", o);
        ASSERT_GT(m.size, 0);
        d.compact = m.compact ? 1 : 0;
        CBitArray clean, bits;
        aztest::ReadModeBits(m, clean);
        CorruptModeWords(clean, bits, k.words, 0x9);
        d.layers = 0;
        EXPECT_EQ(d.DecodeModeMessage(bits), k.accepted) << k.version << " " << k.words.size();
        if (k.accepted) {
            EXPECT_EQ(d.layers, m.layers);
        }
        if (!m.compact && k.words.size() == 3) {
            // The codec alone corrects the three words: the limit is what refuses them.
            unsigned char words[10];
            for (int i = 0; i < 10; ++i) words[i] = static_cast<unsigned char>(bits.GetBits(4 * i, 4));
            rs_control* code = d.rs.InitRS(4, 0x13, 1, 1, 6);
            EXPECT_EQ(d.rs.DecodeRS8(code, words, words + 4, 4), 3);
        }
    }
}

TEST_F(AztecMode, ShortMessagesFail) {
    CBitArray bits;
    for (int i = 0; i < 39; ++i) bits.AppendBits(0, 1);
    d.compact = 0;
    EXPECT_FALSE(d.DecodeModeMessage(bits));
    bits.Clear();
    for (int i = 0; i < 27; ++i) bits.AppendBits(0, 1);
    d.compact = 1;
    EXPECT_FALSE(d.DecodeModeMessage(bits));
    bits.AppendBits(0, 1);  // all zeros is a codeword: 1 layer, 1 data word
    EXPECT_TRUE(d.DecodeModeMessage(bits));
    EXPECT_EQ(d.layers, 1);
    EXPECT_EQ(d.dataWords, 1);
}

}  // namespace
