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

TEST(MicroPdf417RoundTrip, EveryVariantReadsExactlyOnlyWhenAsked) {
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
    }
}

}  // namespace
