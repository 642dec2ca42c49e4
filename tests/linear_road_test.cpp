// Code 128 from the image to the result through CDecoderWrap: the line scan, the segment
// probe, decoding along a line, the outline and the dispatch together; and the scan's
// settings (image size, result maxima, painting, scan directions, length limits).
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Harness.h"

using namespace qvtest;

namespace {

// Code 128 patterns by value (six widths, bar first) and the stop's first six elements,
// used only to confirm which symbol values zint chose for a test symbol.
const char* const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "233111"};

// The symbol values of a rendered Code 128 row, start to stop.
std::vector<int> SymbolValues(const Rendered& r) {
    std::vector<int> runs;
    const std::vector<uint8_t>& row = r.modules[0];
    int prev = -1, len = 0;
    for (uint8_t m : row) {
        if (m == prev) {
            ++len;
        } else {
            if (prev >= 0) runs.push_back(len);
            prev = m;
            len = 1;
        }
    }
    runs.push_back(len);
    std::vector<int> values;
    for (size_t i = 0; i + 6 <= runs.size(); i += 6) {
        char key[7];
        for (int k = 0; k < 6; ++k) key[k] = char('0' + runs[i + size_t(k)]);
        key[6] = 0;
        int v = -1;
        for (int c = 0; c < 107; ++c)
            if (!std::strcmp(kPatterns[c], key)) v = c;
        values.push_back(v);
    }
    return values;
}

bool Has(const std::vector<int>& values, int v) {
    for (int x : values)
        if (x == v) return true;
    return false;
}

struct Code128Case {
    const char* name;
    int zint;
    int inputMode;
    std::string input;  // what zint encodes
    std::string bytes;  // the decoded message
    const char* aim;    // its identifier
    int mustUse;        // a symbol value the rendering must contain (the feature under test)
};

std::vector<Code128Case> Cases() {
    return {
        {"set B", BARCODE_CODE128, DATA_MODE, "Code 128 test", "Code 128 test", "]C0", 104},
        {"set C", BARCODE_CODE128, DATA_MODE, "123456789012", "123456789012", "]C0", 105},
        {"set A", BARCODE_CODE128, DATA_MODE, std::string("ABC\x01\x02XYZ"), std::string("ABC\x01\x02XYZ"), "]C0",
         103},
        {"GS1", BARCODE_GS1_128, GS1_MODE, "[01]09501101530003[10]ABC123[21]XYZ",
         std::string("010950110153000310ABC123\x1d" "21XYZ"), "]C1", 102},
        {"Latin-1", BARCODE_CODE128, DATA_MODE, std::string("Gr\xFC\xDF" "e 123"), std::string("Gr\xFC\xDF" "e 123"),
         "]C0", 100},
        {"SHIFT", BARCODE_CODE128, DATA_MODE, std::string("\x01\x02" "a\x03\x04"), std::string("\x01\x02" "a\x03\x04"),
         "]C0", 98},
    };
}

DW_DECODEPARAMS AimParams() {
    DW_DECODEPARAMS p = DefaultParams();
    p.linearAimPrefix = 1;
    return p;
}

struct Frame {
    Point origin;  // top-left corner of the symbol
    Point along;   // unit vector from the start to the end of the symbol
    Point across;  // unit vector from the top to the bottom of the bars
    double length = 0;
    double height = 0;
};

Frame FrameOf(const Point c[4]) {
    Frame f;
    f.origin = c[0];
    double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
    f.length = std::hypot(ax, ay);
    f.along = {ax / f.length, ay / f.length};
    double bx = c[2].x - c[0].x, by = c[2].y - c[0].y;
    f.height = std::hypot(bx, by);
    f.across = {bx / f.height, by / f.height};
    return f;
}

// Where a result corner lies in the symbol's own frame: u along the symbol, v across.
void InFrame(const Frame& f, const DW_POINT& p, double* u, double* v) {
    double dx = p.x - f.origin.x, dy = p.y - f.origin.y;
    *u = dx * f.along.x + dy * f.along.y;
    *v = dx * f.across.x + dy * f.across.y;
}

// The result's corners: 0 and 2 at the start of the symbol, 1 and 3 at its end (within
// two modules along the symbol), one of each pair towards each end of the bars. Across
// the bars the outline reaches one step (up to 14 pixels) past the last line that still
// showed the symbol, and its lines follow the probe's slope estimate, which is good to
// about a degree, so on long symbols they drift over the bar ends: the tolerance across
// is two modules, the step and 2.5 % of the length.
std::string CheckCorners(const DW_POINT pts[4], const Point expected[4], int module) {
    Frame f = FrameOf(expected);
    const double alongTol = 2.0 * module + 1.5;
    const double acrossTol = 2.0 * module + 14 + 0.025 * f.length;
    double u[4], v[4];
    for (int c = 0; c < 4; ++c) InFrame(f, pts[c], &u[c], &v[c]);
    char buf[256];
    for (int c = 0; c < 4; ++c) {
        double target = (c == 0 || c == 2) ? 0 : f.length;
        if (std::fabs(u[c] - target) > alongTol || v[c] < -acrossTol || v[c] > f.height + acrossTol) {
            std::snprintf(buf, sizeof buf, "corner %d at (%d,%d): u %.1f (want %.1f) v %.1f (height %.1f)", c, pts[c].x,
                          pts[c].y, u[c], target, v[c], f.height);
            return buf;
        }
    }
    if (std::fabs(v[0] - v[2]) < f.height / 2 || std::fabs(v[1] - v[3]) < f.height / 2) {
        std::snprintf(buf, sizeof buf, "corners do not span the bars: v %.1f %.1f %.1f %.1f", v[0], v[1], v[2], v[3]);
        return buf;
    }
    return "";
}

Image Degrade(const Image& src, int module, bool grey, unsigned seed) {
    if (!grey) return src;
    Image out = AdjustContrast(src, 0.7, 10);
    out = Blur(out, 0.3 * module);
    return AddNoise(out, 6, seed);
}

}  // namespace

// Every code set and feature, two-level and grey, turned and tilted, 2 to 6 pixels per
// module: exact bytes and text with the identifier, the type, and corners on the symbol.
TEST(Code128Road, RoundTripAcrossAnglesModulesAndDegradation) {
    const double angles[] = {0, 90, 180, 270, 15, -15, 30, -30};
    const DW_DECODEPARAMS params = AimParams();
    int tried = 0;
    std::vector<std::string> failures;
    for (const Code128Case& c : Cases()) {
        for (int module = 2; module <= 6; ++module) {
            RenderOptions opt;
            opt.moduleSize = module;
            opt.inputMode = c.inputMode;
            opt.barHeight = 15;
            Rendered r = Render(c.zint, c.input, opt);
            ASSERT_TRUE(r.error.empty()) << c.name << ": " << r.error;
            ASSERT_TRUE(Has(SymbolValues(r), c.mustUse)) << c.name << ": the rendering does not use value " << c.mustUse;
            for (double angle : angles) {
                for (int grey = 0; grey < 2; ++grey) {
                    ++tried;
                    Image turned = Rotate(r.image, angle);
                    Point corners[4];
                    RotateCorners(r.image, angle, r.corners, corners);
                    Image img = Degrade(turned, module, grey != 0, unsigned(tried));
                    std::vector<Decoded> out = DecodeImage(img, &params);
                    char where[160];
                    std::snprintf(where, sizeof where, "%s, %d px/module, %g deg, %s", c.name, module, angle,
                                  grey ? "grey" : "two-level");
                    if (out.size() != 1) {
                        failures.push_back(std::string(where) + ": " + std::to_string(out.size()) + " results");
                        continue;
                    }
                    const Decoded& d = out[0];
                    std::string bytes(d.bytes.begin(), d.bytes.end());
                    if (d.type != 0x1 || bytes != c.bytes || d.text != std::string(c.aim) + c.bytes) {
                        failures.push_back(std::string(where) + ": type " + std::to_string(d.type) + " text '" +
                                           d.text + "'");
                        continue;
                    }
                    std::string bad = CheckCorners(d.points, corners, module);
                    if (!bad.empty()) failures.push_back(std::string(where) + ": " + bad);
                }
            }
        }
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(failures.size(), 0u) << "of " << tried;
}

// Without the identifier option the text is the message alone.
TEST(Code128Road, TextWithoutIdentifier) {
    Rendered r = Render(BARCODE_GS1_128, "[01]09501101530003[10]ABC123[21]XYZ", [] {
        RenderOptions o;
        o.inputMode = GS1_MODE;
        return o;
    }());
    ASSERT_TRUE(r.error.empty());
    std::vector<Decoded> out = DecodeImage(r.image);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, std::string("010950110153000310ABC123\x1d" "21XYZ"));
}

namespace {

Rendered Symbol(const std::string& data, int module = 3, int barHeight = 20) {
    RenderOptions o;
    o.moduleSize = module;
    o.barHeight = barHeight;
    return Render(BARCODE_CODE128, data, o);
}

}  // namespace

TEST(LinearScan, ImagesBelowSixtyByTwentyFiveGiveNothing) {
    // A column of bars wide enough to read at 1 pixel per module, cut to the size limits.
    Rendered r = Symbol("12", 1, 40);
    ASSERT_TRUE(r.error.empty());
    for (int size : {0, 1}) {
        int w = size ? 60 : 59, h = size ? 24 : 25;
        Image small(w, h, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w && x < r.image.width; ++x) small.at(x, y) = r.image.at(x, std::min(y + 5, r.image.height - 1));
        EXPECT_TRUE(DecodeImage(small).empty()) << w << " x " << h;
    }
}

namespace {

// Two symbols on one canvas: A just below the centre row, B near the bottom.
struct TwoSymbols {
    Image canvas{800, 500, 255};
    Point aCentre, bCentre;
};

TwoSymbols MakeTwoSymbols() {
    TwoSymbols t;
    Rendered a = Symbol("NEAR-CENTRE", 2, 20);
    Rendered b = Symbol("FAR-AWAY-42", 2, 20);
    Place(t.canvas, a.image, 40, 250 - a.image.height / 2 + 10);
    Place(t.canvas, b.image, 360, 500 - b.image.height - 5);
    t.aCentre = {40 + a.image.width / 2.0, 250 + 10.0};
    t.bCentre = {360 + b.image.width / 2.0, 500 - 5 - b.image.height / 2.0};
    return t;
}

struct WrapResult {
    std::vector<std::string> texts;
    std::vector<uint8_t> pixels;  // the caller's buffer after the call
};

WrapResult DecodeInPlace(const Image& img, const DW_DECODEPARAMS& params) {
    WrapResult out;
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    wrap.SetDecoderParams(params);
    out.pixels = img.pixels;
    EXPECT_EQ(wrap.Decode(out.pixels.data(), img.width, img.height, nullptr), 0);
    int n = 0;
    wrap.getResNum(&n);
    for (int i = 0; i < n; ++i) {
        const char* text = nullptr;
        wrap.getResHymanData(&text, i);
        out.texts.push_back(text ? text : "");
    }
    return out;
}

int DarkPixels(const std::vector<uint8_t>& pixels, int width, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixels[size_t(y) * size_t(width) + size_t(x)] < 128) ++dark;
    return dark;
}

}  // namespace

TEST(LinearScan, MaximumOfOneReportsTheSymbolNearerTheCentreAndPaintsNothing) {
    TwoSymbols t = MakeTwoSymbols();
    WrapResult r = DecodeInPlace(t.canvas, DefaultParams());
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "NEAR-CENTRE");
    // With one expected result the caller's pixels stay as they were.
    EXPECT_TRUE(r.pixels == t.canvas.pixels);
}

TEST(LinearScan, MaximumOfTwoReportsBothAndPaintsThemWhite) {
    TwoSymbols t = MakeTwoSymbols();
    DW_DECODEPARAMS p = DefaultParams();
    p.maxLinearResults = 2;
    WrapResult r = DecodeInPlace(t.canvas, p);
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], "NEAR-CENTRE");
    EXPECT_EQ(r.texts[1], "FAR-AWAY-42");
    const int w = t.canvas.width;
    // Both symbols' bars are (nearly) gone; inner rows of each symbol hold no dark pixel
    // left, apart from the unpainted last row and column of each outline.
    int aBefore = DarkPixels(t.canvas.pixels, w, int(t.aCentre.x) - 60, int(t.aCentre.y) - 10,
                             int(t.aCentre.x) + 60, int(t.aCentre.y) + 10);
    int bBefore = DarkPixels(t.canvas.pixels, w, int(t.bCentre.x) - 60, int(t.bCentre.y) - 10,
                             int(t.bCentre.x) + 60, int(t.bCentre.y) + 10);
    ASSERT_GT(aBefore, 500);
    ASSERT_GT(bBefore, 500);
    EXPECT_EQ(DarkPixels(r.pixels, w, int(t.aCentre.x) - 60, int(t.aCentre.y) - 10, int(t.aCentre.x) + 60,
                         int(t.aCentre.y) + 10),
              0);
    EXPECT_EQ(DarkPixels(r.pixels, w, int(t.bCentre.x) - 60, int(t.bCentre.y) - 10, int(t.bCentre.x) + 60,
                         int(t.bCentre.y) + 10),
              0);
}

TEST(LinearScan, ScanDirectionsFindOnlyTheirOwnOrientation) {
    Image canvas(640, 640, 255);
    Rendered h = Symbol("ROWS-1", 3, 15);
    Rendered v = Symbol("COLUMNS-2", 3, 15);
    Image vt = Rotate(v.image, 90);
    Place(canvas, h.image, 10, 320 - h.image.height / 2);
    Place(canvas, vt, 640 - vt.width - 10, 10);
    struct {
        unsigned directions;
        std::vector<std::string> want;
    } cases[] = {{1, {"ROWS-1"}}, {2, {"COLUMNS-2"}}, {3, {"ROWS-1", "COLUMNS-2"}}, {0, {}}};
    for (const auto& c : cases) {
        DW_DECODEPARAMS p = DefaultParams();
        p.maxLinearResults = 2;
        p.scanDirections = c.directions;
        std::vector<Decoded> out = DecodeImage(canvas, &p);
        std::vector<std::string> got;
        for (const Decoded& d : out) got.push_back(d.text);
        EXPECT_EQ(got, c.want) << "scanDirections " << c.directions;
    }
}

TEST(LinearScan, Code128LengthLimitsCountTheCheckCharacter) {
    // Five data characters plus the check character: length 6.
    Rendered r = Symbol("ABCDE");
    ASSERT_TRUE(r.error.empty());
    struct {
        unsigned minLength, maxLength;
        bool found;
    } cases[] = {{1, 70, true}, {6, 6, true}, {7, 70, false}, {1, 5, false}};
    for (const auto& c : cases) {
        DW_DECODEPARAMS p = DefaultParams();
        p.code128MinLength = c.minLength;
        p.code128MaxLength = c.maxLength;
        std::vector<Decoded> out = DecodeImage(r.image, &p);
        EXPECT_EQ(out.size(), c.found ? 1u : 0u) << c.minLength << ".." << c.maxLength;
        if (!out.empty()) {
            EXPECT_EQ(out[0].text, "ABCDE");
        }
    }
}

TEST(LinearScan, OnlyEnabledSymbologiesAreRead) {
    Rendered r = Symbol("ABCDE");
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = 0xBE;  // the defaults without Code 128
    EXPECT_TRUE(DecodeImage(r.image, &p).empty());
    p.maxLinearResults = 0;
    p.typeMask = 0xBF;
    EXPECT_TRUE(DecodeImage(r.image, &p).empty());
}

TEST(LinearScan, DoubleReadAcceptsAgreeingReads) {
    Rendered r = Symbol("DOUBLE-READ", 3, 20);
    DW_DECODEPARAMS p = DefaultParams();
    p.linearDoubleRead = 1;
    std::vector<Decoded> out = DecodeImage(r.image, &p);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "DOUBLE-READ");
}

TEST(LinearScan, EffortModesReadAPlainSymbol) {
    Rendered r = Symbol("EFFORT", 2, 20);
    for (unsigned effort : {0u, 1u, 2u}) {
        DW_DECODEPARAMS p = DefaultParams();
        p.linearEffort = effort;
        std::vector<Decoded> out = DecodeImage(Degrade(Rotate(r.image, 10), 2, true, 3), &p);
        ASSERT_EQ(out.size(), 1u) << "effort " << effort;
        EXPECT_EQ(out[0].text, "EFFORT");
    }
}

// Every 1D decoder that has its slot in the dispatch reads its symbol end to end, with
// all 1D symbologies enabled at once, upright and tilted.
TEST(LinearDispatch, EveryDecoderInItsSlotReadsItsSymbol) {
    const uint32_t dataBar = 0xF800;
    int tried = 0;
    for (const SymbologyInfo& s : AllSymbologies()) {
        if (!(s.type & 0xFFFF) || (s.type & dataBar)) continue;
        RenderOptions o;
        o.moduleSize = 3;
        o.barHeight = 25;
        o.inputMode = s.inputMode;
        o.option2 = s.option2;
        Rendered r = Render(s.zint, s.sample, o);
        ASSERT_TRUE(r.error.empty()) << s.name << ": " << r.error;
        DW_DECODEPARAMS p = DefaultParams();
        p.typeMask = 0xFFFF;
        p.iata2of5 = s.zint == BARCODE_C25IATA;
        p.code39FullAscii = s.zint == BARCODE_EXCODE39;
        for (double angle : {0.0, 12.0, 90.0}) {
            ++tried;
            std::vector<Decoded> out = DecodeImage(Rotate(r.image, angle), &p);
            ASSERT_EQ(out.size(), 1u) << s.name << " (" << s.sample << ") at " << angle;
            EXPECT_EQ(out[0].type, s.type) << s.name << " at " << angle << ": '" << out[0].text << "'";
            EXPECT_FALSE(out[0].text.empty()) << s.name;
        }
    }
    EXPECT_GE(tried, 36);
}
