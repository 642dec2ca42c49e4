// Code 93 read from bar and space widths: libzint symbols in both directions, the known
// C and K of "CODE93", the shift characters, lengths and strip counts.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Code93.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// The defaults of -1 in rc and direction mark a read that never filled them. The text, message and
// direction are set only when rc is 0, while first and last hold whatever the decoder wrote, even
// on a refusal.
struct Read {
    int rc = -1;
    std::string text, message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

// The settings come by value, so each call works on its own copy. The decoder keeps only a pointer
// to that copy, which is why the decoder stays local and its results are copied into Read before
// returning.
Read Decode(const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false) {
    CDecodeCode93 decoder;
    decoder.settings = &settings;
    Read r;
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, 0, 0);
    if (r.rc == 0) {
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
    }
    return r;
}

std::vector<int> Runs(const std::string& data) {
    qvtest::ZintSymbol s = qvtest::EncodeRow(BARCODE_CODE93, data);
    // EXPECT rather than ASSERT, because the fatal form needs a function returning void. After an
    // encoder error the caller still gets a run list, so tests that index into it check its size
    // or depend on a symbol that encodes.
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return qvtest::RunLengths(s.modules);
}

// Values of the symbols of a run list: start at 0, then six strips each.
std::string SymbolDigits(const std::vector<int>& runs, size_t symbol) {
    std::string d;
    // One digit per width, which works because a strip of this symbology stays below 10 modules.
    // The caller must make sure that the list reaches index 6 * symbol + 5.
    for (size_t k = 0; k < 6; ++k) d += char('0' + runs[6 * symbol + k]);
    return d;
}

TEST(Code93, KnownChecksOfCode93) {
    std::vector<int> runs = Runs("CODE93");
    // Start, six data, C, K, stop and its termination bar.
    ASSERT_EQ(runs.size(), 6u * 9 + 7);
    EXPECT_EQ(SymbolDigits(runs, 7), "131121");  // C = P (25)
    EXPECT_EQ(SymbolDigits(runs, 8), "222111");  // K = V (31)
    bdvector<int> values;
    // C weighs the data from the right: 3*1 + 9*2 + 14*3 + 13*4 + 24*5 + 12*6 = 307, and 307 % 47
    // = 25. K does the same with C included: 407 % 47 = 31.
    for (int v : {12, 24, 13, 14, 9, 3, 25, 31}) values.Add(v);
    EXPECT_TRUE(CDecodeCode93::VerifyChecks(values));
    // Only K changes here, so C still fits and the refusal must come from the K comparison.
    values[7] = 30;
    EXPECT_FALSE(CDecodeCode93::VerifyChecks(values));
    for (int reversed = 0; reversed < 2; ++reversed) {
        WidthOptions options;
        options.reversed = reversed != 0;
        DECODESETTINGS aim;
        aim.linearAimPrefix = 1;
        Read r = Decode(qvtest::ToStrips(runs, options), aim);
        ASSERT_EQ(r.rc, 0);
        // The message stays the bare data, while the identifier prefix appears in the text only.
        EXPECT_EQ(r.message, "CODE93");
        EXPECT_EQ(r.text, "]GCODE93");
        EXPECT_EQ(r.direction, reversed ? 0 : 1);
        EXPECT_EQ(r.first, 0u);
        // The last index is inclusive and counts the termination bar: 61 runs give 60, in both
        // directions.
        EXPECT_EQ(r.last, runs.size() - 1);
    }
}

TEST(Code93, RenderedSymbolsBothWaysWithJitter) {
    const std::string cases[] = {
        "A", "0123456789", "HELLO WORLD-. $/+%", "Code 93 lower case", "a\tb\r\n!\"#&'()*,:;<=>?@[\\]^_`{|}~",
        std::string("\x00\x01\x7f", 3), "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890",
    };
    for (const std::string& data : cases) {
        std::vector<int> runs = Runs(data);
        // Even seeds run upright and odd ones reversed. Seeds 0 and 1 have no jitter, the module
        // width climbs from 2.0 to 5.5, and bar growth cycles through 0, 0.1 and 0.2 of a module.
        for (unsigned seed = 0; seed < 8; ++seed) {
            WidthOptions options;
            options.reversed = seed % 2 == 1;
            options.moduleWidth = 2.0 + seed * 0.5;
            options.jitter = seed > 1 ? 0.15 * options.moduleWidth : 0;
            options.barGrowth = (seed % 3) * 0.1 * options.moduleWidth;
            options.seed = seed + 41;
            DECODESETTINGS longer;
            // The limit counts C and K too, so the 54 characters of the last case already need 56.
            // Shifted characters take two places each, which makes the punctuation case longer
            // still.
            longer.code93MaxLength = 100;
            Read r = Decode(qvtest::ToStrips(runs, options), longer);
            ASSERT_EQ(r.rc, 0) << data << " seed " << seed;
            EXPECT_EQ(r.message, data);
        }
    }
}

TEST(Code93, WrongCheckCharacterIsRefused) {
    std::vector<int> runs = Runs("CODE93");
    // Replace K (symbol 8) by the pattern of another value: C still right, K wrong.
    std::vector<int> badK = runs;
    std::vector<int> other = Runs("U");  // symbol 1 of this run list is U (30): 221121
    // The borrowed pattern is a valid character of 9 modules, so nothing but the check sum can
    // give the damage away.
    for (int k = 0; k < 6; ++k) badK[6 * 8 + k] = other[6 + k];
    EXPECT_EQ(Decode(qvtest::ToStrips(badK)).rc, 1);
    WidthOptions rev;
    rev.reversed = true;
    EXPECT_EQ(Decode(qvtest::ToStrips(badK, rev)).rc, 1);
    std::vector<int> badC = runs;
    // A wrong C also upsets K: with 30 in place of 25 its sum becomes 412, remainder 36, while the
    // symbol still carries 31.
    for (int k = 0; k < 6; ++k) badC[6 * 7 + k] = other[6 + k];
    EXPECT_EQ(Decode(qvtest::ToStrips(badC)).rc, 1);
}

// Symbol patterns by value (bar first, 9 modules), for symbols libzint would not write.
const char* const kPatterns[48] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141",
};

// Runs of a symbol of the given data values with their C and K, start and stop.
std::vector<int> SymbolRuns(std::vector<int> values) {
    // The order matters: C is appended first with weights up to 20, so that K, with weights up to
    // 15, covers it as well.
    for (int weights : {20, 15}) {
        int sum = 0;
        // Weights rise from 1 at the rightmost value and start again at 1 after the limit. For
        // {46, 10} C is (10*1 + 46*2) % 47 = 8 and K is (8*1 + 10*2 + 46*3) % 47 = 25.
        for (size_t i = 0; i < values.size(); ++i) sum += int((values.size() - 1 - i) % weights + 1) * values[i];
        values.push_back(sum % 47);
    }
    std::string digits = kPatterns[47];
    for (int v : values) digits += kPatterns[v];
    digits += kPatterns[47];
    digits += "1";
    return qvtest::RunsFromDigits(digits);
}

TEST(Code93, ShiftRulesOnCraftedValues) {
    struct Case { std::vector<int> values; std::string message; };
    // The literal "\x5e" stands apart from "2" because a hex escape would swallow the digit that
    // follows.
    const Case cases[] = {
        {{46, 10}, "a"},                      // (+) A
        {{44, 30}, std::string(1, '\0')},     // (%) U
        {{45, 13, 1}, "1"},                   // (/) D is not a pair: nothing
        {{45, 10, 43, 26}, "!\x11"},          // (/) A, ($) Q
        {{1, 46}, "1+"},                      // (+) as the last data character
        {{44, 23, 2}, "\x5e" "2"},            // (%) N
    };
    for (const Case& c : cases) {
        for (int reversed = 0; reversed < 2; ++reversed) {
            WidthOptions options;
            options.reversed = reversed != 0;
            Read r = Decode(qvtest::ToStrips(SymbolRuns(c.values), options));
            ASSERT_EQ(r.rc, 0) << c.message;
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST(Code93, ShiftCharacters) {
    // libzint writes lower case as (+) letter, NUL as (%) U, DEL as (%) T ...
    Read r = Decode(qvtest::ToStrips(Runs(std::string("a\0\x7f", 3))));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, std::string("a\0\x7f", 3));
}

TEST(Code93, LengthCountsBothChecks) {
    std::vector<int> one = Runs("A");  // one data character: length 3
    DECODESETTINGS s;
    s.code93MinLength = 3;
    s.code93MaxLength = 3;
    EXPECT_EQ(Decode(qvtest::ToStrips(one), s).rc, 0);
    s.code93MaxLength = 2;
    EXPECT_EQ(Decode(qvtest::ToStrips(one), s).rc, 1011);
    // Now the lower limit alone refuses: 3 is below 4 but well under 50.
    s.code93MinLength = 4;
    s.code93MaxLength = 50;
    EXPECT_EQ(Decode(qvtest::ToStrips(one), s).rc, 1011);
}

TEST(Code93, StripCountsAndTrailingStrips) {
    std::vector<int> one = Runs("A");  // 4 symbols, stop and bar: 31 strips
    ASSERT_EQ(one.size(), 31u);
    EXPECT_EQ(Decode(qvtest::ToStrips(one)).rc, 0);
    // Without the termination bar 30 strips are left, fewer than the shortest symbol needs, and
    // this has its own return code.
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(one.begin(), one.end() - 1))).rc, 1002);
    std::vector<int> runs = Runs("CODE93");
    WidthOptions four;
    // Four strips after the symbol make 65 and are tolerated. Five make 66, refused with the same
    // code as the 60 left when the termination bar is missing.
    four.after = {9, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, four)).rc, 0);
    WidthOptions five;
    five.after = {9, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, five)).rc, 1010);
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(runs.begin(), runs.end() - 1))).rc, 1010);
    WidthOptions odd;
    // One strip in front moves the start pattern to index 1, so a decoder that looks only at the
    // first strip fails and the search over every offset finds it.
    odd.before = {9};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, odd)).rc, 1);
    Read r = Decode(qvtest::ToStrips(runs, odd), DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.message, "CODE93");
}

TEST(Code93, GarbageNeverCrashes) {
    for (unsigned seed = 1; seed < 300; ++seed) {
        std::vector<int> runs;
        unsigned x = seed;
        // At least 31 strips, the size of a one-character symbol, and at most 100, so the lists
        // are not refused merely for being shorter than that.
        for (int i = 0; i < 31 + int(seed % 70); ++i) {
            // Unsigned arithmetic wraps by definition, so each seed gives the same widths on every
            // run. The next line takes higher bits because the low ones of such a generator repeat
            // quickly.
            x = x * 1103515245u + 12345u;
            runs.push_back(1 + int((x >> 16) % 4));
        }
        Read r = Decode(qvtest::ToStrips(runs), DECODESETTINGS(), seed % 2 == 0);
        if (r.rc == 0) {
            EXPECT_LT(r.last, runs.size());
        }
    }
}

}  // namespace
