// UPC-A, EAN-13, EAN-8 and UPC-E read from bar and space widths: libzint symbols in both
// directions and with jitter, known vectors, parity and guard rules, offsets and text.
#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <string>
#include <vector>

#include "UpcEan.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Draws UPC and EAN symbols with zint, turns them into strip widths with chosen distortions, and
// checks what the four decoders make of them. Runs supplies the run lengths, ToStrips applies
// direction, module width, jitter and extra strips, and DecodeWith runs a decoder and copies its
// outcome into a Read. The four decoders are handled through CDecodeUPCA, so one helper serves
// them all. In a Read, text, message and direction hold results only when rc is 0, so tests check
// rc first.
struct Read {
    int rc = -1;
    std::string text;
    std::string message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

Read DecodeWith(CDecodeUPCA& decoder, const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(),
                bool everyOffset = false) {
    decoder.settings = &settings;
    Read r;
    // Both estimates are 0, so the decoders work from the strips alone.
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, 0, 0);
    // After a failure the text, message and direction stay at their defaults, so nothing left in a
    // reused decoder by an earlier read can pass for a result. The range is handed over either
    // way, since Decode writes it directly.
    if (r.rc == 0) {
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
    }
    return r;
}

std::vector<int> Runs(int zintType, const std::string& data) {
    qvtest::ZintSymbol s = qvtest::EncodeRow(zintType, data);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A refused symbol is reported and the test goes on with whatever row came back.
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

struct Vector {
    int zintType;
    // Given without the check digit, which zint adds; message includes it.
    std::string input;
    std::string message;  // what the decoder gives
};

TEST(UpcEan, KnownVectorsBothWays) {
    const Vector vectors[] = {
        {BARCODE_UPCA, "03600029145", "036000291452"},
        {BARCODE_EANX, "400638133393", "4006381333931"},
        {BARCODE_EANX, "9638507", "96385074"},
        {BARCODE_UPCE, "0425261", "04252614"},
    };
    CDecodeUPCA upca;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    CDecodeUPCE upce;
    // Paired with vectors by index, so the two lists must keep the same order.
    CDecodeUPCA* decoders[] = {&upca, &ean13, &ean8, &upce};
    for (int i = 0; i < 4; ++i) {
        std::vector<int> runs = Runs(vectors[i].zintType, vectors[i].input);
        // A symbol on its own must have exactly the decoder's strip count, for example 59 for
        // UPC-A: 3 + 24 + 5 + 24 + 3.
        ASSERT_EQ(runs.size(), size_t(decoders[i]->symbolStrips));
        for (int reversed = 0; reversed < 2; ++reversed) {
            WidthOptions options;
            options.reversed = reversed != 0;
            Read r = DecodeWith(*decoders[i], qvtest::ToStrips(runs, options));
            ASSERT_EQ(r.rc, 0) << vectors[i].input << " reversed " << reversed;
            EXPECT_EQ(r.message, vectors[i].message);
            // Direction is 1 for a symbol read as drawn and 0 for a mirrored one, while first and
            // last still count in strip order.
            EXPECT_EQ(r.direction, reversed ? 0 : 1);
            EXPECT_EQ(r.first, 0u);
            EXPECT_EQ(r.last, runs.size() - 1);
        }
    }
}

// Check digit of a digit string with the weight 3 on the digit before the check.
char CheckDigit(const std::string& data) {
    int sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // Walks from the right, so the digit next to the check gets 3 whatever the length.
        int d = data[data.size() - 1 - i] - '0';
        sum += (i % 2 == 0) ? 3 * d : d;
    }
    // The outer modulo matters when the sum is already a multiple of ten: 78127812781 sums to 100,
    // and 10 - 0 has to become 0. For 03600029145 the sum is 58 and the result 2.
    return char('0' + (10 - sum % 10) % 10);
}

std::string Digits(unsigned seed, int n) {
    std::string s;
    // The same seed and count give the same digits on each run, so a failing seed can be repeated.
    // Unsigned arithmetic wraps by definition.
    unsigned x = seed * 2654435761u + 7;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods.
        s += char('0' + (x >> 16) % 10);
    }
    return s;
}

TEST(UpcEan, ManyRenderedSymbolsWithJitterBothWays) {
    CDecodeUPCA upca;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    CDecodeUPCE upce;
    int reads = 0;
    for (unsigned seed = 0; seed < 60; ++seed) {
        struct Item { CDecodeUPCA* decoder; int zintType; std::string input, message; };
        // The offsets of 100 keep the seeds of the different symbols apart, since seed stays below
        // 60. With one shared seed the shorter strings would be prefixes of the longer ones.
        std::string a = Digits(seed, 11), e = Digits(seed + 100, 12), h = Digits(seed + 200, 7);
        if (e[0] == '0') e[0] = '5';  // a leading 0 would be a UPC-A symbol
        std::string six = Digits(seed + 300, 6);
        std::vector<Item> items = {
            {&upca, BARCODE_UPCA, a, a + CheckDigit(a)},
            {&ean13, BARCODE_EANX, e, e + CheckDigit(e)},
            {&ean8, BARCODE_EANX, h, h + CheckDigit(h)},
        };
        // UPC-E: zint takes the six digits; the message is "0", the six digits and the check.
        // Some digit sets have no UPC-A form (zint refuses them): another is drawn.
        qvtest::ZintSymbol ue = qvtest::EncodeRow(BARCODE_UPCE, "0" + six);
        // Up to nine further draws. Steps of 1000 stay clear of the seeds used above, and the
        // ASSERT below fails if none is accepted.
        for (unsigned retry = 1; !ue.error.empty() && retry < 10; ++retry) {
            six = Digits(seed + 300 + 1000 * retry, 6);
            ue = qvtest::EncodeRow(BARCODE_UPCE, "0" + six);
        }
        ASSERT_TRUE(ue.error.empty());
        for (const Item& item : items) {
            std::vector<int> runs = Runs(item.zintType, item.input);
            for (int reversed = 0; reversed < 2; ++reversed) {
                WidthOptions options;
                options.reversed = reversed != 0;
                // Five module widths from 1.6 to 4.0 and three bar growths from 0 to 0.2 module.
                // As 5 and 3 share no factor, 60 seeds go through all 15 pairs four times.
                options.moduleWidth = 1.6 + (seed % 5) * 0.6;
                options.jitter = 0.15 * options.moduleWidth;
                options.barGrowth = (seed % 3) * 0.1 * options.moduleWidth;
                // Gives each direction its own jitter: seed 3 uses 6 and 7.
                options.seed = seed * 2 + unsigned(reversed);
                Read r = DecodeWith(*item.decoder, qvtest::ToStrips(runs, options));
                ASSERT_EQ(r.rc, 0) << item.input << " reversed " << reversed << " seed " << seed;
                EXPECT_EQ(r.message, item.message);
                ++reads;
            }
        }
        std::vector<int> runs = qvtest::RunLengths(ue.modules);
        for (int reversed = 0; reversed < 2; ++reversed) {
            WidthOptions options;
            options.reversed = reversed != 0;
            options.jitter = 0.4;
            options.seed = seed + 17;
            Read r = DecodeWith(upce, qvtest::ToStrips(runs, options));
            ASSERT_EQ(r.rc, 0) << six << " reversed " << reversed;
            ASSERT_EQ(r.message.size(), 8u);
            // Only the first seven digits are compared, as no expected check digit is worked out
            // here.
            EXPECT_EQ(r.message.substr(0, 7), "0" + six);
            EXPECT_EQ(r.direction, reversed ? 0 : 1);
        }
    }
    // 60 seeds, three symbols, two directions. UPC-E reads are not counted.
    EXPECT_EQ(reads, 360);
}

TEST(UpcEan, ReversedUpceIsReadMirroredAfterAnyForwardFailure) {
    // A reversed UPC-E also begins with a narrow bar-space pair, so its forward start test
    // often passes; the mirrored reading must still be tried.
    CDecodeUPCE upce;
    int symbols = 0;
    // Allows 400 draws for 300 symbols, because zint refuses some digit sets. The count at the end
    // makes sure the loop did not run dry and pass on fewer.
    for (unsigned n = 0; n < 400 && symbols < 300; ++n) {
        std::string six = Digits(n + 5000, 6);
        qvtest::ZintSymbol ue = qvtest::EncodeRow(BARCODE_UPCE, "0" + six);
        if (!ue.error.empty()) continue;
        ++symbols;
        WidthOptions options;
        options.reversed = true;
        Read r = DecodeWith(upce, qvtest::ToStrips(qvtest::RunLengths(ue.modules), options));
        ASSERT_EQ(r.rc, 0) << six;
        EXPECT_EQ(r.message.substr(0, 7), "0" + six);
        EXPECT_EQ(r.direction, 0);
    }
    EXPECT_EQ(symbols, 300);
}

TEST(UpcEan, UpceExpansionAndText) {
    CDecodeUPCE upce;
    std::vector<int> runs = Runs(BARCODE_UPCE, "0425261");
    DECODESETTINGS plain;
    Read r = DecodeWith(upce, qvtest::ToStrips(runs), plain);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "04252614");
    // The expansion is there even though the settings did not ask for it. The last digit 1 of
    // 425261 goes behind 42, followed by four zeros and 526: 0 42 1 0000 526 4.
    EXPECT_EQ(std::string(upce.upcaDigits.begin(), upce.upcaDigits.end()), "042100005264");
    DECODESETTINGS expanded;
    expanded.upceAsUpca = 1;
    expanded.linearAimPrefix = 1;
    r = DecodeWith(upce, qvtest::ToStrips(runs), expanded);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "042100005264");
    // The prefix goes into text only; message keeps the bare digits.
    EXPECT_EQ(r.text, "]E0042100005264");
    // The four expansion forms by the last digit.
    struct Case { const char* six; char check; const char* upca; };
    // A last digit of 0 puts 0 and four zeros after 12, then 345; 3 puts five zeros after 123,
    // then 45; 4 puts five zeros after 1234, then 5; 7 puts four zeros after 12345 and stays as
    // the final data digit.
    const Case cases[] = {
        {"123450", '0', "012000003450"}, {"123453", '0', "012300000450"},
        {"123454", '0', "012340000050"}, {"123457", '0', "012345000070"},
    };
    for (const Case& c : cases) {
        // ExpandToUpca gets just the six digits and takes the check from this member, so it has to
        // be set first. The '0' is carried through as it stands: 01200000345 would call for 5, so
        // these cases test the digit layout and not the check.
        upce.parityCheckDigit = (unsigned char)c.check;
        ASSERT_TRUE(upce.ExpandToUpca(reinterpret_cast<const unsigned char*>(c.six)));
        EXPECT_EQ(std::string(upce.upcaDigits.begin(), upce.upcaDigits.end()), c.upca) << c.six;
    }
}

TEST(UpcEan, IdentifiersAndText) {
    DECODESETTINGS aim;
    aim.linearAimPrefix = 1;
    CDecodeUPCA upca;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    EXPECT_EQ(DecodeWith(upca, qvtest::ToStrips(Runs(BARCODE_UPCA, "03600029145")), aim).text, "]E0036000291452");
    // The prefix is the first three characters, ]E0; the 4 after it is already data.
    EXPECT_EQ(DecodeWith(ean13, qvtest::ToStrips(Runs(BARCODE_EANX, "400638133393")), aim).text, "]E04006381333931");
    EXPECT_EQ(DecodeWith(ean8, qvtest::ToStrips(Runs(BARCODE_EANX, "9638507")), aim).text, "]E896385074");
    EXPECT_EQ(DecodeWith(ean8, qvtest::ToStrips(Runs(BARCODE_EANX, "9638507"))).text, "96385074");
}

TEST(UpcEan, StripCountLimitsAndOffsets) {
    CDecodeUPCA upca;
    std::vector<int> runs = Runs(BARCODE_UPCA, "03600029145");
    // N + 8 strips: offsets up to 8 are tried.
    WidthOptions eight;
    // Eight strips in front make 67 in all, and the even offset 8 is reached without everyOffset.
    eight.before = {1, 1, 1, 1, 1, 1, 1, 9};
    Read r = DecodeWith(upca, qvtest::ToStrips(runs, eight));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 8u);
    EXPECT_EQ(r.last, 8u + 58u);
    // N + 9 strips: refused before any offset.
    WidthOptions nine = eight;
    // One strip more makes 68, and the result is 1010 instead of the plain 1 for finding nothing,
    // although the symbol still starts at offset 8.
    nine.after = {9};
    EXPECT_EQ(DecodeWith(upca, qvtest::ToStrips(runs, nine)).rc, 1010);
    // An odd offset needs everyOffset.
    WidthOptions odd;
    odd.before = {9};
    EXPECT_EQ(DecodeWith(upca, qvtest::ToStrips(runs, odd)).rc, 1);
    r = DecodeWith(upca, qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 1u);
    // Too few strips: nothing to try.
    EXPECT_EQ(DecodeWith(upca, qvtest::ToStrips(std::vector<int>(runs.begin(), runs.end() - 1))).rc, 1);
}

TEST(UpcEan, WrongCheckDigitOrParityIsRefused) {
    // Swap two left-half digit patterns of a UPC-A: the check no longer holds.
    std::vector<int> runs = Runs(BARCODE_UPCA, "12345678901");
    std::vector<int> swapped = runs;
    // Strips 0 to 2 are the guard, so these are the patterns of the first two digits, 1 and 2.
    // Both stay valid, but the weighted sum goes from 1*3 + 2 = 5 to 2*3 + 1 = 7 for the pair, so
    // the check fails.
    for (int k = 0; k < 4; ++k) std::swap(swapped[3 + k], swapped[7 + k]);
    CDecodeUPCA upca;
    ASSERT_EQ(DecodeWith(upca, qvtest::ToStrips(runs)).rc, 0);
    EXPECT_NE(DecodeWith(upca, qvtest::ToStrips(swapped)).rc, 0);
    // EAN-13 whose six left digits are all set B: no first digit has that parity.
    std::vector<int> ean = Runs(BARCODE_EANX, "400638133393");
    CDecodeEAN13 ean13;
    // Left digits start at strip 3 and right digits at 32, which is 3 + 24 + 5. Only the left half
    // is replaced, so the guards and the right half stay as in a readable symbol.
    std::vector<int> allB = ean;
    // Right-half (set C) patterns reversed are set B patterns: reuse them for the left half.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k) allB[3 + 4 * i + k] = ean[32 + 4 * i + 3 - k];
    EXPECT_NE(DecodeWith(ean13, qvtest::ToStrips(allB)).rc, 0);
    WidthOptions reversed;
    // The mirrored reading must not find a way round the parity rule either.
    reversed.reversed = true;
    EXPECT_NE(DecodeWith(ean13, qvtest::ToStrips(allB, reversed)).rc, 0);
}

TEST(UpcEan, SevenAndEightToldByBarWidth) {
    // UPC-A data with every digit 7, 8, 1 and 2 in both halves.
    const std::string data = "78127812781";
    std::vector<int> runs = Runs(BARCODE_UPCA, data);
    CDecodeUPCA upca;
    for (unsigned seed = 1; seed < 20; ++seed) {
        WidthOptions options;
        options.jitter = 0.35;
        options.seed = seed;
        // Even seeds are read mirrored, odd ones as drawn.
        options.reversed = seed % 2 == 0;
        Read r = DecodeWith(upca, qvtest::ToStrips(runs, options));
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.message, data + CheckDigit(data));
    }
}

TEST(UpcEan, NoDecoderReadsAnotherFamilyMember) {
    CDecodeUPCA upca;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    CDecodeUPCE upce;
    // UPC-E and EAN-8 lengths differ from UPC-A and EAN-13; EAN-13 with a leading digit
    // other than 0 is not a UPC-A (UPC-A sees a set B first digit).
    std::vector<int> e13 = Runs(BARCODE_EANX, "400638133393");
    std::vector<int> e8 = Runs(BARCODE_EANX, "9638507");
    std::vector<int> ue = Runs(BARCODE_UPCE, "0425261");
    for (int reversed = 0; reversed < 2; ++reversed) {
        WidthOptions options;
        options.reversed = reversed != 0;
        // Both have 59 strips, so length cannot decide this one.
        EXPECT_NE(DecodeWith(upca, qvtest::ToStrips(e13, options)).rc, 0);
        EXPECT_NE(DecodeWith(upca, qvtest::ToStrips(e8, options)).rc, 0);
        EXPECT_NE(DecodeWith(ean13, qvtest::ToStrips(e8, options)).rc, 0);
        EXPECT_NE(DecodeWith(ean8, qvtest::ToStrips(ue, options)).rc, 0);
        // An EAN-8 has 43 strips against 33, so this is the one pairing here where the symbol is
        // longer than the decoder's own.
        EXPECT_NE(DecodeWith(upce, qvtest::ToStrips(e8, options)).rc, 0);
    }
}

TEST(UpcEan, GarbageNeverCrashes) {
    CDecodeUPCA upca;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    CDecodeUPCE upce;
    CDecodeUPCA* decoders[] = {&upca, &ean13, &ean8, &upce};
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // Between 30 and 69 runs, which covers the 33, 43 and 59 strips of the real symbols and
        // counts on either side. Widths from 1 to 4 are those of real UPC elements.
        for (int i = 0; i < 30 + int(seed % 40); ++i) {
            x = x * 1103515245u + 12345u;
            runs.push_back(1 + int((x >> 16) % 4));
        }
        for (CDecodeUPCA* d : decoders) {
            Read r = DecodeWith(*d, qvtest::ToStrips(runs), DECODESETTINGS(), seed % 2 == 0);
            // A chance read is allowed; it only has to report a range that ends inside the strips.
            if (r.rc == 0) {
                EXPECT_LT(r.last, runs.size());
            }
        }
    }
}

}  // namespace
