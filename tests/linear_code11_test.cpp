// Code 11 read from bar and space widths: libzint symbols in both directions, check
// digits kept, start/stop text, lengths and offsets.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Code11.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Round-trips Code 11 text through libzint widths and CDecodeCode11, then compares message, text,
// direction and strip positions. Runs picks the number of check digits, ToStrips lays the widths
// out with scale, noise, direction and extra strips, and Decode copies the outcome here before its
// local decoder goes away. Zero thresholds, the default in Decode, leave the decoder to find its
// own limits between narrow and wide. Only a result code of 0 fills text, message and direction.
struct Read {
    int rc = -1;
    std::string text, message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

Read Decode(const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false,
            double barThreshold = 0, double spaceThreshold = 0) {
    CDecodeCode11 decoder;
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

// option2: 0 two check digits, 1 one, 2 none (libzint's choices).
std::vector<int> Runs(const std::string& data, int option2 = 2) {
    qvtest::ZintSymbol s = qvtest::EncodeRow(BARCODE_CODE11, data, -1, option2);
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

std::vector<int> Ratio3(std::vector<int> runs) {
    // The vector is a copy, so the caller's runs stay as they were; {1, 2, 1} becomes {1, 3, 1}.
    for (int& r : runs)
        if (r == 2) r = 3;
    return runs;
}

TEST(Code11, RenderedSymbolsBothWaysWithJitter) {
    const std::string cases[] = {"1234", "0123456789", "12-34", "9-8-7-6", "00000"};
    for (const std::string& data : cases) {
        for (int wide3 = 0; wide3 < 2; ++wide3) {
            // No check digits are added here, so the message must equal the data exactly. "1234"
            // just meets the default minimum length of 4.
            std::vector<int> runs = Runs(data);
            if (wide3) runs = Ratio3(runs);
            for (unsigned seed = 0; seed < 6; ++seed) {
                WidthOptions options;
                options.reversed = seed % 2 == 1;
                options.moduleWidth = 2.0 + seed * 0.5;
                options.jitter = seed > 1 ? (wide3 ? 0.2 : 0.1) * options.moduleWidth : 0;
                options.barGrowth = (seed % 3) * 0.06 * options.moduleWidth;
                options.seed = seed + 31;
                options.after = {10};
                Read r = Decode(qvtest::ToStrips(runs, options));
                ASSERT_EQ(r.rc, 0) << data << " seed " << seed << " wide3 " << wide3;
                EXPECT_EQ(r.message, data);
                EXPECT_EQ(r.direction, options.reversed ? 0 : 1);
                EXPECT_EQ(r.first, 0u);
                // The last index is inclusive and leaves out the extra strip behind the symbol:
                // "1234" has six characters of five elements and five gaps, 35 strips, so last is
                // 34.
                EXPECT_EQ(r.last, runs.size() - 1);
            }
        }
    }
}

TEST(Code11, CheckDigitsStayInTheMessage) {
    DECODESETTINGS s;
    s.verifyCheckDigit = 1;
    // Verifying without transmitting removes nothing for this symbology: six data characters and
    // two check digits come back as eight, in the text as well as the message.
    s.transmitCheckDigit = 0;
    Read two = Decode(qvtest::ToStrips(Runs("123-45", 0)), s);
    ASSERT_EQ(two.rc, 0);
    ASSERT_EQ(two.message.size(), 8u);
    EXPECT_EQ(two.message.substr(0, 6), "123-45");
    EXPECT_EQ(two.text, two.message);
    Read one = Decode(qvtest::ToStrips(Runs("123-45", 1)));
    ASSERT_EQ(one.rc, 0);
    EXPECT_EQ(one.message.size(), 7u);
}

TEST(Code11, TextWithIdentifierAndStartStop) {
    DECODESETTINGS s;
    s.linearAimPrefix = 1;
    s.transmitStartStop = 1;
    Read r = Decode(qvtest::ToStrips(Runs("1234")), s);
    ASSERT_EQ(r.rc, 0);
    // Both S characters stand for start and stop; the first one is not part of the identifier
    // "]X".
    EXPECT_EQ(r.text, "]XS1234S");
    EXPECT_EQ(r.message, "1234");
}

TEST(Code11, LengthsAndDataCharacters) {
    DECODESETTINGS any;
    // Lowers the default minimum of 4, so that the one- and two-character symbols below are not
    // refused for their length setting.
    any.code11MinLength = 1;
    // Start, "1", stop: one data character never reads.
    std::vector<int> one = Runs("1");
    WidthOptions pad;
    // Brings the 17 strips of "1" to 21, clear of the 16 refused below, so the refusal comes from
    // the data count.
    pad.after = {10, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(one, pad), any).rc, 1);
    // Start, "12", stop: 23 strips.
    Read r = Decode(qvtest::ToStrips(Runs("12")), any);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "12");
    // The default minimum is 4.
    EXPECT_EQ(Decode(qvtest::ToStrips(Runs("123"))).rc, 1);
    EXPECT_EQ(Decode(qvtest::ToStrips(Runs("1234"))).rc, 0);
    DECODESETTINGS max5;
    max5.code11MaxLength = 5;
    EXPECT_EQ(Decode(qvtest::ToStrips(Runs("123456")), max5).rc, 1);
    // 16 strips are not looked at.
    std::vector<int> runs = Runs("12");
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(runs.begin(), runs.begin() + 16)), any).rc, 1);
}

TEST(Code11, TrailingStripsAndOffsets) {
    std::vector<int> runs = Runs("12345");
    WidthOptions four;
    four.after = {10, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, four)).rc, 0);
    WidthOptions five;
    // Five strips behind the symbol are one too many: 41 + 4 reads, 41 + 5 gives 1010.
    five.after = {10, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, five)).rc, 1010);
    WidthOptions odd;
    // Moves the symbol to index 1, which is tried only when everyOffset is set.
    odd.before = {1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, odd)).rc, 1);
    Read r = Decode(qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.message, "12345");
}

TEST(Code11, GarbageNeverCrashes) {
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // 12 to 81 strips, so some lists fall below the shortest readable one and others are long
        // enough for several characters.
        for (int i = 0; i < 12 + int(seed % 70); ++i) {
            x = x * 1103515245u + 12345u;
            runs.push_back((x >> 16) % 3 == 0 ? 2 : 1);
        }
        Read r = Decode(qvtest::ToStrips(runs), DECODESETTINGS(), seed % 2 == 0);
        if (r.rc == 0) {
            EXPECT_LT(r.last, runs.size());
        }
    }
}

}  // namespace
