// GS1 DataBar Omnidirectional, Stacked and Limited read from width lists of libzint renders.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DataBar.h"
#include "DataBarLimited.h"
#include "Settings.h"
#include "WidthList.h"

using namespace qvtest;

namespace {

// Checks the DataBar decoders against symbols rendered by zint: module rows become run lengths,
// then strips, and the decoded message is compared with the GTIN computed here. Omnidirectional
// and Limited give the whole message from one strip list, while each stacked row gives a record
// whose values must be joined with those of the other row. Further tests call the static
// arithmetic, the row adjacency check and the pattern searches directly. A decoder needs its
// settings pointer set before Decode, and its message, text and direction describe the latest
// call.
std::string Message(const CSymbologyDecoderBase& d) {
    return std::string(d.message.begin(), d.message.end());
}
std::string Text(const CSymbologyDecoderBase& d) { return std::string(d.text.begin(), d.text.end()); }

// The data rows (separators left out) of a stacked symbol, as module rows.
std::vector<std::vector<uint8_t>> DataRows(int symbology, const std::string& data, int inputMode = 0,
                                           int option2 = 0) {
    std::vector<std::vector<uint8_t>> rows;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = inputMode;
    s->option_2 = option2;
    // Warnings lie below ZINT_ERROR and still leave a usable symbol. On an error the result is
    // empty, which the caller notices by the row count.
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) < ZINT_ERROR) {
        for (int r = 0; r < s->rows; ++r) {
            // Separators are recognised by a height of exactly 1, so a data row rendered at that
            // height would be dropped as well.
            if (s->row_height[r] == 1.0f) continue;
            std::vector<uint8_t> m;
            // Modules are packed eight to a byte, lowest bit first: x = 10 is bit 2 of byte 1.
            for (int x = 0; x < s->width; ++x) m.push_back((s->encoded_data[r][x >> 3] >> (x & 7)) & 1);
            rows.push_back(m);
        }
    }
    ZBarcode_Delete(s);
    return rows;
}

bdvector<STRIPDESCR> RowStrips(const std::vector<uint8_t>& modules, const WidthOptions& o = WidthOptions()) {
    return ToStrips(RunLengths(modules), o);
}

// The check digit completed GTIN of 13 digits, as zint prints it.
std::string Gtin14(const std::string& d13) {
    int sum = 0;
    // Weights alternate 3, 1 from the left. For 0001234567890 the sum is 3 * 20 + 25 = 85, so the
    // check digit is 5. The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    for (int i = 0; i < 13; ++i) sum += (d13[i] - '0') * (i % 2 == 0 ? 3 : 1);
    return d13 + char('0' + (10 - sum % 10) % 10);
}

struct Fixture {
    DECODESETTINGS settings;
    Fixture() { settings.linearAimPrefix = 0; }
};

}  // namespace

TEST(DataBarArithmetic, ValuesOfWidthSequences) {
    // Every width sequence of 4 elements summing to 8 with at most 6 modules, each
    // needing a narrow element, gets a distinct rank from 0.
    std::vector<int> seen;
    int w[4];
    for (w[0] = 1; w[0] <= 6; ++w[0])
        for (w[1] = 1; w[1] <= 6; ++w[1])
            for (w[2] = 1; w[2] <= 6; ++w[2]) {
                // The sum fixes the last width: 1, 2, 2 leaves 3, while 6, 6, 6 leaves -10 and is
                // skipped. In all 35 sequences remain, 2, 2, 2, 2 among them.
                w[3] = 8 - w[0] - w[1] - w[2];
                if (w[3] < 1 || w[3] > 6) continue;
                seen.push_back(CDecodeDataBar::GetValue(w, 4, 6, 1));
            }
    std::sort(seen.begin(), seen.end());
    // After sorting, each rank must equal its index, so both a duplicate and a gap fail; the ranks
    // run from 0 to 34.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i));
    EXPECT_EQ(CDecodeDataBar::Combinations(10, 3), 120);
    EXPECT_EQ(CDecodeDataBar::Combinations(3, 4), 0);
    EXPECT_EQ(CDecodeDataBar::Combinations(3, -1), 0);
}

TEST(DataBarArithmetic, WidthsFromEdgeSumsRejectNonPositiveWidths) {
    int w[8];
    const int good[6] = {2, 2, 2, 3, 3, 3};
    // The exact widths are left open. What must hold is that all eight are positive and fill the
    // 16 modules completely.
    ASSERT_TRUE(CDecodeDataBar::WidthsNarrowEven(w, good, 16, 4));
    int total = 0;
    for (int k = 0; k < 8; ++k) {
        total += w[k];
        EXPECT_GE(w[k], 1);
    }
    EXPECT_EQ(total, 16);
    // If each sum spans two neighbouring widths, three separate pairs already take 27 modules,
    // more than either total allows.
    const int bad[6] = {9, 9, 9, 9, 9, 9};  // the last width would go negative
    EXPECT_FALSE(CDecodeDataBar::WidthsNarrowEven(w, bad, 16, 4));
    EXPECT_FALSE(CDecodeDataBar::WidthsNarrowOdd(w, bad, 15, 4));
}

TEST(DataBarOmni, ReadsGtinsBothWays) {
    const char* gtins[] = {"0001234567890", "2584957524211", "0000000000000", "9999999999999", "1234567890123",
                           "0061414199999", "4006381333931", "0950110153000"};
    Fixture f;
    CDecodeDataBarOmni d;
    d.settings = &f.settings;
    for (const char* g : gtins) {
        for (bool reversed : {false, true}) {
            WidthOptions o;
            o.reversed = reversed;
            o.jitter = 0.4;
            bdvector<STRIPDESCR> strips = SymbolStrips(BARCODE_DBAR_OMN, g, o);
            ASSERT_GT(strips.count, 44u) << g;
            // The preset 99 cannot pass for a result, so a decoder that leaves the range unset
            // fails below.
            uint32_t first = 99, last = 99;
            ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0) << g << " reversed " << reversed;
            EXPECT_EQ(Message(d), "01" + Gtin14(g));
            EXPECT_EQ(d.direction, reversed ? 0 : 1);
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(last, strips.count - 1);
        }
    }
}

TEST(DataBarOmni, FinderPairEightEightAndOffsets) {
    Fixture f;
    f.settings.linearAimPrefix = 1;
    CDecodeDataBarOmni d;
    d.settings = &f.settings;
    // (01)25849575242113 has check value 78: finders (8, 8).
    WidthOptions o;
    // Strips ahead of the symbol (bars stay at even indexes) and after it.
    o.before = {3, 2, 1, 4};
    o.after = {4, 1, 2};
    bdvector<STRIPDESCR> strips = SymbolStrips(BARCODE_DBAR_OMN, "2584957524211", o);
    uint32_t first = 0, last = 0;
    ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0);
    EXPECT_EQ(Text(d), "]e001" + Gtin14("2584957524211"));
    // The range covers the symbol alone: 45 strips after the four leading ones, 4 + 45 - 1 = 48.
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(last, 48u);
    int pairValue = -1;
    ASSERT_TRUE(d.FindFinders(strips, 4, &pairValue));
    // The pair value is nine times one finder plus the other. Check value 78 becomes 80 because
    // the pairs at 8 and 72 are not used.
    EXPECT_EQ(pairValue, 9 * 8 + 8);
    // Reversed, the symbol's first bar lands at an odd index and is read from its end.
    o.reversed = true;
    strips = SymbolStrips(BARCODE_DBAR_OMN, "2584957524211", o);
    ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0);
    EXPECT_EQ(d.direction, 0);
    EXPECT_EQ(Message(d), "01" + Gtin14("2584957524211"));
    // The range keeps list order even when the symbol is read from its end, so first stays below
    // last.
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(last, 48u);
}

TEST(DataBarOmni, StripCountLimits) {
    Fixture f;
    CDecodeDataBarOmni d;
    d.settings = &f.settings;
    bdvector<STRIPDESCR> strips;
    // 44 strips are one short of a symbol's 45. The longer list below has the same uniform widths,
    // so only the count differs between the two return codes.
    for (int k = 0; k < 44; ++k) strips.Add(STRIPDESCR{3.0, 3.0 * k});
    uint32_t a = 0, b = 0;
    EXPECT_EQ(d.Decode(strips, a, b, false, 0, 0), SYMBOLOGY_BAD_CHARACTER);
    while (strips.count < 96) strips.Add(STRIPDESCR{3.0, 3.0 * strips.count});
    EXPECT_EQ(d.Decode(strips, a, b, false, 0, 0), SYMBOLOGY_BAD_COUNT);
}

TEST(DataBarStacked, RowsCarryTheirHalves) {
    Fixture f;
    CDecodeDataBarStacked d;
    d.settings = &f.settings;
    for (int sym : {BARCODE_DBAR_STK, BARCODE_DBAR_OMNSTK}) {
        auto rows = DataRows(sym, "0001234567890");
        ASSERT_EQ(rows.size(), 2u);
        uint32_t firstValues[2][2];
        for (int r = 0; r < 2; ++r) {
            // The forward pass must come first, since it stores the values that the reversed pass
            // is compared with.
            for (bool reversed : {false, true}) {
                WidthOptions o;
                o.reversed = reversed;
                bdvector<STRIPDESCR> strips = RowStrips(rows[r], o);
                uint32_t first = 99, last = 99;
                ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0) << sym << " row " << r << " rev " << reversed;
                STACKEDROWVIEW v = ParseStackedRow(d.message);
                ASSERT_TRUE(v.valid);
                EXPECT_EQ(d.message.count, 24u);
                EXPECT_EQ(d.text.count, 0u);
                EXPECT_EQ(v.upperRow, r == 0 ? 1 : 0);
                EXPECT_EQ(v.direction, reversed ? 0 : 1);
                EXPECT_LE(last, strips.count - 1);
                if (!reversed) {
                    firstValues[r][0] = v.first;
                    firstValues[r][1] = v.second;
                } else {
                    EXPECT_EQ(v.first, firstValues[r][0]);
                    EXPECT_EQ(v.second, firstValues[r][1]);
                }
            }
        }
        // The two halves rebuild the GTIN.
        bdvector<unsigned char> msg;
        unsigned char linkage = 0;
        // The lower row's values go in swapped: its second value carries the weight 1597 and its
        // first the weight 1, because that half is laid out mirrored.
        CDecodeDataBarOmni::MakeGtinMessage(msg, &linkage, firstValues[0][0], firstValues[0][1], firstValues[1][1],
                                            firstValues[1][0]);
        EXPECT_EQ(std::string(msg.begin(), msg.end()), "01" + Gtin14("0001234567890"));
    }
}

// Limited holds only GTINs whose 13 digits start with 0 or 1, so 1999999999999 is the largest
// input possible.
TEST(DataBarLimited, ReadsGtinsBothWaysIncludingCheckValue88) {
    // (01)11432241943833 has check value 88.
    const char* gtins[] = {"0001234567890", "1143224194383", "0000000000000", "1999999999999", "1000000000000",
                           "0123456789012"};
    Fixture f;
    CDecodeDataBarLim d;
    d.settings = &f.settings;
    for (const char* g : gtins) {
        for (bool reversed : {false, true}) {
            WidthOptions o;
            o.reversed = reversed;
            o.jitter = 0.3;
            bdvector<STRIPDESCR> strips = SymbolStrips(BARCODE_DBAR_LTD, g, o);
            ASSERT_GT(strips.count, 44u) << g;
            uint32_t first = 99, last = 99;
            ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0) << g << " reversed " << reversed;
            EXPECT_EQ(Message(d), "01" + Gtin14(g));
            EXPECT_EQ(d.direction, reversed ? 0 : 1);
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(last, strips.count - 1);
        }
    }
}

TEST(DataBarLimited, AllCheckValuesRead) {
    // Sweep GTINs until every check value 0-88 has been read once.
    Fixture f;
    CDecodeDataBarLim d;
    d.settings = &f.settings;
    std::vector<bool> seen(89, false);
    int count = 0;
    for (long long k = 0; k < 4000 && count < 89; ++k) {
        char buf[16];
        // The step is 829348951, so k = 1 gives 0000829348951. The modulo first takes effect at k
        // = 2412 and keeps the number within Limited's range; 13 digits and the terminator fit the
        // buffer.
        snprintf(buf, sizeof buf, "%013lld", (k * 7919LL * 104729LL) % 1999999999999LL);
        bdvector<STRIPDESCR> strips = SymbolStrips(BARCODE_DBAR_LTD, buf);
        if (strips.count == 0) continue;
        uint32_t first, last;
        ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0) << buf;
        ASSERT_EQ(Message(d), "01" + Gtin14(buf));
        // Check value from the pattern the decoder matched.
        for (int e = 0; e < 3; ++e) {
            // The pattern's place is searched from three start offsets. The first index that is
            // not negative is the check value, and the break keeps a symbol from being counted
            // twice.
            const int c = d.FindCheckPattern(strips, e);
            if (c >= 0) {
                if (!seen[c]) ++count;
                seen[c] = true;
                break;
            }
        }
    }
    EXPECT_EQ(count, 89);
}

namespace {

// Corners 0 and 1 are the ends of one long side in reading direction; 2 and 3 are the same ends on
// the opposite side.
DECODERESULT Quad(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    DECODERESULT r;
    r.points[0] = {x0, y0};
    r.points[1] = {x1, y1};
    r.points[2] = {x2, y2};
    r.points[3] = {x3, y3};
    return r;
}

}  // namespace

TEST(DataBarRows, RowsAdjoinOnTheSideFacingTheNextRow) {
    // Rows read left to right: the next row lies below (the side to the right of the
    // reading direction on screen).
    DECODERESULT A = Quad(0, 0, 200, 0, 0, 30, 200, 30);
    DECODERESULT below = Quad(0, 40, 200, 40, 0, 70, 200, 70);
    DECODERESULT above = Quad(0, -40, 200, -40, 0, -10, 200, -10);
    // The gap to A is 60 pixels, while 0.8 of its height of 30 is 24. Only the call with true as
    // last argument applies that limit.
    DECODERESULT far = Quad(0, 90, 200, 90, 0, 120, 200, 120);
    DECODERESULT aside = Quad(400, 40, 600, 40, 400, 70, 600, 70);
    double d = -1;
    EXPECT_TRUE(CDecodeDataBar::RowsAdjoin(&d, A, below, true));
    EXPECT_NEAR(d, 10, 1);
    // The distance limit is off here, so the row is refused for lying on the wrong side. A null
    // pointer is accepted when the distance is not wanted.
    EXPECT_FALSE(CDecodeDataBar::RowsAdjoin(nullptr, A, above, false));
    EXPECT_FALSE(CDecodeDataBar::RowsAdjoin(nullptr, A, far, true));   // more than 0.8 of a row apart
    EXPECT_TRUE(CDecodeDataBar::RowsAdjoin(nullptr, A, far, false));
    EXPECT_FALSE(CDecodeDataBar::RowsAdjoin(nullptr, A, aside, false));
}

TEST(DataBarRows, RowsNearlyVerticalPairAcrossPlusMinus90Degrees) {
    // Reading downwards: sides at about +89.7 and -89.7 degrees are the same direction.
    DECODERESULT A = Quad(100, 0, 101, 200, 70, 0, 71, 200);
    // A's second side and B's first side are 10 pixels apart at the top and 12 at the bottom,
    // hence the wider tolerance below.
    DECODERESULT B = Quad(60, 0, 59, 200, 30, 0, 29, 200);
    double d = -1;
    EXPECT_TRUE(CDecodeDataBar::RowsAdjoin(&d, A, B, true));
    EXPECT_NEAR(d, 10, 1.5);
    // A row turned by 20 degrees does not join.
    DECODERESULT C = Quad(60, 0, 130, 190, 30, 10, 100, 200);
    EXPECT_FALSE(CDecodeDataBar::RowsAdjoin(nullptr, A, C, false));
}

TEST(DataBarOmni, ValuesAboveTenToTheThirteenSetTheLinkageFlag) {
    bdvector<unsigned char> msg;
    unsigned char linkage = 0;
    CDecodeDataBarOmni::MakeGtinMessage(msg, &linkage, 1400, 0, 0, 0);
    // The product is 10143996756600. Taking off 10^13 leaves 143996756600, which is padded to
    // 0143996756600 before the check digit is added. The ull suffix keeps the multiplication in 64
    // bits.
    const uint64_t value = 1400ull * 1597 * 4537077;
    EXPECT_EQ(linkage, 1);
    char digits[16];
    snprintf(digits, sizeof digits, "%013llu", static_cast<unsigned long long>(value - 10000000000000ull));
    EXPECT_EQ(std::string(msg.begin(), msg.end()), "01" + Gtin14(digits));
    // Reusing msg and linkage shows that a call replaces the old message and clears the flag,
    // rather than appending or leaving it set.
    CDecodeDataBarOmni::MakeGtinMessage(msg, &linkage, 0, 0, 0, 1);
    EXPECT_EQ(linkage, 0);
    EXPECT_EQ(std::string(msg.begin(), msg.end()), "01" + Gtin14("0000000000001"));
}

TEST(DataBarLimited, CheckPatternWidthTolerance) {
    Fixture f;
    CDecodeDataBarLim d;
    d.settings = &f.settings;
    const std::vector<int> runs = RunLengths(EncodeRow(BARCODE_DBAR_LTD, "0001234567890").modules);
    // Scales the check pattern (runs 15..28 after the guard) by factor.
    auto scaled = [&](double factor) {
        bdvector<STRIPDESCR> strips;
        double x = 0;
        for (size_t k = 0; k < runs.size(); ++k) {
            // Only the 14 runs of the check pattern change width. Positions add up the scaled
            // widths, so the strips stay contiguous.
            const double w = 3.0 * runs[k] * ((k >= 15 && k <= 28) ? factor : 1.0);
            strips.Add(STRIPDESCR{w, x});
            x += w;
        }
        return strips;
    };
    EXPECT_GE(d.FindCheckPattern(scaled(1.06), 1), 0);
    EXPECT_GE(d.FindCheckPattern(scaled(0.95), 1), 0);
    // The pattern is 18 modules, or 54 units, wide. 57.2 and 51.3 units are accepted and 59.4 is
    // refused, which puts the upper limit between 6 and 10 percent.
    EXPECT_LT(d.FindCheckPattern(scaled(1.10), 1), 0);
}
