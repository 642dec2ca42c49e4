// The 1D post-pass: failed places traced across the bars, regions read from their dark
// coverage as they are and turned, located-only 1D reports and their removal where they
// cross other results; the turning of a located quadrilateral.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineAccess.h"
#include "FamilyRig.h"
#include "Harness.h"
#include "LinearDecoder.h"
#include "PostPass.h"

using namespace qvtest;

namespace {

const uint32_t kLocated = 0x1000000;

RenderOptions Options(int module, int barHeight) {
    RenderOptions o;
    o.moduleSize = module;
    o.barHeight = barHeight;
    return o;
}

// A Code 128 symbol whose bar pattern is corrupted over its whole height: the modules of
// one stretch inside a character are inverted.
Image CorruptedSymbol(const std::string& text, int module, int* left, int* right, int* top, int* bottom) {
    Rendered r = Render(BARCODE_CODE128, text, Options(module, 30));
    Image im = r.image;
    const int x0 = int(r.corners[0].x) + 24 * module;
    for (int y = 0; y < im.height; ++y)
        for (int x = x0; x < x0 + 3 * module; ++x) im.at(x, y) = uint8_t(255 - im.at(x, y));
    *left = int(r.corners[0].x);
    *right = int(r.corners[1].x);
    *top = int(r.corners[0].y);
    *bottom = int(r.corners[2].y);
    return im;
}

DW_DECODEPARAMS Params(uint32_t typeMask, int effort) {
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = typeMask;
    p.linearEffort = effort;
    return p;
}

std::vector<Decoded> OfType(const std::vector<Decoded>& all, uint32_t type) {
    std::vector<Decoded> out;
    for (const Decoded& d : all)
        if (d.type == type) out.push_back(d);
    return out;
}

// A Code 128 symbol with one dark spot in every band of 8 rows, each over another narrow
// space between narrow bars: every line across the bars reads a wrong character, while
// each position along the symbol is spoiled on only a few rows.
Image SpottedSymbol(const std::string& text, int module, Rendered* info) {
    Rendered r = Render(BARCODE_CODE128, text, Options(module, 40));
    const std::vector<uint8_t>& row = r.modules[0];
    std::vector<int> spaces;  // module index of narrow spaces between narrow bars
    for (size_t i = 2; i + 2 < row.size(); ++i)
        if (!row[i] && row[i - 1] && row[i + 1]) {
            size_t a = i - 1, b = i + 1;
            while (a > 0 && row[a - 1]) --a;
            while (b + 1 < row.size() && row[b + 1]) ++b;
            if (b - a + 1 <= 6) spaces.push_back(int(i));
        }
    Image im = r.image;
    const int top = int(r.corners[0].y), bottom = int(r.corners[2].y), left = int(r.corners[0].x);
    for (int k = 0; top + 8 * k < bottom; ++k) {
        const int m = spaces[size_t(k * 7) % spaces.size()];
        for (int y = top + 8 * k; y < top + 8 * k + 16 && y < bottom; ++y)
            for (int x = left + m * module - 1; x < left + (m + 1) * module + 1; ++x) im.at(x, y) = 0;
    }
    *info = r;
    return im;
}

}  // namespace

class PostPassStages : public ::testing::Test, protected qvtest::FamilyRig<CLinearDecoder> {
protected:
    void Attach(const Image& im) {
        SetImage(im);
        CSymbologyDecoderBase* const decoders[] = {&dec.code39, &dec.code93, &dec.code128, &dec.codabar,
                                                   &dec.code11, &dec.upca, &dec.upce, &dec.ean13,
                                                   &dec.ean8, &dec.interleaved25, &dec.industrial25, &dec.iata25};
        for (CSymbologyDecoderBase* d : decoders) d->settings = &settings;
    }
};

namespace {

// A tall, narrow Code 128 symbol turned by angle on a canvas; quad is the upright
// rectangle of the symbol's size about its centre, side 0-1 along the symbol (turned by
// 90 degrees when vertical).
Image TiltedSymbol(double angle, bool vertical, BD_POINT quad[4]) {
    Rendered r = Render(BARCODE_CODE128, "TURN-2", Options(2, 100));
    Image canvas(r.image.width + 200, r.image.height + 200, 255);
    Place(canvas, r.image, 100, 100);
    Image im = Rotate(canvas, (vertical ? 90 : 0) + angle);
    const double cx = im.width / 2.0, cy = im.height / 2.0;
    const double len = r.corners[1].x - r.corners[0].x, hgt = r.corners[2].y - r.corners[0].y;
    const double a = vertical ? hgt / 2 : len / 2, b = vertical ? len / 2 : hgt / 2;
    if (!vertical) {
        quad[0] = BD_POINT{int(cx - a), int(cy - b)};
        quad[1] = BD_POINT{int(cx + a), int(cy - b)};
        quad[2] = BD_POINT{int(cx - a), int(cy + b)};
        quad[3] = BD_POINT{int(cx + a), int(cy + b)};
    } else {
        quad[0] = BD_POINT{int(cx - a), int(cy + b)};
        quad[1] = BD_POINT{int(cx - a), int(cy - b)};
        quad[2] = BD_POINT{int(cx + a), int(cy + b)};
        quad[3] = BD_POINT{int(cx + a), int(cy - b)};
    }
    return im;
}

// The wrap's results as records.
std::vector<Decoded> Results(CDecoderWrap& wrap) {
    std::vector<Decoded> out;
    int n = 0;
    wrap.getResNum(&n);
    for (int i = 0; i < n; ++i) {
        Decoded d;
        unsigned type = 0;
        wrap.getResBarcodeType(&type, i);
        d.type = type;
        const char* text = nullptr;
        if (wrap.getResHymanData(&text, i) == 0 && text) d.text = text;
        const DW_POINT* pts = nullptr;
        if (wrap.getResPoints(&pts, i) == 0 && pts)
            for (int k = 0; k < 4; ++k) d.points[k] = pts[k];
        out.push_back(d);
    }
    return out;
}

// Decodes a copy of im; with noPostPass the engine's post-pass is replaced by nothing.
std::vector<Decoded> DecodeWith(const Image& im, const DW_DECODEPARAMS& p, bool noPostPass = false) {
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    wrap.SetDecoderParams(p);
    if (noPostPass) EngineOf(wrap)->engine.testPostPass = [] {};
    std::vector<uint8_t> px = im.pixels;
    wrap.Decode(px.data(), im.width, im.height, nullptr);
    return Results(wrap);
}

double Dist(BD_POINT a, BD_POINT b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }
double Dist(DW_POINT a, DW_POINT b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// The corrupted symbol on a canvas, 50 pixels of white around it; its bars' box.
struct Placed {
    Image image;
    int left = 0, right = 0, top = 0, bottom = 0;
};

Placed CorruptedOnCanvas(const std::string& text, int margin = 50) {
    Placed out;
    Image sym = CorruptedSymbol(text, 3, &out.left, &out.right, &out.top, &out.bottom);
    out.image = Image(sym.width + 2 * margin, sym.height + 2 * margin, 255);
    Place(out.image, sym, margin, margin);
    out.left += margin;
    out.right += margin;
    out.top += margin;
    out.bottom += margin;
    return out;
}

// The located report covers the symbol: its first side runs along the symbol from end to
// end and its two long sides lie beyond the bar ends.
void ExpectAround(const Decoded& d, const Placed& s) {
    int minX = d.points[0].x, maxX = minX, minY = d.points[0].y, maxY = minY;
    for (const DW_POINT& p : d.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, s.left, 12);
    EXPECT_NEAR(maxX, s.right, 12);
    EXPECT_LE(minY, s.top);
    EXPECT_GE(maxY, s.bottom);
    EXPECT_LT(maxY - minY, 2 * (s.bottom - s.top));
    EXPECT_NEAR(Dist(d.points[0], d.points[1]), s.right - s.left, 24);
    EXPECT_NEAR(d.points[0].y, d.points[1].y, 2);
}

}  // namespace

// ---- Turning a located quadrilateral ---------------------------------------------------

// Every corner keeps its label and its distance from the centre, so a steep quadrilateral
// (a column-scan symbol) stays steep and all side lengths stay as they were.
TEST(RotateQuad, KeepsLabelsAndSideLengths) {
    const BD_POINT steep[4] = {{58, 50}, {58, 250}, {142, 50}, {142, 250}};
    const BD_POINT flat[4] = {{50, 58}, {250, 58}, {50, 142}, {250, 142}};
    const BD_POINT tilted[4] = {{40, 60}, {240, 100}, {30, 140}, {230, 180}};
    for (const BD_POINT* q : {steep, flat, tilted})
        for (double turn : {0.0, 1.0, -1.0, 2.0, -2.0, 10.0}) {
            BD_POINT t[4];
            RotateQuad(t, q, turn);
            const double r = Dist(q[0], q[3]) / 2;
            for (int a = 0; a < 4; ++a) {
                EXPECT_LE(Dist(t[a], q[a]), r * std::fabs(turn) * M_PI / 180 + 2) << "corner " << a << " turn " << turn;
                for (int b = a + 1; b < 4; ++b)
                    EXPECT_NEAR(Dist(t[a], t[b]), Dist(q[a], q[b]), 2.5) << a << "-" << b << " turn " << turn;
            }
        }
    // A positive turn goes from +x towards +y: the right end of a flat side moves down.
    BD_POINT t[4];
    RotateQuad(t, flat, 10);
    EXPECT_GT(t[1].y, flat[1].y + 10);
    EXPECT_LT(t[0].y, flat[0].y - 10);
    EXPECT_NEAR(LineAngleDegPixels(t[0], t[1]), 10, 0.5);
    RotateQuad(t, steep, -2);
    EXPECT_NEAR(std::fabs(LineAngleDegPixels(t[0], t[1])), 88, 0.6);
}

TEST(RotateQuad, DegenerateQuadrilateralsStayNearTheirCorners) {
    const BD_POINT point[4] = {{30, 30}, {30, 30}, {30, 30}, {30, 30}};
    const BD_POINT line[4] = {{10, 10}, {50, 10}, {10, 10}, {50, 10}};  // parallel diagonals
    for (const BD_POINT* q : {point, line}) {
        BD_POINT t[4];
        RotateQuad(t, q, 2);
        for (int k = 0; k < 4; ++k) EXPECT_LE(Dist(t[k], q[k]), 3);
    }
}

// ---- Located-only reports crossing other results ---------------------------------------

namespace {

DECODERESULT Quad(uint32_t type, double angleDeg, double cx, double cy, double len, double hgt) {
    DECODERESULT r;
    r.type = type;
    const double a = angleDeg * M_PI / 180, ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
    const double sx[4] = {-1, 1, -1, 1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        r.points[k].x = int(std::lround(cx + sx[k] * len / 2 * ux + sy[k] * hgt / 2 * vx));
        r.points[k].y = int(std::lround(cy + sx[k] * len / 2 * uy + sy[k] * hgt / 2 * vy));
    }
    return r;
}

}  // namespace

TEST(DropCrossingLocated, RemovesOnlyLocatedReportsCrossingAtMoreThanThirtyDegrees) {
    struct Case {
        const char* name;
        uint32_t otherType;
        double otherAngle, locatedAngle;
        double locatedX;  // centre of the located report; the other result is at 200
        bool kept;
    };
    const Case cases[] = {
        {"crossing at 40 degrees", 0x1, 0, 40, 200, false},
        {"parallel", 0x1, 0, 25, 200, true},
        {"88 and -88 are 4 degrees apart", 0x1, 88, -88, 200, true},
        {"-89 and 60", 0x1, -89, 60, 200, false},
        {"apart", 0x1, 0, 60, 700, true},
        {"crossing a 2D result", 0x40000000, 0, 45, 200, false},
        {"crossing another 1D located report", 0x1000000, 0, 90, 200, true},
    };
    for (const Case& c : cases) {
        bdvector<DECODERESULT> list;
        list.Add(Quad(0x1000000, c.locatedAngle, c.locatedX, 200, 200, 60));
        list.Add(Quad(c.otherType, c.otherAngle, 200, 200, 200, 60));
        DropCrossingLocated(&list);
        ASSERT_EQ(list.count, c.kept ? 2u : 1u) << c.name;
        EXPECT_EQ(list[list.count - 1].type, c.otherType) << c.name;
    }
    EXPECT_EQ(LineAngleDifference(88, -88), 4);
    EXPECT_EQ(LineAngleDifference(-30, 30), 60);
}

TEST(DropCrossingLocated, RemovesEveryCrossingReport) {
    bdvector<DECODERESULT> list;
    list.Add(Quad(0x1000000, 45, 200, 200, 200, 60));
    list.Add(Quad(0x1, 0, 200, 200, 200, 60));
    list.Add(Quad(0x1000000, -45, 200, 200, 200, 60));
    list.Add(Quad(0x1000000, 5, 200, 200, 200, 60));
    DropCrossingLocated(&list);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list[0].type, 0x1u);
    EXPECT_EQ(list[1].type, 0x1000000u);
}

// ---- Stages on a decoder of their own ---------------------------------------------------

TEST_F(PostPassStages, MinResultHeightIsTheShortestCornerZeroToTwoDistance) {
    Attach(Image(100, 100, 255));
    EXPECT_EQ(dec.MinResultHeight(), 0);
    results.Add(Quad(0x1, 0, 50, 50, 60, 40));
    results.Add(Quad(0x1, 90, 50, 50, 60, 30));
    results.Add(Quad(0x1000000, 0, 50, 50, 60, 50));
    EXPECT_NEAR(dec.MinResultHeight(), 30, 1);
}

// A region read from its dark coverage: upright or turned by two degrees, in rows or in
// columns. The upright region of a symbol turned by two degrees smears its bars; only the
// retry turned the other way reads it, and the corners follow the turned region.
TEST_F(PostPassStages, LocatedRegionsAreReadAsTheyAreAndTurned) {
    settings.typeMask = 0xBF;
    for (bool vertical : {false, true})
        for (double angle : {0.0, 2.0, -2.0}) {
            SCOPED_TRACE(testing::Message() << "vertical " << vertical << " angle " << angle);
            BD_POINT q[4];
            Image im = TiltedSymbol(angle, vertical, q);
            Attach(im);
            results.count = 0;
            EXPECT_EQ(dec.DecodeLocatedQuad(q, nullptr), angle == 0);
            BD_POINT t[4];
            for (double turn : {1.0, -1.0, 2.0}) {
                RotateQuad(t, q, turn);
                EXPECT_EQ(dec.DecodeLocatedQuad(t, nullptr), angle == 0 && std::fabs(turn) < 2 ? true : turn == -angle);
            }
            results.count = 0;
            DECODERESULT entry;
            entry.type = 0x1000000;
            for (int k = 0; k < 4; ++k) entry.points[k] = DW_POINT{q[k].x, q[k].y};
            ASSERT_TRUE(dec.RetryLocated(&entry));
            ASSERT_EQ(results.count, 1u);
            const DECODERESULT& r = results[0];
            EXPECT_EQ(r.type, 0x1u);
            EXPECT_EQ(std::string(r.data.data, r.data.data + r.data.count), "TURN-2");
            EXPECT_EQ(r.quality, 0);
            EXPECT_GT(r.barCount, 20);
            const BD_POINT p0{r.points[0].x, r.points[0].y}, p1{r.points[1].x, r.points[1].y};
            const BD_POINT p2{r.points[2].x, r.points[2].y};
            EXPECT_NEAR(Dist(p0, p1), Dist(q[0], q[1]), 16);
            EXPECT_NEAR(Dist(p0, p2), Dist(q[0], q[2]), 3);
            const double expected = (vertical ? 90 : 0) - angle;
            EXPECT_NEAR(LineAngleDifference(LineAngleDegPixels(p0, p1), expected > 90 ? expected - 180 : expected),
                        0, 0.8);
        }
}

// Regions that cannot be read, also ones reaching out of the image or shrunk to a point,
// fail without touching anything outside the image.
TEST_F(PostPassStages, UnreadableAndDegenerateRegionsFail) {
    settings.typeMask = 0xBF;
    BD_POINT q[4];
    Image im = TiltedSymbol(0, false, q);
    Attach(im);
    const int W = im.width, H = im.height;
    const BD_POINT cases[][4] = {
        {{10, 10}, {10, 10}, {10, 10}, {10, 10}},
        {{-5000, -5000}, {5000, -5000}, {-5000, 5000}, {5000, 5000}},
        {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}},
        {{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[0].x, q[0].y}, {q[1].x, q[1].y}},
        {{W - 1, H - 1}, {W - 1, 0}, {0, H - 1}, {0, 0}},
        {{1000000, 0}, {-1000000, 0}, {0, 1000000}, {0, -1000000}},
    };
    for (const auto& c : cases) {
        results.count = 0;
        EXPECT_FALSE(dec.DecodeLocatedQuad(c, nullptr));
        EXPECT_EQ(results.count, 0u);
    }
}

// The post-pass works on the failed places of the scan before it and asks the time
// budget: once it is spent, no place is traced and no region retried; either way the
// places are used up.
TEST_F(PostPassStages, PostPassConsumesTheFailedPlacesAndAsksTheTimeBudget) {
    Placed s = CorruptedOnCanvas("POST-PASS-01");
    settings.typeMask = 0x010000BF;
    Attach(s.image);
    DECODECONTEXT ctx;
    ctx.results = &results;
    ctx.image = &image;
    ctx.settings = &settings;
    dec.Decode(&ctx);
    ASSERT_EQ(results.count, 0u);
    ASSERT_GT(dec.failedPoints.count, 0u);
    const bdvector<CLinearDecoder::FAILEDPOINT> places = dec.failedPoints;

    dec.PostPass();
    ASSERT_EQ(results.count, 1u);
    EXPECT_EQ(results[0].type, kLocated);
    EXPECT_EQ(dec.failedPoints.count, 0u);
    dec.PostPass();  // nothing left to trace
    EXPECT_EQ(results.count, 1u);

    results.count = 0;
    dec.failedPoints = places;
    const QV_CLOCKSEAM late = [] { return int64_t(1000000000); };
    ctx.clock = &late;
    settings.timeLimitMs = 1;
    dec.CDecoderBase::Decode(&ctx);
    dec.PostPass();
    EXPECT_EQ(results.count, 0u);
    EXPECT_EQ(dec.failedPoints.count, 0u);

    DECODERESULT entry;
    entry.type = kLocated;
    BD_POINT q[4];
    Image im = TiltedSymbol(0, false, q);
    Attach(im);
    dec.CDecoderBase::Decode(&ctx);
    for (int k = 0; k < 4; ++k) entry.points[k] = DW_POINT{q[k].x, q[k].y};
    EXPECT_FALSE(dec.RetryLocated(&entry));
    settings.timeLimitMs = 0;
    EXPECT_TRUE(dec.RetryLocated(&entry));
}

// ---- The post-pass through the engine --------------------------------------------------

// A symbol with a corrupted bar pattern is reported as one located-only 1D region around
// it when bit 24 asks for it, with any effort but the fast one; never without bit 24.
TEST(PostPass, CorruptedSymbolGivesOneLocatedReport) {
    Placed s = CorruptedOnCanvas("POST-PASS-01");
    struct Case {
        uint32_t typeMask;
        int effort;
        bool located;
    };
    const Case cases[] = {
        {0x010000BF, 0, true}, {0x010000BF, 2, true}, {0x010000BF, 1, false}, {0x000000BF, 0, false},
        {0x0100FFFF, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typeMask << " effort " << c.effort);
        std::vector<Decoded> out = DecodeWith(s.image, Params(c.typeMask, c.effort));
        ASSERT_EQ(out.size(), c.located ? 1u : 0u);
        if (!c.located) continue;
        EXPECT_EQ(out[0].type, kLocated);
        EXPECT_TRUE(out[0].text.empty());
        ExpectAround(out[0], s);
    }
    // Columns: the same symbol upright.
    Placed v = s;
    v.image = Rotate(s.image, 90);
    std::vector<Decoded> out = DecodeWith(v.image, Params(0x010000BF, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, kLocated);
    EXPECT_GT(std::fabs(LineAngleDegPixels(BD_POINT{out[0].points[0].x, out[0].points[0].y},
                                           BD_POINT{out[0].points[1].x, out[0].points[1].y})),
              88);
}

// Located-only reports never count towards a maximum: with one 1D result and one result in
// all allowed, a read symbol and a located one are both reported.
TEST(PostPass, LocatedReportsDoNotCountTowardsMaxima) {
    Placed s = CorruptedOnCanvas("POST-PASS-01");
    Rendered good = Render(BARCODE_CODE128, "GOOD-ONE", Options(3, 30));
    Image canvas(s.image.width, s.image.height + good.image.height + 40, 255);
    Place(canvas, s.image, 0, 0);
    Place(canvas, good.image, 40, s.image.height + 20);
    DW_DECODEPARAMS p = Params(0x010000BF, 0);
    p.maxLinearResults = 1;
    p.maxResults = 1;
    std::vector<Decoded> out = DecodeWith(canvas, p);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(OfType(out, 0x1).size(), 1u);
    ASSERT_EQ(OfType(out, kLocated).size(), 1u);
    ExpectAround(OfType(out, kLocated)[0], s);
}

// With a read upright symbol in the results, a located region at 45 degrees is not
// reported; alone it is.
TEST(PostPass, SlantedLocatedRegionsNeedASlantedResultList) {
    Placed s = CorruptedOnCanvas("POST-PASS-01", 80);
    Image slanted = Rotate(s.image, 45);
    std::vector<Decoded> alone = DecodeWith(slanted, Params(0x010000BF, 0));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].type, kLocated);

    Rendered good = Render(BARCODE_CODE128, "GOOD-ONE", Options(3, 30));
    Image canvas(slanted.width, slanted.height + good.image.height + 40, 255);
    Place(canvas, slanted, 0, 0);
    Place(canvas, good.image, 40, slanted.height + 20);
    std::vector<Decoded> out = DecodeWith(canvas, Params(0x010000BF, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, 0x1u);
}

// A symbol that no line reads (every band of rows has a spot on another narrow space) is
// read by the post-pass from the dark coverage of all its lines: upright, slightly turned
// and in columns. The fast effort has no post-pass, and neither does the engine when it is
// taken out, so neither finds the symbol.
TEST(PostPass, ReadsWhatLineDecodingMisses) {
    Rendered rs;
    Image sym = SpottedSymbol("SPOTTED-42", 3, &rs);
    Image canvas(sym.width + 100, sym.height + 100, 255);
    Place(canvas, sym, 50, 50);
    for (double angle : {0.0, 1.0, -2.0, 90.0}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        Image im = Rotate(canvas, angle);
        EXPECT_TRUE(DecodeWith(im, Params(0x010000BF, 0), true).empty());
        EXPECT_TRUE(DecodeWith(im, Params(0x010000BF, 1)).empty());
        for (uint32_t mask : {0x010000BFu, 0x000000BFu}) {
            std::vector<Decoded> out = DecodeWith(im, Params(mask, 0));
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].type, 0x1u);
            EXPECT_EQ(out[0].text, "SPOTTED-42");
        }
    }
}

// One object, several calls: the failed places of one call never reach the next, not
// even one that has only the 1D report bit and so no scan of its own.
TEST(PostPass, FailedPlacesBelongToTheirCall) {
    Placed s = CorruptedOnCanvas("POST-PASS-01");
    CDecoderWrap wrap;
    ASSERT_EQ(wrap.InitLib(nullptr), 0);
    DW_DECODEPARAMS p = Params(0x010000BF, 0);
    ASSERT_EQ(wrap.SetDecoderParams(p), 0);
    std::vector<uint8_t> px = s.image.pixels;
    ASSERT_EQ(wrap.Decode(px.data(), s.image.width, s.image.height, nullptr), 0);
    ASSERT_EQ(Results(wrap).size(), 1u);

    p.typeMask = 0x01000000;
    ASSERT_EQ(wrap.SetDecoderParams(p), 0);
    px = s.image.pixels;
    ASSERT_EQ(wrap.Decode(px.data(), s.image.width, s.image.height, nullptr), 0);
    EXPECT_TRUE(Results(wrap).empty());

    p.typeMask = 0x010000BF;
    ASSERT_EQ(wrap.SetDecoderParams(p), 0);
    Image small(59, 40, 255);
    px = small.pixels;
    ASSERT_EQ(wrap.Decode(px.data(), small.width, small.height, nullptr), 0);
    EXPECT_TRUE(Results(wrap).empty());

    px = s.image.pixels;
    ASSERT_EQ(wrap.Decode(px.data(), s.image.width, s.image.height, nullptr), 0);
    EXPECT_EQ(Results(wrap).size(), 1u);
}

namespace {

// Spots one data row of a rendered symbol (module row index row) as SpottedSymbol does.
void SpotRow(Image& im, const Rendered& r, size_t rowIndex, int module) {
    const std::vector<uint8_t>& row = r.modules[rowIndex];
    std::vector<int> spaces;
    for (size_t i = 2; i + 2 < row.size(); ++i)
        if (!row[i] && row[i - 1] && row[i + 1]) {
            size_t a = i - 1, b = i + 1;
            while (a > 0 && row[a - 1]) --a;
            while (b + 1 < row.size() && row[b + 1]) ++b;
            if (b - a + 1 <= 6) spaces.push_back(int(i));
        }
    int top = int(r.corners[0].y);
    for (size_t k = 0; k < rowIndex; ++k) top += r.rowHeights[k] * module;
    const int bottom = top + r.rowHeights[rowIndex] * module, left = int(r.corners[0].x);
    for (int k = 0; top + 8 * k < bottom; ++k) {
        const int m = spaces[size_t(k * 7) % spaces.size()];
        for (int y = top + 8 * k; y < top + 8 * k + 16 && y < bottom; ++y)
            for (int x = left + m * module - 1; x < left + (m + 1) * module + 1; ++x) im.at(x, y) = 0;
    }
}

}  // namespace

// A DataBar Expanded Stacked row that only the post-pass reads goes to the same row store
// as the rows of the line scan, and the symbol is reported once, combined from all rows.
TEST(PostPass, ExpandedStackedRowsGoThroughTheRowStore) {
    RenderOptions o;
    o.moduleSize = 3;
    o.inputMode = GS1_MODE;
    o.option2 = 2;
    Rendered r = Render(BARCODE_DBAR_EXPSTK, "[01]00012345678905[10]ABC123[21]XYZ", o);
    ASSERT_TRUE(r.error.empty());
    ASSERT_EQ(r.rowHeights.size(), 9u);  // three data rows with their separators
    const std::string text = std::string("0100012345678905") + "10ABC123\x1d" "21XYZ";
    Image canvas(r.image.width + 100, r.image.height + 100, 255);
    Place(canvas, r.image, 50, 50);
    const std::vector<Decoded> intact = DecodeWith(canvas, Params(0x01008000, 0), true);
    if (intact.size() != 1 || intact[0].text != text) GTEST_SKIP() << "DataBar Expanded Stacked is not read here";

    Image spotted = r.image;
    SpotRow(spotted, r, 4, 3);  // the middle data row
    Place(canvas, spotted, 50, 50);
    EXPECT_TRUE(DecodeWith(canvas, Params(0x01008000, 0), true).empty());
    EXPECT_TRUE(DecodeWith(canvas, Params(0x01008000, 1)).empty());
    const std::vector<Decoded> out = DecodeWith(canvas, Params(0x01008000, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, 0x8000u);
    EXPECT_EQ(out[0].text, text);
}
