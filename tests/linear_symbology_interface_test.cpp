// Check-digit routines and helpers shared by the 1D symbology decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <zint.h>

#include <memory>

#include "Code11.h"
#include "Code128.h"
#include "Code39.h"
#include "Code93.h"
#include "Codabar.h"
#include "SymbologyDecoder.h"
#include "TwoOfFive.h"
#include "UpcEan.h"
#include "WidthList.h"

namespace {

// Pins down the check-digit routines, the digit and nibble helpers and the segment ordering with
// small hand-worked inputs, then runs twelve decoders over symbols drawn by zint. The check-digit
// tests turn on where the weight 3 begins, which is what tells one routine from the next. The
// cross-read test encodes a symbol, turns it into run lengths and then strips, and demands that a
// decoder of the same type reads it while the others fail, EAN-13 on UPC-A excepted. Bytes returns
// a pointer into the string it is given, so that string must stay alive and unchanged while the
// pointer is in use.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(CheckDigits, VerifyMod10WeightsEvenPositions) {
    struct Case { const char* digits; bool ok; };
    // Weight 3 starts on the first digit. For 036000291452 the weighted digits before the check
    // add up to 58, so 2 completes 60 and 3 fails. A letter is refused both as data and in the
    // check position, and so is empty input.
    const Case cases[] = {
        {"036000291452", true},  // UPC-A
        {"036000291453", false},
        {"96385074", true},      // EAN-8
        {"0", true},             // one character: only "0" is right
        {"5", false},
        {"", false},
        {"03600029145A", false},
        {"0360002914A2", false},
    };
    for (const Case& c : cases) {
        std::string s = c.digits;
        EXPECT_EQ(VerifyMod10(Bytes(s), uint32_t(s.size())), c.ok) << s;
    }
}

TEST(CheckDigits, VerifyMod10OddWeightsOddPositions) {
    // Thirteen digits put weight 1 on the first one: the data sum is 89 and the check 1 completes
    // 90. VerifyMod10 starts with 3, gets 83 and would need 7, so it has to refuse the same
    // string.
    std::string ean = "4006381333931";
    EXPECT_TRUE(VerifyMod10Odd(Bytes(ean), 13));
    EXPECT_FALSE(VerifyMod10(Bytes(ean), 13));
    std::string bad = "4006381333932";
    EXPECT_FALSE(VerifyMod10Odd(Bytes(bad), 13));
}

TEST(CheckDigits, VerifyMod10FromCheckAnchorsAtTheLastDataDigit) {
    // Odd and even total lengths alike: the digit before the check digit weighs 3.
    const char* good[] = {"12348", "1234565", "987654326", "036000291452", "4006381333931", "0"};
    for (const char* g : good) {
        std::string s = g;
        EXPECT_TRUE(VerifyMod10FromCheck(Bytes(s), uint32_t(s.size()))) << s;
    }
    // The first three are good strings with the check lowered by one: 12348 holds because 4*3 + 3
    // + 2*3 + 1 = 22 needs 8. A lone "7" has no data, so its sum is 0 and only "0" would fit.
    const char* bad[] = {"12347", "1234564", "987654325", "", "7"};
    for (const char* b : bad) {
        std::string s = b;
        EXPECT_FALSE(VerifyMod10FromCheck(Bytes(s), uint32_t(s.size()))) << s;
    }
}

TEST(CheckDigits, VerifyMod43ComparesSumWithLast) {
    // "CODE 39" has check character R (27): C12 O24 D13 E14 space38 3 9.
    const unsigned char values[] = {12, 24, 13, 14, 38, 3, 9, 27};
    EXPECT_TRUE(VerifyMod43(values, 8));
    const unsigned char wrong[] = {12, 24, 13, 14, 38, 3, 9, 26};
    EXPECT_FALSE(VerifyMod43(wrong, 8));
    const unsigned char zero[] = {0};
    EXPECT_TRUE(VerifyMod43(zero, 1));
    EXPECT_FALSE(VerifyMod43(zero, 0));
}

TEST(CheckDigits, ComputeMod10) {
    // These are digit values, not characters. The weighted sum is 92, so the check is 8. With an
    // odd count such as 13 or 11, the weights fall the same way from either end.
    const unsigned char values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};
    EXPECT_EQ(ComputeMod10(values, 13), 8);
    EXPECT_EQ(ComputeMod10(values, 0), 0);
    const unsigned char upca[] = {0, 3, 6, 0, 0, 0, 2, 9, 1, 4, 5};
    EXPECT_EQ(ComputeMod10(upca, 11), 2);
}

TEST(NumberHelpers, NumberToDigitsKeepsTheLowestDigits) {
    bdvector<unsigned char> list;
    // The 9 is there to be lost: NumberToDigits has to replace what the list holds, not append to
    // it.
    list.Add(9);
    NumberToDigits(list, 7, 3);
    ASSERT_EQ(list.count, 3u);
    EXPECT_EQ(std::vector<unsigned char>(list.begin(), list.end()), (std::vector<unsigned char>{0, 0, 7}));
    // The largest 64-bit value fills exactly 20 digits, so a narrower intermediate type would show
    // up here.
    NumberToDigits(list, 18446744073709551615ull, 20);
    std::string s;
    for (unsigned char d : list) s += char('0' + d);
    EXPECT_EQ(s, "18446744073709551615");
    NumberToDigits(list, 123456, 2);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list[1], 6);
}

TEST(NumberHelpers, PackNibbles12) {
    unsigned char twos[12];
    std::fill(twos, twos + 12, 2);
    EXPECT_EQ(PackNibbles12(twos), 0x222222222222ull);
    // Twelve different values show the order: the first entry lands in the highest of the twelve
    // nibbles, the last in the lowest.
    const unsigned char counting[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(PackNibbles12(counting), 0x123456789ABCull);
}

TEST(NumberHelpers, CompareSegmentActivitySortsBusiestFirst) {
    std::vector<SEGMENTPARAMS> segments(4);
    const int activity[] = {5, 40, 12, 40};
    for (int i = 0; i < 4; ++i) {
        segments[i].index = i;
        segments[i].activity = activity[i];
    }
    // Segments 1 and 3 tie at 40. They keep their order only if the comparison returns false for
    // equal activity, which sorting also requires of it.
    std::stable_sort(segments.begin(), segments.end(), CompareSegmentActivity);
    EXPECT_EQ(segments[0].index, 1);
    EXPECT_EQ(segments[1].index, 3);
    EXPECT_EQ(segments[2].index, 2);
    EXPECT_EQ(segments[3].index, 0);
}

TEST(SecondBase, Code128_1ReadsNothing) {
    CDecodeCode128_1 decoder;
    bdvector<STRIPDESCR> strips;
    for (int i = 0; i < 40; ++i) strips.Add(STRIPDESCR{1.0, double(i)});
    // 99 is a marker: finding it unchanged shows that the failed Decode did not touch first.
    uint32_t first = 99, last = 99;
    EXPECT_EQ(decoder.Decode(strips, first, last, false, 0, 0), 1);
    EXPECT_EQ(first, 99u);
}

// Every decoder against the symbols of every other symbology, as width lists in both
// directions: none may read a symbol that is not its own.
TEST(CrossReads, NoDecoderReadsAnotherSymbology) {
    // type is compared with GetBarcodeType, so it must be the decoder's own number. BARCODE_EANX
    // stands for two types, told apart by the data: 12 digits make an EAN-13, 7 an EAN-8.
    struct Symbol { int zintType; uint32_t type; const char* data; int option2; };
    const Symbol symbols[] = {
        {BARCODE_CODE128, 0x1, "Code 128", 0},       {BARCODE_CODE128, 0x1, "1234567890", 0},
        {BARCODE_CODE39, 0x2, "CODE 39", 1},         {BARCODE_CODE39, 0x2, "A1B2", 0},
        {BARCODE_C25INTER, 0x4, "12345678", 0},      {BARCODE_C25INTER, 0x4, "00112233445566", 0},
        {BARCODE_EANX, 0x8, "400638133393", 0},      {BARCODE_EANX, 0x10, "9638507", 0},
        {BARCODE_CODABAR, 0x20, "A40156B", 0},       {BARCODE_CODABAR, 0x20, "C1234567D", 0},
        {BARCODE_CODE11, 0x40, "123-45", 0},         {BARCODE_CODE11, 0x40, "0123456789", 2},
        {BARCODE_UPCA, 0x80, "03600029145", 0},      {BARCODE_UPCE, 0x100, "0425261", 0},
        {BARCODE_C25IND, 0x200, "1234567", 0},       {BARCODE_C25IATA, 0x200, "12345678", 0},
        {BARCODE_CODE93, 0x400, "CODE93", 0},        {BARCODE_CODE93, 0x400, "code 93", 0},
    };
    std::vector<std::unique_ptr<CSymbologyDecoderBase>> decoders;
    decoders.emplace_back(new CDecodeCode128);
    decoders.emplace_back(new CDecodeCode39);
    decoders.emplace_back(new CDecodeInterleaved25);
    decoders.emplace_back(new CDecodeEAN13);
    decoders.emplace_back(new CDecodeEAN8);
    decoders.emplace_back(new CDecodeCodabar);
    decoders.emplace_back(new CDecodeCode11);
    decoders.emplace_back(new CDecodeUPCA);
    decoders.emplace_back(new CDecodeUPCE);
    decoders.emplace_back(new CDecodeIndustrial25);
    decoders.emplace_back(new CDecodeIata25);
    decoders.emplace_back(new CDecodeCode93);
    DECODESETTINGS settings;
    // Minimum lengths of 1 keep a length limit from being the reason for a refusal, which would
    // hide a cross-read.
    settings.code11MinLength = 1;
    settings.i2of5MinLength = 1;
    settings.industrial2of5MinLength = 1;
    for (const Symbol& symbol : symbols) {
        qvtest::ZintSymbol row = qvtest::EncodeRow(symbol.zintType, symbol.data, -1, symbol.option2);
        // Stops here because an empty row would leave max_element below with nothing to point at.
        ASSERT_TRUE(row.error.empty()) << symbol.data;
        std::vector<int> runs = qvtest::RunLengths(row.modules);
        for (int reversed = 0; reversed < 2; ++reversed) {
            qvtest::WidthOptions options;
            options.reversed = reversed != 0;
            bdvector<STRIPDESCR> strips = qvtest::ToStrips(runs, options);
            bool own = false;
            // Without estimates, and with a narrow/wide estimate halfway between the narrowest
            // and the widest element, as a caller's width histogram would give.
            const int widest = *std::max_element(runs.begin(), runs.end());
            // Runs count modules, so the estimate is scaled to strip units: a widest run of 4
            // gives 2.5 modules.
            for (double estimate : {0.0, (1 + widest) / 2.0 * options.moduleWidth})
            for (auto& decoder : decoders) {
                decoder->settings = &settings;
                uint32_t first = 0, last = 0;
                int rc = decoder->Decode(strips, first, last, false, estimate, estimate);
                const uint32_t type = decoder->GetBarcodeType();
                // UPC-A is EAN-13 with a leading 0: the EAN-13 decoder reads it too.
                const bool superset = type == 0x8 && symbol.type == 0x80;
                if (type == symbol.type) {
                    // One success over both estimates and all decoders of this type is enough, but
                    // it is needed again for each direction.
                    own = own || rc == 0;
                } else if (!superset) {
                    EXPECT_NE(rc, 0) << "decoder " << type << " read " << symbol.data << " ("
                                     << symbol.type << ") reversed " << reversed;
                }
            }
            EXPECT_TRUE(own) << symbol.data << " reversed " << reversed;
        }
    }
}

}  // namespace
