// QR Code codeword placement, blocks, error correction and quality, on module matrices
// rendered by libzint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "QRMatrix.h"

namespace {

// The decoder on its own rig (buffers, settings, results, image).
using Fixture = qvtest::FamilyRig<CQRCodeDecoder>;

// A copy, because DeinterleaveBlocks and CorrectErrors change the decoder's own codewords and the
// tests compare the states before and after.
std::vector<unsigned char> Codewords(const CQRCodeDecoder& d) {
    return std::vector<unsigned char>(d.codewords.begin(), d.codewords.end());
}

// Data codewords of a version and level, from the parameter table.
int DataCodewords(int version, int level) {
    // The level is the decoder's index, 0 to 3 for L, M, Q, H. Version 1 at level 1 has 26 - 10 =
    // 16 data codewords.
    return QR_SYMBOL_PARAMS[version - 1][QRP_TOTAL] - QR_SYMBOL_PARAMS[version - 1][QRP_EC + level];
}

// The largest byte-mode message of a version and level: mode, count, 8 bits a byte.
int ByteCapacity(int version, int level) {
    // The count field grows from 8 to 16 bits at version 10. Version 1 at level 1 gives (128 - 4 -
    // 8) / 8 = 14 bytes; the division drops the 4 bits that are left.
    const int countBits = version < 10 ? 8 : 16;
    return (8 * DataCodewords(version, level) - 4 - countBits) / 8;
}

std::string RandomBytes(std::mt19937& rng, int n) {
    std::string s(static_cast<size_t>(n), '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Module indexes of every codeword in reading order (first module = most significant bit).
std::vector<std::vector<uint32_t>> CodewordModules(const qrtest::Matrix& m) {
    // Uses its own decoder, so the caller's state is untouched. The mask is not removed, since
    // only module positions matter here, but the function patterns must be marked before the walk
    // so that it steps around them.
    Fixture f;
    qrtest::Load(f.dec, m);
    EXPECT_TRUE(f.dec.ReadFormatInfo());
    f.dec.MarkFunctionPatterns();
    const int n = f.dec.symbolSize;
    std::vector<std::vector<uint32_t>> out(static_cast<size_t>(f.dec.totalCodewords));
    QRWALKSTATE s;
    s.column = n - 1;
    s.row = n - 1;
    for (size_t i = 0; i < out.size(); ++i) {
        for (int b = 0; b < 8; ++b) {
            // The module is recorded before the step, because the walk starts on a data module,
            // the bottom right corner. Indexes are row by row.
            out[i].push_back(static_cast<uint32_t>(s.row * n + s.column));
            const bool more = f.dec.NextDataModule(s);
            if (!more) {
                // The walk may run out only inside the last codeword. In version 1 it does so
                // after bit 26 * 8 = 208, as no remainder modules follow.
                EXPECT_EQ(i + 1, out.size());
            }
        }
    }
    return out;
}

// Reading-order index of codeword i of block b (data first, EC codewords after D).
int InterleavedIndex(const BLOCKLAYOUT& l, int b, int i, bool ec) {
    // For version 5 level Q (two blocks of 15 data codewords, two of 16) there are 62 data
    // codewords. Codeword 15 of block 3 is at 15 * 4 + (3 - 2) = 61, and the first EC codeword of
    // block 0 at 62. An i equal to shortDataCodewords is valid only for a long block; a short
    // block would give the index of another codeword.
    const int blocks = l.shortBlocks + l.longBlocks;
    const int data = l.shortBlocks * l.shortDataCodewords + l.longBlocks * l.longDataCodewords;
    if (ec) return data + i * blocks + b;
    if (i < l.shortDataCodewords) return i * blocks + b;
    return l.shortDataCodewords * blocks + (b - l.shortBlocks);
}

// Bit 7 of the pattern belongs to the first module. Masking is an exclusive or as well, so a flip
// in the masked matrix is the same flip in the unmasked codeword. A nonzero pattern always changes
// a codeword that was clean.
void Corrupt(qrtest::Matrix& m, const std::vector<uint32_t>& mods, unsigned pattern) {
    for (int k = 0; k < 8; ++k)
        if ((pattern >> (7 - k)) & 1) m.modules[mods[static_cast<size_t>(k)]] ^= 1;
}

bool DecodeMatrix(Fixture& f, const qrtest::Matrix& m) {
    qrtest::Load(f.dec, m);
    return f.dec.DecodeSampledModules(false);
}

}  // namespace

TEST(QRTables, BlockLayoutInvariantsForEveryVersionAndLevel) {
    // Versions 41 to 44 are the Micro QR sizes, 11 to 17 modules a side, stored behind the 40
    // regular ones.
    for (int v = 1; v <= 44; ++v) {
        const int* p = QR_SYMBOL_PARAMS[v - 1];
        if (v <= 40) ASSERT_EQ(p[QRP_SIZE], 17 + 4 * v);
        else ASSERT_EQ(p[QRP_SIZE], 11 + 2 * (v - 41));
        for (int level = 0; level < 4; ++level) {
            const int ec = p[QRP_EC + level];
            const int b1 = QR_BLOCK_GROUPS[v - 1][level][0];
            const int b2 = QR_BLOCK_GROUPS[v - 1][level][1];
            // No check codewords means that the version lacks this level, so it must have no
            // blocks either.
            if (ec == 0) {
                EXPECT_EQ(b1 + b2, 0) << v << " " << level;
                continue;
            }
            Fixture f;
            qrtest::CopyParams(f.dec, v);
            f.dec.ecLevel = level;
            BLOCKLAYOUT l;
            f.dec.GetBlockLayout(l);
            const int data = p[QRP_TOTAL] - ec;
            const int blocks = l.shortBlocks + l.longBlocks;
            EXPECT_EQ(l.shortBlocks, b1);
            EXPECT_EQ(l.longBlocks, b2);
            // Version 40 level H: 20 * 15 + 61 * 16 = 1276 data codewords, which is 3706 - 2430,
            // and 81 blocks of 30 check codewords make the 2430.
            EXPECT_EQ(l.shortBlocks * l.shortDataCodewords + l.longBlocks * l.longDataCodewords, data) << v << level;
            EXPECT_EQ(blocks * l.ecPerBlock, ec) << v << " " << level;
            EXPECT_EQ(l.longDataCodewords, b2 ? l.shortDataCodewords + 1 : 0);
            // A Reed-Solomon block over GF(256) holds at most 255 codewords. The + 1 covers the
            // long blocks, and is merely stricter where there are none.
            EXPECT_LE(l.shortDataCodewords + 1 + l.ecPerBlock, 255);
        }
    }
    // Rows the decoder's description gives.
    const int rows[][8] = {
        {1, 21, 26, 0, 7, 10, 13, 17},  {2, 25, 44, 7, 10, 16, 22, 28}, {40, 177, 3706, 0, 750, 1372, 2040, 2430},
        {41, 11, 5, 0, 2, 0, 0, 0},     {42, 13, 10, 0, 5, 6, 0, 0},    {43, 15, 17, 0, 6, 8, 0, 0},
        {44, 17, 24, 0, 8, 10, 14, 0},
    };
    for (const auto& r : rows)
        for (int k = 0; k < 7; ++k) EXPECT_EQ(QR_SYMBOL_PARAMS[r[0] - 1][k], r[k + 1]) << r[0];
    EXPECT_EQ(QR_BLOCK_GROUPS[4][2][0], 2);
    EXPECT_EQ(QR_BLOCK_GROUPS[4][2][1], 2);
    EXPECT_EQ(QR_BLOCK_GROUPS[39][3][0], 20);
    EXPECT_EQ(QR_BLOCK_GROUPS[39][3][1], 61);
}

TEST(QRCodewords, HelloWorldVersion1M) {
    qrtest::RenderOptions o;
    // The renderer counts levels from 1 and the decoder from 0, so level 2 here is ecLevel 1
    // below.
    o.level = 2;
    o.version = 1;
    const qrtest::Matrix m = qrtest::Render("HELLO WORLD", o);
    ASSERT_EQ(m.size, 21);
    // The first 16 are data: mode 0010, then the nine-bit count 000001011 = 11 characters. EC and
    // 11 alternate as padding after the message, and the last 10 values are the check codewords.
    const std::vector<unsigned char> expected = {0x20, 0x5B, 0x0B, 0x78, 0xD1, 0x72, 0xDC, 0x4D, 0x43,
                                                 0x40, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xC4, 0x23,
                                                 0x27, 0x77, 0xEB, 0xD7, 0xE7, 0xE2, 0x5D, 0x17};
    Fixture f;
    qrtest::Load(f.dec, m);
    ASSERT_TRUE(f.dec.ReadFormatInfo());
    EXPECT_EQ(f.dec.ecLevel, 1);
    f.dec.RemoveMask();
    f.dec.MarkFunctionPatterns();
    ASSERT_TRUE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
    EXPECT_EQ(Codewords(f.dec), expected);
    f.dec.DeinterleaveBlocks();
    EXPECT_EQ(Codewords(f.dec), expected);  // one block: nothing moves
    ASSERT_TRUE(f.dec.CorrectErrors());
    EXPECT_EQ(f.dec.decodeQuality, 100);
    // Correction drops the check codewords, so the segment decoder sees the 16 data codewords
    // alone.
    EXPECT_EQ(Codewords(f.dec), std::vector<unsigned char>(expected.begin(), expected.begin() + 16));
    f.dec.FillDataBits();
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "HELLO WORLD");

    // Two wrong codewords (one data, one EC): corrected, quality from the 16 data codewords.
    qrtest::Matrix hurt = m;
    const auto mods = CodewordModules(m);
    Corrupt(hurt, mods[3], 0xFF);
    Corrupt(hurt, mods[20], 0x01);
    Fixture g;
    ASSERT_TRUE(DecodeMatrix(g, hurt));
    EXPECT_EQ(qrtest::Message(g.dec), "HELLO WORLD");
    // Two corrections against 16 data and 10 check codewords: (1 - 2/16) * (1 - 0.5 * 2/10) =
    // 0.7875, rounded to 79.
    EXPECT_EQ(g.dec.decodeQuality, 79);
}

TEST(QRCodewords, QualityFollowsTheCorrectionsAgainstDataCodewords) {
    // Version 1-L: 19 data, 7 EC codewords in one block, up to 3 corrections.
    qrtest::RenderOptions o;
    o.level = 1;
    o.version = 1;
    const qrtest::Matrix m = qrtest::Render("QUALITY", o);
    const auto mods = CodewordModules(m);
    // e = 1 - t/19; g = 6; t < 6: e (1 - 0.5 t/7).
    const int expected[4] = {100, 88, 77, 66};
    for (int t = 0; t <= 3; ++t) {
        qrtest::Matrix hurt = m;
        // Hits codewords 1, 6 and 11, all among the 19 data codewords. One error gives 18/19 * (1
        // - 0.5/7) = 0.8797, hence 88.
        for (int k = 0; k < t; ++k) Corrupt(hurt, mods[static_cast<size_t>(5 * k + 1)], 0x5A);
        Fixture f;
        ASSERT_TRUE(DecodeMatrix(f, hurt)) << t;
        EXPECT_EQ(f.dec.decodeQuality, expected[t]) << t;
    }
}

TEST(QRCodewords, Version2ReadsExactly44AndIgnoresTheRemainder) {
    qrtest::RenderOptions o;
    o.level = 1;
    o.version = 2;
    const qrtest::Matrix m = qrtest::Render("REMAINDER BITS", o);
    Fixture f;
    qrtest::Load(f.dec, m);
    ASSERT_TRUE(f.dec.ReadFormatInfo());
    f.dec.RemoveMask();
    f.dec.MarkFunctionPatterns();
    // Remainder modules of any value change nothing.
    const auto mods = CodewordModules(m);
    ASSERT_EQ(mods.size(), 44u);
    ASSERT_TRUE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
    EXPECT_EQ(f.dec.codewords.count, 44u);
    const std::vector<unsigned char> clean = Codewords(f.dec);
    int remainder = 0;
    for (uint32_t i = 0; i < f.dec.modules.count; ++i) {
        // Bit 0x80 marks a function module. What is neither marked nor part of a codeword is a
        // remainder module.
        bool used = (f.dec.modules[i] & 0x80) != 0;
        for (const auto& cw : mods)
            for (uint32_t k : cw) used = used || k == i;
        if (!used) {
            f.dec.modules[i] ^= 1;
            ++remainder;
        }
    }
    EXPECT_EQ(remainder, 7);
    // Reading again must also start the codewords afresh; appending to the first 44 would fail the
    // comparison.
    ASSERT_TRUE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
    EXPECT_EQ(Codewords(f.dec), clean);
}

TEST(QRCodewords, Version5QDeinterleavesIntoFourBlocks) {
    qrtest::RenderOptions o;
    o.level = 3;
    o.version = 5;
    std::mt19937 rng(5);
    // 62 data codewords hold (496 - 12) / 8 = 60 whole bytes, so the message reaches into all four
    // blocks.
    const std::string data = RandomBytes(rng, ByteCapacity(5, 2));
    const qrtest::Matrix m = qrtest::Render(data, o);
    ASSERT_EQ(m.size, 37);
    Fixture f;
    qrtest::Load(f.dec, m);
    ASSERT_TRUE(f.dec.ReadFormatInfo());
    ASSERT_EQ(f.dec.ecLevel, 2);
    f.dec.RemoveMask();
    f.dec.MarkFunctionPatterns();
    ASSERT_TRUE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
    const std::vector<unsigned char> read = Codewords(f.dec);
    f.dec.DeinterleaveBlocks();
    const BLOCKLAYOUT& l = f.dec.blockLayout;
    EXPECT_EQ(l.shortBlocks, 2);
    EXPECT_EQ(l.shortDataCodewords, 15);
    EXPECT_EQ(l.longBlocks, 2);
    EXPECT_EQ(l.longDataCodewords, 16);
    EXPECT_EQ(l.ecPerBlock, 18);
    // Block order: 15, 15, 16, 16 data codewords, then 4 x 18 EC codewords.
    const int offsets[4] = {0, 15, 30, 46};
    const int lengths[4] = {15, 15, 16, 16};
    for (int b = 0; b < 4; ++b) {
        for (int i = 0; i < lengths[b]; ++i)
            EXPECT_EQ(f.dec.codewords[static_cast<uint32_t>(offsets[b] + i)],
                      read[static_cast<size_t>(InterleavedIndex(l, b, i, false))]);
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(f.dec.codewords[static_cast<uint32_t>(62 + 18 * b + i)],
                      read[static_cast<size_t>(InterleavedIndex(l, b, i, true))]);
    }
    EXPECT_EQ(read[15 * 4], f.dec.codewords[30 + 15]);  // the extra codewords of group 2 come last
    ASSERT_TRUE(f.dec.CorrectErrors());
    EXPECT_EQ(f.dec.decodeQuality, 100);
    f.dec.FillDataBits();
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), data);
}

// Every version, level and mask decodes to the bytes that were rendered.
TEST(QRCodewords, AllVersionsLevelsAndMasksDecode) {
    for (int v = 1; v <= 40; ++v) {
        for (int level = 0; level < 4; ++level) {
            for (int mask = 0; mask < 8; ++mask) {
                // The seed differs for each combination, so a failing one can be repeated without
                // running those before it.
                std::mt19937 rng(static_cast<unsigned>(v * 100 + level * 10 + mask));
                const int cap = ByteCapacity(v, level);
                // Mask 7 gets a short message, so that padded symbols are decoded as well as full
                // ones.
                const std::string data = RandomBytes(rng, mask == 7 ? cap / 3 : cap);
                qrtest::RenderOptions o;
                o.level = level + 1;
                o.version = v;
                o.mask = mask;
                const qrtest::Matrix m = qrtest::Render(data, o);
                ASSERT_EQ(m.version, v) << m.error;
                Fixture f;
                ASSERT_TRUE(DecodeMatrix(f, m)) << "version " << v << " level " << level << " mask " << mask;
                EXPECT_EQ(f.dec.maskPattern, mask);
                EXPECT_EQ(f.dec.ecLevel, level);
                EXPECT_EQ(f.dec.decodeQuality, 100);
                ASSERT_EQ(qrtest::Message(f.dec), data) << "version " << v << " level " << level << " mask " << mask;
            }
        }
    }
}

// Up to floor(ec / 2) wrong codewords in every block are corrected; one more in a block
// fails the attempt.
TEST(QRCodewords, CorrectionCapacityPerBlock) {
    int miscorrected = 0;
    for (int v = 1; v <= 40; ++v) {
        for (int level = 0; level < 4; ++level) {
            std::mt19937 rng(static_cast<unsigned>(7000 + v * 4 + level));
            const std::string data = RandomBytes(rng, ByteCapacity(v, level) / 2 + 1);
            qrtest::RenderOptions o;
            o.level = level + 1;
            o.version = v;
            const qrtest::Matrix m = qrtest::Render(data, o);
            ASSERT_EQ(m.version, v);
            const auto mods = CodewordModules(m);
            Fixture probe;
            // The layout needs only the version's parameters and the level, so no matrix is
            // loaded.
            qrtest::CopyParams(probe.dec, v);
            probe.dec.ecLevel = level;
            BLOCKLAYOUT l;
            probe.dec.GetBlockLayout(l);
            const int blocks = l.shortBlocks + l.longBlocks;
            const int t = l.ecPerBlock / 2;

            // t errors in every block, spread over data and EC codewords.
            qrtest::Matrix hurt = m;
            for (int b = 0; b < blocks; ++b) {
                const int len = b < l.shortBlocks ? l.shortDataCodewords : l.longDataCodewords;
                std::vector<int> picks;
                // Shuffling all indexes of the block and taking the first t gives t different
                // codewords, so no error is counted twice.
                for (int i = 0; i < len + l.ecPerBlock; ++i) picks.push_back(i);
                std::shuffle(picks.begin(), picks.end(), rng);
                for (int e = 0; e < t; ++e) {
                    const int i = picks[static_cast<size_t>(e)];
                    const int at = i < len ? InterleavedIndex(l, b, i, false) : InterleavedIndex(l, b, i - len, true);
                    // The pattern runs from 1 to 255. A zero would leave the codeword right and
                    // the block below its capacity.
                    Corrupt(hurt, mods[static_cast<size_t>(at)], 1 + rng() % 255);
                }
            }
            Fixture f;
            ASSERT_TRUE(DecodeMatrix(f, hurt)) << "version " << v << " level " << level;
            ASSERT_EQ(qrtest::Message(f.dec), data) << "version " << v << " level " << level;
            EXPECT_LT(f.dec.decodeQuality, 100);

            // One more error in the last block.
            const int b = blocks - 1;
            const int len = b < l.shortBlocks ? l.shortDataCodewords : l.longDataCodewords;
            for (int i = 0; i < len + l.ecPerBlock; ++i) {
                // the first codeword of the block that is still clean
                const int at = i < len ? InterleavedIndex(l, b, i, false) : InterleavedIndex(l, b, i - len, true);
                bool clean = true;
                // A codeword is clean if its eight modules still match the undamaged matrix. One
                // is always found, as only t codewords of the block were changed.
                for (uint32_t k : mods[static_cast<size_t>(at)]) clean = clean && hurt.modules[k] == m.modules[k];
                if (!clean) continue;
                Corrupt(hurt, mods[static_cast<size_t>(at)], 0xA5);
                break;
            }
            Fixture g;
            const bool ok = DecodeMatrix(g, hurt);
            // With 7 check codewords, two codewords differ in at least 8 places, so a word 4
            // errors from one is at least 4 from all others, beyond the 3 that can be corrected.
            // With 10 the distance is 11, and a word 6 errors away may be only 5 from another
            // codeword.
            if (l.ecPerBlock % 2) {
                // An odd number of check symbols leaves no codeword within reach: always refused.
                EXPECT_FALSE(ok) << "version " << v << " level " << level;
            } else if (ok) {
                // Beyond the capacity a block may land on another codeword; never on the
                // rendered message.
                ++miscorrected;
                EXPECT_NE(qrtest::Message(g.dec), data) << "version " << v << " level " << level;
            }
        }
    }
    EXPECT_LE(miscorrected, 4);
}

TEST(QRCodewords, ShortWalkFails) {
    qrtest::RenderOptions o;
    o.version = 3;
    const qrtest::Matrix m = qrtest::Render("SHORT", o);
    Fixture f;
    qrtest::Load(f.dec, m);
    ASSERT_TRUE(f.dec.ReadFormatInfo());
    f.dec.RemoveMask();
    f.dec.MarkFunctionPatterns();
    // Mark the right half as function modules: too few data modules remain.
    const int n = f.dec.symbolSize;
    // Version 3 is 29 modules wide, so 14 columns stay, at most 14 * 29 = 406 modules or 50
    // codewords, while the symbol needs 70.
    for (int r = 0; r < n; ++r)
        for (int c = n / 2; c < n; ++c) f.dec.modules[static_cast<uint32_t>(r * n + c)] = 128;
    EXPECT_FALSE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
    EXPECT_LT(f.dec.codewords.count, static_cast<uint32_t>(f.dec.totalCodewords));
    // An incomplete set of codewords must be refused here too, not corrected as if it were whole.
    EXPECT_FALSE(f.dec.CorrectErrors());
}

TEST(QRCodewords, UnknownVersionOrLevelHasNoLayout) {
    Fixture f;
    f.dec.version = 0;
    BLOCKLAYOUT l;
    f.dec.GetBlockLayout(l);
    // An empty layout is how GetBlockLayout reports a version or level it does not know.
    EXPECT_EQ(l.shortBlocks + l.longBlocks, 0);
    qrtest::CopyParams(f.dec, 41);
    f.dec.ecLevel = 2;  // M1 has no level Q
    f.dec.GetBlockLayout(l);
    EXPECT_EQ(l.shortBlocks + l.longBlocks, 0);
    f.dec.codewords.count = 0;
    EXPECT_FALSE(f.dec.CorrectErrors());
}

TEST(QRCodewords, DamagedAndRandomMatricesFailCleanly) {
    // Random flips over whole symbols, and random matrices that keep only the format
    // modules: every attempt ends inside its buffers (checked by the sanitizer build), and
    // random modules never read as the rendered message.
    std::mt19937 rng(31);
    for (int v : {1, 2, 5, 7, 14, 21, 32, 40}) {
        const std::string data = RandomBytes(rng, ByteCapacity(v, 1) / 2);
        qrtest::RenderOptions o;
        o.level = 2;
        o.version = v;
        const qrtest::Matrix m = qrtest::Render(data, o);
        for (int round = 0; round < 30; ++round) {
            qrtest::Matrix hurt = m;
            // Between one flip and an eighth of the modules, 55 in version 1. A module drawn twice
            // returns to its old value, so the real damage may be smaller.
            const int flips = 1 + static_cast<int>(rng() % (m.modules.size() / 8));
            for (int i = 0; i < flips; ++i) hurt.modules[rng() % hurt.modules.size()] ^= 1;
            Fixture f;
            // The result is not checked, since light damage may well be corrected.
            DecodeMatrix(f, hurt);
            qrtest::Matrix noise = m;
            for (size_t i = 0; i < noise.modules.size(); ++i) {
                const int c = static_cast<int>(i) % m.size, r = static_cast<int>(i) / m.size;
                // Both copies of the format information stay, so the level and mask can still be
                // read and the noise reaches the codeword stages instead of failing at the first
                // step.
                const bool format = (r == 8 && (c <= 8 || c >= m.size - 8)) || (c == 8 && (r <= 8 || r >= m.size - 7));
                if (!format) noise.modules[i] = rng() & 1;
            }
            Fixture g;
            // Noise may in principle decode to something, so only the rendered message is ruled
            // out. The message is looked at only after a decode that succeeded.
            EXPECT_FALSE(DecodeMatrix(g, noise) && qrtest::Message(g.dec) == data);
        }
    }
}
