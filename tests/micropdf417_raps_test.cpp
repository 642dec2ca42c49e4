// MicroPDF417 row address patterns: the pattern tables, recognition on a strip list, and
// collection with confirmation on the scan lines of rendered symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Harness.h"
#include "MicroPDF417Test.h"

namespace {

using microtest::Rig;

using microtest::RapWidths;

bdvector<STRIPDESCR> StripsOf(const std::vector<double>& widths) {
    bdvector<STRIPDESCR> list;
    double x = 10;
    for (double w : widths) {
        STRIPDESCR s;
        s.start = x;
        s.width = w;
        list.Add(s);
        x += w;
    }
    return list;
}

TEST(MicroPdf417Raps, TablesHoldDistinctPatternsOfTenModules) {
    std::set<uint32_t> side, centre;
    for (int j = 0; j < MICROPDF417_RAP_COUNT; ++j) {
        EXPECT_EQ(microtest::RapKey(RapWidths(MICROPDF417_SIDE_RAPS[j])), MICROPDF417_SIDE_RAPS[j]) << j;
        EXPECT_EQ(microtest::RapKey(RapWidths(MICROPDF417_CENTRE_RAPS[j])), MICROPDF417_CENTRE_RAPS[j]) << j;
        side.insert(MICROPDF417_SIDE_RAPS[j]);
        centre.insert(MICROPDF417_CENTRE_RAPS[j]);
    }
    EXPECT_EQ(side.size(), 52u);
    EXPECT_EQ(centre.size(), 52u);
}

// Every pattern of both tables at three scales, forward and reversed: its own number.
TEST(MicroPdf417Raps, EveryPatternIsMatchedInBothDirections) {
    Rig rig;
    for (const uint32_t* table : {MICROPDF417_SIDE_RAPS, MICROPDF417_CENTRE_RAPS})
        for (int j = 0; j < MICROPDF417_RAP_COUNT; ++j)
            for (double scale : {1.0, 2.6, 4.3}) {
                const std::vector<int> w = RapWidths(table[j]);
                std::vector<double> forward = {2 * scale};  // the element before
                for (int x : w) forward.push_back(x * scale);
                forward.push_back(3 * scale);  // the element after
                unsigned char number = 0;
                bdvector<STRIPDESCR> f = StripsOf(forward);
                EXPECT_TRUE(rig.micro->MatchRap(&number, f, 1, true, table)) << j << " x" << scale;
                EXPECT_EQ(number, j + 1);
                std::vector<double> backward(forward.rbegin(), forward.rend());
                bdvector<STRIPDESCR> b = StripsOf(backward);
                number = 0;
                EXPECT_TRUE(rig.micro->MatchRap(&number, b, 6, false, table)) << j << " x" << scale;
                EXPECT_EQ(number, j + 1);
            }
}

TEST(MicroPdf417Raps, MatchNeedsAStripBeyondThePatternAndTValuesInClass) {
    Rig rig;
    const std::vector<int> w = RapWidths(MICROPDF417_SIDE_RAPS[0]);
    std::vector<double> six(w.begin(), w.end());
    unsigned char number = 0;
    bdvector<STRIPDESCR> exact = StripsOf(six);
    EXPECT_FALSE(rig.micro->MatchRap(&number, exact, 0, true, MICROPDF417_SIDE_RAPS));  // no seventh strip
    EXPECT_FALSE(rig.micro->MatchRap(&number, exact, 5, false, MICROPDF417_SIDE_RAPS));  // none before
    six.push_back(1);
    bdvector<STRIPDESCR> seven = StripsOf(six);
    EXPECT_TRUE(rig.micro->MatchRap(&number, seven, 0, true, MICROPDF417_SIDE_RAPS));
    // A t-value of 1.4 modules lies below every class.
    std::vector<double> thin = {0.7, 0.7, 2.3, 2.0, 2.3, 2.0, 1.0};
    bdvector<STRIPDESCR> t = StripsOf(thin);
    EXPECT_FALSE(rig.micro->MatchRap(&number, t, 0, true, MICROPDF417_SIDE_RAPS));
}

// Scans the image row y as the PDF417 pass does (edges of the whole line, strips) and
// collects the row address patterns of the line.
void CollectRow(Rig& rig, int y) {
    CPDF417Decoder& d = rig.decoder;
    d.scanAngle = 0;
    d.SampleScanLine(int(rig.image.height / 2) - y, 1);
    SEGMENTPARAMS stats;
    d.ProfileStats(&stats, *d.scanBuffer, 0, d.scanBuffer->count - 1);
    const double threshold = 30;
    d.FindEdgesProfile(&d.edges, *d.scanBuffer, 0, int(d.scanBuffer->count) - 1, &stats, 0, threshold);
    if (!d.BuildStrips(&d.strips, 0, d.edges.count - 1, &d.edges)) return;
    const unsigned char polarity = d.firstEdgePolarity;
    rig.micro->CollectRaps(&stats, threshold);
    EXPECT_EQ(d.firstEdgePolarity, polarity);  // the scan line's own, for the rest of the pass
}

double AngleApart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 2 * M_PI);
    return std::fmin(d, 2 * M_PI - d);
}

struct RenderedMicro {
    qvtest::Rendered image;
    microtest::MicroSymbol symbol;
};

RenderedMicro RenderMicro(const std::string& data, int columns, int module, int rowHeight) {
    RenderedMicro r;
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = 6;
    o.rowHeight = rowHeight;
    o.option2 = columns;
    r.image = qvtest::Render(BARCODE_MICROPDF417, data, o);
    r.symbol = microtest::ZintMicro(data, columns);
    return r;
}

// On a line through the middle of each symbol row: the row's left and right RAP, read
// left to right, at the symbol's left edge and one row of codewords further. The lines
// beside it see the pattern and d + 2 pixels more (d = 1.7 modules): a left RAP is
// confirmed only where the codeword after it starts with a bar that ends in that margin.
TEST(MicroPdf417Raps, RenderedRowsGiveTheirLeftAndRightRaps) {
    int leftFound = 0, rows = 0;
    for (int columns = 1; columns <= 4; ++columns) {
        const int module = 3, rowHeight = 4;
        RenderedMicro r = RenderMicro("MicroPDF417 " + std::to_string(columns), columns, module, rowHeight);
        ASSERT_TRUE(r.image.error.empty() && r.symbol.error.empty());
        Rig rig;
        rig.SetImage(r.image.image.pixels, r.image.image.width, r.image.image.height);
        for (int row = 0; row < r.symbol.rows; ++row) {
            rig.micro->Reset();
            CollectRow(rig, (6 + row * rowHeight) * module + rowHeight * module / 2);
            bool left = false, right = false;
            for (const RAP_DESCR& c : rig.micro->raps) {
                if (AngleApart(c.angle, 2 * M_PI) > 0.05 || std::fabs(c.module - module) > 0.3) continue;
                if (c.rapNumber == r.symbol.left[size_t(row)] && std::fabs(c.edgeX - 6 * module) < 1) left = true;
                if (c.rapNumber == r.symbol.right[size_t(row)] && c.edgeX > 6 * module + 20 * module) right = true;
                EXPECT_NEAR(std::fabs(c.lineA), 1, 0.01);
                EXPECT_LE(c.lineC, 0);
            }
            const int firstBar = microtest::Runs(r.symbol.modules[size_t(row)], 10, 17)[0];
            if (firstBar <= 2) {
                EXPECT_TRUE(left) << columns << " columns, row " << row;
            }
            EXPECT_TRUE(right) << columns << " columns, row " << row;  // the stop bar after it is thin
            leftFound += left;
            ++rows;
        }
    }
    EXPECT_GT(2 * leftFound, rows);

}

// A pattern confirmed on the lines beside the scan line only by a RAP number within 2 of
// its own: a thin band of one pattern inside rows of another.
TEST(MicroPdf417Raps, ConfirmationNeedsARapNumberWithinTwo) {
    struct Case {
        int bandRap, aroundRap;
        bool confirmed;
    };
    const Case cases[] = {{10, 10, true}, {10, 12, true}, {10, 8, true}, {10, 13, false}, {10, 7, false}};
    for (const Case& c : cases) {
        const int W = 200, H = 40, m = 3, band = 20;
        std::vector<uint8_t> pixels(size_t(W) * H, 255);
        for (int y = 0; y < H; ++y) {
            const bool inBand = std::abs(y - band) <= 2;
            std::vector<int> w = RapWidths(MICROPDF417_SIDE_RAPS[(inBand ? c.bandRap : c.aroundRap) - 1]);
            w.insert(w.end(), {2, 2, 1, 3, 2, 1});  // bars after the pattern
            int x = 30;
            for (size_t i = 0; i < w.size(); ++i) {
                if (i % 2 == 0)
                    for (int k = 0; k < w[i] * m; ++k) pixels[size_t(y) * W + size_t(x + k)] = 0;
                x += w[i] * m;
            }
        }
        Rig rig;
        rig.SetImage(pixels, W, H);
        rig.micro->Reset();
        CollectRow(rig, band);
        bool found = false;
        for (const RAP_DESCR& r : rig.micro->raps) found = found || r.rapNumber == c.bandRap;
        EXPECT_EQ(found, c.confirmed) << c.bandRap << " in " << c.aroundRap;
    }
}

// Lines with fewer than nine strips are not searched.
TEST(MicroPdf417Raps, LinesOfEightStripsGiveNoCandidates) {
    Rig rig;
    rig.decoder.strips = StripsOf({3, 3, 6, 3, 6, 3, 6, 3});
    rig.micro->Reset();
    rig.micro->CollectRaps(nullptr, 30);
    EXPECT_EQ(rig.micro->raps.count, 0u);
}

}  // namespace
