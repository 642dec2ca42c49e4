// The README's API sample, compiled as it stands: its settings are the library's initial
// ones in every field, and it reads a rendered symbol of each default symbology (and QR
// Code, which it adds) as the library does.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>

#include "Harness.h"
#include "ParamFields.h"
#include "Result.h"

#include "readme_sample.cpp"

TEST(ReadmeSample, SettingsAreTheInitialOnes) {
    const DW_DECODEPARAMS a = InitialSettings(), b = qvtest::DefaultParams();
#define QV_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f;
    QV_PARAM_FIELDS(QV_EXPECT_FIELD)
#undef QV_EXPECT_FIELD
}

TEST(ReadmeSample, ReadsEachDefaultSymbology) {
    DW_DECODEPARAMS withQr = qvtest::DefaultParams();
    withQr.typeMask |= TYPE_QR;
    int tried = 0;
    for (const qvtest::SymbologyInfo& s : qvtest::AllSymbologies()) {
        // The initial types, and QR Code; Code 39 full ASCII needs code39FullAscii.
        if (!(s.type & withQr.typeMask) || s.zint == BARCODE_EXCODE39 || s.zint == BARCODE_MICROQR) continue;
        qvtest::RenderOptions options;
        options.inputMode = s.inputMode;
        options.option2 = s.option2;
        const qvtest::Rendered r = qvtest::Render(s.zint, s.sample, options);
        ASSERT_TRUE(r.error.empty()) << s.name << ": " << r.error;
        const std::vector<qvtest::Decoded> expected = qvtest::DecodeImage(r.image, &withQr);
        ASSERT_EQ(expected.size(), 1u) << s.name;
        ASSERT_EQ(expected[0].type, s.type) << s.name;

        qvtest::Image copy = r.image;
        testing::internal::CaptureStdout();
        const int count = ReadBarcodes(copy.pixels.data(), copy.width, copy.height);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count, 1) << s.name;
        char line[512];
        std::snprintf(line, sizeof line, "type 0x%x, corner 0 at (%d,%d), quality %d: %s\n", s.type,
                      expected[0].points[0].x, expected[0].points[0].y, expected[0].quality,
                      expected[0].text.c_str());
        EXPECT_EQ(printed, line) << s.name;
        ++tried;
    }
    EXPECT_EQ(tried, 8);  // Code 128, Code 39, ITF, EAN-13, EAN-8, Codabar, UPC-A, QR Code
}
