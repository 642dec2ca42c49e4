// The 1D symbologies read end to end through CDecoderWrap from libzint images: at 0 and
// 180 degrees and (with columns scanned) at 90, with the options that change their text,
// the dispatch order, refused check characters and no reads across symbologies.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Harness.h"

namespace {

// One symbol to draw and the read expected of it. The check character tests build their own with
// an empty text, because they compare against literals instead.
struct Case {
    const char* name;
    int zint;
    // Serves both as the type mask bit that enables the decoder and as the type expected in the
    // result.
    uint32_t type;
    std::string data;
    std::string text;  // with the library's initial options
    // Handed to libzint, where its meaning depends on the symbology: 1 adds a check character to
    // Code 39 and 2 of 5, while 2 leaves the check digits out of Code 11.
    int option2;
};

// The order is part of the contract: other tests pick entries by position, such as 5 for Codabar
// and 8 for UPC-E, and the identifier list runs parallel to it. Append new entries at the end, and
// add their identifier too. EAN-13 and EAN-8 share one libzint symbology, and the data length (12
// or 7 digits) selects between them.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"code128", BARCODE_CODE128, 0x1, "Code 128 e2e", "Code 128 e2e", 0},
        {"code39", BARCODE_CODE39, 0x2, "CODE 39", "CODE 39", 0},
        {"i2of5", BARCODE_C25INTER, 0x4, "12345678", "12345678", 0},
        {"ean13", BARCODE_EANX, 0x8, "400638133393", "4006381333931", 0},
        {"ean8", BARCODE_EANX, 0x10, "9638507", "96385074", 0},
        {"codabar", BARCODE_CODABAR, 0x20, "A40156B", "40156", 0},
        {"code11", BARCODE_CODE11, 0x40, "123-45", "123-45", 2},  // without check digits
        {"upca", BARCODE_UPCA, 0x80, "03600029145", "036000291452", 0},
        {"upce", BARCODE_UPCE, 0x100, "0425261", "04252614", 0},
        {"industrial", BARCODE_C25IND, 0x200, "1234567", "1234567", 0},
        {"code93", BARCODE_CODE93, 0x400, "CODE93", "CODE93", 0},
    };
    return cases;
}

// Starts from fresh defaults on every call, so an option set for one decode cannot leak into the
// next.
DW_DECODEPARAMS Params(uint32_t typeMask) {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = typeMask;
    return p;
}

// A negative option2 keeps the case's own value; 0 and above replace it. A render error is
// recorded without stopping the test, so the decode that follows may fail as well.
qvtest::Image Rendered(const Case& c, int option2 = -1) {
    qvtest::RenderOptions options;
    options.option2 = option2 >= 0 ? option2 : c.option2;
    qvtest::Rendered r = qvtest::Render(c.zint, c.data, options);
    EXPECT_TRUE(r.error.empty()) << c.name << ": " << r.error;
    return r.image;
}

// At 0 degrees the image skips Rotate and reaches the decoder exactly as rendered.
std::vector<qvtest::Decoded> DecodeTurned(const qvtest::Image& image, double degrees, const DW_DECODEPARAMS& p) {
    return qvtest::DecodeImage(degrees == 0 ? image : qvtest::Rotate(image, degrees), &p);
}

TEST(LinearSymbologies, EachReadsAt0And180AndAt90WithColumns) {
    for (const Case& c : Cases()) {
        qvtest::Image image = Rendered(c);
        for (double degrees : {0.0, 180.0, 90.0, 270.0}) {
            DW_DECODEPARAMS p = Params(c.type);
            p.scanDirections = 3;
            std::vector<qvtest::Decoded> results = DecodeTurned(image, degrees, p);
            // The assertion has to be fatal, as the lines below index results[0].
            ASSERT_EQ(results.size(), 1u) << c.name << " at " << degrees;
            EXPECT_EQ(results[0].type, c.type) << c.name;
            EXPECT_EQ(results[0].text, c.text) << c.name << " at " << degrees;
        }
    }
}

TEST(LinearSymbologies, IdentifiersWithLinearAimPrefix) {
    // Matched to Cases() by index; a case without an entry here would read past the end of the
    // array.
    const char* identifiers[] = {"]C0", "]A0", "]X", "]E0", "]E8", "]F", "]X", "]E0", "]E0", "]X", "]G"};
    for (size_t i = 0; i < Cases().size(); ++i) {
        const Case& c = Cases()[i];
        DW_DECODEPARAMS p = Params(c.type);
        p.linearAimPrefix = 1;
        std::vector<qvtest::Decoded> results = DecodeTurned(Rendered(c), 0, p);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].text, identifiers[i] + c.text);
    }
}

TEST(LinearSymbologies, CheckCharacterOptions) {
    // The values of C, O, D, E, space, 3 and 9 are 12 + 24 + 13 + 14 + 38 + 3 + 9 = 113, and 113
    // mod 43 = 27, which is R.
    Case code39 = {"code39", BARCODE_CODE39, 0x2, "CODE 39", "", 1};  // check R
    struct Option { unsigned char verify, transmit; std::string text; };
    // With verification off the R counts as ordinary data and stays in the text. It is dropped
    // only when it is verified and not transmitted.
    const Option options[] = {{0, 1, "CODE 39R"}, {1, 1, "CODE 39R"}, {1, 0, "CODE 39"}};
    for (const Option& o : options) {
        DW_DECODEPARAMS p = Params(0x2);
        p.verifyCheckDigit = o.verify;
        p.transmitCheckDigit = o.transmit;
        std::vector<qvtest::Decoded> results = DecodeTurned(Rendered(code39), 180, p);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].text, o.text);
        // The bytes keep the check character even when the text leaves it out.
        EXPECT_EQ(std::string(results[0].bytes.begin(), results[0].bytes.end()), "CODE 39R");
    }
    // A wrong check character is refused when checking is on.
    Case wrong = {"code39", BARCODE_CODE39, 0x2, "CODE 39S", "", 0};
    // The S was encoded as plain data in the place where the checksum calls for R.
    DW_DECODEPARAMS verify = Params(0x2);
    verify.verifyCheckDigit = 1;
    EXPECT_TRUE(DecodeTurned(Rendered(wrong), 0, verify).empty());
    // 2 of 5 with libzint's check digit, odd total length included.
    Case industrial = {"industrial", BARCODE_C25IND, 0x200, "1234", "", 1};  // 12348
    DW_DECODEPARAMS hide = Params(0x200);
    hide.verifyCheckDigit = 1;
    hide.transmitCheckDigit = 0;
    // Weights 3 and 1 alternate from the right: 4x3 + 3 + 2x3 + 1 = 22, so the check digit is 8.
    std::vector<qvtest::Decoded> r = DecodeTurned(Rendered(industrial), 0, hide);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "1234");
    Case wrongIndustrial = {"industrial", BARCODE_C25IND, 0x200, "12347", "", 0};
    EXPECT_TRUE(DecodeTurned(Rendered(wrongIndustrial), 0, hide).empty());
    Case i2of5 = {"i2of5", BARCODE_C25INTER, 0x4, "1234567", "", 1};  // 12345670
    // Seven digits and the check digit make the even count that interleaved pairs need. The
    // weighted sum is 60, hence check digit 0.
    DW_DECODEPARAMS i2 = Params(0x4);
    i2.verifyCheckDigit = 1;
    r = DecodeTurned(Rendered(i2of5), 0, i2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "12345670");
}

TEST(LinearSymbologies, StartStopFullAsciiUpceAndIata) {
    DW_DECODEPARAMS p = Params(0x20);
    p.transmitStartStop = 1;
    std::vector<qvtest::Decoded> r = DecodeTurned(Rendered(Cases()[5]), 0, p);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "A40156B");
    p = Params(0x2);
    p.transmitStartStop = 1;
    r = DecodeTurned(Rendered(Cases()[1]), 0, p);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "*CODE 39*");
    p = Params(0x40);
    p.transmitStartStop = 1;
    p.linearAimPrefix = 1;
    r = DecodeTurned(Rendered(Cases()[6]), 180, p);
    ASSERT_EQ(r.size(), 1u);
    // The identifier comes before the start character.
    EXPECT_EQ(r[0].text, "]XS123-45S");
    // Full ASCII mode writes a lower-case letter as a pair of Code 39 characters, which the option
    // joins again.
    Case ext = {"code39", BARCODE_EXCODE39, 0x2, "Full ascii!", "", 0};
    p = Params(0x2);
    p.code39FullAscii = 1;
    r = DecodeTurned(Rendered(ext), 180, p);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "Full ascii!");
    p = Params(0x100);
    p.upceAsUpca = 1;
    r = DecodeTurned(Rendered(Cases()[8]), 180, p);
    ASSERT_EQ(r.size(), 1u);
    // The sixth digit of the body 425261 is 1, so it expands to 42100 00526, between number system
    // 0 and the unchanged check digit 4.
    EXPECT_EQ(r[0].text, "042100005264");
    Case iata = {"iata", BARCODE_C25IATA, 0x200, "12345678", "", 0};
    p = Params(0x200);
    // IATA shares type 0x200 with Industrial 2 of 5, so the mask alone does not enable it.
    EXPECT_TRUE(DecodeTurned(Rendered(iata), 0, p).empty());
    p.iata2of5 = 1;
    r = DecodeTurned(Rendered(iata), 180, p);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 0x200u);
    EXPECT_EQ(r[0].text, "12345678");
}

TEST(LinearSymbologies, LengthLimits) {
    DW_DECODEPARAMS p = Params(0x1);
    p.code128MaxLength = 12;  // "Code 128 e2e" is 12 bytes, 13 with its check
    EXPECT_TRUE(DecodeTurned(Rendered(Cases()[0]), 0, p).empty());
    // The limit is inclusive and counts the check character: 13 passes where 12 refused.
    p.code128MaxLength = 13;
    EXPECT_EQ(DecodeTurned(Rendered(Cases()[0]), 0, p).size(), 1u);
    p = Params(0x4);
    p.i2of5MinLength = 10;
    EXPECT_TRUE(DecodeTurned(Rendered(Cases()[2]), 0, p).empty());
    p = Params(0x400);
    p.code93MaxLength = 7;  // 6 characters, 8 with C and K
    EXPECT_TRUE(DecodeTurned(Rendered(Cases()[10]), 0, p).empty());
}

TEST(LinearSymbologies, UpcaBeforeEan13) {
    qvtest::Image upca = Rendered(Cases()[7]);
    std::vector<qvtest::Decoded> r = DecodeTurned(upca, 0, Params(0x88));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 0x80u);
    EXPECT_EQ(r[0].text, "036000291452");
    r = DecodeTurned(upca, 0, Params(0x8));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 0x8u);
    EXPECT_EQ(r[0].text, "0036000291452");
}

TEST(LinearSymbologies, NoSymbologyReadsAnother) {
    for (const Case& c : Cases()) {
        // Enables all eleven types at once, except that EAN-13 is masked out for the UPC-A symbol,
        // giving 0x7F7.
        DW_DECODEPARAMS p = Params(0x7FF & ~(c.type == 0x80 ? 0x8u : 0u));
        p.iata2of5 = 1;
        std::vector<qvtest::Decoded> r = DecodeTurned(Rendered(c), 0, p);
        ASSERT_EQ(r.size(), 1u) << c.name;
        EXPECT_EQ(r[0].type, c.type) << c.name;
        for (const Case& other : Cases()) {
            if (other.type == c.type) continue;
            // Only this direction is skipped. The EAN-13 sample starts with 4, so the UPC-A
            // decoder must still refuse it.
            if (c.type == 0x80 && other.type == 0x8) continue;  // UPC-A is an EAN-13 with a leading 0
            EXPECT_TRUE(DecodeTurned(Rendered(c), 0, Params(other.type)).empty())
                << other.name << " read a " << c.name << " symbol";
        }
    }
}

}  // namespace
