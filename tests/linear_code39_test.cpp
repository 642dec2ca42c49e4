// Code 39 read from bar and space widths: libzint symbols in both directions, check
// character options, full ASCII, identifiers, limits and near matches.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Code39.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Encodes Code 39 text with libzint, reshapes the widths and checks what CDecodeCode39 makes of
// them under different options. Runs and Ratio3 produce the element widths, ToStrips turns them
// into strips, Settings builds the option set, and Decode runs one local decoder and copies its
// results into this struct. The message holds the decoded characters including any check
// character, while the text is what the options let through, with identifier and start/stop added.
// Text, message and direction are filled only when the result code is 0.
struct Read {
    int rc = -1;
    std::string text;
    std::string message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

Read Decode(const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false,
            double barThreshold = 0, double spaceThreshold = 0) {
    CDecodeCode39 decoder;
    // Points at the by-value parameter, which lives until this function returns; the decoder is
    // local too, so the pointer does not outlast its target.
    decoder.settings = &settings;
    Read r;
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, barThreshold, spaceThreshold);
    if (r.rc == 0) {
        // Copying by iterator range keeps zero bytes, which full ASCII decoding can produce ("%U"
        // gives one).
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
    }
    return r;
}

std::vector<int> Runs(int zintType, const std::string& data, int option2 = 0) {
    // An option2 of 1 makes libzint append the check character; the default 0 leaves it out.
    qvtest::ZintSymbol s = qvtest::EncodeRow(zintType, data, -1, option2);
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

// The same symbol with wide elements of three modules (libzint draws two).
std::vector<int> Ratio3(std::vector<int> runs) {
    for (int& r : runs)
        if (r == 2) r = 3;
    return runs;
}

// Four bools in a row are easy to swap in a call: the order is verify, transmit, full ASCII,
// identifier. Length limits, start/stop and the rest keep their defaults.
DECODESETTINGS Settings(bool verify, bool transmit, bool fullAscii = false, bool aim = false) {
    DECODESETTINGS s;
    s.verifyCheckDigit = verify;
    s.transmitCheckDigit = transmit;
    s.code39FullAscii = fullAscii;
    s.linearAimPrefix = aim;
    return s;
}

TEST(Code39, KnownVectorWithCheckCharacter) {
    // The character values 12 + 24 + 13 + 14 + 38 + 3 + 9 add up to 113, and 113 mod 43 is 27, the
    // value of R.
    std::vector<int> runs = Runs(BARCODE_CODE39, "CODE 39", 1);
    for (int reversed = 0; reversed < 2; ++reversed) {
        WidthOptions options;
        options.reversed = reversed != 0;
        bdvector<STRIPDESCR> strips = qvtest::ToStrips(runs, options);
        Read r = Decode(strips, Settings(true, true, false, true));
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.message, "CODE 39R");
        EXPECT_EQ(r.text, "]A1CODE 39R");
        EXPECT_EQ(r.direction, reversed ? 0 : 1);
        EXPECT_EQ(r.first, 0u);
        EXPECT_EQ(r.last, runs.size() - 1);
        // Verified and not transmitted: the text drops the check, the message keeps it.
        r = Decode(strips, Settings(true, false, false, true));
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.message, "CODE 39R");
        EXPECT_EQ(r.text, "]A3CODE 39");
        // Not verified: the check character is just another character.
        r = Decode(strips, Settings(false, false));
        ASSERT_EQ(r.rc, 0);
        // The transmit option matters only together with verification: it is off here, yet R stays
        // in the text.
        EXPECT_EQ(r.text, "CODE 39R");
    }
}

TEST(Code39, WrongCheckCharacterIsRefusedWhenVerifying) {
    // "CODE 39" followed by S instead of its check character R.
    std::vector<int> runs = Runs(BARCODE_CODE39, "CODE 39S");
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), Settings(true, true)).rc, 1);
    // The same strips read once verification is off, which shows that the refusal above is due to
    // the check character and not to the widths.
    EXPECT_EQ(Decode(qvtest::ToStrips(runs), Settings(false, true)).rc, 0);
    WidthOptions rev;
    rev.reversed = true;
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, rev), Settings(true, true)).rc, 1);
}

TEST(Code39, RenderedSymbolsBothWaysWithJitter) {
    const std::string cases[] = {"A", "0123456789", "HELLO WORLD", "-. $/+%", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "X1-Y2"};
    for (const std::string& data : cases) {
        // Two choices packed in one counter: the low bit adds a check character, and values 2 and
        // 3 use wide elements of three modules. So 3 means both.
        for (int check = 0; check < 4; ++check) {
            std::vector<int> runs = Runs(BARCODE_CODE39, data, check % 2);
            const bool wide3 = check >= 2;
            if (wide3) runs = Ratio3(runs);
            for (unsigned seed = 0; seed < 6; ++seed) {
                WidthOptions options;
                options.reversed = seed % 2 == 1;
                options.moduleWidth = 1.5 + seed * 0.5;
                // Wide elements of two modules differ from narrow ones by a single module, so they
                // get about half the noise. At seed 5 a module is 4 pixels and the jitter 0.48
                // pixels, or 1.0 with three-module wides.
                options.jitter = seed ? (wide3 ? 0.25 : 0.12) * options.moduleWidth : 0;
                options.barGrowth = (seed % 3) * (wide3 ? 0.15 : 0.06) * options.moduleWidth;
                options.seed = seed + 3;
                options.after = {7};
                // Verification is on exactly when a check character was printed, and transmission
                // is off. The text therefore equals the data in both cases, while the message is
                // one longer with the check.
                Read r = Decode(qvtest::ToStrips(runs, options), Settings(check % 2 != 0, false));
                ASSERT_EQ(r.rc, 0) << data << " seed " << seed;
                EXPECT_EQ(r.text, data);
                EXPECT_EQ(r.message.size(), data.size() + size_t(check % 2));
            }
        }
    }
}

// A poor guess by the caller must not cost the read: 0 and 100 have to end in the same text as 6.
TEST(Code39, CallerLimitsAndOwnLimits) {
    std::vector<int> runs = Runs(BARCODE_CODE39, "LIMITS");
    WidthOptions options;  // 3 pixels a module, wide elements 3 modules (9 pixels)
    bdvector<STRIPDESCR> strips = qvtest::ToStrips(runs, options);
    // Right caller limits read at once; limits of 0 make every element wide and the
    // decoder's own limits decide; absurd caller limits are replaced the same way.
    for (double limit : {6.0, 0.0, 100.0}) {
        Read r = Decode(strips, DECODESETTINGS(), false, limit, limit);
        ASSERT_EQ(r.rc, 0) << limit;
        EXPECT_EQ(r.text, "LIMITS");
    }
}

TEST(Code39, FullAsciiPairs) {
    // The pairs are consumed from left to right, two characters at a time: "%VX" gives "@" and a
    // plain X, although "%X" is a pair of its own. A shift character with no partner, as in "AB$",
    // and "/M" stay as printed. The message is converted as well as the text.
    struct Case { std::string data; std::string text; };
    // Rendered as plain Code 39 so the pairs are exactly what is printed.
    const Case cases[] = {
        {"+A", "a"}, {"%U", std::string(1, '\0')}, {"%T", "\x7f"}, {"%X", "\x7f"}, {"AB$", "AB$"},
        {"$M$J", "\r\n"}, {"/A/Z", "!:"}, {"%VX", "@X"}, {"+H+E+L+L+O", "hello"}, {"/M", "/M"},
    };
    for (const Case& c : cases) {
        Read r = Decode(qvtest::ToStrips(Runs(BARCODE_CODE39, c.data)), Settings(false, true, true));
        ASSERT_EQ(r.rc, 0) << c.data;
        EXPECT_EQ(r.message, c.text) << c.data;
        EXPECT_EQ(r.text, c.text) << c.data;
    }
    // libzint's full ASCII symbols of arbitrary text.
    const std::string texts[] = {"Hello, World!", "a\tb\r\n", "~{}|`@[]^_", std::string("nul\0", 4)};
    // This direction leaves the choice of pairs to libzint, so it tests that the decoder undoes
    // them, whatever they are. The explicit length in the last string keeps its zero byte.
    for (const std::string& t : texts) {
        for (int reversed = 0; reversed < 2; ++reversed) {
            WidthOptions options;
            options.reversed = reversed != 0;
            Read r = Decode(qvtest::ToStrips(Runs(BARCODE_EXCODE39, t), options), Settings(false, true, true));
            ASSERT_EQ(r.rc, 0) << t;
            EXPECT_EQ(r.message, t);
        }
    }
}

TEST(Code39, FullAsciiLeavesTheCheckCharacterAlone) {
    // "Z%" has the check character Y: "%Y" must not become DEL.
    std::vector<int> runs = Runs(BARCODE_CODE39, "Z%", 1);
    // Z is 35 and % is 42, 77 in all, and 77 mod 43 is 34, the value of Y. The check character has
    // to be set aside before pairs are converted, or the last data character would join with it.
    Read r = Decode(qvtest::ToStrips(runs), Settings(true, true, true, true));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "Z%Y");
    EXPECT_EQ(r.text, "]A5Z%Y");
    r = Decode(qvtest::ToStrips(runs), Settings(true, false, true, true));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "]A7Z%");
    // Full ASCII text with its check from libzint: the pairs convert, the check stays.
    std::vector<int> ext = Runs(BARCODE_EXCODE39, "ab", 1);
    r = Decode(qvtest::ToStrips(ext), Settings(true, false, true));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "ab");
    // "ab" is printed as the four characters +A+B plus a check. Conversion shrinks the data to two
    // bytes and the check makes three.
    ASSERT_EQ(r.message.size(), 3u);
    EXPECT_EQ(r.message.substr(0, 2), "ab");
}

TEST(Code39, IdentifierModifiers) {
    struct Case { bool f, v, t; char modifier; };
    const Case cases[] = {
        {false, false, false, '0'}, {false, false, true, '0'}, {false, true, true, '1'}, {false, true, false, '3'},
        {true, false, false, '4'},  {true, false, true, '4'},  {true, true, true, '5'},  {true, true, false, '7'},
    };
    std::vector<int> runs = Runs(BARCODE_CODE39, "AB", 1);  // check character: (10 + 11) = 21 "L"
    // The digit is a sum: 1 for a verified check, 2 more when it is then dropped, and 4 for full
    // ASCII. Verified, dropped and full ASCII give 1 + 2 + 4 = 7. Without verification the
    // transmit option changes nothing.
    for (const Case& c : cases) {
        Read r = Decode(qvtest::ToStrips(runs), Settings(c.v, c.t, c.f, true));
        ASSERT_EQ(r.rc, 0);
        // L disappears only when it was verified and is not transmitted; unverified it counts as
        // data.
        std::string expected = std::string("]A") + c.modifier + (c.v && !c.t ? "AB" : "ABL");
        EXPECT_EQ(r.text, expected);
    }
}

TEST(Code39, StartAndStopInTheText) {
    DECODESETTINGS s;
    s.transmitStartStop = 1;
    s.linearAimPrefix = 1;
    Read r = Decode(qvtest::ToStrips(Runs(BARCODE_CODE39, "ABC")), s);
    ASSERT_EQ(r.rc, 0);
    // The asterisks go inside the identifier and only into the text; the message stays bare.
    EXPECT_EQ(r.text, "]A0*ABC*");
    EXPECT_EQ(r.message, "ABC");
}

TEST(Code39, StripCountsAndTrailingStrips) {
    std::vector<int> runs = Runs(BARCODE_CODE39, "A");  // 3 characters: 29 strips
    ASSERT_EQ(runs.size(), 29u);
    EXPECT_EQ(Decode(qvtest::ToStrips(runs)).rc, 0);
    // 29 strips are three characters of nine elements and two gaps. Without the last bar the stop
    // character is incomplete.
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(runs.begin(), runs.end() - 1))).rc, 1);
    WidthOptions four;
    four.after = {6, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, four)).rc, 0);
    WidthOptions five;
    // The fifth strip behind the symbol turns 0 into 1010, which differs from the 1 for a list
    // where nothing reads.
    five.after = {6, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, five)).rc, 1010);
    // Only start and stop: no data character, nothing reads.
    std::vector<int> empty(runs.begin(), runs.begin() + 10);
    // The first ten strips are the start character and its gap, the last nine the stop character,
    // so the two join up as in a real symbol.
    empty.insert(empty.end(), runs.end() - 9, runs.end());
    WidthOptions pad;
    // Ten strips bring the 19 up to 29, the count that read above, so the list is not refused for
    // being short.
    pad.after = {6, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(empty, pad)).rc, 1);
    // An odd offset needs everyOffset.
    WidthOptions odd;
    odd.before = {9};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, odd)).rc, 1);
    Read r = Decode(qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    // The leading strip holds index 0, so the symbol starts at 1, an offset the default search
    // steps over.
    EXPECT_EQ(r.first, 1u);
}

TEST(Code39, LengthLimitsCountTheCheckCharacter) {
    std::vector<int> runs = Runs(BARCODE_CODE39, "ABC", 1);  // four characters with the check
    struct Case { uint32_t min, max; int rc; };
    const Case cases[] = {{4, 4, 0}, {1, 3, 1}, {5, 50, 1}};
    for (const Case& c : cases) {
        // The check is verified and then dropped, so the text has three characters, yet the limits
        // see four: a maximum of 3 refuses the symbol. The failure code is the general 1.
        DECODESETTINGS s = Settings(true, false);
        s.code39MinLength = c.min;
        s.code39MaxLength = c.max;
        EXPECT_EQ(Decode(qvtest::ToStrips(runs), s).rc, c.rc) << c.min << ".." << c.max;
    }
}

TEST(Code39, TooManyNearMatchesFail) {
    std::vector<int> runs = Ratio3(Runs(BARCODE_CODE39, "ABCDE"));
    // Widen one narrow space of each of the first k data characters just past the limit
    // (characters start at strip 10, 20, ...): each then reads only by the near-match fallback.
    auto damaged = [&](int k) {
        // A fresh copy on each call, so damage does not add up between damaged(2) and damaged(3).
        std::vector<int> d = runs;
        for (int c = 1; c <= k; ++c) {
            int base = 10 * c;
            // Odd positions within a character are its spaces. Letters have one wide space among
            // four, so a narrow one is found, and the break limits the damage to one element per
            // character.
            for (int e = 1; e < 9; e += 2) {
                if (d[base + e] == 1) {
                    d[base + e] = 2;
                    break;
                }
            }
        }
        return d;
    };
    Read two = Decode(qvtest::ToStrips(damaged(2)));
    ASSERT_EQ(two.rc, 0);
    EXPECT_EQ(two.text, "ABCDE");
    // Two near matches in a symbol are accepted and a third makes the whole read fail, although
    // each character alone could still be matched.
    EXPECT_EQ(Decode(qvtest::ToStrips(damaged(3))).rc, 1);
}

TEST(Code39, GarbageNeverCrashes) {
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // 25 to 104 strips, so the lists lie on both sides of the 29 that the shortest symbol
        // needs.
        for (int i = 0; i < 25 + int(seed % 80); ++i) {
            x = x * 1103515245u + 12345u;
            runs.push_back((x >> 16) % 3 == 0 ? 3 : 1);
        }
        // The seed also varies the options: even seeds verify the check and try odd offsets,
        // multiples of 3 convert full ASCII, and multiples of 5 pass limits of 6 pixels, midway
        // between narrow 3 and wide 9.
        Read r = Decode(qvtest::ToStrips(runs), Settings(seed % 2 == 0, true, seed % 3 == 0), seed % 2 == 0,
                        seed % 5 ? 0 : 6, seed % 5 ? 0 : 6);
        if (r.rc == 0) {
            EXPECT_LT(r.last, runs.size());
        }
    }
}

}  // namespace
