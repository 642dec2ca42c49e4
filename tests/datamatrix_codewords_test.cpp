// Data Matrix module placement, modules to codewords, mirrored matrices, Reed-Solomon
// correction and the quality figure, on libzint module matrices of all 30 sizes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "DMMatrix.h"

namespace {

using dmtest::Fixture;

// Data for a size: the small ones filled with digit pairs, the others with a few
// characters and digits, and padding after them.
std::string SampleData(int format) {
    const int capacity = DM_SIZE_TABLE[format].dataCodewords;
    std::string digits;
    for (int i = 0; i < 2 * (capacity < 8 ? capacity : capacity / 2 - 3); ++i) digits += char('0' + (i * 7 + format) % 10);
    return capacity < 8 ? digits : "Dm" + std::to_string(format) + "x" + digits;
}

// A libzint symbol of one size; the test stops when libzint cannot make it.
dmtest::Symbol RenderSize(int format, const std::string& data) {
    dmtest::RenderOptions o;
    o.format = format;
    dmtest::Symbol m = dmtest::Render(data, o);
    if (m.format != format) {
        ADD_FAILURE() << "libzint " << m.error << " for size " << format;
        throw std::runtime_error("no symbol");
    }
    return m;
}

// The block of codeword k in the interleave: data codewords go round the blocks; check
// codewords too, except that 144 x 144 starts its check codewords at block 8.
int BlockOf(const BD_DM_SIZE& s, int k) {
    if (k < s.dataCodewords) return k % s.blocks;
    const int j = k - s.dataCodewords;
    return s.cols == 144 ? (j % s.blocks + 8) % s.blocks : j % s.blocks;
}

std::vector<int> CodewordsOfBlock(const BD_DM_SIZE& s, int block) {
    std::vector<int> out;
    for (int k = 0; k < s.dataCodewords + s.checkCodewords; ++k)
        if (BlockOf(s, k) == block) out.push_back(k);
    return out;
}

TEST(DataMatrixPlacement, EveryCodewordBitIsPlacedOnceAndTheCornerMatchesLibzint) {
    Fixture t;
    for (int f = 0; f < DM_SIZE_COUNT; ++f) {
        const BD_DM_SIZE& s = DM_SIZE_TABLE[f];
        const CDataMatrixPlacement& p = t.dec.GetPlacement(s.mappingRows, s.mappingCols);
        ASSERT_EQ(p.grid.count, uint32_t(s.mappingRows * s.mappingCols)) << f;
        const int total = s.dataCodewords + s.checkCodewords;
        std::vector<int> seen(size_t(total) * 8, 0);
        int fillers = 0;
        for (uint32_t i = 0; i < p.grid.count; ++i) {
            const int v = p.grid[i];
            if (v <= 1) {
                ++fillers;
                continue;
            }
            ASSERT_TRUE(v / 10 >= 1 && v / 10 <= total && v % 10 >= 1 && v % 10 <= 8) << f << " value " << v;
            ++seen[size_t((v / 10 - 1) * 8 + v % 10 - 1)];
        }
        for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], 1) << f << " codeword bit " << k;
        ASSERT_EQ(fillers, s.mappingRows * s.mappingCols - 8 * total) << f;
        // The fixed corner: the lower-right 2 x 2 modules, dark on their diagonal.
        const dmtest::Symbol m = RenderSize(f, SampleData(f));
        ASSERT_EQ(m.format, f);
        const std::vector<unsigned char> map = dmtest::Mapping(m);
        const int R = s.mappingRows, C = s.mappingCols;
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                const int v = p.grid[uint32_t(i * C + j)];
                if (v > 1) continue;
                EXPECT_TRUE(i >= R - 2 && j >= C - 2) << f << " filler at " << i << "," << j;
                EXPECT_EQ(map[size_t(i * C + j)], v) << f << " corner module " << i << "," << j;
            }
    }
}

TEST(DataMatrixPlacement, AllSizesReadFromLibzintMatricesThroughOneCache) {
    Fixture t;
    for (int round = 0; round < 2; ++round)
        for (int f = 0; f < DM_SIZE_COUNT; ++f) {
            const std::string data = SampleData(f);
            const dmtest::Symbol m = RenderSize(f, data);
            ASSERT_EQ(m.format, f) << "zint " << m.error;
            dmtest::LoadModules(t.dec, dmtest::Mapping(m));
            ASSERT_TRUE(dmtest::ReadMatrix(t.dec, f)) << f;
            EXPECT_EQ(t.dec.codewords.count, DM_SIZE_TABLE[f].dataCodewords) << f;
            EXPECT_EQ(t.dec.decodeQuality, 100) << f;
            EXPECT_EQ(dmtest::Message(t.dec), data) << f;
        }
    // Every size has a mapping size of its own; the second round built no grid.
    EXPECT_EQ(t.dec.placements.count, uint32_t(DM_SIZE_COUNT));
}

TEST(DataMatrixPlacement, MirrorModulesTwiceIsTheIdentity) {
    Fixture t;
    for (int f = 0; f < DM_SIZE_COUNT; ++f) {
        const BD_DM_SIZE& s = DM_SIZE_TABLE[f];
        const std::vector<unsigned char> map = dmtest::Mapping(RenderSize(f, SampleData(f)));
        dmtest::LoadModules(t.dec, map);
        t.dec.MirrorModules(s);
        // A rectangle comes back from its exchanged shape.
        const BD_DM_SIZE exchanged = CDataMatrixDecoder::TransposedSize(s);
        if (f >= DM_FIRST_RECTANGLE) {
            EXPECT_NE(std::vector<unsigned char>(t.dec.modules.begin(), t.dec.modules.end()), map) << f;
        }
        t.dec.MirrorModules(exchanged);
        EXPECT_EQ(std::vector<unsigned char>(t.dec.modules.begin(), t.dec.modules.end()), map) << f;
    }
}

TEST(DataMatrixPlacement, MirrorImagedSymbolsReadOnlyAfterMirrorModules) {
    Fixture t;
    for (int f = 0; f < DM_SIZE_COUNT; ++f) {
        const BD_DM_SIZE& s = DM_SIZE_TABLE[f];
        const std::string data = SampleData(f);
        // The sampler of a mirror image sees the symbol reflected, its rows and columns
        // (and those of its regions) exchanged.
        const dmtest::Symbol mirrored = dmtest::Reflect(RenderSize(f, data));
        const BD_DM_SIZE seen = CDataMatrixDecoder::TransposedSize(s);
        const std::vector<unsigned char> map = dmtest::Mapping(mirrored, s.regionWidth, s.regionHeight);
        if (f < DM_FIRST_RECTANGLE) {
            dmtest::LoadModules(t.dec, map);
            EXPECT_FALSE(dmtest::ReadMatrix(t.dec, f)) << f << " read without mirroring";
        }
        dmtest::LoadModules(t.dec, map);
        t.dec.MirrorModules(seen);
        ASSERT_TRUE(dmtest::ReadMatrix(t.dec, f)) << f;
        EXPECT_EQ(dmtest::Message(t.dec), data) << f;
    }
}

// Corrupts the n codewords of a block spread over its whole length (data and check).
int CorruptBlock(std::vector<unsigned char>& cw, const BD_DM_SIZE& s, int block, int n, int salt) {
    const std::vector<int> members = CodewordsOfBlock(s, block);
    for (int e = 0; e < n; ++e) {
        const size_t k = size_t(members[size_t(e) * members.size() / size_t(n)]);
        cw[k] = static_cast<unsigned char>(cw[k] ^ (1 + (e * 37 + salt) % 255));
    }
    return n;
}

TEST(DataMatrixCorrection, EachBlockTakesItsLimitAndRefusesOneMore) {
    Fixture t;
    for (int f = 0; f < DM_SIZE_COUNT; ++f) {
        const BD_DM_SIZE& s = DM_SIZE_TABLE[f];
        const int nroots = s.checkCodewords / s.blocks;
        const int limit = (nroots - 1) / 2;
        dmtest::LoadModules(t.dec, dmtest::Mapping(RenderSize(f, SampleData(f))));
        t.dec.ModulesToCodewords(t.dec.codewords, s);
        const std::vector<unsigned char> clean = dmtest::Codewords(t.dec);
        const std::vector<unsigned char> data(clean.begin(), clean.begin() + s.dataCodewords);
        for (int b = 0; b < s.blocks; ++b) {
            std::vector<unsigned char> cw = clean;
            const int errors = CorruptBlock(cw, s, b, limit, f + b);
            dmtest::LoadCodewords(t.dec, cw);
            ASSERT_TRUE(t.dec.CorrectErrors(t.dec.codewords, s)) << f << " block " << b;
            EXPECT_EQ(dmtest::Codewords(t.dec), data) << f << " block " << b;
            EXPECT_EQ(t.dec.decodeQuality, CDataMatrixDecoder::ComputeQuality(s.dataCodewords + s.checkCodewords,
                                                                             s.checkCodewords, errors));
            cw = clean;
            CorruptBlock(cw, s, b, limit + 1, f + b);
            dmtest::LoadCodewords(t.dec, cw);
            EXPECT_FALSE(t.dec.CorrectErrors(t.dec.codewords, s)) << f << " block " << b;
        }
    }
}

TEST(DataMatrixCorrection, The144SizeTakesItsCheckCodewordsTwoBlocksOn) {
    const int f = DM_LAST_SQUARE;
    const BD_DM_SIZE& s = DM_SIZE_TABLE[f];
    ASSERT_EQ(s.cols, 144);
    Fixture t;
    const std::string data(900, '7');
    dmtest::LoadModules(t.dec, dmtest::Mapping(RenderSize(f, data)));
    t.dec.ModulesToCodewords(t.dec.codewords, s);
    const std::vector<unsigned char> clean = dmtest::Codewords(t.dec);
    // Block 0 holds 156 data codewords and block 8 holds 155.
    EXPECT_EQ(CodewordsOfBlock(s, 0).size(), 156u + 62u);
    EXPECT_EQ(CodewordsOfBlock(s, 8).size(), 155u + 62u);
    std::vector<unsigned char> cw = clean;
    const int errors = CorruptBlock(cw, s, 0, 30, 1) + CorruptBlock(cw, s, 8, 30, 2);
    dmtest::LoadCodewords(t.dec, cw);
    ASSERT_TRUE(t.dec.CorrectErrors(t.dec.codewords, s));
    EXPECT_EQ(dmtest::Codewords(t.dec), std::vector<unsigned char>(clean.begin(), clean.begin() + s.dataCodewords));
    EXPECT_EQ(t.dec.decodeQuality, CDataMatrixDecoder::ComputeQuality(1558 + 620, 620, errors));
    ASSERT_TRUE(t.dec.DecodeData(t.dec.codewords));
    EXPECT_EQ(dmtest::Message(t.dec), data);
    // The first check codeword belongs to block 8: one more error there is too many.
    cw[s.dataCodewords] ^= 0x5A;
    dmtest::LoadCodewords(t.dec, cw);
    EXPECT_FALSE(t.dec.CorrectErrors(t.dec.codewords, s));
}

TEST(DataMatrixCorrection, QualityFigures) {
    // One flipped module in a 10 x 10 symbol: one correction of 8 codewords, 5 of them check.
    Fixture t;
    std::vector<unsigned char> map = dmtest::Mapping(RenderSize(0, "12"));
    map[0] ^= 1;
    dmtest::LoadModules(t.dec, map);
    ASSERT_TRUE(dmtest::ReadMatrix(t.dec, 0));
    EXPECT_EQ(dmtest::Message(t.dec), "12");
    EXPECT_EQ(t.dec.decodeQuality, 79);
    struct Case {
        int n, c, t, quality;
    };
    const Case cases[] = {{26, 10, 2, 83}, {8, 5, 1, 79}, {8, 5, 0, 100}, {8, 5, 2, 60}};
    for (const Case& k : cases) EXPECT_EQ(CDataMatrixDecoder::ComputeQuality(k.n, k.c, k.t), k.quality) << k.n << " " << k.c << " " << k.t;
}

}  // namespace
