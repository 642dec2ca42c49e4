// GS1 DataBar from the image to the result through CDecoderWrap: every DataBar type,
// upright and turned, the element string with and without the identifier, one result per
// stacked symbol with corners over all its rows, and single stacked rows never reported.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Harness.h"

using namespace qvtest;

namespace {

struct DataBarCase {
    const char* name;
    int zint;
    uint32_t type;
    const char* input;
    int inputMode;
    int option2;
    const char* expected;  // the element string
    int module = 3;        // pixels per module
};

const std::vector<DataBarCase>& Cases() {
    static const std::vector<DataBarCase> cases = {
        {"omni", BARCODE_DBAR_OMN, 0x800, "0001234567890", 0, 0, "0100012345678905"},
        {"omni 8/8", BARCODE_DBAR_OMN, 0x800, "2584957524211", 0, 0, "0125849575242113"},
        // The top row of DataBar Stacked is 5 modules high: the line scan's probe needs
        // about 30 pixels of bar height.
        {"stacked", BARCODE_DBAR_STK, 0x2000, "0001234567890", 0, 0, "0100012345678905", 6},
        {"stacked omni", BARCODE_DBAR_OMNSTK, 0x2000, "2584957524211", 0, 0, "0125849575242113"},
        {"limited", BARCODE_DBAR_LTD, 0x1000, "1143224194383", 0, 0, "0111432241943833"},
        {"expanded", BARCODE_DBAR_EXP, 0x4000, "[01]00012345678905[10]ABC123", GS1_MODE, 0,
         "0100012345678905" "10ABC123"},
        {"expanded weight", BARCODE_DBAR_EXP, 0x4000, "[01]90012345678908[3103]001234", GS1_MODE, 0,
         "0190012345678908" "3103001234"},
        {"exp stacked 1", BARCODE_DBAR_EXPSTK, 0x8000, "[01]00012345678905[10]ABC123", GS1_MODE, 1,
         "0100012345678905" "10ABC123"},
        {"exp stacked 2", BARCODE_DBAR_EXPSTK, 0x8000, "[01]00012345678905[10]ABC123[21]XYZ", GS1_MODE, 2,
         "0100012345678905" "10ABC123\x1d" "21XYZ"},
        {"exp stacked 3", BARCODE_DBAR_EXPSTK, 0x8000, "[91]123456789012345678901234567890123456", GS1_MODE, 3,
         "91123456789012345678901234567890123456"},
        {"exp stacked 4", BARCODE_DBAR_EXPSTK, 0x8000, "[01]90012345678908[3103]001234[91]1A2B3C4D5E", GS1_MODE, 4,
         "0190012345678908" "3103001234" "911A2B3C4D5E"},
        {"exp stacked 5", BARCODE_DBAR_EXPSTK, 0x8000, "[91]abcdefghijklmnopqrstuvwxyz0123456789", GS1_MODE, 5,
         "91abcdefghijklmnopqrstuvwxyz0123456789"},
    };
    return cases;
}

DW_DECODEPARAMS Params(uint32_t type, bool aim) {
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = type;
    p.linearAimPrefix = aim ? 1 : 0;
    return p;
}

Rendered RenderCase(const DataBarCase& c) {
    RenderOptions o;
    o.moduleSize = c.module;
    o.inputMode = c.inputMode;
    o.option2 = c.option2;
    return Render(c.zint, c.input, o);
}

// Every corner of the result lies within tol of the symbol's outline box, and the result
// spans at least most of the symbol in both directions (all rows of a stacked one).
std::string CheckSpan(const DW_POINT pts[4], const Point sym[4], double tol) {
    double sx0 = 1e9, sx1 = -1e9, sy0 = 1e9, sy1 = -1e9, rx0 = 1e9, rx1 = -1e9, ry0 = 1e9, ry1 = -1e9;
    for (int c = 0; c < 4; ++c) {
        sx0 = std::min(sx0, sym[c].x), sx1 = std::max(sx1, sym[c].x);
        sy0 = std::min(sy0, sym[c].y), sy1 = std::max(sy1, sym[c].y);
        rx0 = std::min(rx0, double(pts[c].x)), rx1 = std::max(rx1, double(pts[c].x));
        ry0 = std::min(ry0, double(pts[c].y)), ry1 = std::max(ry1, double(pts[c].y));
    }
    char buf[200];
    if (rx0 < sx0 - tol || rx1 > sx1 + tol || ry0 < sy0 - tol || ry1 > sy1 + tol ||
        rx1 - rx0 < 0.8 * (sx1 - sx0) - tol || ry1 - ry0 < 0.7 * (sy1 - sy0) - tol) {
        std::snprintf(buf, sizeof buf, "result box x %.0f..%.0f y %.0f..%.0f, symbol x %.0f..%.0f y %.0f..%.0f", rx0,
                      rx1, ry0, ry1, sx0, sx1, sy0, sy1);
        return buf;
    }
    return "";
}

}  // namespace

TEST(DataBarRoad, EveryTypeUprightAndTurned) {
    std::vector<std::string> failures;
    int tried = 0;
    for (const DataBarCase& c : Cases()) {
        Rendered r = RenderCase(c);
        ASSERT_TRUE(r.error.empty()) << c.name << ": " << r.error;
        for (double angle : {0.0, 90.0, 180.0}) {
            for (bool aim : {false, true}) {
                ++tried;
                Image img = Rotate(r.image, angle);
                Point corners[4];
                RotateCorners(r.image, angle, r.corners, corners);
                const DW_DECODEPARAMS p = Params(c.type, aim);
                std::vector<Decoded> out = DecodeImage(img, &p);
                char where[120];
                std::snprintf(where, sizeof where, "%s at %g degrees%s", c.name, angle, aim ? ", ]e0" : "");
                if (out.size() != 1) {
                    failures.push_back(std::string(where) + ": " + std::to_string(out.size()) + " results");
                    continue;
                }
                const Decoded& d = out[0];
                const std::string want = std::string(aim ? "]e0" : "") + c.expected;
                if (d.type != c.type || d.text != want || std::string(d.bytes.begin(), d.bytes.end()) != c.expected) {
                    failures.push_back(std::string(where) + ": type " + std::to_string(d.type) + " text '" + d.text +
                                       "'");
                    continue;
                }
                const std::string bad = CheckSpan(d.points, corners, 12);
                if (!bad.empty()) failures.push_back(std::string(where) + ": " + bad);
            }
        }
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(failures.size(), 0u) << "of " << tried;
}

TEST(DataBarRoad, OtherTypeBitsReadNothing) {
    for (const DataBarCase& c : Cases()) {
        Rendered r = RenderCase(c);
        const DW_DECODEPARAMS p = Params(0xF800 & ~c.type, false);
        std::vector<Decoded> out = DecodeImage(r.image, &p);
        for (const Decoded& d : out) EXPECT_NE(d.type, c.type) << c.name;
    }
}

// One row of a stacked symbol alone is never reported, and never painted: the other row
// placed beside it afterwards still pairs.
TEST(DataBarRoad, SingleStackedRowGivesNothing) {
    for (const DataBarCase& c : Cases()) {
        if (c.type != 0x2000 && c.type != 0x8000) continue;
        Rendered r = RenderCase(c);
        ASSERT_TRUE(r.error.empty());
        // Keep only the top data row: everything below its first separator becomes white.
        const int module = c.module;
        const int topRows = r.rowHeights.empty() ? 0 : r.rowHeights[0];
        Image img = r.image;
        const int cut = int(r.corners[0].y) + topRows * module;
        for (int y = cut; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) img.at(x, y) = 255;
        DW_DECODEPARAMS p = Params(c.type, false);
        p.maxLinearResults = 5;
        std::vector<Decoded> out = DecodeImage(img, &p);
        EXPECT_EQ(out.size(), 0u) << c.name;
    }
}

// Two stacked symbols in one image: each is combined from its own rows and reported once.
TEST(DataBarRoad, TwoStackedSymbolsInOneImage) {
    const DataBarCase* pairs[][2] = {{&Cases()[3], &Cases()[3]}, {&Cases()[8], &Cases()[9]}};
    const char* otherGtin = "0061414199999";
    for (auto& pr : pairs) {
        const DataBarCase& a = *pr[0];
        DataBarCase b = *pr[1];
        if (a.type == 0x2000) b.input = otherGtin;
        Rendered ra = RenderCase(a), rb = RenderCase(b);
        ASSERT_TRUE(ra.error.empty() && rb.error.empty());
        Image img(std::max(ra.image.width, rb.image.width), ra.image.height + rb.image.height, 255);
        Place(img, ra.image, 0, 0);
        Place(img, rb.image, 0, ra.image.height);
        DW_DECODEPARAMS p = Params(a.type, false);
        p.maxLinearResults = 5;
        std::vector<Decoded> out = DecodeImage(img, &p);
        ASSERT_EQ(out.size(), 2u) << a.name;
        std::vector<std::string> texts = {out[0].text, out[1].text};
        std::sort(texts.begin(), texts.end());
        std::vector<std::string> want = {a.expected, a.type == 0x2000 ? "0100614141999996" : b.expected};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(texts, want) << a.name;
    }
}

namespace {

// Dark pixels left in the image after decoding it in place.
int DarkAfterDecode(Image img, const DW_DECODEPARAMS& p, int* results) {
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    wrap.SetDecoderParams(p);
    wrap.Decode(img.pixels.data(), img.width, img.height, nullptr);
    wrap.getResNum(results);
    int dark = 0;
    for (uint8_t v : img.pixels) dark += v < 128;
    return dark;
}

}  // namespace

// With more than one result expected a combined stacked symbol is painted white; a single
// row waiting for its partner is left as it is.
TEST(DataBarRoad, OnlyCombinedStackedSymbolsArePainted) {
    for (const DataBarCase& c : Cases()) {
        if (c.type != 0x2000 && c.type != 0x8000) continue;
        Rendered r = RenderCase(c);
        DW_DECODEPARAMS p = Params(c.type, false);
        p.maxLinearResults = 5;
        int dark = 0;
        for (uint8_t v : r.image.pixels) dark += v < 128;
        int results = 0;
        EXPECT_LT(DarkAfterDecode(r.image, p, &results), dark / 10) << c.name;
        EXPECT_EQ(results, 1) << c.name;

        Image top = r.image;
        const int cut = int(r.corners[0].y) + r.rowHeights[0] * c.module;
        for (int y = cut; y < top.height; ++y)
            for (int x = 0; x < top.width; ++x) top.at(x, y) = 255;
        int topDark = 0;
        for (uint8_t v : top.pixels) topDark += v < 128;
        EXPECT_EQ(DarkAfterDecode(top, p, &results), topDark) << c.name;
        EXPECT_EQ(results, 0) << c.name;
    }
}
