// The fuzz targets' seeds: symbols rendered with libzint, written in the targets' input
// layout (tests/fuzz/FuzzInput.h), so that the fuzzers start inside the decoders. These
// tests check that the seeds still decode through the targets' own mapping, and replay
// every committed seed and regression input as the fuzz targets do.
//
// QV_WRITE_FUZZ_SEEDS=<dir> writes the seeds to <dir>/raw, <dir>/pgm, <dir>/qrmodules,
// <dir>/dmmodules, <dir>/aztecmodules, <dir>/pdf417codewords and <dir>/pdf417lines (for
// refreshing tests/fuzz/seeds).
#include <gtest/gtest.h>

#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AztecMatrix.h"
#include "DMMatrix.h"
#include "Harness.h"
#include "QRMatrix.h"
#include "Result.h"
#include "fuzz/AztecStages.h"
#include "fuzz/DmStages.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/Pdf417Lines.h"
#include "fuzz/Pdf417Stages.h"
#include "fuzz/QrStages.h"
#include "MicroPDF417Test.h"
#include "PDF417Stream.h"

namespace {

namespace fs = std::filesystem;

// One rendered symbol for both the raw and the PGM seed. The name is also the output file name, so
// it must be unique within the table. When type is 0 the test still runs the seed through both
// targets but asks for no decoded symbol.
struct SeedSpec {
    const char* name;
    int zint;
    uint32_t type;  // the type bit a decode must report; 0 when the family is not required to read it
    const char* data;
    int inputMode;
    // RawSeedFor passes this as the horizontal and the vertical scale, so the stored source stays
    // at one pixel per module however large the built image gets.
    int module;   // pixels per module in the image the target builds
    bool oneRow;  // a 1D symbol: the seed holds one row, repeated over the height
    // Bits 0-2 must be left clear here: SeedMask overwrites them with the mask choice and keeps
    // the higher bits as given.
    uint32_t options;
};

// Options words (layout in FuzzInput.h): 0 is every family with the usual settings.
const uint32_t kMicroQr = 1u << 17;
const uint32_t kBothPolarities = 3u << 3;
const uint32_t kThorough = 2u << 7;

// Rows that differ only in module width, such as databar and databar-1px, store the same source
// pixels but have the target build images at 2 pixels and 1 pixel per module. GS1_MODE rows need
// their data in bracketed form, as libzint parses it.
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
    {"pdf417", BARCODE_PDF417, TYPE_PDF417, "Fuzz PDF417", 0, 2, false, 0},
    {"micropdf417", BARCODE_MICROPDF417, 0, "Fuzz", 0, 2, false, 0},
    {"aztec", BARCODE_AZTEC, TYPE_AZTEC, "Fuzz Aztec", 0, 3, false, 0},
};

// The symbol at one pixel per module (1D: one row of it), with a narrow quiet zone.
std::vector<uint8_t> Source(const SeedSpec& s, int& columns, int& rows) {
    qvtest::RenderOptions o;
    o.moduleSize = 1;
    // The 1D symbols get a wider margin because their quiet zone is a matter of the single row
    // stored, while the matrix and stacked symbols keep a narrow one to hold the seed size down.
    o.quietZone = s.oneRow ? 10 : 4;
    o.barHeight = s.oneRow ? 1 : 8;  // the rows of stacked 1D symbols
    o.rowHeight = 2;
    o.inputMode = s.inputMode;
    qvtest::Rendered r = qvtest::Render(s.zint, s.data, o);
    EXPECT_EQ(r.error, "") << s.name;
    columns = r.image.width;
    rows = r.image.height;
    if (!s.oneRow) return r.image.pixels;
    // The slice is row `middle` alone. For an image 100 pixels wide and 21 high, middle is 10 and
    // the pixels 1000 to 1099 are kept; rows must then be 1 so that the size matches the pixels
    // returned.
    const int middle = r.image.height / 2;
    rows = 1;
    return std::vector<uint8_t>(r.image.pixels.begin() + size_t(middle) * r.image.width,
                                r.image.pixels.begin() + size_t(middle + 1) * r.image.width);
}

// The types a seed decodes with: its own family (with its located-only reports), since the
// targets' few milliseconds of budget are counted from the first family that runs. Sets
// the mask choice of the options word; returns the mask when the choice reads it.
uint32_t SeedMask(const SeedSpec& s, uint32_t& options) {
    // Values of the low three bits of the options word. With kChoiceFromInput the types come from
    // the mask stored in the seed; with the other three the returned mask stays 0, because the
    // choice itself names the group of types.
    static const uint32_t kChoiceFromInput = 1, kChoiceLinear = 2, kChoiceQr = 3, kChoiceDataBar = 4;
    uint32_t mask = 0, choice = kChoiceLinear;
    // Chosen by symbology first, so a Data Matrix or MicroPDF417 row whose type is 0 still gets
    // the mask of its own family.
    switch (s.zint) {
        case BARCODE_QRCODE:
        case BARCODE_MICROQR: choice = kChoiceQr; break;
        case BARCODE_DATAMATRIX: choice = kChoiceFromInput, mask = TYPE_DATAMATRIX | TYPE_LOCATED_DATAMATRIX; break;
        case BARCODE_PDF417:
        case BARCODE_MICROPDF417: choice = kChoiceFromInput, mask = TYPE_PDF417 | TYPE_LOCATED_PDF417; break;
        case BARCODE_AZTEC: choice = kChoiceFromInput, mask = TYPE_AZTEC | TYPE_LOCATED_AZTEC; break;
        default:
            // All the DataBar kinds are rendered by different symbologies, so they are told apart
            // from the other 1D symbols by the type bit. A DataBar row with type 0 would fall back
            // to the linear choice.
            if (s.type & TYPE_MASK_DATABAR) choice = kChoiceDataBar;
            break;
    }
    // Clearing the field first makes the result independent of what was there. For kMicroQr,
    // 0x20000 becomes 0x20003; for kThorough, 0x100 becomes 0x102.
    options = (options & ~7u) | choice;
    return mask;
}

// Builds the seed in two steps: Source renders one pixel per module, and RawSeed stores those
// pixels with the scale and the final size, from which the target enlarges them again. The options
// are copied first because SeedMask changes them.
std::vector<uint8_t> RawSeedFor(const SeedSpec& s) {
    int columns = 0, rows = 0;
    const std::vector<uint8_t> source = Source(s, columns, rows);
    // A 1D source is one row, so its height is free and 40 rows are made by repetition. The others
    // take the exact scaled height: 25 source rows at 3 pixels per module give 75.
    const int height = s.oneRow ? 40 : rows * s.module;
    uint32_t options = s.options;
    const uint32_t mask = SeedMask(s, options);
    return RawSeed(s.module, s.module, options, 0, columns * s.module, height, source, mask);
}

// The PGM seed: the same image as a whole PGM file image; for a 1D symbol one pixel row
// under a header that the target builds.
std::vector<uint8_t> PgmSeedFor(const SeedSpec& s) {
    // The pixels come from reading the raw seed back with ReadRawCase, the target's own mapping,
    // so both seeds of a row show the same enlarged image and a mistake in the layout would show
    // in both.
    const std::vector<uint8_t> raw = RawSeedFor(s);
    const RawCase c = ReadRawCase(raw.data(), raw.size());
    uint32_t options = s.options;
    const uint32_t mask = SeedMask(s, options);
    if (s.oneRow) {
        // The rows of a 1D image are copies of one source row, so the first one stands for all.
        // PgmSizedSeed gets it with a height of 30 for the target to fill.
        const std::vector<uint8_t> row(c.image.pixels.begin(), c.image.pixels.begin() + c.image.width);
        return PgmSizedSeed(options, 0, c.image.width, 30, row, mask);
    }
    qvtest::Image image(c.image.width, c.image.height);
    image.pixels = c.image.pixels;
    return PgmSeed(options, 0, qvtest::PgmBytes(image), mask);
}

// False both when the run itself fails and when it passes without reporting the type. Callers that
// expect no decode must therefore call the runner directly.
bool Decodes(const std::vector<uint8_t>& input, bool pgm, uint32_t type) {
    std::vector<unsigned> types;
    if (!(pgm ? RunPgmInput(input.data(), input.size(), &types, true)
              : RunRawInput(input.data(), input.size(), &types, true)))
        return false;
    // This compares for equality and does not test bits: type must be a single type value, and a
    // report of another type, such as a located-only one allowed by the mask, does not count.
    for (unsigned t : types)
        if (t == type) return true;
    return false;
}

// The folder must exist already, which is why each test creates its own before its loop. Binary
// mode keeps a 0x0A byte from being turned into two bytes on Windows, and an existing seed of the
// same name is replaced.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(FuzzSeeds, RenderedSeedsDecodeThroughTheTargetMapping) {
    // Unset, as in a normal run, this is null and the test only checks. The checks are the same in
    // both cases, so refreshing the seeds also tests them.
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) {
        fs::create_directories(fs::path(out) / "raw");
        fs::create_directories(fs::path(out) / "pgm");
    }
    for (const SeedSpec& s : kSeeds) {
        const std::vector<uint8_t> raw = RawSeedFor(s);
        const std::vector<uint8_t> pgm = PgmSeedFor(s);
        // Keeps the stored input small enough for fuzzing. The raw seed holds source pixels before
        // scaling, so it is expected to fit for each row, unlike the PGM one below.
        EXPECT_LE(raw.size(), 8192u) << s.name;
        if (s.type) {
            EXPECT_TRUE(Decodes(raw, false, s.type)) << s.name << " (raw)";
            EXPECT_TRUE(Decodes(pgm, true, s.type)) << s.name << " (pgm)";
        } else {
            // With no required type, a true result means that the run kept the checks of the
            // runner, whatever was or was not decoded.
            EXPECT_TRUE(RunRawInput(raw.data(), raw.size())) << s.name;
            EXPECT_TRUE(RunPgmInput(pgm.data(), pgm.size())) << s.name;
        }
        if (out) {
            WriteFile(fs::path(out) / "raw" / s.name, raw);
            // A whole PGM file holds each enlarged pixel: at 3 pixels per module it has nine times
            // the pixels of the raw source. A seed over the limit is still decoded above but is
            // not written.
            if (pgm.size() <= 8192) WriteFile(fs::path(out) / "pgm" / s.name, pgm);
        }
    }
}

// PGM seeds the table above does not give: symbols turned off the pixel grid (so that
// outlines are fitted along slanted edges), stacked DataBar rows, and headers with comments.
struct PgmSeedSpec {
    // Also the file name under pgm, shared with the seeds of kSeeds, so it must differ from the
    // names there or one test would replace the file of the other.
    const char* name;
    int zint;
    uint32_t type;  // the type bit a decode must report; 0 when the family is not required to read it
    const char* data;
    int inputMode;
    int module;
    double degrees;
    // It is used as a printf format, so it needs exactly two %d, width before height, and any
    // other percent sign would have to be doubled.
    const char* header;  // the PGM header, with %d for width and height
};

// The angles are small or odd on purpose of the check: none is a multiple of 90, so the edges of
// the turned symbols cross pixel rows and columns. An angle of 0 leaves the image as rendered.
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
        // Here the symbol is rendered at its final size, because it has to be turned as an image
        // and cannot be stored as modules with a scale.
        o.moduleSize = p.module;
        o.quietZone = 4;
        o.barHeight = 8;
        o.rowHeight = 2;
        o.inputMode = p.inputMode;
        qvtest::Rendered r = qvtest::Render(p.zint, p.data, o);
        ASSERT_EQ(r.error, "") << p.name;
        // The turned image can have another size than the rendered one, so the header below must
        // take its width and height from this image and not from r.image.
        const qvtest::Image image = p.degrees != 0 ? qvtest::Rotate(r.image, p.degrees) : r.image;
        char header[64];
        // h is the length of the full text, even if it had been cut to the buffer. A header with
        // its numbers filled in must therefore stay below 64 characters, or the copy on the next
        // line would run past the array.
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
    // Name of the matrix seed file; the data bits seed of the same symbol gets this name with
    // "-data" added.
    const char* name;
    int symbology;
    const char* data;
    int inputMode;
    // For Micro QR this counts 1 to 4 for M1 to M4. The stages use another numbering, so the test
    // goes on with the version that the rendered matrix reports.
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

// Turns each backslash, x and two hex digits into one byte and copies everything else. Exactly two
// digits are taken, so "\x1e05" gives 0x1E, '0', '5', where a C++ literal would read all four
// digits as one escape. The two characters after the x must be hex digits, since std::stoi throws
// on text it can't convert.
std::string Unescape(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        // The tests run left to right and stop at the terminating null, so a backslash near the
        // end of the text is copied as it is and nothing past the end is read.
        if (c[0] == '\\' && c[1] == 'x' && c[2] && c[3]) {
            out.push_back(char(std::stoi(std::string(c + 2, 2), nullptr, 16)));
            // Three steps here and one from the loop pass over the four characters of the escape.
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
        // The level/mask byte that decoded, or -1. It also ends the search, so that after the loop
        // the matrix holds the seed that worked and not a later try.
        int found = -1;
        // Tries level in bits 0-1 and mask in bits 2-3: 6 means level 2 and mask 1. A QR Code
        // matrix carries its format in its modules and needs a single pass with 0.
        for (int levelMask = 0; levelMask < (micro ? 16 : 1) && found < 0; ++levelMask) {
            // The version byte must undo the target's mapping: it reads 1 + byte % QR_MAX_VERSION
            // for QR Code and MICROQR_FIRST_VERSION + byte % 4 for Micro QR. QR version 7 is
            // therefore stored as 6.
            matrix = {uint8_t(micro ? 1 : 0), uint8_t(micro ? MicroQrIndex(m.version) : m.version - 1), uint8_t(levelMask)};
            // Rounded up to whole bytes: a version 1 matrix has 21 x 21 = 441 modules and takes 56
            // bytes, the last 7 bits being zero.
            std::vector<uint8_t> bits((m.modules.size() + 7) / 8, 0);
            // The first module goes to the most significant bit, as qrstages::Bit reads it. Module
            // 9 is bit 0x40 of byte 1.
            for (size_t i = 0; i < m.modules.size(); ++i)
                if (m.modules[i]) bits[i / 8] = uint8_t(bits[i / 8] | (0x80 >> (i % 8)));
            matrix.insert(matrix.end(), bits.begin(), bits.end());
            // A new decoder for each try, so that nothing left by a wrong level or mask can affect
            // the next one.
            qvtest::FamilyRig<CQRCodeDecoder> rig;
            CQRCodeDecoder& d = rig.dec;
            // Must come before symbolSize is used, since the size follows from the version loaded
            // here.
            qrstages::LoadVersion(d, m.version);
            const uint32_t n = uint32_t(d.symbolSize);
            d.modules.Reserve(n * n);
            // The modules are written by index and not added, so the count has to be set by hand
            // after the space is reserved.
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

// PDF417 codeword-stage seeds (layout in Pdf417Stages.h): libzint symbols' codeword lists,
// MicroPDF417 lists, a damaged Reed-Solomon block and a stream alone.
std::vector<uint8_t> Pdf417Seed(int mode, int level, const SYMBOLDESCR& d, const std::vector<int>& codewords) {
    // Four header bytes, then each codeword as two bytes, high byte first: 900 is stored as 3,
    // 132.
    std::vector<uint8_t> seed = {uint8_t(mode), uint8_t(level), d.rows, d.columns};
    for (int c : codewords) {
        // An erasure needs a value that two bytes can hold and no codeword can have. Codewords end
        // at 928, so 1000 is free, and the reader takes 1000 or more as an erasure.
        const int v = c == PDF417_ERASURE ? 1000 : c;
        seed.push_back(uint8_t(v >> 8));
        seed.push_back(uint8_t(v & 0xFF));
    }
    return seed;
}

TEST(FuzzSeeds, Pdf417CodewordSeedsDecode) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "pdf417codewords");
    struct Seed {
        std::string name;
        std::vector<uint8_t> input;
    };
    std::vector<Seed> seeds;
    struct ZintSeed {
        const char* name;
        const char* data;
        int level;
    };
    const ZintSeed zintSeeds[] = {
        {"text-l0", "PDF417 Text, lower case & Mixed 123; punctuation!", 0},
        {"bytes-l2", "bytes \x01\x02\xfe\xff \xe9t\xe9 and more bytes", 2},
        {"digits-l4", "0123456789012345678901234567890123456789", 4},
        {"mixed-l5", "Mixed 12345678901234 \x7f\x80 text", 5},
    };
    for (const ZintSeed& z : zintSeeds) {
        pdf417test::SymbolList s = pdf417test::ZintPdf417(Unescape(z.data), z.level, 3);
        ASSERT_TRUE(s.error.empty()) << z.name << ": " << s.error;
        // This has to happen before Pdf417Seed encodes the list. The decoding below must still
        // return 0, which shows that the erasure was corrected.
        if (std::string(z.name) == "mixed-l5") s.codewords[4] = PDF417_ERASURE;  // one erasure to mend
        seeds.push_back({z.name, Pdf417Seed(1, z.level, s.descr, s.codewords)});
    }
    const pdf417test::SymbolList micro = pdf417test::MicroList({916, 1, 223}, 6, 4, 8);
    seeds.push_back({"micro-916", Pdf417Seed(2, 8, micro.descr, micro.codewords)});
    const pdf417test::SymbolList micro908 = pdf417test::MicroList({908, 453, 179}, 6, 4, 8);
    // The added 4 is bit 2 of the mode byte, which the check below turns into the
    // microPdf417AimPrefix setting; the mode itself stays 2.
    seeds.push_back({"micro-908-aim", Pdf417Seed(2 | 4, 8, micro908.descr, micro908.codewords)});
    std::vector<int> block = pdf417test::Block({10, 20, 30, 40, 50, 60, 70, 80}, 8);
    // Two kinds of damage in one block: a replaced value whose place the decoder must find, and an
    // erasure whose place it is told.
    block[2] = 0;
    block[5] = PDF417_ERASURE;
    seeds.push_back({"rs-block", Pdf417Seed(0, 7, SYMBOLDESCR(), block)});
    // MicroPDF417 lines of libzint symbols, each row read from its left RAP, some also
    // from the right one.
    for (int columns : {1, 3, 4}) {
        const microtest::MicroSymbol m = microtest::ZintMicro("Micro lines " + std::to_string(columns), columns);
        ASSERT_TRUE(m.error.empty()) << m.error;
        // Bit 5 marks a seed made of lines, and the low two bits stay 0. Byte 3 holds the column
        // count, which the check below hands to the matrix stage; the lines start at byte 4.
        std::vector<uint8_t> seed = {uint8_t(1 << 5), uint8_t(columns - 1), 255, uint8_t(columns)};
        for (int r = 0; r < m.rows; ++r)
            for (bool left : {true, false}) {
                // Rows with an odd number get no right-hand line, so the seed mixes rows seen from
                // both sides with rows seen from the left alone.
                if (!left && r % 2) continue;
                const CODEWORDLINEDESCR line = microtest::RowLine(m, r, left, r);
                // Bit 7 tells the side and the low bits the number of entries that follow, so a
                // line must have fewer than 128 of them.
                seed.push_back(uint8_t((left ? 0x80 : 0) | line.codewords.count));
                for (const CODEWORDDESCR& e : line.codewords) {
                    // Bits 14-15 hold the cluster 0 to 2, or 3 for an entry that is no codeword;
                    // then bit 13 marks a RAP, and without it the entry is empty. Cluster 1 with
                    // codeword 500 gives 0x41F4, a RAP of 20 gives 0xE014, and any other entry
                    // 0xC000. Codewords up to 928 need 10 bits and don't reach bit 13.
                    const int v = e.cluster < 3 ? (e.cluster << 14) | e.codeword
                                  : e.cluster == MICROPDF417_RAP_ENTRY ? (3 << 14) | (1 << 13) | e.codeword
                                                                       : 3 << 14;
                    seed.push_back(uint8_t(v >> 8));
                    seed.push_back(uint8_t(v & 0xFF));
                }
            }
        seeds.push_back({"micro-lines-" + std::to_string(columns), seed});
    }
    SYMBOLDESCR streamOnly;
    streamOnly.rows = 0;
    streamOnly.columns = 0;
    // Mode 3 has no symbol around the codewords, so rows and columns are 0. This seed is checked
    // through the runner alone, as is the Reed-Solomon block.
    seeds.push_back({"stream", Pdf417Seed(3, 0, streamOnly, {8, 900, 453, 179, 901, 65, 902, 1, 223})});

    for (const Seed& seed : seeds) {
        EXPECT_TRUE(RunPdf417StagesInput(seed.input.data(), seed.input.size())) << seed.name;
        const int mode = seed.input[0] & 3;
        // Tested before the mode, because a lines seed has mode 0 in its low bits and would
        // otherwise pass without the decoding check.
        if (seed.input[0] & (1 << 5)) {
            // The lines seeds must reach the stream decoding and decode.
            qvtest::FamilyRig<CPDF417Decoder> rig;
            CPDF417Decoder& d = rig.dec;
            bdvector<CODEWORDLINEDESCR> lines;
            // The same reader as the target uses, started after the four header bytes, so the test
            // also proves that the packing above is read back correctly.
            pdf417stages::ReadLines(&lines, seed.input.data() + 4, seed.input.size() - 4);
            SYMBOLDESCR descr;
            descr.columns = seed.input[3];
            bdvector<int> list;
            // An assertion that ends the test, since the next line needs the list and the
            // description that this call works on.
            ASSERT_TRUE(d.GetMicroDecoder()->MatrixFromLines(&list, &lines, &descr)) << seed.name;
            EXPECT_EQ(d.CorrectAndDecode(&list, &descr), 0) << seed.name;
        } else if (mode == 1 || mode == 2) {
            // The list seeds must reach the stream decoding.
            qvtest::FamilyRig<CPDF417Decoder> rig;
            CPDF417Decoder& d = rig.dec;
            // The setting has to be in place before CorrectAndDecode runs; it is 1 for the seed
            // whose mode byte is 6.
            rig.settings.microPdf417AimPrefix = (seed.input[0] >> 2) & 1;
            SYMBOLDESCR descr;
            descr.rows = seed.input[2];
            descr.columns = seed.input[3];
            descr.ecLevel = seed.input[1];
            descr.isMicro = mode == 2;
            bdvector<int> list;
            // The condition asks for a full pair, so a single byte left at the end would be
            // ignored. The bytes 3 and 232 give 1000 and become an erasure again.
            for (size_t i = 4; i + 1 < seed.input.size(); i += 2) {
                const int v = (seed.input[i] << 8) | seed.input[i + 1];
                list.Add(v >= 1000 ? int(PDF417_ERASURE) : v);
            }
            // The runner's true result does not show that anything was decoded, so the list is
            // decoded once more here, where 0 is required.
            EXPECT_EQ(d.CorrectAndDecode(&list, &descr), 0) << seed.name;
        }
        if (out) WriteFile(fs::path(out) / "pdf417codewords" / seed.name, seed.input);
    }
}

// PDF417 line-stage seeds (layout in Pdf417Lines.h): the module rows of libzint symbols at
// 2 pixels per module, each read as two lines, which must decode; MicroPDF417 ones too.
TEST(FuzzSeeds, Pdf417LineSeedsDecode) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "pdf417lines");
    struct LineSeed {
        const char* name;
        const char* data;
        // Passed to libzint as option 2 and option 1. The level is -1 for MicroPDF417, which
        // leaves it to libzint.
        int columns, level;
        // First byte of the seed. In the two MicroPDF417 rows the value shifted by 5 is the column
        // count less one: 1 for two columns and 3 for four.
        uint8_t options;
        int zint = BARCODE_PDF417;
    };
    const LineSeed lineSeeds[] = {
        {"two-columns", "Fuzz PDF417 lines", 2, 1, 4},
        {"four-columns-effort2", "0123456789 lines of bars and spaces", 4, 2, 2 | 4},
        {"micro-two-columns", "Fuzz MicroPDF417 lines", 2, -1, 16 | (1 << 5), BARCODE_MICROPDF417},
        {"micro-four-columns", "MicroPDF417 lines with a centre RAP", 4, -1, 16 | (3 << 5), BARCODE_MICROPDF417},
    };
    for (const LineSeed& l : lineSeeds) {
        qvtest::RenderOptions o;
        o.moduleSize = 1;
        // Without a margin the first run of each row is the first bar of the symbol and the last
        // run its last bar, so no run of quiet zone is stored.
        o.quietZone = 0;
        o.option1 = l.level;
        o.option2 = l.columns;
        const qvtest::Rendered r = qvtest::Render(l.zint, l.data, o);
        ASSERT_TRUE(r.error.empty()) << r.error;
        std::vector<uint8_t> seed = {l.options, 34};
        for (const std::vector<uint8_t>& row : r.modules)
            for (int copy = 0; copy < 2; ++copy) {
                // Runs of modules, each w modules wide as 2w pixels: byte 8 w - 1.
                for (size_t i = 0; i < row.size();) {
                    // Finds the end of the run that starts at i; j always moves at least one
                    // module on, so the loop ends.
                    size_t j = i;
                    while (j < row.size() && row[j] == row[i]) ++j;
                    // One module gives 7, and a start bar of 8 modules gives 63. The result is
                    // never 0, which leaves 0 free to end the line, and a run may be at most 32
                    // modules wide to fit the byte.
                    seed.push_back(uint8_t(8 * (j - i) - 1));
                    i = j;
                }
                seed.push_back(0);
            }
        // Starts as a failure, so a run that returns true without reaching the decoding does not
        // pass the check for 0.
        int status = -1;
        EXPECT_TRUE(RunPdf417LinesInput(seed.data(), seed.size(), &status)) << l.name;
        EXPECT_EQ(status, 0) << l.name;
        if (out) WriteFile(fs::path(out) / "pdf417lines" / l.name, seed);
    }
}

// Data Matrix stage seeds: mapping matrices of several sizes and schemes (one read
// mirrored), all their codewords, and their corrected data codewords.
struct DmSeedSpec {
    const char* name;
    const char* data;
    int inputMode;
    // A fixed row fixes the symbol size. With -1 the size is read from the rendered symbol
    // afterwards, so the seeds always store a real row number.
    int format;  // size-table row; -1 = libzint's choice
    int eci;
    bool mirrored;
};

// The backslashes are doubled so that Unescape and not the compiler reads the escapes. In the
// macro row this is what keeps "05" as text after the byte 0x1E.
const DmSeedSpec kDmSeeds[] = {
    {"s10-digits", "123456", DATA_MODE, 0, 0, false},
    {"s16-c40", "ABC123DEF456GHI", DATA_MODE, 3, 0, false},
    {"s32-text", "regions of text 1234", DATA_MODE, 9, 0, false},
    {"s52-blocks", "TWO BLOCKS 0123456789 two blocks", DATA_MODE, 14, 0, false},
    {"r8x18", "8x18", DATA_MODE, 24, 0, false},
    {"r16x48-mirrored", "MIRRORED 16X48", DATA_MODE, 29, 0, true},
    {"edifact", "ABC=DEF?GHI:JKL", DATA_MODE, -1, 0, false},
    {"x12", "X12*DATA>0123 ABC*", DATA_MODE, -1, 0, false},
    {"base256", "\\xff\\xfe\\xfd\\x80 bytes \\x01\\x02", DATA_MODE, -1, 0, false},
    {"gs1", "[01]09501101530003[10]AB-123[17]140704", GS1_MODE, -1, 0, false},
    {"eci", "\\xc3\\xa9t\\xc3\\xa9", DATA_MODE, -1, 26, false},
    {"macro", "[)>\\x1e05\\x1dMACRO\\x1e\\x04", DATA_MODE, -1, 0, false},
};

TEST(FuzzSeeds, DmStageSeedsDecode) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "dmmodules");
    for (const DmSeedSpec& s : kDmSeeds) {
        const std::string data = Unescape(s.data);
        dmtest::RenderOptions o;
        o.format = s.format;
        o.inputMode = s.inputMode;
        o.eci = s.eci;
        dmtest::Symbol m = dmtest::Render(data, o);
        ASSERT_GE(m.format, 0) << s.name << " zint " << m.error;
        const int format = m.format;
        const BD_DM_SIZE& size = DM_SIZE_TABLE[format];
        // The mirrored seed is the mapping matrix of the reflected symbol, while its header has
        // bit 2 set so that the target reads it back the other way.
        const std::vector<unsigned char> map = s.mirrored ? dmtest::Mapping(dmtest::Reflect(m), size.regionWidth, size.regionHeight)
                                                          : dmtest::Mapping(m);
        std::vector<uint8_t> matrix = {uint8_t(s.mirrored ? 4 : 0), uint8_t(format)};
        std::vector<uint8_t> bits((map.size() + 7) / 8, 0);
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i]) bits[i / 8] = uint8_t(bits[i / 8] | (0x80 >> (i % 8)));
        matrix.insert(matrix.end(), bits.begin(), bits.end());
        // The codewords as the placement reads them, and the data codewords.
        dmtest::Fixture t;
        // Loaded from the symbol as rendered even for the mirrored row: the codewords are the same
        // for both readings, and the expected message comes from here.
        dmtest::LoadModules(t.dec, dmtest::Mapping(m));
        t.dec.ModulesToCodewords(t.dec.codewords, size);
        std::vector<uint8_t> all = {1, uint8_t(format)};
        // Copied before CorrectErrors, which works on this same vector. Afterwards it holds what
        // the data seed needs, the data codewords without the check ones.
        all.insert(all.end(), t.dec.codewords.begin(), t.dec.codewords.end());
        ASSERT_TRUE(t.dec.CorrectErrors(t.dec.codewords, size)) << s.name;
        std::vector<uint8_t> dataSeed = {2, uint8_t(format)};
        dataSeed.insert(dataSeed.end(), t.dec.codewords.begin(), t.dec.codewords.end());
        ASSERT_TRUE(t.dec.DecodeData(t.dec.codewords)) << s.name;
        const std::string message = dmtest::Message(t.dec);
        // The suffixes name the three files of one symbol, from the earliest stage to the latest.
        const std::pair<const char*, std::vector<uint8_t>*> seeds[] = {{"", &matrix}, {"-codewords", &all}, {"-data", &dataSeed}};
        for (const auto& seed : seeds) {
            std::string read;
            EXPECT_TRUE(RunDmStagesInput(seed.second->data(), seed.second->size(), &read)) << s.name << seed.first;
            // All three seeds enter at different stages and must end in the same message, so a
            // fault in the packing of one shows up as a difference.
            EXPECT_EQ(read, message) << s.name << seed.first;
            if (out) WriteFile(fs::path(out) / "dmmodules" / (std::string(s.name) + seed.first), *seed.second);
        }
        // GS1 data is given with brackets that are not part of the message, and data with an ECI
        // may be converted, so the comparison with the input is kept to plain rows.
        if (s.inputMode == DATA_MODE && s.eci == 0) {
            EXPECT_EQ(message, data) << s.name;
        }
    }
}

// Aztec stage seeds: full-range module matrices, compact layer bits, data bits and mode
// messages of libzint symbols.
struct AztecSeed {
    const char* name;
    const char* data;
    int inputMode;
    // libzint's numbering: 1 to 4 are the compact sizes, and from 5 on the full-range ones, layers
    // plus 4. The row full23 therefore asks for 27.
    int version;
    int eci;
    int repeat;  // the data this many times (0 = once)
};

const AztecSeed kAztecSeeds[] = {
    {"compact1", "AZ 09", DATA_MODE, 1, 0, 0},
    {"compact2-lower", "lower az", DATA_MODE, 2, 0, 0},
    {"compact3-eci", "\\xc3\\xa9t\\xc3\\xa9", DATA_MODE, 3, 26, 0},
    {"compact4-gs1", "[01]09501101530003[10]AB", GS1_MODE, 4, 0, 0},
    {"full1", "FULL 1", DATA_MODE, 5, 0, 0},
    {"full4-punct", "Punct: \\x01 !? [x] \\\\ 3.5, 4", DATA_MODE, 8, 0, 0},
    {"full5-grid", "Five layers with a grid 0123456789", DATA_MODE, 9, 0, 0},
    {"full12-binary", "bin \\x80\\x81\\x82\\x83\\x84\\x85\\x86\\x87\\x88\\x89\\x8a\\x8b\\x8c\\x8d\\x8e\\x8f"
                      "\\x90\\x91\\x92\\x93\\x94\\x95\\x96\\x97\\x98\\x99\\x9a\\x9b\\x9c\\x9d\\x9e\\x9f end", DATA_MODE, 16, 0, 0},
    {"full23-12bit", "TWELVE BIT WORDS IN TWENTY THREE LAYERS, FEW CHECK WORDS 0123456789 ", DATA_MODE, 27, 0, 24},
};

// Packs the first bit into the most significant bit and fills the last byte with zeros: 10 bits
// take 2 bytes, and bit 9 is 0x40 of the second. The exact bit count is lost, and an empty array
// gives an empty vector.
std::vector<uint8_t> BitsToBytes(const CBitArray& bits) {
    std::vector<uint8_t> out((bits.size + 7) / 8, 0);
    for (uint32_t i = 0; i < bits.size; ++i)
        if (bits.GetBit(i)) out[i / 8] = uint8_t(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

TEST(FuzzSeeds, AztecStageSeedsDecode) {
    const char* out = std::getenv("QV_WRITE_FUZZ_SEEDS");
    if (out) fs::create_directories(fs::path(out) / "aztecmodules");
    // Checks one seed and writes it if asked. Two results are needed because the runner returns
    // true also for input that does not decode, while a seed is worth keeping when it does.
    auto emit = [out](const std::string& name, const std::vector<uint8_t>& seed) {
        bool decoded = false;
        EXPECT_TRUE(RunAztecStagesInput(seed.data(), seed.size(), &decoded)) << name;
        EXPECT_TRUE(decoded) << name << " does not decode through the target mapping";
        if (out) WriteFile(fs::path(out) / "aztecmodules" / name, seed);
    };
    for (const AztecSeed& s : kAztecSeeds) {
        aztest::RenderOptions o;
        o.version = s.version;
        o.inputMode = s.inputMode;
        o.eci = s.eci;
        std::string input;
        for (int r = 0; r < (s.repeat > 0 ? s.repeat : 1); ++r) input += Unescape(s.data);
        const aztest::Matrix m = aztest::Render(input, o);
        ASSERT_GT(m.size, 0) << s.name << " zint " << m.error;
        CBitArray modeBits;
        aztest::ReadModeBits(m, modeBits);
        std::vector<uint8_t> mode = BitsToBytes(modeBits);
        // A compact mode message has 28 bits and packs into 4 bytes, a full-range one has 40 bits
        // and takes 5. Padding to 5 gives the matrix seeds a header of 7 bytes in either case.
        mode.resize(5, 0);
        std::vector<uint8_t> seed = {uint8_t(m.compact ? 1 : 0), uint8_t(m.layers - 1)};
        seed.insert(seed.end(), mode.begin(), mode.end());
        // Compact symbols store just the bits of their layers and start after the module reading;
        // full-range ones store the whole matrix, so between them the seeds enter at both stages.
        if (m.compact) {
            CBitArray layerBits;
            aztest::ReadLayerBits(m, layerBits);
            const std::vector<uint8_t> bits = BitsToBytes(layerBits);
            seed.insert(seed.end(), bits.begin(), bits.end());
        } else {
            std::vector<uint8_t> bits((m.modules.size() + 7) / 8, 0);
            for (size_t i = 0; i < m.modules.size(); ++i)
                if (m.modules[i]) bits[i / 8] = uint8_t(bits[i / 8] | (0x80 >> (i % 8)));
            seed.insert(seed.end(), bits.begin(), bits.end());
        }
        emit(s.name, seed);
        // The data bits and the mode message alone.
        qvtest::FamilyRig<CAztecCodeDecoder> rig;
        CAztecCodeDecoder& d = rig.dec;
        std::string data, text;
        ASSERT_TRUE(aztest::DecodeSymbol(d, m, data, text)) << s.name;
        // Six zero bytes fill the places of the layer count and the mode message, so the data bits
        // start at byte 7 as in the other layouts.
        std::vector<uint8_t> dataSeed = {uint8_t(2 | 4), 0, 0, 0, 0, 0, 0};
        // DecodeSymbol must have run before this line, as it fills d.bits.
        const std::vector<uint8_t> dataBits = BitsToBytes(d.bits);
        dataSeed.insert(dataSeed.end(), dataBits.begin(), dataBits.end());
        emit(std::string(s.name) + "-data", dataSeed);
        // In this mode the second byte is the compact flag and not a layer count, and the five
        // mode bytes follow at once.
        std::vector<uint8_t> modeSeed = {3, uint8_t(m.compact ? 1 : 0)};
        modeSeed.insert(modeSeed.end(), mode.begin(), mode.end());
        emit(std::string(s.name) + "-mode", modeSeed);
    }
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses make the first argument an expression; without them the line could be
    // parsed as a function declaration. The stream buffer iterators also keep whitespace bytes. A
    // file that can't be opened gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every fuzz target's input runner, by the name of its seed folder.
struct FuzzTarget {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to. The lambdas are
    // needed because several runners have further default parameters, and defaults are not part of
    // a function's pointer type.
    bool (*run)(const uint8_t* data, size_t size);
};

const FuzzTarget kFuzzTargets[] = {
    {"raw", [](const uint8_t* d, size_t n) { return RunRawInput(d, n); }},
    {"pgm", [](const uint8_t* d, size_t n) { return RunPgmInput(d, n); }},
    {"qrmodules", [](const uint8_t* d, size_t n) { return RunQrStagesInput(d, n); }},
    {"dmmodules", [](const uint8_t* d, size_t n) { return RunDmStagesInput(d, n); }},
    {"aztecmodules", [](const uint8_t* d, size_t n) { return RunAztecStagesInput(d, n); }},
    {"pdf417codewords", [](const uint8_t* d, size_t n) { return RunPdf417StagesInput(d, n); }},
    {"pdf417lines", [](const uint8_t* d, size_t n) { return RunPdf417LinesInput(d, n); }},
};

// Every committed seed and every minimised fuzz finding, decoded as the targets do.
TEST(FuzzSeeds, CommittedInputsReplay) {
    // Found from the path of this source file as the compiler was given it, so the source tree
    // must be reachable from where the test runs.
    const fs::path fuzzDir = fs::path(__FILE__).parent_path() / "fuzz";
    int replayed = 0;
    for (const char* set : {"seeds", "regressions"})
        for (const FuzzTarget& target : kFuzzTargets) {
            const fs::path dir = fuzzDir / set / target.name;
            // A target need not have a folder in both sets, for example when it has no regression
            // input yet.
            if (!fs::is_directory(dir)) continue;
            for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
                if (!e.is_regular_file()) continue;
                const std::vector<uint8_t> input = ReadFile(e.path());
                // A false result here is what makes the fuzz target trap. The check does not stop
                // the loop, so one run lists each failing file.
                EXPECT_TRUE(target.run(input.data(), input.size())) << e.path();
                ++replayed;
            }
        }
    // Folders that don't exist are skipped above, so without this check a wrong path would replay
    // nothing and still pass.
    EXPECT_GT(replayed, 0);
}

}  // namespace
