// The fuzz targets' seeds: symbols rendered with libzint, written in the targets' input
// layout (tests/fuzz/FuzzInput.h), so that the fuzzers start inside the decoders. These
// tests check that the seeds still decode through the targets' own mapping, and replay
// every committed seed and regression input as the fuzz targets do.
//
// QV_WRITE_FUZZ_SEEDS=<dir> writes the seeds to <dir>/raw, <dir>/pgm and <dir>/qrmodules
// (for refreshing tests/fuzz/seeds).
#include <gtest/gtest.h>

#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "Result.h"
#include "QRMatrix.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/QrStages.h"

namespace {

namespace fs = std::filesystem;

struct SeedSpec {
    const char* name;
    int zint;
    uint32_t type;  // the type bit a decode must report; 0 when the family is not required to read it
    const char* data;
    int inputMode;
    int module;   // pixels per module in the image the target builds
    bool oneRow;  // a 1D symbol: the seed holds one row, repeated over the height
    uint32_t options;
};

// Options words (layout in FuzzInput.h): 0 is every family with the usual settings.
const uint32_t kMicroQr = 1u << 17;
const uint32_t kBothPolarities = 3u << 3;
const uint32_t kThorough = 2u << 7;

const SeedSpec kSeeds[] = {
    {"code128", BARCODE_CODE128, TYPE_CODE128, "Fuzz-128", 0, 2, true, 0},
    {"code39", BARCODE_CODE39, TYPE_CODE39, "FUZZ39", 0, 2, true, 0},
    {"code93", BARCODE_CODE93, TYPE_CODE93, "FUZZ93", 0, 2, true, kThorough},
    {"codabar", BARCODE_CODABAR, TYPE_CODABAR, "A1234B", 0, 2, true, 0},
    {"code11", BARCODE_CODE11, TYPE_CODE11, "123-45", 0, 2, true, 0},
    {"itf", BARCODE_C25INTER, TYPE_I2OF5, "123456", 0, 2, true, 0},
    {"industrial25", BARCODE_C25IND, TYPE_INDUSTRIAL2OF5, "1234", 0, 2, true, 0},
    {"iata25", BARCODE_C25IATA, TYPE_INDUSTRIAL2OF5, "1234", 0, 2, true, 1u << 26},
    {"ean13", BARCODE_EANX, TYPE_EAN13, "590123412345", 0, 2, true, 0},
    {"ean8", BARCODE_EANX, TYPE_EAN8, "9638507", 0, 2, true, 0},
    {"upca", BARCODE_UPCA, TYPE_UPCA, "03600029145", 0, 2, true, 0},
    {"upce", BARCODE_UPCE, TYPE_UPCE, "0123456", 0, 2, true, 0},
    {"databar", BARCODE_DBAR_OMN, TYPE_DATABAR, "2001234567890", 0, 2, true, 0},
    {"databar-limited", BARCODE_DBAR_LTD, TYPE_DATABAR_LIMITED, "1501234567890", 0, 2, true, 0},
    {"databar-1px", BARCODE_DBAR_OMN, TYPE_DATABAR, "2001234567890", 0, 1, true, 0},
    {"databar-limited-1px", BARCODE_DBAR_LTD, TYPE_DATABAR_LIMITED, "1501234567890", 0, 1, true, 0},
    {"databar-expanded-1px", BARCODE_DBAR_EXP, TYPE_DATABAR_EXPANDED, "[01]98898765432106[3202]012345", GS1_MODE, 1, true,
     0},
    {"databar-expanded", BARCODE_DBAR_EXP, TYPE_DATABAR_EXPANDED, "[01]98898765432106[3202]012345", GS1_MODE, 2, true, 0},
    {"databar-stacked", BARCODE_DBAR_STK, TYPE_DATABAR_STACKED, "0001234567890", 0, 2, false, 0},
    {"databar-expanded-stacked", BARCODE_DBAR_EXPSTK, TYPE_DATABAR_EXPANDED_STACKED, "[01]98898765432106[3202]012345[15]991231", GS1_MODE,
     2, false, 0},
    {"qr", BARCODE_QRCODE, TYPE_QR, "Fuzz QR", 0, 3, false, 0},
    {"qr-v2", BARCODE_QRCODE, TYPE_QR, "https://example.com/fuzz", 0, 3, false, kBothPolarities},
    {"microqr", BARCODE_MICROQR, TYPE_QR, "12345", 0, 4, false, kMicroQr},
    {"datamatrix", BARCODE_DATAMATRIX, 0, "Fuzz DM", 0, 3, false, 0},
    {"pdf417", BARCODE_PDF417, 0, "Fuzz PDF417", 0, 2, false, 0},
    {"micropdf417", BARCODE_MICROPDF417, 0, "Fuzz", 0, 2, false, 0},
    {"aztec", BARCODE_AZTEC, 0, "Fuzz Aztec", 0, 3, false, 0},
};

// The symbol at one pixel per module (1D: one row of it), with a narrow quiet zone.
std::vector<uint8_t> Source(const SeedSpec& s, int& columns, int& rows) {
    qvtest::RenderOptions o;
    o.moduleSize = 1;
    o.quietZone = s.oneRow ? 10 : 4;
    o.barHeight = s.oneRow ? 1 : 8;  // the rows of stacked 1D symbols
    o.rowHeight = 2;
    o.inputMode = s.inputMode;
    qvtest::Rendered r = qvtest::Render(s.zint, s.data, o);
    EXPECT_EQ(r.error, "") << s.name;
    columns = r.image.width;
    rows = r.image.height;
    if (!s.oneRow) return r.image.pixels;
    const int middle = r.image.height / 2;
    rows = 1;
    return std::vector<uint8_t>(r.image.pixels.begin() + size_t(middle) * r.image.width,
                                r.image.pixels.begin() + size_t(middle + 1) * r.image.width);
}

// The types a seed decodes with: its own family (with its located-only reports), since the
// targets' few milliseconds of budget are counted from the first family that runs. Sets
// the mask choice of the options word; returns the mask when the choice reads it.
uint32_t SeedMask(const SeedSpec& s, uint32_t& options) {
    static const uint32_t kChoiceFromInput = 1, kChoiceLinear = 2, kChoiceQr = 3, kChoiceDataBar = 4;
    uint32_t mask = 0, choice = kChoiceLinear;
    switch (s.zint) {
        case BARCODE_QRCODE:
        case BARCODE_MICROQR: choice = kChoiceQr; break;
        case BARCODE_DATAMATRIX: choice = kChoiceFromInput, mask = TYPE_DATAMATRIX | TYPE_LOCATED_DATAMATRIX; break;
        case BARCODE_PDF417:
        case BARCODE_MICROPDF417: choice = kChoiceFromInput, mask = TYPE_PDF417 | TYPE_LOCATED_PDF417; break;
        case BARCODE_AZTEC: choice = kChoiceFromInput, mask = TYPE_AZTEC | TYPE_LOCATED_AZTEC; break;
        default:
            if (s.type & TYPE_MASK_DATABAR) choice = kChoiceDataBar;
            break;
    }
    options = (options & ~7u) | choice;
    return mask;
}

std::vector<uint8_t> RawSeedFor(const SeedSpec& s) {
    int columns = 0, rows = 0;
    const std::vector<uint8_t> source = Source(s, columns, rows);
    const int height = s.oneRow ? 40 : rows * s.module;
    uint32_t options = s.options;
    const uint32_t mask = SeedMask(s, options);
    return RawSeed(s.module, s.module, options, 0, columns * s.module, height, source, mask);
}

// The PGM seed: the same image as a whole PGM file image; for a 1D symbol one pixel row
// under a header that the target builds.
std::vector<uint8_t> PgmSeedFor(const SeedSpec& s) {
    const std::vector<uint8_t> raw = RawSeedFor(s);
    const RawCase c = ReadRawCase(raw.data(), raw.size());
    uint32_t options = s.options;
    const uint32_t mask = SeedMask(s, options);
    if (s.oneRow) {
        const std::vector<uint8_t> row(c.image.pixels.begin(), c.image.pixels.begin() + c.image.width);
        return PgmSizedSeed(options, 0, c.image.width, 30, row, mask);
    }
    qvtest::Image image(c.image.width, c.image.height);
    image.pixels = c.image.pixels;
    return PgmSeed(options, 0, qvtest::PgmBytes(image), mask);
}

bool Decodes(const std::vector<uint8_t>& input, bool pgm, uint32_t type) {
    std::vector<unsigned> types;
    if (!(pgm ? RunPgmInput(input.data(), input.size(), &types, true)
              : RunRawInput(input.data(), input.size(), &types, true)))
        return false;
    for (unsigned t : types)
        if (t == type) return true;
    return false;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(FuzzSeeds, RenderedSeedsDecodeThroughTheTargetMapping) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) {
        fs::create_directories(fs::path(out) / "raw");
        fs::create_directories(fs::path(out) / "pgm");
    }
    for (const SeedSpec& s : kSeeds) {
        const std::vector<uint8_t> raw = RawSeedFor(s);
        const std::vector<uint8_t> pgm = PgmSeedFor(s);
        EXPECT_LE(raw.size(), 8192u) << s.name;
        if (s.type) {
            EXPECT_TRUE(Decodes(raw, false, s.type)) << s.name << " (raw)";
            EXPECT_TRUE(Decodes(pgm, true, s.type)) << s.name << " (pgm)";
        } else {
            EXPECT_TRUE(RunRawInput(raw.data(), raw.size())) << s.name;
            EXPECT_TRUE(RunPgmInput(pgm.data(), pgm.size())) << s.name;
        }
        if (out) {
            WriteFile(fs::path(out) / "raw" / s.name, raw);
            if (pgm.size() <= 8192) WriteFile(fs::path(out) / "pgm" / s.name, pgm);
        }
    }
}

// PGM seeds the table above does not give: symbols turned off the pixel grid (so that
// outlines are fitted along slanted edges), stacked DataBar rows, and headers with comments.
struct PgmSeedSpec {
    const char* name;
    int zint;
    uint32_t type;  // the type bit a decode must report; 0 when the family is not required to read it
    const char* data;
    int inputMode;
    int module;
    double degrees;
    const char* header;  // the PGM header, with %d for width and height
};

const PgmSeedSpec kPgmSeeds[] = {
    {"qr-turned", BARCODE_QRCODE, TYPE_QR, "Turned QR", 0, 2, 17, "P5\n%d %d\n255\n"},
    {"qr-comment", BARCODE_QRCODE, TYPE_QR, "Comment", 0, 2, 0, "P5\n# a comment line\n%d %d\n255\n"},
    // The library reads a comment only right after the magic number: this one is refused.
    {"qr-late-comment", BARCODE_QRCODE, 0, "Comment", 0, 2, 0, "P5\n%d %d\n# late\n255\n"},
    {"datamatrix-turned", BARCODE_DATAMATRIX, 0, "Turned DM", 0, 2, 23, "P5\n# turned\n%d %d\n255\n"},
    {"aztec-turned", BARCODE_AZTEC, 0, "Turned", 0, 2, 31, "P5\n%d %d\n255\n"},
    {"databar-stacked-turned", BARCODE_DBAR_STK, TYPE_DATABAR_STACKED, "0001234567890", 0, 2, 1, "P5\n%d %d\n255\n"},
};

TEST(FuzzSeeds, PgmSeedsOfTurnedSymbolsAndCommentsReachTheirFamilies) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "pgm");
    for (const PgmSeedSpec& p : kPgmSeeds) {
        qvtest::RenderOptions o;
        o.moduleSize = p.module;
        o.quietZone = 4;
        o.barHeight = 8;
        o.rowHeight = 2;
        o.inputMode = p.inputMode;
        qvtest::Rendered r = qvtest::Render(p.zint, p.data, o);
        ASSERT_EQ(r.error, "") << p.name;
        const qvtest::Image image = p.degrees != 0 ? qvtest::Rotate(r.image, p.degrees) : r.image;
        char header[64];
        const int h = std::snprintf(header, sizeof header, p.header, image.width, image.height);
        std::vector<uint8_t> pgm(header, header + h);
        pgm.insert(pgm.end(), image.pixels.begin(), image.pixels.end());
        const SeedSpec like = {p.name, p.zint, p.type, p.data, p.inputMode, p.module, false, 0};
        uint32_t options = 0;
        const uint32_t mask = SeedMask(like, options);
        const std::vector<uint8_t> seed = PgmSeed(options, 0, pgm, mask);
        EXPECT_LE(seed.size(), 8192u) << p.name;
        if (p.type)
            EXPECT_TRUE(Decodes(seed, true, p.type)) << p.name;
        else
            EXPECT_TRUE(RunPgmInput(seed.data(), seed.size(), nullptr, true)) << p.name;
        if (out) WriteFile(fs::path(out) / "pgm" / p.name, seed);
    }
}

// QR Code stage seeds: module matrices of several versions and segment modes, and the
// corrected data bits of each.
struct QrSeedSpec {
    const char* name;
    int symbology;
    const char* data;
    int inputMode;
    int version;
    int eci;
};

const QrSeedSpec kQrSeeds[] = {
    {"v1-numeric", BARCODE_QRCODE, "01234567", DATA_MODE, 1, 0},
    {"v2-alnum", BARCODE_QRCODE, "HELLO WORLD $%*+-./:", DATA_MODE, 2, 0},
    {"v5-byte", BARCODE_QRCODE, "bytes: \x01 ~ lower case text", DATA_MODE, 5, 0},
    {"v7-kanji", BARCODE_QRCODE, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", UNICODE_MODE, 7, 0},
    {"v3-eci", BARCODE_QRCODE, "\xc3\xa9t\xc3\xa9", UNICODE_MODE, 3, 26},
    {"v4-gs1", BARCODE_QRCODE, "[01]09501101530003[17]140704[10]AB-123", GS1_MODE, 4, 0},
    {"v12-mixed", BARCODE_QRCODE, "MIXED 1234567890123 and bytes \x7f", DATA_MODE, 12, 0},
    {"m1", BARCODE_MICROQR, "123", DATA_MODE, 1, 0},
    {"m2", BARCODE_MICROQR, "AB12", DATA_MODE, 2, 0},
    {"m3", BARCODE_MICROQR, "abc12", DATA_MODE, 3, 0},
    {"m4", BARCODE_MICROQR, "Micro QR 4", DATA_MODE, 4, 0},
};

std::string Unescape(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '\\' && c[1] == 'x' && c[2] && c[3]) {
            out.push_back(char(std::stoi(std::string(c + 2, 2), nullptr, 16)));
            c += 3;
        } else {
            out.push_back(*c);
        }
    }
    return out;
}

TEST(FuzzSeeds, QrStageSeedsDecode) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "qrmodules");
    for (const QrSeedSpec& s : kQrSeeds) {
        qrtest::RenderOptions o;
        o.symbology = s.symbology;
        o.inputMode = s.inputMode;
        o.version = s.version;
        o.eci = s.eci;
        const qrtest::Matrix m = qrtest::Render(Unescape(s.data), o);
        ASSERT_GT(m.size, 0) << s.name << " zint " << m.error;
        const bool micro = s.symbology == BARCODE_MICROQR;
        // The matrix seed: for Micro QR the level and mask that read it (the format is
        // read by the sampling stage, before this input's stages).
        std::vector<uint8_t> matrix;
        int found = -1;
        for (int levelMask = 0; levelMask < (micro ? 16 : 1) && found < 0; ++levelMask) {
            matrix = {uint8_t(micro ? 1 : 0), uint8_t(micro ? MicroQrIndex(m.version) : m.version - 1), uint8_t(levelMask)};
            std::vector<uint8_t> bits((m.modules.size() + 7) / 8, 0);
            for (size_t i = 0; i < m.modules.size(); ++i)
                if (m.modules[i]) bits[i / 8] = uint8_t(bits[i / 8] | (0x80 >> (i % 8)));
            matrix.insert(matrix.end(), bits.begin(), bits.end());
            qvtest::FamilyRig<CQRCodeDecoder> rig;
            CQRCodeDecoder& d = rig.dec;
            qrstages::LoadVersion(d, m.version);
            const uint32_t n = uint32_t(d.symbolSize);
            d.modules.Reserve(n * n);
            d.modules.count = n * n;
            for (uint32_t i = 0; i < n * n; ++i) d.modules[i] = m.modules[i];
            bool ok;
            if (micro) {
                d.ecLevel = levelMask & 3;
                d.maskPattern = uint8_t((levelMask >> 2) & 3);
                ok = d.DecodeMicroModules();
            } else {
                ok = d.DecodeSampledModules(false);
            }
            if (!ok) continue;
            found = levelMask;
            // The data bits seed: the corrected data codewords.
            std::vector<uint8_t> dataSeed = {2, uint8_t(m.version - 1), 0};
            for (uint32_t i = 0; i < d.codewords.count; ++i) dataSeed.push_back(d.codewords[i]);
            EXPECT_TRUE(RunQrStagesInput(dataSeed.data(), dataSeed.size())) << s.name;
            if (out) WriteFile(fs::path(out) / "qrmodules" / (std::string(s.name) + "-data"), dataSeed);
        }
        EXPECT_GE(found, 0) << s.name << " does not decode from its matrix";
        EXPECT_TRUE(RunQrStagesInput(matrix.data(), matrix.size())) << s.name;
        if (out) WriteFile(fs::path(out) / "qrmodules" / s.name, matrix);
    }
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every committed seed and every minimised fuzz finding, decoded as the targets do.
TEST(FuzzSeeds, CommittedInputsReplay) {
    const fs::path fuzzDir = fs::path(__FILE__).parent_path() / "fuzz";
    int replayed = 0;
    for (const char* set : {"seeds", "regressions"})
        for (const char* target : {"raw", "pgm", "qrmodules"}) {
            const fs::path dir = fuzzDir / set / target;
            if (!fs::is_directory(dir)) continue;
            for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
                if (!e.is_regular_file()) continue;
                const std::vector<uint8_t> input = ReadFile(e.path());
                const std::string t = target;
                const bool ok = t == "raw"   ? RunRawInput(input.data(), input.size())
                                : t == "pgm" ? RunPgmInput(input.data(), input.size())
                                             : RunQrStagesInput(input.data(), input.size());
                EXPECT_TRUE(ok) << e.path();
                ++replayed;
            }
        }
    EXPECT_GT(replayed, 0);
}

}  // namespace
