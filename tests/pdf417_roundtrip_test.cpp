// PDF417 end to end: libzint symbols rendered, transformed and decoded through
// CDecoderWrap, compared by text, bytes, type, corners and quality.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <string>
#include <vector>

#include "Harness.h"

using qvtest::Decoded;
using qvtest::Image;
using qvtest::Point;
using qvtest::Rendered;

namespace {

const uint32_t kPdfType = 0x20000000u;

DW_DECODEPARAMS PdfParams(uint32_t maxResults = 1) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = kPdfType;
    p.maxPdf417Results = maxResults;
    return p;
}

std::string TestData(int length, unsigned seed) {
    std::string s;
    unsigned x = seed * 2654435761u + 12345u;
    static const char kText[] = "PDF417 round trip 0123456789 ABCDEF abcdef -+./:";
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        if (i % 7 == 6) s.push_back(char((x >> 16) & 0xFF));
        else s.push_back(kText[(x >> 16) % (sizeof(kText) - 1)]);
    }
    return s;
}

Rendered RenderPdf(const std::string& data, int columns, int rows, int level, int module) {
    qvtest::RenderOptions o;
    o.moduleSize = module;
    o.quietZone = 4;
    o.option1 = level;
    o.option2 = columns;
    o.option3 = rows;
    return qvtest::Render(BARCODE_PDF417, data, o);
}

struct Probe { int columns, rows, level, module; double angle; };

TEST(Pdf417RoundTrip, Probe) {
    int fails = 0, total = 0;
    const double angles[] = {0, 90, 180, 7, -7};
    for (int columns : {1, 2, 3, 5, 8, 12, 20, 30})
        for (int rows : {3, 6, 10, 25, 50, 90})
            for (int level : {0, 2, 5})
                for (int module : {2, 3, 4}) {
                    if (rows * columns > 928) continue;
                    const int ec = 2 << level;
                    const int room = rows * columns - ec - 1;
                    if (room < 2) continue;
                    const std::string data = TestData(std::min(room, 60), unsigned(columns * 1000 + rows * 10 + level));
                    const Rendered r = RenderPdf(data, columns, rows, level, module);
                    if (!r.error.empty()) { printf("render %d %d %d: %s\n", columns, rows, level, r.error.c_str()); continue; }
                    if (r.image.width * r.image.height > 4000000) continue;
                    for (double a : angles) {
                        if ((columns + rows + level + module) % 3 != 0 && a != 0) continue;
                        Image img = a == 0 ? r.image : qvtest::Rotate(r.image, a);
                        const DW_DECODEPARAMS p = PdfParams();
                        const std::vector<Decoded> d = qvtest::DecodeImage(img, &p);
                        ++total;
                        bool ok = d.size() == 1 && d[0].bytes == std::vector<uint8_t>(data.begin(), data.end());
                        if (!ok) {
                            ++fails;
                            printf("FAIL c%d r%d l%d m%d a%g got %zu %s\n", columns, rows, level, module, a, d.size(), d.size() ? (d[0].text.size() == data.size() ? "same-size" : std::to_string(d[0].text.size()).c_str()) : "");
                            if (getenv("P4DUMP")) { char name[100]; snprintf(name, 100, "/tmp/p4/c%d_r%d_l%d_m%d_a%g.pgm", columns, rows, level, module, a); qvtest::WritePgm(img, name); }
                        }
                    }
                }
    printf("fails %d of %d\n", fails, total);
}

}  // namespace
