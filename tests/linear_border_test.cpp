// 1D and DataBar symbols whose outer bars lie on the image border, through CDecoderWrap:
// libzint renders without a quiet zone cropped flush at the left, the right or both sides,
// upright and turned a quarter, dark on light and light on dark; the same symbols with
// their quiet zones, whose reads must not change; and libzint's own default bitmaps.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "Result.h"

using namespace qvtest;

namespace {

struct BorderCase {
    const char* name;
    int zint;
    uint32_t type;
    const char* input;
    int inputMode;
    int option2;
    const char* text;    // with the library's initial options
    bool lightOnDark;    // reads light on dark with its quiet zone
};

// Every 1D symbology and DataBar type, with its text under the initial options.
const std::vector<BorderCase>& Cases() {
    static const std::vector<BorderCase> cases = {
        {"code128", BARCODE_CODE128, TYPE_CODE128, "Code128-test", 0, 0, "Code128-test", true},
        {"gs1-128", BARCODE_GS1_128, TYPE_CODE128, "[01]09501101530003[10]AB1", GS1_MODE, 0, "010950110153000310AB1", true},
        {"code39", BARCODE_CODE39, TYPE_CODE39, "CODE39-TEST", 0, 0, "CODE39-TEST", true},
        {"code93", BARCODE_CODE93, TYPE_CODE93, "CODE93", 0, 0, "CODE93", true},
        {"codabar", BARCODE_CODABAR, TYPE_CODABAR, "A40156B", 0, 0, "40156", true},
        {"code11", BARCODE_CODE11, TYPE_CODE11, "123-45", 0, 2, "123-45", true},
        {"itf", BARCODE_C25INTER, TYPE_I2OF5, "12345678", 0, 0, "12345678", true},
        {"industrial25", BARCODE_C25IND, TYPE_INDUSTRIAL2OF5, "1234567", 0, 0, "1234567", true},
        {"iata25", BARCODE_C25IATA, TYPE_INDUSTRIAL2OF5, "12345678", 0, 0, "12345678", true},
        {"ean13", BARCODE_EANX, TYPE_EAN13, "400638133393", 0, 0, "4006381333931", true},
        {"ean8", BARCODE_EANX, TYPE_EAN8, "9638507", 0, 0, "96385074", true},
        {"upca", BARCODE_UPCA, TYPE_UPCA, "03600029145", 0, 0, "036000291452", true},
        {"upce", BARCODE_UPCE, TYPE_UPCE, "0425261", 0, 0, "04252614", true},
        {"databar", BARCODE_DBAR_OMN, TYPE_DATABAR, "2001234567890", 0, 0, "0120012345678909", true},
        {"databar-limited", BARCODE_DBAR_LTD, TYPE_DATABAR_LIMITED, "1501234567890", 0, 0, "0115012345678907", true},
        {"databar-stacked", BARCODE_DBAR_STK, TYPE_DATABAR_STACKED, "0001234567890", 0, 0, "0100012345678905", true},
        {"databar-stacked-omni", BARCODE_DBAR_OMNSTK, TYPE_DATABAR_STACKED, "2584957524211", 0, 0, "0125849575242113", true},
        {"databar-expanded", BARCODE_DBAR_EXP, TYPE_DATABAR_EXPANDED, "[01]98898765432106[3202]012345", GS1_MODE, 0,
         "0198898765432106" "3202012345", true},
        // Expanded Stacked does not read light on dark even with its quiet zone.
        {"databar-expanded-stacked", BARCODE_DBAR_EXPSTK, TYPE_DATABAR_EXPANDED_STACKED,
         "[01]00012345678905[10]ABC123[21]XYZ", GS1_MODE, 2, "0100012345678905" "10ABC123\x1d" "21XYZ", false},
    };
    return cases;
}

DW_DECODEPARAMS Params(const BorderCase& c, bool lightOnDark) {
    DW_DECODEPARAMS p = DefaultParams();
    p.typeMask = c.type;
    p.iata2of5 = c.zint == BARCODE_C25IATA ? 1 : 0;
    p.polarityMode = lightOnDark ? 2 : 1;
    return p;
}

// Pixels per module: the top row of DataBar Stacked needs taller bars than 3 pixels a
// module give it.
int ModuleOf(const BorderCase& c) { return c.zint == BARCODE_DBAR_STK ? 6 : 3; }

// The symbol without a quiet zone.
Rendered RenderFlush(const BorderCase& c) {
    RenderOptions o;
    o.moduleSize = ModuleOf(c);
    o.quietZone = 0;
    o.inputMode = c.inputMode;
    o.option2 = c.option2;
    return Render(c.zint, c.input, o);
}

enum Flush { FLUSH_LEFT, FLUSH_RIGHT, FLUSH_BOTH, FLUSH_NONE };
const char* const kFlushNames[] = {"left", "right", "both", "none"};

// The columns of the rendered image that hold bars: libzint leaves light modules beside
// the bars of some symbologies (DataBar Limited's right guard, stacked rows set in).
void BarColumns(const Rendered& r, int module, int* first, int* last) {
    int lo = r.modulesWide, hi = -1;
    for (const std::vector<uint8_t>& row : r.modules)
        for (int c = 0; c < int(row.size()); ++c)
            if (row[size_t(c)]) lo = std::min(lo, c), hi = std::max(hi, c);
    const int offset = int(r.corners[0].x);
    *first = offset + lo * module;
    *last = offset + (hi + 1) * module - 1;
}

// The bars on a light canvas: a quiet zone of 12 modules at each side that is not flush,
// and 6 light pixels above and below. corners receives the bars' outline on the canvas.
Image Canvas(const Rendered& r, Flush flush, int module, Point corners[4]) {
    const int quiet = 12 * module, above = 6;
    int first = 0, last = 0;
    BarColumns(r, module, &first, &last);
    const int left = flush == FLUSH_LEFT || flush == FLUSH_BOTH ? 0 : quiet;
    const int right = flush == FLUSH_RIGHT || flush == FLUSH_BOTH ? 0 : quiet;
    const int width = last - first + 1;
    Image img(width + left + right, r.image.height + 2 * above);
    for (int y = 0; y < r.image.height; ++y)
        for (int x = 0; x < width; ++x) img.at(left + x, above + y) = r.image.at(first + x, y);
    const double x0 = left, x1 = left + width, y0 = above + r.corners[0].y, y1 = above + r.corners[2].y;
    corners[0] = {x0, y0}, corners[1] = {x1, y0}, corners[2] = {x0, y1}, corners[3] = {x1, y1};
    return img;
}

// Result corners 0 and 2 at the start of the symbol and 1 and 3 at its end, in either
// reading direction, within three modules and a pixel and a half along the symbol: a read
// from the image-threshold edges places the end corner of a bar that ends on the border
// at the bar's start, and outer bars are up to three modules wide.
std::string CheckEnds(const DW_POINT pts[4], const Point sym[4], double degrees, int module) {
    // Positions along the symbol: x upright, y turned a quarter (the start at the bottom).
    auto along = [&](double x, double y) { return degrees == 0 ? x : y; };
    const double s = along(sym[0].x, sym[0].y), e = along(sym[1].x, sym[1].y);
    const double lo = std::min(s, e), hi = std::max(s, e), tol = 3.0 * module + 1.5;
    const double a0 = along(pts[0].x, pts[0].y), a1 = along(pts[1].x, pts[1].y);
    const double a2 = along(pts[2].x, pts[2].y), a3 = along(pts[3].x, pts[3].y);
    const bool forward = std::fabs(a0 - lo) <= tol && std::fabs(a2 - lo) <= tol && std::fabs(a1 - hi) <= tol &&
                         std::fabs(a3 - hi) <= tol;
    const bool backward = std::fabs(a0 - hi) <= tol && std::fabs(a2 - hi) <= tol && std::fabs(a1 - lo) <= tol &&
                          std::fabs(a3 - lo) <= tol;
    if (forward || backward) return "";
    char buf[200];
    std::snprintf(buf, sizeof buf, "corners along %.0f %.0f %.0f %.0f, symbol %.0f..%.0f", a0, a1, a2, a3, lo, hi);
    return buf;
}

// A photograph-like view: turned a few degrees, blurred and noisy (a grey image).
Image Photographed(const Image& img) { return AddNoise(Blur(Rotate(img, 4.0, img.at(0, 0)), 0.8), 5.0, 7); }

// With QV_WRITE_BORDER_RENDERS=dir the images of these tests are written there as PGM
// files, for comparing whole decodes with the example host.
void WriteWhenAsked(const Image& img, const std::string& name) {
    const char* dir = std::getenv("QV_WRITE_BORDER_RENDERS");
    if (dir) WritePgm(img, std::string(dir) + "/" + name + ".pgm");
}

std::string ImageName(const BorderCase& c, const char* what, double degrees, bool lightOnDark) {
    return std::string(c.name) + "-" + what + "-" + std::to_string(int(degrees)) + (lightOnDark ? "-inverted" : "");
}

// Decodes one placement and returns what is wrong with it (empty when it reads exactly;
// a photographed view is checked for its text only).
std::string ReadsExactly(const BorderCase& c, Flush flush, double degrees, bool lightOnDark,
                         bool photographed = false) {
    Rendered r = RenderFlush(c);
    if (!r.error.empty()) return r.error;
    const int module = ModuleOf(c);
    Point corners[4], turned[4];
    Image img = Canvas(r, flush, module, corners);
    if (lightOnDark) img = Invert(img);
    Image view = degrees == 0 ? img : Rotate(img, degrees);
    RotateCorners(img, degrees, corners, turned);
    if (photographed) view = Photographed(view);
    const std::string what = std::string(photographed ? "photo-" : "") + kFlushNames[flush];
    WriteWhenAsked(view, ImageName(c, what.c_str(), degrees, lightOnDark));
    const DW_DECODEPARAMS p = Params(c, lightOnDark);
    std::vector<Decoded> out = DecodeImage(view, &p);
    if (out.size() != 1) return std::to_string(out.size()) + " results";
    const Decoded& d = out[0];
    if (d.type != c.type || d.text != c.text) return "type " + std::to_string(d.type) + " text '" + d.text + "'";
    return photographed ? "" : CheckEnds(d.points, turned, degrees, module);
}

// libzint's own bitmap of the symbol with all its defaults (scale, margins, text), in grey.
Image DefaultBitmap(const BorderCase& c) {
    Image img;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) return img;
    symbol->symbology = c.zint;
    symbol->input_mode = c.inputMode;
    symbol->option_2 = c.option2;
    const std::string data = c.input;
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), 0) <
            ZINT_ERROR &&
        symbol->bitmap) {
        img = Image(symbol->bitmap_width, symbol->bitmap_height);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const unsigned char* rgb = symbol->bitmap + 3 * (size_t(y) * size_t(img.width) + size_t(x));
                img.at(x, y) = uint8_t((rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000);
            }
    }
    ZBarcode_Delete(symbol);
    return img;
}

}  // namespace

TEST(LinearBorder, FlushSymbolsReadExactlyAtEitherBorder) {
    std::vector<std::string> failures;
    int tried = 0;
    for (const BorderCase& c : Cases()) {
        for (Flush flush : {FLUSH_LEFT, FLUSH_RIGHT, FLUSH_BOTH}) {
            for (double degrees : {0.0, 90.0}) {
                for (bool lightOnDark : {false, true}) {
                    if (lightOnDark && !c.lightOnDark) continue;
                    ++tried;
                    const std::string bad = ReadsExactly(c, flush, degrees, lightOnDark);
                    if (bad.empty()) continue;
                    char where[160];
                    std::snprintf(where, sizeof where, "%s flush %s at %g degrees%s: ", c.name, kFlushNames[flush],
                                  degrees, lightOnDark ? ", light on dark" : "");
                    failures.push_back(where + bad);
                }
            }
        }
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(failures.size(), 0u) << "of " << tried;
}

// The same symbols with their quiet zones, also photographed: what the border rule must
// leave as it was.
TEST(LinearBorder, WithQuietZonesEveryCaseReads) {
    std::vector<std::string> failures;
    for (const BorderCase& c : Cases()) {
        for (double degrees : {0.0, 90.0}) {
            for (bool lightOnDark : {false, true}) {
                if (lightOnDark && !c.lightOnDark) continue;
                for (bool photographed : {false, true}) {
                    const std::string bad = ReadsExactly(c, FLUSH_NONE, degrees, lightOnDark, photographed);
                    if (bad.empty()) continue;
                    failures.push_back(std::string(c.name) + (lightOnDark ? " light on dark " : " ") +
                                       (photographed ? "photographed " : "") + std::to_string(int(degrees)) + ": " +
                                       bad);
                }
            }
        }
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// libzint's default bitmaps have no margin beside the outer bars of most symbologies.
TEST(LinearBorder, LibzintDefaultBitmapsRead) {
    std::vector<std::string> failures;
    for (const BorderCase& c : Cases()) {
        Image img = DefaultBitmap(c);
        ASSERT_GT(img.width, 0) << c.name;
        WriteWhenAsked(img, std::string(c.name) + "-zint-default");
        const DW_DECODEPARAMS p = Params(c, false);
        std::vector<Decoded> out = DecodeImage(img, &p);
        if (out.size() != 1 || out[0].type != c.type || out[0].text != c.text)
            failures.push_back(std::string(c.name) + ": " + std::to_string(out.size()) + " results" +
                               (out.empty() ? "" : ", text '" + out[0].text + "'"));
    }
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(failures.size(), 0u) << "of " << Cases().size();
}
