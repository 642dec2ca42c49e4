// MicroPDF417 end to end through CDecoderWrap: libzint symbols of every variant, symbols
// drawn from codewords (first codewords libzint does not make), several symbols, damage,
// small turns, PDF417 beside MicroPDF417.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Harness.h"
#include "MicroPDF417Test.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Point;
using qvtest::Rendered;

namespace {

const uint32_t kPdfType = 0x20000000u;
const uint32_t kLocatedPdfType = 0x2000000u;

DW_DECODEPARAMS MicroParams(int micro = 1) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kPdfType;
    p.microPdf417 = (unsigned char)micro;
    p.maxPdf417Results = 1;
    return p;
}

Rendered RenderMicro(const std::string& data, int columns, int module, int quiet = 4) {
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = quiet;
    o.option2 = columns;
    return qvtest::Render(BARCODE_MICROPDF417, data, o);
}

// Symbol widths in modules by column count.
const int kWidths[5] = {0, 38, 55, 82, 99};

// Data for every variant (columns, rows): random bytes, as long as needed for the row count.
const std::map<std::pair<int, int>, std::string>& EveryVariant() {
    static const std::map<std::pair<int, int>, std::string> kAll = [] {
        std::map<std::pair<int, int>, std::string> found;
        std::mt19937 rng(417);
        for (int columns = 1; columns <= 4; ++columns)
            for (int length = 1; length < 260; ++length) {
                std::string data;
                for (int i = 0; i < length; ++i) data.push_back(char(rng() % 256));
                const Rendered r = RenderMicro(data, columns, 1);
                // Too long for the column count: an error, or libzint takes more columns.
                if (!r.error.empty() || r.modulesWide != kWidths[columns]) break;
                found.emplace(std::make_pair(columns, int(r.rowHeights.size())), data);
            }
        return found;
    }();
    return kAll;
}

// Every symbol corner has a result corner within the limit and the other way round.
void ExpectCornersNear(const Decoded& d, const Point symbol[4], double limit, const std::string& what) {
    auto nearest = [](Point p, const Point* set, int n) {
        double best = 1e300;
        for (int i = 0; i < n; ++i) best = std::min(best, std::hypot(p.x - set[i].x, p.y - set[i].y));
        return best;
    };
    Point found[4];
    for (int i = 0; i < 4; ++i) found[i] = Point{double(d.points[i].x), double(d.points[i].y)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(nearest(symbol[i], found, 4), limit) << what << " symbol corner " << i;
        EXPECT_LE(nearest(found[i], symbol, 4), limit) << what << " result corner " << i;
    }
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MicroPdf417RoundTrip, EveryVariantReadsExactlyOnlyWhenAskedAndScanned) {
    ASSERT_EQ(EveryVariant().size(), 34u);
    for (const auto& [variant, data] : EveryVariant()) {
        const std::string what = std::to_string(variant.first) + "x" + std::to_string(variant.second);
        const int module = 3;
        const Rendered r = RenderMicro(data, variant.first, module);
        ASSERT_TRUE(r.error.empty()) << what << r.error;
        const DW_DECODEPARAMS on = MicroParams(1);
        const std::vector<Decoded> got = qvtest::DecodeImage(r.image, &on);
        EXPECT_EQ(got.size(), 1u) << what;
        if (got.size() != 1) continue;
        EXPECT_EQ(got[0].type, kPdfType) << what;
        EXPECT_EQ(got[0].bytes, Bytes(data)) << what;
        EXPECT_EQ(got[0].text, data.substr(0, data.find('\0'))) << what;  // the text ends at a NUL
        EXPECT_EQ(got[0].quality, 100) << what;
        ExpectCornersNear(got[0], r.corners, 1.5 * module, what);
        const DW_DECODEPARAMS off = MicroParams(0);
        EXPECT_TRUE(qvtest::DecodeImage(r.image, &off).empty()) << what;
        // No scan lines, no RAPs: nothing is found.
        DW_DECODEPARAMS noScans = MicroParams(1);
        noScans.scanDirections = 0;
        EXPECT_TRUE(qvtest::DecodeImage(r.image, &noScans).empty()) << what;
    }
}

// Symbols drawn from codewords whose first codeword libzint does not make: the Code 128
// emulation identifier (with microPdf417AimPrefix only) and the macro header and trailer
// are part of the message, in the bytes and the text.
TEST(MicroPdf417RoundTrip, DrawnSymbolsWithFirstCodewordFunctions) {
    struct Case {
        const char* what;
        std::vector<int> data;
        unsigned char aimPrefix;
        std::string message;
    };
    const Case cases[] = {
        {"903 with the AIM prefix", {903, 453, 179}, 1, "]C1PDF"},
        {"903 without the AIM prefix", {903, 453, 179}, 0, "PDF"},
        {"916", {916, 1, 223}, 0, "[)>\x1e" "05\x1d" "123\x1e\x04"},
    };
    struct Drawn {
        int columns, rows, leftTop, centreTop, rightTop, ec;
    };
    const Drawn variants[] = {{4, 6, 1, 1, 1, 12}, {3, 8, 7, 7, 7, 14}, {1, 11, 1, 0, 9, 7}};
    for (const Case& c : cases)
        for (const Drawn& v : variants) {
            const std::string what = std::string(c.what) + " " + std::to_string(v.columns) + "x" + std::to_string(v.rows);
            const microtest::MicroSymbol s =
                microtest::DrawMicro(v.columns, v.rows, v.leftTop, v.centreTop, v.rightTop, v.ec, c.data);
            ASSERT_TRUE(s.error.empty()) << s.error;
            DW_DECODEPARAMS p = MicroParams();
            p.microPdf417AimPrefix = c.aimPrefix;
            const std::vector<Decoded> got = qvtest::DecodeImage(microtest::DrawnImage(s, 3), &p);
            ASSERT_EQ(got.size(), 1u) << what;
            EXPECT_EQ(got[0].bytes, Bytes(c.message)) << what;
            EXPECT_EQ(got[0].text, c.message) << what;
            EXPECT_EQ(got[0].quality, 100) << what;
        }
}

// Two symbols on one image, with maxPdf417Results 2 (both) and 1 (one); and a PDF417 and a
// MicroPDF417 symbol together.
TEST(MicroPdf417RoundTrip, SeveralSymbolsOnOneImage) {
    const std::string a = "first MicroPDF417 symbol", b = "second, 0123456789";
    const Rendered ra = RenderMicro(a, 2, 3), rb = RenderMicro(b, 3, 3);
    qvtest::RenderOptions po;
    po.moduleSize = 3;
    po.quietZone = 4;
    po.option2 = 3;
    const Rendered rp = qvtest::Render(BARCODE_PDF417, "a PDF417 symbol beside it", po);
    ASSERT_TRUE(ra.error.empty() && rb.error.empty() && rp.error.empty());
    struct Case {
        const char* what;
        const Rendered* second;
        std::string secondData;
        uint32_t maximum;
        size_t expected;
    };
    const Case cases[] = {
        {"two MicroPDF417, maximum 2", &rb, b, 2, 2},
        {"two MicroPDF417, maximum 1", &rb, b, 1, 1},
        {"MicroPDF417 and PDF417, maximum 2", &rp, "a PDF417 symbol beside it", 2, 2},
    };
    for (const Case& c : cases) {
        Image canvas(std::max(ra.image.width, c.second->image.width) + 40, ra.image.height + c.second->image.height + 60);
        qvtest::Place(canvas, ra.image, 10, 10);
        qvtest::Place(canvas, c.second->image, 30, ra.image.height + 40);
        DW_DECODEPARAMS p = MicroParams();
        p.maxPdf417Results = c.maximum;
        const std::vector<Decoded> got = qvtest::DecodeImage(canvas, &p);
        ASSERT_EQ(got.size(), c.expected) << c.what;
        std::vector<std::string> texts;
        for (const Decoded& d : got) {
            EXPECT_EQ(d.type, kPdfType) << c.what;
            texts.push_back(d.text);
        }
        if (c.expected == 2) {
            std::sort(texts.begin(), texts.end());
            std::vector<std::string> wanted = {a, c.secondData};
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(texts, wanted) << c.what;
        } else {
            EXPECT_TRUE(texts[0] == a || texts[0] == c.secondData) << c.what;
        }
    }
}

// A symbol whose codewords cannot be corrected (most data columns painted white, the RAPs
// kept): one located-only entry with bit 25, nothing without it.
TEST(MicroPdf417RoundTrip, DamageBeyondCorrectionIsReportedOnlyWhenAsked) {
    const Rendered r = RenderMicro("damaged MicroPDF417 symbol, 0123456789", 2, 3);
    ASSERT_TRUE(r.error.empty());
    Image damaged = r.image;
    // The first data column (modules 10..26) of every row but the first two.
    const int x0 = int(r.corners[0].x) + 11 * 3, x1 = int(r.corners[0].x) + 26 * 3;
    for (int y = int(r.corners[0].y) + 4 * 3; y < int(r.corners[2].y); ++y)
        for (int x = x0; x < x1; ++x) damaged.at(x, y) = 255;
    for (bool located : {true, false}) {
        DW_DECODEPARAMS p = MicroParams();
        if (located) p.typeMask |= kLocatedPdfType;
        const std::vector<Decoded> got = qvtest::DecodeImage(damaged, &p);
        if (!located) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, kLocatedPdfType);
        EXPECT_TRUE(got[0].bytes.empty());
        EXPECT_EQ(got[0].quality, 0);
        ExpectCornersNear(got[0], r.corners, 3 * 3, "located");
    }
}

// Turned by right angles (on a canvas of at least 120 pixels each way, as the PDF417 pass
// needs 90 x 30), every variant of 6 rows or more reads exactly, its corners within two
// modules: turned rows are found on the column scan. (A 4-row symbol is crossed by two or
// three scan lines, and its two pairs of one symbol are not always formed.)
TEST(MicroPdf417RoundTrip, EveryVariantReadsAtRightAngles) {
    for (const auto& [variant, data] : EveryVariant())
        for (double degrees : {90.0, 180.0, 270.0}) {
            if (variant.second < 6) continue;
            const std::string what = std::to_string(variant.first) + "x" + std::to_string(variant.second) + " at " +
                                     std::to_string(int(degrees));
            const Rendered r = RenderMicro(data, variant.first, 3);
            ASSERT_TRUE(r.error.empty()) << what;
            const Image turned = qvtest::Rotate(r.image, degrees);
            Point corners[4];
            qvtest::RotateCorners(r.image, degrees, r.corners, corners);
            Image canvas(std::max(turned.width, 120), std::max(turned.height, 120));
            qvtest::Place(canvas, turned, 0, 0);
            const DW_DECODEPARAMS p = MicroParams();
            const std::vector<Decoded> got = qvtest::DecodeImage(canvas, &p);
            EXPECT_EQ(got.size(), 1u) << what;
            if (got.size() != 1) continue;
            EXPECT_EQ(got[0].bytes, Bytes(data)) << what;
            EXPECT_EQ(got[0].quality, 100) << what;
            ExpectCornersNear(got[0], corners, 2 * 3, what);
        }
}

// Turned by 3 degrees either way, symbols of each column count still read exactly. The
// row direction comes from a RAP's edge measured over a few pixels, so the corners of a
// turned symbol may lie a few modules off at the far end of the rows.
TEST(MicroPdf417RoundTrip, SmallTurnsRead) {
    const std::pair<int, int> variants[] = {{1, 14}, {2, 11}, {3, 10}, {4, 6}, {4, 20}};
    for (const auto& v : variants)
        for (double degrees : {-3.0, 3.0}) {
            const std::string what = std::to_string(v.first) + "x" + std::to_string(v.second) + " at " +
                                     std::to_string(degrees);
            const std::string& data = EveryVariant().at(v);
            const Rendered r = RenderMicro(data, v.first, 3, 6);
            ASSERT_TRUE(r.error.empty()) << what;
            const Image turned = qvtest::Rotate(r.image, degrees);
            Point corners[4];
            qvtest::RotateCorners(r.image, degrees, r.corners, corners);
            const DW_DECODEPARAMS p = MicroParams();
            const std::vector<Decoded> got = qvtest::DecodeImage(turned, &p);
            ASSERT_EQ(got.size(), 1u) << what;
            EXPECT_EQ(got[0].bytes, Bytes(data)) << what;
            ExpectCornersNear(got[0], corners, 4 * 3, what);
        }
}

// Many RAPs on every row: with a clock within the budget at its first reading and past it
// from the second on, the first scan line collects RAPs and no pair is formed.
TEST(MicroPdf417RoundTrip, RapsOfManySymbolsStopWhenTheBudgetIsSpent) {
    const microtest::MicroSymbol s = microtest::DrawMicro(1, 11, 1, 0, 9, 7, {900, 1, 2, 3});
    ASSERT_TRUE(s.error.empty()) << s.error;
    const Image one = microtest::DrawnImage(s, 2);
    Image wide(one.width * 20, one.height);
    for (int k = 0; k < 20; ++k) qvtest::Place(wide, one, k * one.width, 0);
    for (bool spent : {true, false}) {
        microtest::Rig rig;
        rig.scan.Allocate(uint32_t(wide.width + wide.height + 10));
        rig.settings.timeLimitMs = 1000;
        rig.settings.maxPdf417Results = 30;
        long reads = 0;
        rig.clock = [&reads, spent] { return spent && ++reads > 1 ? int64_t(2000000000) : int64_t(0); };
        rig.SetImage(wide.pixels, wide.width, wide.height);
        rig.decoder.Decode(&rig.context);
        EXPECT_GT(rig.micro->raps.count, 0u) << spent;
        if (spent) {
            EXPECT_EQ(rig.micro->pairs.count, 0u);
            EXPECT_EQ(rig.results.count, 0u);
        } else {
            EXPECT_GT(rig.micro->pairs.count, 0u);
            EXPECT_EQ(rig.results.count, 20u);
        }
    }
}

}  // namespace
