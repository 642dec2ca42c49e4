// The example host's options, image loading, names and text escapes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "Result.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

bool Parse(std::vector<std::string> args, HostOptions& o, std::string& error, bool bench = false) {
    args.insert(args.begin(), "qvdecode");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return ParseHostOptions(int(argv.size()), argv.data(), bench, o, error);
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "qvhost-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

TEST(HostOptions, Types) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        uint32_t mask;
        unsigned char microQr, microPdf417, iata;
    };
    const Case cases[] = {
        {{"f"}, true, 0xBF, 0, 0, 0},
        {{"--types", "qr", "f"}, true, TYPE_QR, 0, 0, 0},
        {{"--types", "code128,ean13,upca", "f"}, true, TYPE_CODE128 | TYPE_EAN13 | TYPE_UPCA, 0, 0, 0},
        {{"--types", "all", "f"}, true, 0xF000FFFF, 1, 1, 1},
        {{"--types", "all,located", "f"}, true, 0xFF10FFFF, 1, 1, 1},
        {{"--types", "microqr", "f"}, true, TYPE_QR, 1, 0, 0},
        {{"--types", "micropdf417,iata25", "f"}, true, TYPE_PDF417 | TYPE_INDUSTRIAL2OF5, 0, 1, 1},
        {{"--types", "located-1d,located-aztec", "f"}, true, TYPE_LOCATED_LINEAR | TYPE_LOCATED_AZTEC, 0, 0, 0},
        {{"--types", "0x40000001", "f"}, true, 0x40000001, 0, 0, 0},
        {{"--types", "bf", "f"}, true, 0xBF, 0, 0, 0},
        {{"--types", "databar-expanded-stacked", "f"}, true, TYPE_DATABAR_EXPANDED_STACKED, 0, 0, 0},
        {{"--types", "qrcode", "f"}, false, 0, 0, 0, 0},
        {{"--types", "0x123456789", "f"}, false, 0, 0, 0, 0},
        {{"--types"}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string error;
        std::string what = c.args.size() > 1 ? c.args[1] : "(none)";
        ASSERT_EQ(Parse(c.args, o, error), c.ok) << what << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.params.typeMask, c.mask) << what;
        EXPECT_EQ(o.params.microQr, c.microQr) << what;
        EXPECT_EQ(o.params.microPdf417, c.microPdf417) << what;
        EXPECT_EQ(o.params.iata2of5, c.iata) << what;
    }
}

TEST(HostOptions, LimitsRegionSetAndFiles) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--max", "3", "--max-per-family", "8", "--time-limit", "250", "--roi", "1,-2,30,40",
                       "--set", "gaussSigma=0.5", "--set", "qrAimPrefix=1", "--set", "i2of5MaxLength=0x20",
                       "--points", "a.pgm", "--", "--odd-name.png"},
                      o, error))
        << error;
    EXPECT_EQ(o.params.maxResults, 3u);
    EXPECT_EQ(o.params.maxLinearResults, 8u);
    EXPECT_EQ(o.params.maxPdf417Results, 8u);
    EXPECT_EQ(o.params.maxDataMatrixResults, 8u);
    EXPECT_EQ(o.params.maxQrResults, 8u);
    EXPECT_EQ(o.params.maxAztecResults, 8u);
    EXPECT_EQ(o.params.timeLimitMs, 250u);
    EXPECT_TRUE(o.useRegion);
    EXPECT_EQ(o.region.x, 1);
    EXPECT_EQ(o.region.y, -2);
    EXPECT_EQ(o.region.width, 30);
    EXPECT_EQ(o.region.height, 40);
    EXPECT_EQ(o.params.gaussSigma, 0.5);
    EXPECT_EQ(o.params.qrAimPrefix, 1);
    EXPECT_EQ(o.params.i2of5MaxLength, 32u);
    EXPECT_TRUE(o.points);
    ASSERT_EQ(o.files.size(), 2u);
    EXPECT_EQ(o.files[1], "--odd-name.png");

    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--max", "-1", "f"},
        {"--max", "x", "f"},
        {"--roi", "1,2,3", "f"},
        {"--roi", "1,2,3,4,5", "f"},
        {"--roi", "a,b,c,d", "f"},
        {"--set", "noSuchField=1", "f"},
        {"--set", "microQr=256", "f"},
        {"--set", "maxQrResults=4294967296", "f"},
        {"--set", "gaussSigma=", "f"},
        {"--set", "typeMask", "f"},
        {"--unknown", "f"},
        {"--repeat", "3", "f"},  // qvbench only
    };
    for (const auto& args : bad) {
        HostOptions b;
        EXPECT_FALSE(Parse(args, b, error)) << (args.empty() ? "(no args)" : args[0]);
    }
    HostOptions bench;
    ASSERT_TRUE(Parse({"--repeat", "3", "f"}, bench, error, true)) << error;
    EXPECT_EQ(bench.repeat, 3);
    HostOptions help;
    ASSERT_TRUE(Parse({"--help"}, help, error));
    EXPECT_TRUE(help.help);
}

TEST(HostOptions, InitialParamsAreTheLibrarys) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"f"}, o, error));
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    ASSERT_EQ(w.SetDecoderParams(o.params), 0);
    // Same settings as an engine that was never given parameters (checked field by field in
    // api_test through the harness's defaults, which must equal these).
    const DW_DECODEPARAMS a = InitialParams();
    EXPECT_EQ(a.typeMask, 0xBFu);
    EXPECT_EQ(a.code128MaxLength, 70u);
    EXPECT_EQ(a.pdf417CellRecovery, 1);
    EXPECT_EQ(a.dataMatrixPolarity, 1u);
}

TEST(HostOptions, NamesAndEscapes) {
    struct Name {
        unsigned int type;
        const char* name;
    };
    const Name names[] = {
        {0x1, "code128"}, {0x2, "code39"}, {0x4, "itf"}, {0x8, "ean13"}, {0x10, "ean8"}, {0x20, "codabar"},
        {0x40, "code11"}, {0x80, "upca"}, {0x100, "upce"}, {0x200, "industrial25"}, {0x400, "code93"},
        {0x800, "databar"}, {0x1000, "databar-limited"}, {0x2000, "databar-stacked"},
        {0x4000, "databar-expanded"}, {0x8000, "databar-expanded-stacked"}, {0x10000000, "datamatrix"},
        {0x20000000, "pdf417"}, {0x40000000, "qr"}, {0x80000000u, "aztec"}, {0x1000000, "located-1d"},
        {0x2000000, "located-pdf417"}, {0x4000000, "located-datamatrix"}, {0x8000000, "located-qr"},
        {0x100000, "located-aztec"}, {0x3, "unknown"}, {0, "unknown"},
    };
    for (const Name& n : names) EXPECT_STREQ(SymbologyName(n.type), n.name) << std::hex << n.type;

    EXPECT_EQ(EscapeText("plain text 123"), "plain text 123");
    EXPECT_EQ(EscapeText("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re");
    EXPECT_EQ(EscapeText("\x01\x1f\x7f"), "\\x01\\x1F\\x7F");
    EXPECT_EQ(EscapeText("\x1d" "01"), "\\x1D01");
    EXPECT_EQ(EscapeText("caf\xc3\xa9 \x80"), "caf\xc3\xa9 \x80");  // bytes from 0x80 as they are
    EXPECT_EQ(EscapeText(""), "");
    EXPECT_EQ(EscapeText(nullptr), "");
    for (int code = 0; code <= 5; ++code) EXPECT_STRNE(ReturnCodeMeaning(code), "unknown return code");
}

TEST(HostOptions, LoadsPgmWholeAndOtherFormatsAsGrey) {
    const std::string pgm = TempPath("a.pgm");
    {
        FILE* f = std::fopen(pgm.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("P5\n2 2\n255\n", f);
        std::fwrite("\x00\x40\x80\xff", 1, 4, f);
        std::fclose(f);
    }
    HostImage image;
    std::string error;
    ASSERT_TRUE(LoadHostImage(pgm, image, error)) << error;
    EXPECT_TRUE(image.pgm);
    EXPECT_EQ(image.bytes.size(), 15u);
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    HostOptions o;
    o.params = InitialParams();
    EXPECT_EQ(DecodeHostImage(w, image, o), 0);
    EXPECT_EQ(image.bytes[11], 0x00);  // decoded from a copy

    // Colour PNG and BMP come back as grey pixels of the same size.
    const unsigned char rgb[2 * 3 * 3] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255};
    const std::string png = TempPath("b.png"), bmp = TempPath("c.bmp");
    ASSERT_NE(stbi_write_png(png.c_str(), 3, 2, 3, rgb, 9), 0);
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 3, 2, 3, rgb), 0);
    for (const std::string& path : {png, bmp}) {
        HostImage colour;
        ASSERT_TRUE(LoadHostImage(path, colour, error)) << path << ": " << error;
        EXPECT_FALSE(colour.pgm);
        EXPECT_EQ(colour.width, 3);
        EXPECT_EQ(colour.height, 2);
        ASSERT_EQ(colour.bytes.size(), 6u);
        EXPECT_EQ(colour.bytes[0], 0);
        EXPECT_EQ(colour.bytes[1], 255);
        EXPECT_GT(colour.bytes[2], 30);  // red is mid grey
        EXPECT_LT(colour.bytes[2], 130);
        EXPECT_EQ(DecodeHostImage(w, colour, o), 0);
    }

    const std::string junk = TempPath("d.txt");
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not an image", f);
        std::fclose(f);
    }
    HostImage none;
    EXPECT_FALSE(LoadHostImage(junk, none, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(LoadHostImage(TempPath("missing.png"), none, error));
    for (const std::string& p : {pgm, png, bmp, junk}) std::remove(p.c_str());
}
