// Codabar read from bar and space widths: libzint symbols in both directions, start and
// stop characters, limits derived once per call, length limits and text.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Codabar.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Turns Codabar text into bar and space widths, distorts them into strips and expects
// CDecodeCodabar to give the same text back. Runs fetches the libzint widths, ToStrips applies
// scale, noise, direction and extra strips, and Decode runs a new decoder and copies its results
// into this struct. Tests share no state, because each call has its own decoder and settings copy.
// A result code of 0 means a read; otherwise text, message, direction, start and stop keep their
// defaults, while first and last are handed to the decoder directly.
struct Read {
    int rc = -1;
    std::string text, message;
    uint32_t first = 0, last = 0;
    int direction = -1;
    char start = 0, stop = 0;
};

Read Decode(const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false,
            double barThreshold = 0, double spaceThreshold = 0) {
    CDecodeCodabar decoder;
    decoder.settings = &settings;
    Read r;
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, barThreshold, spaceThreshold);
    if (r.rc == 0) {
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
        r.start = decoder.startChar;
        r.stop = decoder.stopChar;
    }
    return r;
}

std::vector<int> Runs(const std::string& data) {
    qvtest::ZintSymbol s = qvtest::EncodeRow(BARCODE_CODABAR, data);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; after
    // an encoding error the runs are still returned.
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

std::vector<int> Ratio3(std::vector<int> runs) {
    for (int& r : runs)
        if (r == 2) r = 3;
    return runs;
}

TEST(Codabar, RenderedSymbolsBothWaysWithJitter) {
    const std::string cases[] = {"A12B", "A40156B", "B-$:/.+C", "C0123456789D", "D31117013206375A", "A1-2$3:4B"};
    for (const std::string& data : cases) {
        for (int wide3 = 0; wide3 < 2; ++wide3) {
            std::vector<int> runs = Runs(data);
            if (wide3) runs = Ratio3(runs);
            for (unsigned seed = 0; seed < 6; ++seed) {
                WidthOptions options;
                options.reversed = seed % 2 == 1;
                options.moduleWidth = 2.0 + seed * 0.5;
                // Seeds 0 and 1 carry no jitter, one for each direction. Wide elements of three
                // modules leave a gap of two modules to the narrow ones instead of one, so they
                // get double the jitter: at seed 5, 0.9 pixels against 0.45.
                options.jitter = seed > 1 ? (wide3 ? 0.2 : 0.1) * options.moduleWidth : 0;
                options.barGrowth = (seed % 3) * 0.06 * options.moduleWidth;
                options.seed = seed + 21;
                options.after = {10};
                Read r = Decode(qvtest::ToStrips(runs, options));
                ASSERT_EQ(r.rc, 0) << data << " seed " << seed << " wide3 " << wide3;
                EXPECT_EQ(r.message, data.substr(1, data.size() - 2));
                EXPECT_EQ(r.start, data.front());
                EXPECT_EQ(r.stop, data.back());
                EXPECT_EQ(r.direction, options.reversed ? 0 : 1);
                EXPECT_EQ(r.first, 0u);
                EXPECT_EQ(r.last, runs.size() - 1);
            }
        }
    }
}

TEST(Codabar, TextWithIdentifierAndStartStop) {
    DECODESETTINGS s;
    s.linearAimPrefix = 1;
    s.transmitStartStop = 1;
    for (int reversed = 0; reversed < 2; ++reversed) {
        WidthOptions options;
        options.reversed = reversed != 0;
        Read r = Decode(qvtest::ToStrips(Runs("A40156C"), options), s);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.text, "]FA40156C");
        EXPECT_EQ(r.message, "40156");
    }
    Read plain = Decode(qvtest::ToStrips(Runs("A40156C")));
    EXPECT_EQ(plain.text, "40156");
}

TEST(Codabar, AtLeastTwoDataCharacters) {
    // Start A, data 1, stop B: 23 strips, one data character: nothing reads.
    std::vector<int> one = Runs("A1B");
    WidthOptions pad;
    // Four more strips make 27, well clear of the 22 refused at the end of this test, so the
    // single data character is what fails here.
    pad.after = {10, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(one, pad)).rc, 1);
    Read r = Decode(qvtest::ToStrips(Runs("A12B")));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "12");
    // 22 strips are not looked at.
    std::vector<int> runs = Runs("A12B");
    // Four characters of seven elements plus three gaps give 31; the cut below also relies on at
    // least 22 being there.
    ASSERT_EQ(runs.size(), 31u);
    std::vector<int> cut(runs.begin(), runs.begin() + 22);
    EXPECT_EQ(Decode(qvtest::ToStrips(cut)).rc, 1);
}

TEST(Codabar, TrailingStripsOffsetsAndLength) {
    std::vector<int> runs = Runs("A1234B");
    WidthOptions four;
    four.after = {10, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, four)).rc, 0);
    WidthOptions five;
    // The symbol has 47 strips. Four behind it still read, a fifth gives 1010, which is distinct
    // from the 1 returned when nothing reads.
    five.after = {10, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, five)).rc, 1010);
    WidthOptions odd;
    odd.before = {1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, odd)).rc, 1);
    Read r = Decode(qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 1u);
    DECODESETTINGS limits;
    // Start and stop do not count towards the length: with them "A1234B" would have six characters
    // and pass a minimum of 5. Both limits are inclusive, as 4 to 4 accepts the four digits.
    limits.codabarMinLength = 5;
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), limits).rc, 1);
    limits.codabarMinLength = 4;
    limits.codabarMaxLength = 4;
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), limits).rc, 0);
}

TEST(Codabar, CallerLimitsAreUsed) {
    std::vector<int> runs = Runs("A1234B");  // narrow 3 pixels, wide 6
    // 4.5 lies midway between the narrow 3 and the wide 6 pixels.
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), DECODESETTINGS(), false, 4.5, 4.5).rc, 0);
    // Limits that make everything narrow read nothing (the derived ones are not tried).
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), DECODESETTINGS(), false, 100, 100).rc, 1);
}

TEST(Codabar, GarbageNeverCrashes) {
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // Lengths run from 20 to 89 strips, on both sides of the 22-strip limit. Unsigned
        // arithmetic wraps, so a failing seed gives the same widths again.
        for (int i = 0; i < 20 + int(seed % 70); ++i) {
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
