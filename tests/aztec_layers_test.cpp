// Aztec layer reading on libzint module matrices: the matrix geometry, the non-data marks,
// the walk of the layers through the module matrix and its bounds.
#include <gtest/gtest.h>

#include "AztecMatrix.h"

namespace {

// Data-layer bits by layer count (the symbology's capacity table), full-range 1-32.
const int kFullLayerBits[33] = {0,     128,   288,   480,   704,   960,   1248,  1568,  1920,  2304,  2720,
                                3168,  3648,  4160,  4704,  5280,  5888,  6528,  7200,  7904,  8640,  9408,
                                10208, 11040, 11904, 12800, 13728, 14688, 15680, 16704, 17760, 18848, 19968};
const int kCompactLayerBits[5] = {0, 104, 240, 408, 608};

class AztecLayers : public ::testing::Test {
protected:
    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    CAztecCodeDecoder& d = rig.dec;
};

TEST_F(AztecLayers, ModuleMatrixIsTheFirstByteBuffer) { EXPECT_EQ(d.moduleMatrix, &rig.bytes); }

TEST_F(AztecLayers, MatrixGeometryMatchesTheRenderedSymbolOfEveryLayerCount) {
    for (int layers = 1; layers <= 32; ++layers) {
        SCOPED_TRACE(layers);
        d.layers = static_cast<unsigned char>(layers);
        d.SetMatrixGeometry();
        aztest::RenderOptions o;
        o.version = layers + 4;
        const aztest::Matrix m = aztest::Render("A", o);
        ASSERT_GT(m.size, 0);
        EXPECT_EQ(d.matrixSize, m.size);
        // Grid lines 16 apart through the centre, the outermost within the symbol.
        EXPECT_EQ(d.gridLines % 2, 1);
        EXPECT_LT(16 * (d.gridLines / 2), m.size / 2 + 1);
        EXPECT_GE(16 * (d.gridLines / 2 + 1), m.size / 2 + 1);
    }
    const struct { int layers, size, lines; } kCases[] = {{5, 37, 3}, {32, 151, 9}, {4, 31, 1}, {12, 67, 5}};
    for (const auto& k : kCases) {
        d.layers = static_cast<unsigned char>(k.layers);
        d.SetMatrixGeometry();
        EXPECT_EQ(d.matrixSize, k.size) << k.layers;
        EXPECT_EQ(d.gridLines, k.lines) << k.layers;
    }
}

// The modules left unmarked are exactly the data modules: as many as the layers' bits,
// and none of them on a grid line (alternating light and dark there) or in the core.
TEST_F(AztecLayers, NonDataMarksLeaveExactlyTheDataModules) {
    for (int layers = 1; layers <= 32; ++layers) {
        SCOPED_TRACE(layers);
        aztest::RenderOptions o;
        o.version = layers + 4;
        const aztest::Matrix m = aztest::Render("MARKS", o);
        ASSERT_GT(m.size, 0);
        aztest::LoadModuleMatrix(d, m);
        const int s = d.matrixSize, k = s / 2;
        int data = 0;
        for (int r = 0; r < s; ++r) {
            for (int col = 0; col < s; ++col) {
                const bool gridRow = (r - k) % 16 == 0, gridColumn = (col - k) % 16 == 0;
                const bool core = r >= k - 7 && r <= k + 7 && col >= k - 7 && col <= k + 7;
                const bool marked = d.MatrixModule(r, col) == AZTEC_MODULE_NODATA;
                EXPECT_EQ(marked, gridRow || gridColumn || core) << r << "," << col;
                if (!marked) ++data;
                // Off the core, a grid line alternates, dark at even distances from the centre.
                if (!core && gridRow && !gridColumn) {
                    EXPECT_EQ(m.at(col, r), (col - k) % 2 == 0 ? 1 : 0);
                }
            }
        }
        EXPECT_EQ(data, kFullLayerBits[layers]);
    }
}

// Up to 4 layers the walk through the matrix reads what the layer geometry reads; every
// layer count yields the capacity table's bits.
TEST_F(AztecLayers, MatrixWalkReadsEveryLayerInOrder) {
    for (int layers = 1; layers <= 32; ++layers) {
        SCOPED_TRACE(layers);
        aztest::RenderOptions o;
        o.version = layers + 4;
        const aztest::Matrix m = aztest::Render("Walk 01", o);
        ASSERT_GT(m.size, 0);
        aztest::LoadModuleMatrix(d, m);
        CBitArray walked;
        ASSERT_TRUE(d.ReadMatrixLayers(walked));
        EXPECT_EQ(walked.size, static_cast<uint32_t>(kFullLayerBits[layers]));
        if (layers <= 4) {
            CBitArray expected;
            aztest::ReadLayerBits(m, expected);
            ASSERT_EQ(expected.size, walked.size);
            for (uint32_t i = 0; i < walked.size; ++i) ASSERT_EQ(walked.GetBit(i), expected.GetBit(i)) << i;
        }
    }
    for (int layers = 1; layers <= 4; ++layers) {
        aztest::RenderOptions o;
        o.version = layers;
        const aztest::Matrix m = aztest::Render("A", o);
        CBitArray bits;
        aztest::ReadLayerBits(m, bits);
        EXPECT_EQ(bits.size, static_cast<uint32_t>(kCompactLayerBits[layers])) << layers;
    }
}

// A layer count and a matrix that disagree end the walk inside the matrix.
TEST_F(AztecLayers, WalkFailsCleanlyWhenLayersAndMatrixDisagree) {
    aztest::RenderOptions o;
    o.version = 9;  // 5 layers, 37 x 37
    const aztest::Matrix m = aztest::Render("BOUNDS", o);
    ASSERT_EQ(m.size, 37);
    aztest::LoadModuleMatrix(d, m);
    CBitArray bits;
    for (int layers : {6, 12, 32}) {
        d.layers = static_cast<unsigned char>(layers);
        bits.Clear();
        EXPECT_FALSE(d.ReadMatrixLayers(bits)) << layers;
    }
    // A matrix whose modules are all marked: no position is ever counted.
    for (uint32_t i = 0; i < rig.bytes.count; ++i) rig.bytes.data[i] = AZTEC_MODULE_NODATA;
    d.layers = 5;
    int side = 15;
    EXPECT_FALSE(d.ReadLayerFromMatrix(bits, side));
    // A matrix buffer smaller than the matrix size says.
    rig.bytes.count = 36 * 36;
    EXPECT_FALSE(d.ReadLayerFromMatrix(bits, side));
    d.matrixSize = 0;
    EXPECT_FALSE(d.ReadLayerFromMatrix(bits, side));
}

}  // namespace
