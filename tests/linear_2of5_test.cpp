// The 2 of 5 family read from bar and space widths: Industrial, IATA and Interleaved
// libzint symbols in both directions, check digits of odd and even lengths, limits, text.
#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <string>
#include <vector>

#include "TwoOfFive.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Outcome of one decoder call. text, message and direction are filled only when rc is 0, and
// otherwise keep these defaults; first and last are handed to the decoder by reference and are
// meaningful after a success.
struct Read {
    int rc = -1;
    std::string text;
    std::string message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

// Runs the decoder once and copies its results out. The decoder is left pointing at this
// function's own copy of the settings, which ends with the call, so each further decode has to
// come through here to set the pointer again.
Read Decode(CSymbologyDecoderBase& decoder, const bdvector<STRIPDESCR>& strips,
            DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false, double barThreshold = 0,
            double spaceThreshold = 0) {
    decoder.settings = &settings;
    Read r;
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, barThreshold, spaceThreshold);
    if (r.rc == 0) {
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
    }
    return r;
}

// Encodes the data with libzint and returns the widths of its alternating bars and spaces in
// modules. An encoding error is recorded as a test failure but does not stop the caller. An
// option2 of 1 asks libzint to append a check digit.
std::vector<int> Runs(int zintType, const std::string& data, int option2 = 0) {
    qvtest::ZintSymbol s = qvtest::EncodeRow(zintType, data, -1, option2);
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

// One symbology with the libzint number that renders it and the decoder that should read it. The
// decoder is owned here, so a Family can be moved but not copied.
struct Family {
    const char* name;
    int zintType;
    std::unique_ptr<CSymbologyDecoderBase> decoder;
};

// Builds new decoders on each call. Within a test one decoder then reads many symbols in a row, so
// state left over from an earlier read would show as a wrong result.
std::vector<Family> Families() {
    std::vector<Family> f;
    f.push_back({"industrial", BARCODE_C25IND, std::make_unique<CDecodeIndustrial25>()});
    f.push_back({"iata", BARCODE_C25IATA, std::make_unique<CDecodeIata25>()});
    f.push_back({"interleaved", BARCODE_C25INTER, std::make_unique<CDecodeInterleaved25>()});
    return f;
}

TEST(TwoOfFive, RenderedSymbolsBothWaysWithJitter) {
    // All lengths are even because Interleaved carries its digits in pairs; odd lengths have their
    // own test below.
    const std::string data[] = {"1234", "0000", "98765432", "24680135", "5555555555", "01234567890123456789"};
    for (Family& f : Families()) {
        for (const std::string& d : data) {
            std::vector<int> runs = Runs(f.zintType, d);
            for (unsigned seed = 0; seed < 8; ++seed) {
                // Each seed is a different mix: odd seeds are reversed, seeds 0 and 1 have no
                // jitter, and bar growth cycles through 0, 6 and 12 percent of a module. Seed 5,
                // for example, is reversed with a module of 4.0, jitter 0.48 and growth 0.48.
                WidthOptions options;
                options.reversed = seed % 2 == 1;
                options.moduleWidth = 2.0 + seed * 0.4;
                options.jitter = seed > 1 ? 0.12 * options.moduleWidth : 0;
                options.barGrowth = (seed % 3) * 0.06 * options.moduleWidth;
                options.seed = seed + 11;
                options.after = {8};
                Read r = Decode(*f.decoder, qvtest::ToStrips(runs, options));
                ASSERT_EQ(r.rc, 0) << f.name << " " << d << " seed " << seed;
                EXPECT_EQ(r.message, d);
                EXPECT_EQ(r.direction, options.reversed ? 0 : 1);
                EXPECT_EQ(r.first, 0u);
                // The strip added after the symbol must not be counted, so last is the index of
                // the symbol's own final bar.
                EXPECT_EQ(r.last, runs.size() - 1);
            }
        }
    }
}

TEST(TwoOfFive, OddLengthsForIndustrialAndIata) {
    const std::string data[] = {"12345", "1234567", "987654321"};
    for (Family& f : Families()) {
        if (f.zintType == BARCODE_C25INTER) continue;
        for (const std::string& d : data) {
            for (int reversed = 0; reversed < 2; ++reversed) {
                WidthOptions options;
                options.reversed = reversed != 0;
                Read r = Decode(*f.decoder, qvtest::ToStrips(Runs(f.zintType, d), options));
                ASSERT_EQ(r.rc, 0) << f.name << " " << d;
                EXPECT_EQ(r.message, d);
            }
        }
    }
}

TEST(TwoOfFive, CheckDigitsOfOddAndEvenTotalLength) {
    DECODESETTINGS verify;
    verify.verifyCheckDigit = 1;
    verify.transmitCheckDigit = 1;
    DECODESETTINGS hide = verify;
    hide.transmitCheckDigit = 0;
    hide.linearAimPrefix = 1;
    // libzint appends the check digit: 12348, 1234565 and 987654326 have odd lengths.
    const std::string data[] = {"1234", "123456", "98765432", "1234567"};
    for (Family& f : Families()) {
        for (const std::string& d : data) {
            std::vector<int> runs = Runs(f.zintType, d, 1);
            Read r = Decode(*f.decoder, qvtest::ToStrips(runs), verify);
            ASSERT_EQ(r.rc, 0) << f.name << " " << d;
            ASSERT_GT(r.message.size(), d.size());
            // Interleaved needs an even total, so a leading zero may come before the data, and the
            // data is therefore located from the end. For 1234 the message is 012348: 6 - 4 - 1 =
            // 1, and four digits from there give 1234.
            EXPECT_EQ(r.message.substr(r.message.size() - d.size() - 1, d.size()), d.substr(0, d.size()));
            EXPECT_EQ(r.text, r.message);
            Read h = Decode(*f.decoder, qvtest::ToStrips(runs), hide);
            ASSERT_EQ(h.rc, 0);
            EXPECT_EQ(h.message, r.message);
            // Hiding the check digit shortens only text, which also gains the prefix; message
            // still holds all the digits.
            EXPECT_EQ(h.text, "]X" + r.message.substr(0, r.message.size() - 1));
        }
    }
    CDecodeIndustrial25 industrial;
    // The weights are 3 and 1 in turn from the right: 4x3 + 3 + 2x3 + 1 = 22, so the check digit
    // is 8.
    EXPECT_EQ(Decode(industrial, qvtest::ToStrips(Runs(BARCODE_C25IND, "1234", 1)), verify).message, "12348");
    EXPECT_EQ(Decode(industrial, qvtest::ToStrips(Runs(BARCODE_C25IND, "123456", 1)), verify).message, "1234565");
    EXPECT_EQ(Decode(industrial, qvtest::ToStrips(Runs(BARCODE_C25IND, "98765432", 1)), verify).message,
              "987654326");
}

TEST(TwoOfFive, WrongCheckDigitIsRefusedWhenVerifying) {
    DECODESETTINGS verify;
    verify.verifyCheckDigit = 1;
    for (Family& f : Families()) {
        // Both end in a check digit that is off by one: 1234567 needs 0 and 1234 needs 8.
        // Interleaved gets the longer number to keep its total even.
        std::string bad = f.zintType == BARCODE_C25INTER ? "12345671" : "12347";
        std::vector<int> runs = Runs(f.zintType, bad);
        EXPECT_EQ(Decode(*f.decoder, qvtest::ToStrips(runs), verify).rc, 1) << f.name;
        // The same widths read without verification, which shows that the check digit alone caused
        // the refusal above.
        EXPECT_EQ(Decode(*f.decoder, qvtest::ToStrips(runs)).rc, 0) << f.name;
    }
    // Digits 1 2 3 4 5 6 7 with check 0: text without it, message with it.
    CDecodeInterleaved25 interleaved;
    DECODESETTINGS hide = verify;
    hide.transmitCheckDigit = 0;
    Read r = Decode(interleaved, qvtest::ToStrips(Runs(BARCODE_C25INTER, "12345670")), hide);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "1234567");
    EXPECT_EQ(r.message, "12345670");
}

TEST(TwoOfFive, LengthLimits) {
    CDecodeInterleaved25 interleaved;
    // "12" is shorter than the default minimum of 4.
    EXPECT_EQ(Decode(interleaved, qvtest::ToStrips(Runs(BARCODE_C25INTER, "12"))).rc, 1);
    DECODESETTINGS two;
    two.i2of5MinLength = 2;
    // The symbol refused above now reads, so a length equal to the minimum is accepted.
    EXPECT_EQ(Decode(interleaved, qvtest::ToStrips(Runs(BARCODE_C25INTER, "12")), two).message, "12");
    DECODESETTINGS max6;
    max6.i2of5MaxLength = 6;
    EXPECT_EQ(Decode(interleaved, qvtest::ToStrips(Runs(BARCODE_C25INTER, "12345678")), max6).rc, 1);
    CDecodeIndustrial25 industrial;
    DECODESETTINGS ind;
    // Five digits fall below this minimum and six just meet it.
    ind.industrial2of5MinLength = 6;
    EXPECT_EQ(Decode(industrial, qvtest::ToStrips(Runs(BARCODE_C25IND, "12345")), ind).rc, 1);
    EXPECT_EQ(Decode(industrial, qvtest::ToStrips(Runs(BARCODE_C25IND, "123456")), ind).rc, 0);
}

TEST(TwoOfFive, TrailingStripsAndOffsets) {
    for (Family& f : Families()) {
        std::vector<int> runs = Runs(f.zintType, "123456");
        WidthOptions four;
        // Four strips may follow the symbol when only the first offset is tried; a fifth makes the
        // read fail.
        four.after = {8, 1, 1, 1};
        EXPECT_EQ(Decode(*f.decoder, qvtest::ToStrips(runs, four)).rc, 0) << f.name;
        WidthOptions five;
        five.after = {8, 1, 1, 1, 1};
        EXPECT_NE(Decode(*f.decoder, qvtest::ToStrips(runs, five)).rc, 0) << f.name;
        // A narrow leading strip: the Industrial limit derived at offset 0 stays usable.
        WidthOptions odd;
        odd.before = {1};
        EXPECT_NE(Decode(*f.decoder, qvtest::ToStrips(runs, odd)).rc, 0) << f.name;
        // With every offset tried, the decoder gets past the extra strip and reports the symbol as
        // starting at index 1.
        Read r = Decode(*f.decoder, qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
        ASSERT_EQ(r.rc, 0) << f.name;
        EXPECT_EQ(r.first, 1u);
        EXPECT_EQ(r.message, "123456");
    }
}

TEST(TwoOfFive, IndustrialSpaceLimitFollowsTheBarLimit) {
    // A caller space estimate far too small would fail every narrow space; the decoder
    // holds the spaces to the bar limit instead.
    CDecodeIndustrial25 industrial;
    std::vector<int> runs = Runs(BARCODE_C25IND, "4567");
    Read r = Decode(industrial, qvtest::ToStrips(runs), DECODESETTINGS(), false, 6.0, 0.5);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "4567");
    // The limit stays readable on the decoder after the call: it is the bar threshold of 6.0, not
    // the 0.5 passed for spaces.
    EXPECT_FLOAT_EQ(industrial.spaceLimit, 6.0f);
}

TEST(TwoOfFive, NoMemberReadsAnother) {
    CDecodeIndustrial25 industrial;
    CDecodeIata25 iata;
    CDecodeInterleaved25 interleaved;
    const std::string d = "12345678";
    struct Cross { CSymbologyDecoderBase* decoder; int zintType; };
    // All six pairings of a decoder with another family's symbols, each tried in both directions
    // below. Any non-zero code counts as a refusal.
    const Cross cases[] = {
        {&industrial, BARCODE_C25IATA}, {&industrial, BARCODE_C25INTER}, {&iata, BARCODE_C25IND},
        {&iata, BARCODE_C25INTER},      {&interleaved, BARCODE_C25IND},  {&interleaved, BARCODE_C25IATA},
    };
    for (const Cross& c : cases) {
        for (int reversed = 0; reversed < 2; ++reversed) {
            WidthOptions options;
            options.reversed = reversed != 0;
            EXPECT_NE(Decode(*c.decoder, qvtest::ToStrips(Runs(c.zintType, d), options)).rc, 0)
                << c.decoder->GetBarcodeType() << " on " << c.zintType;
        }
    }
}

TEST(TwoOfFive, GarbageNeverCrashes) {
    CDecodeIndustrial25 industrial;
    CDecodeIata25 iata;
    CDecodeInterleaved25 interleaved;
    CSymbologyDecoderBase* decoders[] = {&industrial, &iata, &interleaved};
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // Between 10 and 79 runs, depending on the seed.
        for (int i = 0; i < 10 + int(seed % 70); ++i) {
            // Unsigned arithmetic wraps by definition, so each seed gives the same sequence on
            // every run and a failure can be repeated.
            x = x * 1103515245u + 12345u;
            // About a third of the runs are 3 wide and the rest 1, which resembles the wide and
            // narrow elements the decoders look for.
            runs.push_back((x >> 16) % 3 == 0 ? 3 : 1);
        }
        for (CSymbologyDecoderBase* d : decoders) {
            Read r = Decode(*d, qvtest::ToStrips(runs), DECODESETTINGS(), seed % 2 == 0);
            // A chance read is allowed; what must hold is that its last index lies within the
            // strips given.
            if (r.rc == 0) {
                EXPECT_LT(r.last, runs.size());
            }
        }
    }
}

}  // namespace
