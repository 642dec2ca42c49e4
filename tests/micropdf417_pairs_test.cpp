// MicroPDF417 RAP filtering and pairing: column counts between RAPs, row pairs, pairs of
// one symbol, dense-run suppression, disabling, and the pass over rendered symbols.
#include <gtest/gtest.h>

#include <cmath>

#include "Harness.h"
#include "MicroPDF417Test.h"

namespace {

using microtest::Rap;
using microtest::Rig;

// Written as a full turn and not 0 because angles are compared without wrap-around: a RAP at 0
// would not pair with one near 2 pi.
const double kRight = 2 * M_PI;  // reading along +x

TEST(MicroPdf417Pairs, ColumnsBetweenRapsFromTheirDistance) {
    struct Case {
        double modules;  // first edge to first edge
        int columns;
    };
    // A RAP is 10 modules wide and a data column 17. Three and four columns have a centre RAP in
    // between, hence 20 and not 10. A distance may be somewhat off: 10 + 17 * 1.3 = 32.1 modules
    // is still one column, but 10 + 17 * 1.5 = 35.5 lies between one and two and gives 0.
    const Case cases[] = {
        {10 + 17, 1},      {10 + 2 * 17, 2},  {20 + 3 * 17, 3},  {20 + 4 * 17, 4},
        {10 + 17 * 1.3, 1}, {10 + 17 * 1.5, 0}, {10 + 17 * 0.6, 0}, {20 + 17 * 3.4, 0},
        {20 + 17 * 4.3, 4}, {20 + 17 * 5, 0},
    };
    // Two module sizes show that the pixel distance is divided by the module: one column is 27
    // modules, 40.5 pixels at 1.5 and 108 at 4.
    for (const Case& c : cases)
        for (double m : {1.5, 4.0}) {
            const RAP_DESCR a = Rap(50, 40, kRight, m, 1);
            const RAP_DESCR b = Rap(50 + c.modules * m, 40, kRight, m, 9);
            EXPECT_EQ(CPDF417DecoderMicro::CountColumnsBetween(a, b), c.columns) << c.modules << " modules, m " << m;
        }
}

TEST(MicroPdf417Pairs, RapPairTests) {
    const double deg = M_PI / 180;
    struct Case {
        const char* what;
        RAP_DESCR a, b;
        int columns;  // 0: no pair
    };
    // After the two plain pairs, each case changes one property of the one-column pair, whose RAPs
    // lie 27 modules or 54 pixels apart, so a wrong result points to one test inside IsRapPair.
    const Case cases[] = {
        {"one column", Rap(50, 40, kRight, 2, 1), Rap(50 + 27 * 2, 40, kRight, 2, 9), 1},
        {"four columns", Rap(50, 40, kRight, 2, 1), Rap(50 + 88 * 2, 40, kRight, 2, 1), 4},
        {"angles 5 degrees apart", Rap(50, 40, kRight, 2, 1), Rap(50 + 27 * 2, 40, kRight - 5 * deg, 2, 9), 1},
        // 359 and 1 degrees are 358 degrees apart: no wrap-around.
        {"angles 359 and 1 degrees", Rap(50, 40, 359 * deg, 2, 1), Rap(50 + 27 * 2, 40, 1 * deg, 2, 9), 0},
        {"other polarity", Rap(50, 40, kRight, 2, 1, 0), Rap(50 + 27 * 2, 40, kRight, 2, 9, 1), 0},
        {"modules 1.3 apart", Rap(50, 40, kRight, 2, 1), Rap(50 + 27 * 2, 40, kRight, 2 / 1.3, 9), 0},
        {"too far along the edge line", Rap(50, 40, kRight, 2, 1), Rap(50 + 27 * 2, 40 + 60 * 2, kRight, 2, 9), 0},
    };
    for (const Case& c : cases) {
        unsigned char columns = 0;
        EXPECT_EQ(CPDF417DecoderMicro::IsRapPair(&columns, c.a, c.b), c.columns > 0) << c.what;
        // The column count is checked only for accepted pairs; what a refusal leaves in it is not
        // part of the contract.
        if (c.columns) {
            EXPECT_EQ(columns, c.columns) << c.what;
        }
    }
}

TEST(MicroPdf417Pairs, ThePairStartsWithTheLeftRap) {
    // Left means first in reading direction, not smaller x: at angle pi the left RAP is at x = 100
    // and the right one at 46, yet the left still comes first.
    for (double angle : {kRight, M_PI / 2, M_PI}) {
        Rig rig;
        const double m = 2, d = 27 * m;
        const RAP_DESCR left = Rap(100, 100, angle, m, 1);
        const RAP_DESCR right = Rap(100 + d * std::cos(angle), 100 + d * std::sin(angle), angle, m, 9);
        // The right RAP is added first, so it has index 0 and the expected order is 1, 0,
        // whichever way the two indices are passed.
        rig.micro->raps.Add(right);
        rig.micro->raps.Add(left);
        uint32_t first = 9, second = 9;
        rig.micro->OrderRapPair(&first, &second, 0, 1);
        EXPECT_EQ(first, 1u) << angle;
        EXPECT_EQ(second, 0u) << angle;
        rig.micro->OrderRapPair(&first, &second, 1, 0);
        EXPECT_EQ(first, 1u) << angle;
        EXPECT_EQ(second, 0u) << angle;
    }
}

TEST(MicroPdf417Pairs, RapNumberRowTests) {
    struct Case {
        int columns, left, right;
        bool fits;
    };
    // Closeness of the numbers alone does not decide. Three columns accept 20 with 48, which are
    // 28 apart, and refuse 10 with 5; one column accepts 1 with 9 as well as 11 with 8.
    const Case cases[] = {
        {1, 1, 9, true},   {1, 11, 8, true},  {1, 30, 10, false}, {1, 40, 40, true}, {1, 40, 5, false},
        {2, 3, 3, true},   {2, 9, 8, true},   {2, 30, 5, false},
        {3, 1, 1, true},   {3, 10, 7, true},  {3, 10, 5, false},  {3, 20, 48, true}, {3, 45, 30, false},
    };
    for (const Case& c : cases) {
        const bool got = c.columns == 1   ? CPDF417DecoderMicro::RapsFitOneColumn(c.left, c.right)
                         : c.columns == 2 ? CPDF417DecoderMicro::RapsFitTwoColumns(c.left, c.right)
                                          : CPDF417DecoderMicro::RapsFitManyColumns(c.left, c.right);
        EXPECT_EQ(got, c.fits) << c.columns << ": " << c.left << " " << c.right;
    }
}

// Rows of a 1-column 11-row symbol, 2-pixel modules, 8 pixels per row.
RAP_COMP_PAIR AddRow(Rig& rig, int row, double dx = 0) {
    const double m = 2;
    // Row 3, for example, gets y = 54 and the numbers 4 and 12. A nonzero dx moves both RAPs, so
    // the row stays a valid pair and only its left edge leaves that of the other rows.
    rig.micro->raps.Add(Rap(40 + dx, 30 + 8 * row, kRight, m, 1 + row));
    rig.micro->raps.Add(Rap(40 + dx + 27 * m, 30 + 8 * row, kRight, m, 9 + row));
    RAP_COMP_PAIR p;
    // A pair holds indices into raps, so it stays usable while later rows are added, but not if
    // entries before it were removed.
    p.first = rig.micro->raps.count - 2;
    p.second = rig.micro->raps.count - 1;
    p.columnCount = 1;
    return p;
}

TEST(MicroPdf417Pairs, TwoRowsOfOneSymbol) {
    {
        Rig rig;
        const RAP_COMP_PAIR p = AddRow(rig, 0), q = AddRow(rig, 3);
        EXPECT_TRUE(rig.micro->PairsFormSymbol(p, q));
        // The answer must not depend on which row is passed first.
        EXPECT_TRUE(rig.micro->PairsFormSymbol(q, p));
    }
    {
        Rig rig;  // the lower row's numbers must be the larger ones
        RAP_COMP_PAIR p = AddRow(rig, 0), q = AddRow(rig, 3);
        // Both ends are swapped, so each row still has matching numbers (4 and 12 above, 1 and 9
        // below) and only the order down the symbol is wrong.
        std::swap(rig.micro->raps[q.first].rapNumber, rig.micro->raps[p.first].rapNumber);
        std::swap(rig.micro->raps[q.second].rapNumber, rig.micro->raps[p.second].rapNumber);
        EXPECT_FALSE(rig.micro->PairsFormSymbol(p, q));
    }
    {
        Rig rig;  // rows not on one left edge
        const RAP_COMP_PAIR p = AddRow(rig, 0), q = AddRow(rig, 3, 5);
        EXPECT_FALSE(rig.micro->PairsFormSymbol(p, q));
    }
    {
        Rig rig;  // equal left numbers
        RAP_COMP_PAIR p = AddRow(rig, 0), q = AddRow(rig, 3);
        rig.micro->raps[q.first].rapNumber = 1;
        EXPECT_FALSE(rig.micro->PairsFormSymbol(p, q));
    }
    {
        Rig rig;  // other column counts
        RAP_COMP_PAIR p = AddRow(rig, 0), q = AddRow(rig, 3);
        q.columnCount = 2;
        EXPECT_FALSE(rig.micro->PairsFormSymbol(p, q));
    }
}

TEST(MicroPdf417Pairs, InsertionSortKeepsTheOrderOfEqualKeys) {
    RAP_DESCR list[6];
    const double ys[6] = {5, 3, 5, 1, 3, 5};
    for (int i = 0; i < 6; ++i) {
        list[i].edgeY = ys[i];
        // The number serves as a tag for the original position, since the sort compares edgeY
        // only.
        list[i].rapNumber = (unsigned char)i;
    }
    InsertionSort(list, 6, CompareRapY);
    // Key 1 is at position 3, key 3 at 1 and 4, key 5 at 0, 2 and 5; equal keys keep their
    // ascending positions.
    const int order[6] = {3, 1, 4, 0, 2, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i].rapNumber, order[i]) << i;
}

// Rows of look-alike patterns: two rows 8 pixels apart that cover each other are dropped;
// rows far apart, or few candidates, stay.
TEST(MicroPdf417Pairs, DenseRunsOfLookAlikesAreSuppressed) {
    struct Case {
        const char* what;
        int perRow;
        double rowGap;
        uint32_t kept;
    };
    const Case cases[] = {
        {"two covering rows", 6, 8, 0},
        {"rows far apart", 6, 30, 12},
        {"nine candidates", 4, 8, 8},
    };
    for (const Case& c : cases) {
        Rig rig;
        // With 1-pixel modules a RAP is 10 pixels wide, so starts 12 pixels apart nearly fill the
        // line, and both rows span the same x range.
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < c.perRow; ++i) rig.micro->raps.Add(Rap(20 + 12 * i, 50 + c.rowGap * row, kRight, 1, 5));
        // Two rows of four and this distant one make nine candidates, and that case expects the
        // count to stay as it was before the call.
        if (c.perRow == 4) rig.micro->raps.Add(Rap(200, 200, kRight, 1, 5));
        const uint32_t before = rig.micro->raps.count;
        rig.micro->SuppressDenseRuns();
        EXPECT_EQ(rig.micro->raps.count, c.perRow == 4 ? before : c.kept) << c.what;
    }
}

TEST(MicroPdf417Pairs, RapsInsideADecodedSymbolAreDisabled) {
    Rig rig;
    rig.micro->raps.Add(Rap(50, 50, kRight, 2, 1));
    rig.micro->raps.Add(Rap(150, 50, kRight, 2, 1));
    // The corners go top left, top right, bottom left, bottom right, not round the outline. The
    // box spans x 40 to 100, so the RAP at x = 50 is inside and the one at 150 outside.
    const DW_POINT corners[4] = {{40, 40}, {100, 40}, {40, 90}, {100, 90}};
    rig.micro->DisableRapsInside(corners);
    // A disabled RAP stays in the list with module -1, so indices held by pairs remain valid.
    EXPECT_EQ(rig.micro->raps[0].module, -1);
    EXPECT_EQ(rig.micro->raps[1].module, 2);
    unsigned char columns = 0;
    EXPECT_FALSE(CPDF417DecoderMicro::IsRapPair(&columns, rig.micro->raps[0], rig.micro->raps[0]));
}

TEST(MicroPdf417Pairs, NoRapsFindNothing) {
    Rig rig;
    rig.micro->Reset();
    rig.micro->Decode();
    EXPECT_EQ(rig.micro->pairs.count, 0u);
    EXPECT_EQ(rig.results.count, 0u);
}

// The pairing asks the budget for every pair: with the budget spent none is formed.
TEST(MicroPdf417Pairs, PairingStopsWhenTheBudgetIsSpent) {
    for (bool spent : {false, true}) {
        Rig rig;
        rig.settings.timeLimitMs = 1000;
        // The clock does not advance: the constant 2000000000 must itself count as past the 1000
        // ms limit, while 0 stays within it.
        rig.clock = [spent] { return spent ? int64_t(2000000000) : int64_t(0); };
        rig.Start();
        for (int row = 0; row < 8; ++row) AddRow(rig, row);
        rig.micro->FindSymbols();
        if (spent) {
            EXPECT_EQ(rig.micro->pairs.count, 0u);
        } else {
            // Eight left times eight right RAPs. The farthest two, of rows 0 and 7, are 56 pixels
            // or 28 modules apart along the edge, well below the 60 modules refused in
            // RapPairTests.
            EXPECT_EQ(rig.micro->pairs.count, 64u);  // every left RAP with every right RAP in reach
        }
    }
}

// Every row of rendered symbols, scanned as the PDF417 pass does: the RAPs pair into rows
// of the symbol's column count, left RAP first.
TEST(MicroPdf417Pairs, RenderedSymbolsPairIntoTheirRows) {
    for (int columns = 1; columns <= 4; ++columns) {
        const int module = 2;
        qvtest::RenderOptions o;
        o.moduleSize = module;
        o.quietZone = 6;
        o.rowHeight = 0;  // the symbology's rows of two modules
        o.option2 = columns;
        const std::string data = "Pairs of " + std::to_string(columns);
        qvtest::Rendered r = qvtest::Render(BARCODE_MICROPDF417, data, o);
        microtest::MicroSymbol s = microtest::ZintMicro(data, columns);
        ASSERT_TRUE(r.error.empty() && s.error.empty());
        Rig rig;
        rig.SetImage(r.image.pixels, r.image.width, r.image.height);
        CPDF417Decoder& d = rig.decoder;
        d.scanAngle = 0;
        // CollectRaps adds to the list line by line, so the reset belongs before the loop and not
        // inside it.
        rig.micro->Reset();
        for (int y = 5; y < r.image.height; y += 10) {  // the pass scans rows 10 pixels apart
            // The scan line is given as an offset from the image centre, so image row y becomes
            // height / 2 - y.
            d.SampleScanLine(r.image.height / 2 - y, 1);
            SEGMENTPARAMS stats;
            // The order matters: the edge search needs the statistics, the strips need the edges,
            // and CollectRaps reads the strips left in the decoder.
            d.ProfileStats(&stats, *d.scanBuffer, 0, d.scanBuffer->count - 1);
            d.FindEdgesProfile(&d.edges, *d.scanBuffer, 0, int(d.scanBuffer->count) - 1, &stats, 0, 30);
            if (!d.BuildStrips(&d.strips, 0, d.edges.count - 1, &d.edges)) continue;
            rig.micro->CollectRaps(&stats, 30);
        }
        // Runs once after all lines, because a symbol is formed from pairs found on different scan
        // lines.
        rig.micro->FindSymbols();
        int rowsPaired = 0;
        for (int row = 0; row < s.rows; ++row) {
            bool paired = false;
            // The list may also hold pairs that join RAPs of different rows, so a row counts once
            // if at least one pair carries its own two numbers.
            for (const RAP_COMP_PAIR& p : rig.micro->pairs) {
                const RAP_DESCR& a = rig.micro->raps[p.first];
                const RAP_DESCR& b = rig.micro->raps[p.second];
                paired = paired || (a.rapNumber == s.left[size_t(row)] && b.rapNumber == s.right[size_t(row)] &&
                                    p.columnCount == columns && a.edgeX < b.edgeX);
            }
            rowsPaired += paired;
        }
        EXPECT_GE(rowsPaired, 2) << columns << " columns";  // two rows make a symbol
    }
}

}  // namespace
