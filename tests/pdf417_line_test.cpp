// PDF417 line-level stages on their own: guard patterns at several scales, codeword
// recognition, reading one line of a rendered symbol from either side, split-bar repair,
// and backward reading close to the first strip.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "FamilyRig.h"
#include "Harness.h"
#include "PDF417Decoder.h"

namespace {

// The family rig with PDF417 asked for, and the strips of a line of the test's choosing.
struct Pdf : qvtest::FamilyRig<CPDF417Decoder> {
    Pdf() { settings.typeMask = TYPE_PDF417; }
    // Strips of the given widths (in pixels) placed end to end from position 0.
    void SetStrips(const std::vector<double>& widths) {
        dec.strips.count = 0;
        double at = 0;
        for (double w : widths) {
            STRIPDESCR s;
            s.start = at;
            s.width = w;
            dec.strips.Add(s);
            at += w;
        }
    }
};

std::vector<double> Scaled(const std::vector<int>& modules, double scale) {
    std::vector<double> out;
    for (int m : modules) out.push_back(m * scale);
    return out;
}

const std::vector<int> kStart = {8, 1, 1, 1, 1, 1, 1, 3};
const std::vector<int> kStop = {7, 1, 1, 3, 1, 1, 1, 2, 1};

TEST(Pdf417Patterns, StartAndStopAtThreeScalesBothWays) {
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    for (double scale : {1.0, 2.5, 4.0}) {
        // Forward: the pattern from strip 1, after one leading space.
        std::vector<int> start = {2};
        start.insert(start.end(), kStart.begin(), kStart.end());
        rig.SetStrips(Scaled(start, scale));
        EXPECT_TRUE(dec.IsStartPattern(dec.strips, 1, true)) << scale;
        EXPECT_FALSE(dec.IsStopPattern(dec.strips, 1, true)) << scale;
        // Backward: reversed, read from its last strip down.
        std::vector<int> reversed(kStart.rbegin(), kStart.rend());
        rig.SetStrips(Scaled(reversed, scale));
        EXPECT_TRUE(dec.IsStartPattern(dec.strips, 7, false)) << scale;
        EXPECT_FALSE(dec.IsStartPattern(dec.strips, 0, true)) << scale;

        rig.SetStrips(Scaled(kStop, scale));
        EXPECT_TRUE(dec.IsStopPattern(dec.strips, 0, true)) << scale;
        EXPECT_FALSE(dec.IsStartPattern(dec.strips, 0, true)) << scale;
        std::vector<int> stopReversed(kStop.rbegin(), kStop.rend());
        rig.SetStrips(Scaled(stopReversed, scale));
        EXPECT_TRUE(dec.IsStopPattern(dec.strips, 8, false)) << scale;
        // A pattern running past either end of the list is no pattern.
        EXPECT_FALSE(dec.IsStopPattern(dec.strips, 3, false)) << scale;
        EXPECT_FALSE(dec.IsStopPattern(dec.strips, 5, true)) << scale;
    }
}

TEST(Pdf417Codewords, RecognisedByTValuesAndWidths) {
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    struct Case {
        std::vector<int> modules;
        bool nearest;
        bool byTValues, byWidths;
        int codeword, cluster;
    };
    const Case kCases[] = {
        {{3, 1, 1, 1, 1, 1, 3, 6}, false, true, true, 0, 0},   // codeword 0 of cluster 0
    };
    for (const Case& c : kCases) {
        for (double scale : {2.0, 3.5}) {
            rig.SetStrips(Scaled(c.modules, scale));
            uint16_t cw = 999;
            unsigned char cl = 9;
            EXPECT_EQ(dec.ReadCodewordByTValues(&cw, &cl, dec.strips.data, true, c.nearest), c.byTValues);
            if (c.byTValues) {
                EXPECT_EQ(cw, c.codeword);
            }
            EXPECT_EQ(dec.ReadCodewordByWidths(&cw, &cl, dec.strips.data, true, c.nearest), c.byWidths);
            if (c.byWidths) {
                EXPECT_EQ(cw, c.codeword);
                EXPECT_EQ(cl, c.cluster);
            }
        }
    }
    // The first bar a module too wide: t-values 5 2 2 2 2 4 give no valid cluster, and the
    // near codewords 0, 1 and 143 are each a module off somewhere.
    for (bool nearest : {false, true}) {
        rig.SetStrips(Scaled({4, 1, 1, 1, 1, 1, 3, 6}, 3));
        uint16_t cw = 0;
        unsigned char cl = 0;
        EXPECT_FALSE(dec.ReadCodewordByTValues(&cw, &cl, dec.strips.data, true, nearest)) << nearest;
    }
    // A t-value of 1.4 modules is out of range.
    rig.SetStrips({0.7, 0.7, 3, 3, 3, 3, 3, 3.6});
    uint16_t cw = 0;
    unsigned char cl = 0;
    EXPECT_FALSE(dec.ReadCodewordByTValues(&cw, &cl, dec.strips.data, true, true));
}

// A span of exactly eight elements is read as one codeword: its codeword is written out.
TEST(Pdf417Line, EightElementSpanIsReadAsOneCodeword) {
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    rig.SetStrips(Scaled({3, 1, 1, 1, 1, 1, 3, 6}, 3));
    uint16_t cw = 999;
    unsigned char cl = 9;
    EXPECT_EQ(dec.ScoreCodewordSpan(&cw, &cl, 0, 8, dec.strips, 0), 99999);
    EXPECT_EQ(cw, 0);
    EXPECT_EQ(cl, 0);
    // Eight elements that are no codeword score 0.
    rig.SetStrips(Scaled({1, 1, 1, 1, 1, 1, 1, 10}, 3));
    EXPECT_EQ(dec.ScoreCodewordSpan(&cw, &cl, 0, 8, dec.strips, -1), 0);
}

// A codeword whose first bar is split by a thin gap has ten elements; merging the gap
// with its neighbours gives the codeword back.
TEST(Pdf417Line, SplitBarIsRepaired) {
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    const double m = 4;
    rig.SetStrips({1.2 * m, 0.5 * m, 1.3 * m, 1 * m, 1 * m, 1 * m, 1 * m, 1 * m, 3 * m, 6 * m});
    uint16_t cw = 999;
    unsigned char cl = 9;
    ASSERT_TRUE(dec.RepairSplitCodeword(&cw, &cl, 0, 10, dec.strips, 17 * m));
    EXPECT_EQ(cw, 0);
    EXPECT_EQ(cl, 0);
    // Eight or fourteen elements are not a split codeword.
    EXPECT_FALSE(dec.RepairSplitCodeword(&cw, &cl, 0, 8, dec.strips, 17 * m));
}

qvtest::Rendered FiveColumns(int module) {
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = 4;
    o.option1 = 2;
    o.option2 = 5;
    o.option3 = 6;
    return qvtest::Render(BARCODE_PDF417, "five columns", o);
}

TEST(Pdf417Line, CleanLineReadsBothIndicatorsAndEveryColumn) {
    for (int module : {2, 3}) {
        const qvtest::Rendered r = FiveColumns(module);
        ASSERT_TRUE(r.error.empty()) << r.error;
        Pdf rig;
        CPDF417Decoder& dec = rig.dec;
        rig.SetImage(r.image);
        SYMBOLDESCR s;
        s.width = 17.0 * module;
        const int y = int(r.corners[0].y) + module;  // inside row 0
        BD_POINT p1, p2;
        p1.x = 0;
        p1.y = y;
        p2.x = r.image.width - 1;
        p2.y = y;
        bdvector<unsigned char> votes;
        ASSERT_TRUE(dec.ReadRowLine(&dec.rowLines, &votes, p1, p2, 0, &s, -1));
        ASSERT_EQ(dec.rowLines.count, 1u);
        const CODEWORDLINEDESCR& line = dec.rowLines.data[0];
        EXPECT_EQ(line.fromStart, 1);
        ASSERT_EQ(line.codewords.count, 7u);
        for (const CODEWORDDESCR& e : line.codewords) EXPECT_EQ(e.cluster, 0);  // row 0: cluster 0
        ASSERT_EQ(votes.count, 1u);
        EXPECT_EQ(votes.data[0], 5);
        EXPECT_EQ(s.columns, 5);
        EXPECT_NEAR(s.width, 17.0 * module, 0.5);
    }
}

TEST(Pdf417Line, StopOnlyLineReadsRightToLeft) {
    const qvtest::Rendered r = FiveColumns(3);
    ASSERT_TRUE(r.error.empty()) << r.error;
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    rig.SetImage(r.image);
    SYMBOLDESCR s;
    s.width = 51;
    const int y = int(r.corners[0].y) + 3;
    // From inside the left indicator to the right border: no start pattern on the line.
    BD_POINT left, right;
    left.x = int(r.corners[0].x) + 20 * 3;
    left.y = y;
    right.x = r.image.width - 1;
    right.y = y;
    bdvector<unsigned char> votes;
    ASSERT_TRUE(dec.ReadRowLine(&dec.rowLines, &votes, left, right, 0, &s, -1));
    ASSERT_EQ(dec.rowLines.count, 1u);
    const CODEWORDLINEDESCR back = dec.rowLines.data[0];
    EXPECT_EQ(back.fromStart, 0);

    // The same row read whole: the stop-side line lists the same codewords reversed,
    // the right indicator first, without the left indicator.
    BD_POINT all;
    all.x = 0;
    all.y = y;
    ASSERT_TRUE(dec.ReadRowLine(&dec.rowLines, &votes, all, right, 1, &s, -1));
    ASSERT_EQ(dec.rowLines.count, 2u);
    const CODEWORDLINEDESCR& whole = dec.rowLines.data[1];
    ASSERT_EQ(whole.codewords.count, 7u);
    ASSERT_EQ(back.codewords.count, 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(back.codewords.data[i].codeword, whole.codewords.data[6 - i].codeword) << i;
}

// A stop pattern 9 to 13 strips from the start of the line: the backward reading fails
// its first codeword and must not resynchronise below strip 0.
TEST(Pdf417Line, BackwardReadNearTheFirstStripStaysInside) {
    for (int lead = 9; lead <= 13; ++lead) {
        Pdf rig;
        CPDF417Decoder& dec = rig.dec;
        std::vector<double> widths;
        for (int i = 0; i < lead; ++i) widths.push_back(i % 3 == 0 ? 11 : 2);  // no codeword
        for (int m : kStop) widths.push_back(3.0 * m);
        rig.SetStrips(widths);
        SYMBOLDESCR s;
        s.width = 51;
        bdvector<unsigned char> votes;
        EXPECT_TRUE(dec.ReadLineStrips(&dec.rowLines, &votes, 0, &s, 1)) << lead;
        EXPECT_EQ(dec.rowLines.count, 0u) << lead;
    }
}

TEST(Pdf417Matrix, RowsFromIndicators) {
    SYMBOLDESCR s;
    s.rows = 10;
    s.columns = 5;
    s.ecLevel = 2;
    struct Case {
        int cluster, value;
        bool left;
        int row;
    };
    // Row r carries 30 (r / 3) plus (rows - 1) / 3, 3 level + (rows - 1) % 3, or columns - 1.
    const Case kCases[] = {{0, 30 * 2 + 3, true, 6}, {1, 30 * 1 + 6, true, 4}, {2, 30 * 0 + 4, true, 2},
                           {0, 30 * 3 + 4, false, 9}, {1, 30 * 2 + 3, false, 7}, {2, 30 * 1 + 6, false, 5},
                           {3, 0, true, 255}};
    for (const Case& c : kCases)
        EXPECT_EQ(CPDF417Decoder::RowFromIndicator(c.cluster, c.value, c.left, &s), c.row)
            << c.cluster << " " << c.value << " " << c.left;
}

// The column count from row indicators: the left indicator of cluster 6 on lines read
// from the start, the right indicator of cluster 0 on lines read from the stop.
TEST(Pdf417Matrix, ColumnsFromTheIndicatorsThatCarryThem) {
    Pdf rig;
    CPDF417Decoder& dec = rig.dec;
    rig.settings.pdf417Effort = 0;
    SYMBOLDESCR s;
    s.width = 34;
    s.startFound = s.stopFound = 1;
    s.startPoint.x = 0;
    s.stopPoint.x = 9 * 34;  // 5 columns, both indicators, both patterns
    bdvector<CODEWORDLINEDESCR> lines;
    auto line = [&](unsigned char fromStart, unsigned char cluster, uint16_t codeword) {
        CODEWORDLINEDESCR l;
        l.fromStart = fromStart;
        CODEWORDDESCR e;
        e.codeword = codeword;
        e.cluster = cluster;
        l.codewords.Add(e);
        lines.Add(l);
    };
    line(1, 2, 30 * 1 + 4);  // left indicator of cluster 6: columns - 1 = 4
    line(0, 0, 30 * 2 + 4);  // right indicator of cluster 0: the same
    line(1, 0, 30 * 1 + 7);  // left indicator of cluster 0 (rows), not columns
    line(1, 0, 30 * 2 + 7);
    line(0, 2, 30 * 0 + 7);  // right indicator of cluster 6 (level), not columns
    EXPECT_EQ(dec.ColumnsFromIndicators(lines, &s), 5);
    // A count the pattern distance cannot hold is refused.
    s.stopPoint.x = 20 * 34;
    EXPECT_EQ(dec.ColumnsFromIndicators(lines, &s), 255);
}

TEST(Pdf417Matrix, CellVotes) {
    SYMBOLDESCR s;
    s.columns = 3;
    bdvector<CODEWORDLINEDESCR> lines;
    // Line 0 reads every entry, line 1 misses two.
    for (int k = 0; k < 2; ++k) {
        CODEWORDLINEDESCR line;
        for (int i = 0; i < 5; ++i) {
            CODEWORDDESCR e;
            e.codeword = 100;
            e.cluster = (k == 1 && (i == 1 || i == 3)) ? 255 : 0;
            line.codewords.Add(e);
        }
        lines.Add(line);
    }
    auto votes = [](std::initializer_list<std::pair<int, int>> list) {
        bdvector<CODEWORDINMATRIX> v;
        for (auto p : list) {
            CODEWORDINMATRIX c;
            c.codeword = uint16_t(p.first);
            c.line = p.second;
            v.Add(c);
        }
        return v;
    };
    EXPECT_EQ(CPDF417Decoder::ResolveCell(1, votes({{7, 0}, {7, 1}, {7, 1}}), lines, &s), 7);
    EXPECT_EQ(CPDF417Decoder::ResolveCell(1, votes({{7, 1}, {8, 0}, {8, 1}}), lines, &s), 8);
    // A tie goes to the vote of the line that read more around the cell.
    EXPECT_EQ(CPDF417Decoder::ResolveCell(1, votes({{7, 1}, {8, 0}}), lines, &s), 8);
    EXPECT_EQ(CPDF417Decoder::ResolveCell(1, votes({{8, 0}, {7, 1}}), lines, &s), 8);

    bdvector<unsigned char> columnVotes;
    for (unsigned char v : {5, 5, 4}) columnVotes.Add(v);
    EXPECT_EQ(CPDF417Decoder::VoteColumns(columnVotes), 5);
    columnVotes.count = 0;
    EXPECT_EQ(CPDF417Decoder::VoteColumns(columnVotes), 255);
}

}  // namespace
