// MicroPDF417 line reading: lines across drawn symbols read from the left RAP, recovery
// over unreadable codewords and a missed centre RAP, the end of a side after missed lines,
// and lines read from the right RAP only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MicroPDF417Test.h"

namespace {

using microtest::MicroSymbol;
using microtest::Rig;

const int kModule = 3, kQuiet = 6;

// Module x positions of a row's parts: the left RAP's first edge, the right RAP's last edge.
int SymbolWidth(int columns) { return columns * 17 + (columns >= 3 ? 31 : 21); }

struct Drawn {
    MicroSymbol symbol;
    qvtest::Image image;
};

Drawn Draw(int columns, int rows, int leftTop, int centreTop, int rightTop, int ec) {
    Drawn d;
    d.symbol = microtest::DrawMicro(columns, rows, leftTop, centreTop, rightTop, ec, {900, 11, 22, 33, 44});
    d.image = microtest::DrawnImage(d.symbol, kModule, kQuiet);
    return d;
}

// Paints modules [x0, x1) of module rows [r0, r1) in 1-module stripes, dark first: elements
// that no codeword has.
void Stripe(qvtest::Image& image, int x0, int x1, double r0, double r1) {
    for (int y = int((kQuiet + 2 * r0) * kModule); y < int((kQuiet + 2 * r1) * kModule); ++y)
        for (int x = (kQuiet + x0) * kModule; x < (kQuiet + x1) * kModule; ++x)
            image.at(x, y) = ((x / kModule - kQuiet - x0) % 2) ? 255 : 0;
}

// Paints modules [x0, x1) of module rows [r0, r1) white (rows 2 modules high).
void Blank(qvtest::Image& image, int x0, int x1, double r0, double r1) {
    for (int y = int((kQuiet + 2 * r0) * kModule); y < int((kQuiet + 2 * r1) * kModule); ++y)
        for (int x = (kQuiet + x0) * kModule; x < (kQuiet + x1) * kModule; ++x) image.at(x, y) = 255;
}

// Reads the lines of the symbol from the middle of row r, as the symbol stage hands the
// row over: from the left RAP's first edge to the right RAP's last edge.
bdvector<CODEWORDLINEDESCR> ReadFromRow(Rig& rig, const Drawn& d, int r, SYMBOLDESCR* s) {
    rig.SetImage(d.image.pixels, d.image.width, d.image.height);
    rig.settings.pdf417Effort = 0;
    s->columns = (unsigned char)d.symbol.columns;
    s->polarity = 0;
    s->width = 17.0 * kModule;
    const int y = (kQuiet + 2 * r + 1) * kModule;
    const BD_POINT start = {kQuiet * kModule, y};
    const BD_POINT end = {(kQuiet + SymbolWidth(d.symbol.columns) - 1) * kModule, y};
    rig.micro->votes.count = 0;
    // The pair that bounds the row: RAPs found on a line are checked against its edge lines.
    rig.micro->raps.count = 0;
    rig.micro->raps.Add(microtest::Rap(start.x, y, 0, kModule, d.symbol.left[size_t(r)]));
    rig.micro->raps.Add(microtest::Rap((kQuiet + SymbolWidth(d.symbol.columns) - 11) * kModule, y, 0, kModule,
                                       d.symbol.right[size_t(r)]));
    static RAP_COMP_PAIR pair;
    pair.first = 0;
    pair.second = 1;
    pair.columnCount = (unsigned char)d.symbol.columns;
    rig.micro->currentPair = &pair;
    bdvector<CODEWORDLINEDESCR> lines;
    EXPECT_TRUE(rig.micro->ReadLines(&lines, start, end, s, -1));
    return lines;
}

// The row of a line from its left RAP number (-1 without one).
int RowOf(const MicroSymbol& m, const CODEWORDLINEDESCR& line) {
    if (!line.fromStart || line.codewords.count == 0) return -1;
    for (int r = 0; r < m.rows; ++r)
        if (m.left[size_t(r)] == line.codewords[0].codeword) return r;
    return -1;
}

// Every line of a clean symbol is read from its left RAP with all its codewords; the lines
// cover every row and the corners lie at the symbol's edges.
TEST(MicroPdf417Lines, CleanSymbolsGiveEveryRowFromTheLeftRap) {
    struct Case {
        int columns, rows, leftTop, centreTop, rightTop, ec;
    };
    const Case cases[] = {{1, 11, 1, 0, 9, 7}, {2, 8, 1, 0, 1, 8}, {3, 10, 15, 15, 15, 16}, {4, 6, 1, 1, 1, 12}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        const Drawn d = Draw(c.columns, c.rows, c.leftTop, c.centreTop, c.rightTop, c.ec);
        ASSERT_TRUE(d.symbol.error.empty()) << d.symbol.error;
        Rig rig;
        SYMBOLDESCR s;
        const bdvector<CODEWORDLINEDESCR> lines = ReadFromRow(rig, d, c.rows / 2, &s);
        std::vector<int> linesPerRow(size_t(c.rows), 0);
        for (const CODEWORDLINEDESCR& line : lines) {
            const int r = RowOf(d.symbol, line);
            ASSERT_GE(r, 0) << what;
            ++linesPerRow[size_t(r)];
            ASSERT_EQ(line.codewords.count, uint32_t(c.columns) + 1) << what << " row " << r;
            for (int j = 0; j < c.columns; ++j) {
                EXPECT_EQ(line.codewords[uint32_t(j + 1)].codeword, d.symbol.codewords[size_t(r)][size_t(j)]) << what;
                EXPECT_EQ(line.codewords[uint32_t(j + 1)].cluster, d.symbol.clusters[size_t(r)]) << what;
            }
        }
        for (int r = 0; r < c.rows; ++r) EXPECT_GE(linesPerRow[size_t(r)], 1) << what << " row " << r;
        EXPECT_EQ(s.rows, c.rows) << what;  // decided by the votes of the lines
        // Corners: the top and bottom lines within a module and a half of the symbol's edge.
        const double top = kQuiet * kModule, bottom = (kQuiet + 2 * c.rows) * kModule;
        const double yTop = std::min(s.corners[0].y, s.corners[2].y), yBottom = std::max(s.corners[0].y, s.corners[2].y);
        EXPECT_NEAR(yTop, top, 1.5 * kModule) << what;
        EXPECT_NEAR(yBottom, bottom, 1.5 * kModule) << what;
        bdvector<CODEWORDLINEDESCR> settled = lines;
        bdvector<int> list;
        ASSERT_TRUE(rig.micro->MatrixFromLines(&list, &settled, &s)) << what;
        EXPECT_EQ(pdf417test::FromList(list), d.symbol.Flat()) << what;
    }
}

// Unreadable places on the lines of one row: a 1-column line ends at the first one; wider
// symbols give up the item and go on (a codeword leaves an erasure, a missed centre RAP
// is passed over by its 10 modules); the codeword before the right RAP is never given up.
TEST(MicroPdf417Lines, UnreadablePlacesOnARow) {
    struct Case {
        const char* what;
        int columns, rows, leftTop, centreTop, rightTop, ec;
        int blankFrom, blankTo;          // modules of row 3 painted white, or striped
        bool stripes;
        std::vector<int> expected;       // per item after the left RAP: 1 read, 0 erasure
    };
    const Case cases[] = {
        {"1 column, its codeword", 1, 11, 1, 0, 9, 7, 10, 27, true, {}},
        {"2 columns, the first codeword", 2, 8, 1, 0, 1, 8, 12, 25, false, {0, 1}},
        {"2 columns, the first codeword striped", 2, 8, 1, 0, 1, 8, 10, 27, true, {0, 1}},
        {"2 columns, the last codeword", 2, 8, 1, 0, 1, 8, 29, 42, false, {1}},
        {"3 columns, the centre RAP", 3, 10, 15, 15, 15, 16, 28, 36, false, {1, 1, 1}},
        {"3 columns, the first codeword", 3, 10, 15, 15, 15, 16, 12, 25, false, {0, 1, 1}},
        {"4 columns, the centre RAP", 4, 6, 1, 1, 1, 12, 45, 53, false, {1, 1, 1, 1}},
        {"4 columns, codeword and centre RAP", 4, 6, 1, 1, 1, 12, 29, 53, false, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        Drawn d = Draw(c.columns, c.rows, c.leftTop, c.centreTop, c.rightTop, c.ec);
        ASSERT_TRUE(d.symbol.error.empty()) << d.symbol.error;
        if (c.stripes) Stripe(d.image, c.blankFrom, c.blankTo, 3, 4);
        else Blank(d.image, c.blankFrom, c.blankTo, 3, 4);
        Rig rig;
        SYMBOLDESCR s;
        const bdvector<CODEWORDLINEDESCR> lines = ReadFromRow(rig, d, 1, &s);
        int seen = 0;
        for (const CODEWORDLINEDESCR& line : lines) {
            if (RowOf(d.symbol, line) != 3) continue;
            ++seen;
            std::vector<int> got;
            for (uint32_t j = 1; j < line.codewords.count; ++j) got.push_back(line.codewords[j].cluster != 255);
            EXPECT_EQ(got, c.expected) << c.what;
        }
        EXPECT_GE(seen, 1) << c.what;
    }
}

// Lines that read nothing: up to three in a row are passed over, the fourth ends the side.
TEST(MicroPdf417Lines, FourMissedLinesEndASide) {
    struct Case {
        double rowsBlank;   // rows 4.. painted white over the whole width
        bool beyondRead;    // the rows after the band are read
    };
    for (const Case& c : {Case{1.5, true}, Case{3, false}}) {
        Drawn d = Draw(2, 17, 36, 0, 36, 10);
        ASSERT_TRUE(d.symbol.error.empty()) << d.symbol.error;
        Blank(d.image, -2, SymbolWidth(2) + 2, 4, 4 + c.rowsBlank);
        Rig rig;
        SYMBOLDESCR s;
        const bdvector<CODEWORDLINEDESCR> lines = ReadFromRow(rig, d, 1, &s);
        bool beyond = false;
        for (const CODEWORDLINEDESCR& line : lines) beyond = beyond || RowOf(d.symbol, line) >= 9;
        EXPECT_EQ(beyond, c.beyondRead) << c.rowsBlank;
    }
}

// Without a readable left RAP the lines are read from the right RAP, and aligned: unread
// places first, the codewords left to right, the right RAP last.
TEST(MicroPdf417Lines, LinesFromTheRightRap) {
    for (int columns : {2, 3}) {
        Drawn d = columns == 2 ? Draw(2, 8, 1, 0, 1, 8) : Draw(3, 10, 15, 15, 15, 16);
        ASSERT_TRUE(d.symbol.error.empty()) << d.symbol.error;
        Blank(d.image, 0, 10, 0, d.symbol.rows);  // the left RAPs
        Rig rig;
        SYMBOLDESCR s;
        const bdvector<CODEWORDLINEDESCR> lines = ReadFromRow(rig, d, 2, &s);
        ASSERT_GT(lines.count, 0u);
        for (const CODEWORDLINEDESCR& line : lines) {
            EXPECT_FALSE(line.fromStart);
            ASSERT_EQ(line.codewords.count, uint32_t(columns) + 2);
            EXPECT_EQ(line.codewords[uint32_t(columns) + 1].cluster, MICROPDF417_RAP_ENTRY);
            int r = -1;
            for (int k = 0; k < d.symbol.rows; ++k)
                if (d.symbol.right[size_t(k)] == line.codewords[uint32_t(columns) + 1].codeword) r = k;
            ASSERT_GE(r, 0);
            for (int j = 1; j <= columns; ++j)
                EXPECT_EQ(line.codewords[uint32_t(j)].codeword, d.symbol.codewords[size_t(r)][size_t(j - 1)]) << columns;
        }
    }
}

// A range that ends before it starts (a right RAP found within the left one) reads nothing.
TEST(MicroPdf417Lines, AnEmptyRangeReadsNothing) {
    Rig rig;
    for (int i = 0; i < 30; ++i) {
        STRIPDESCR st;
        st.start = i * 3;
        st.width = 3;
        rig.micro->strips.Add(st);
    }
    SYMBOLDESCR s;
    s.columns = 2;
    rig.micro->entries.count = 0;
    rig.micro->ReadCodewordsForward(12, 6, 1, s);
    EXPECT_EQ(rig.micro->entries.count, 0u);
}

}  // namespace
