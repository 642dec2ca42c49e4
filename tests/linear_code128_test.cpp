// Code 128 read from bar and space widths: libzint symbols in both directions, and
// hand-built value sequences for the code-set, FNC and limit rules.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "Code128.h"
#include "SymbolRead.h"
#include "WidthList.h"

namespace {

using qvtest::WidthOptions;

// Symbol patterns by value, bar first, as the standard gives them.
const char* const kPatterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};

// Runs of a symbol: the values start with the start character; the check and stop are added.
std::vector<int> SymbolRuns(const std::vector<int>& values, int checkDelta = 0) {
    int sum = values[0];
    for (size_t i = 1; i < values.size(); ++i) sum += int(i) * values[i];
    std::string digits;
    for (int v : values) digits += kPatterns[v];
    digits += kPatterns[(sum + checkDelta) % 103];
    digits += "2331112";
    return qvtest::RunsFromDigits(digits);
}

struct Read : qvtest::SymbolRead {
    int fnc1 = -1;
};

Read Decode(const bdvector<STRIPDESCR>& strips, DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false) {
    CDecodeCode128 decoder;
    Read r;
    static_cast<qvtest::SymbolRead&>(r) = qvtest::ReadStrips(decoder, strips, settings, everyOffset);
    if (r.rc == 0) r.fnc1 = decoder.fnc1Position;
    return r;
}

TEST(Code128, PatternsAgreeWithRenderedSymbols) {
    // Every value 0-95 of set B appears in the printable characters; zint's first symbol
    // after Start B is the character's value.
    for (int c = 32; c < 127; ++c) {
        qvtest::ZintSymbol s = qvtest::EncodeRow(BARCODE_CODE128, std::string(1, char(c)));
        ASSERT_TRUE(s.error.empty());
        std::vector<int> runs = qvtest::RunLengths(s.modules);
        ASSERT_GE(runs.size(), 12u);
        std::string digits;
        for (int k = 6; k < 12; ++k) digits += char('0' + runs[k]);
        int value = c - 32;
        EXPECT_EQ(digits, kPatterns[value]) << "value " << value;
    }
}

TEST(Code128, ReadsLibzintSymbolsBothWaysAndWithJitter) {
    const std::string cases[] = {
        "A", "Hello, World!", "1234567890", "0123456789012345678", "abc\tdef", "Code 128 mixed 42 cases",
        std::string("ctl\x01\x1f", 5), "\xe9t\xe9", "x\xff\x80y", "99887766554433", "A1B2C3", "a1",
    };
    for (const std::string& data : cases) {
        qvtest::ZintSymbol symbol = qvtest::EncodeRow(BARCODE_CODE128, data);
        ASSERT_TRUE(symbol.error.empty()) << symbol.error;
        std::vector<int> runs = qvtest::RunLengths(symbol.modules);
        for (int reversed = 0; reversed < 2; ++reversed) {
            for (unsigned seed = 0; seed < 4; ++seed) {
                WidthOptions options;
                options.reversed = reversed != 0;
                options.moduleWidth = 2.0 + seed * 0.7;
                options.jitter = seed ? 0.35 : 0.0;
                options.barGrowth = seed == 2 ? 0.6 : 0.0;
                options.seed = seed + 1;
                Read r = Decode(qvtest::ToStrips(runs, options));
                ASSERT_EQ(r.rc, 0) << data << " reversed " << reversed << " seed " << seed;
                EXPECT_EQ(r.message, data);
                EXPECT_EQ(r.text, data);
                EXPECT_EQ(r.direction, reversed ? 0 : 1);
                EXPECT_EQ(r.first, 0u);
                EXPECT_EQ(r.last, uint32_t(runs.size() - 1));
            }
        }
    }
}

TEST(Code128, ShiftTakesOneCharacterFromTheOtherSet) {
    // Start B "abc" SHIFT 65(set A: SOH) "def": "abc\x01def".
    std::vector<int> values = {104, 65, 66, 67, 98, 65, 68, 69, 70};
    Read r = Decode(qvtest::ToStrips(SymbolRuns(values)));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, std::string("abc\x01" "def"));
    // And libzint's own rendering of the same text, whatever sets it chooses.
    std::string data("abc\x01" "def");
    Read z = Decode(qvtest::SymbolStrips(BARCODE_CODE128, data));
    ASSERT_EQ(z.rc, 0);
    EXPECT_EQ(z.message, data);
    // Start A "AB" SHIFT 'a'(65 in set B) "C".
    Read a = Decode(qvtest::ToStrips(SymbolRuns({103, 33, 34, 98, 65, 35})));
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.message, "ABaC");
}

TEST(Code128, Fnc1PositionsAndIdentifier) {
    DECODESETTINGS aim;
    aim.linearAimPrefix = 1;
    struct Case { std::vector<int> values; int fnc1; std::string message; };
    const Case cases[] = {
        {{105, 102, 1}, 1, "01"},                  // Start C, FNC1, "01"
        {{103, 33, 102, 34}, 2, "AB"},             // Start A, "A", FNC1, "B"
        {{105, 12, 102, 34}, 0, "12\x1d" "34"},   // Start C, "12", FNC1: GS
        {{104, 33, 34, 102, 35}, 0, "AB\x1d" "C"},
        {{104, 99, 102, 12}, 1, "12"},             // set C counts the bytes made so far: none
    };
    for (const Case& c : cases) {
        Read r = Decode(qvtest::ToStrips(SymbolRuns(c.values)), aim);
        ASSERT_EQ(r.rc, 0) << c.message;
        EXPECT_EQ(r.fnc1, c.fnc1) << c.message;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.text, std::string("]C") + char('0' + c.fnc1) + c.message);
    }
    // Without the option the text is the message alone.
    Read plain = Decode(qvtest::ToStrips(SymbolRuns({105, 102, 1})));
    EXPECT_EQ(plain.text, "01");
    // GS1-128 from libzint: FNC1 first, GS between variable-length fields.
    Read gs1 = Decode(qvtest::SymbolStrips(BARCODE_GS1_128, "[10]AB12[01]12345678901231"), aim);
    ASSERT_EQ(gs1.rc, 0);
    EXPECT_EQ(gs1.text, "]C110AB12\x1d" "0112345678901231");
}

TEST(Code128, Fnc4SingleAndLatched) {
    // Set B: FNC4 FNC4 "A" FNC4 "B" -> 0xC1 "B" (the single FNC4 cancels the latch once).
    Read r = Decode(qvtest::ToStrips(SymbolRuns({104, 100, 100, 33, 100, 34})));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "\xc1" "B");
    // Set A: FNC4 is 101; a single one shifts the next byte only; digits of set C never change.
    Read a = Decode(qvtest::ToStrips(SymbolRuns({103, 101, 33, 34, 99, 12})));
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.message, "\xc1" "B12");
    Read l = Decode(qvtest::ToStrips(SymbolRuns({104, 100, 100, 33, 99, 12, 100, 34})));
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.message, "\xc1" "12\xc2");
}

TEST(Code128, StripCountAndTrailingStrips) {
    std::vector<int> runs = SymbolRuns({104, 33});  // start, data, check, stop: 25 strips
    ASSERT_EQ(runs.size(), 25u);
    EXPECT_EQ(Decode(qvtest::ToStrips(runs)).rc, 0);
    // 24 strips or fewer: 1002 whatever they hold.
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(runs.begin(), runs.begin() + 24))).rc, 1002);
    WidthOptions four;
    four.after = {5, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, four)).rc, 0);
    WidthOptions five;
    five.after = {5, 1, 1, 1, 1};
    EXPECT_EQ(Decode(qvtest::ToStrips(runs, five)).rc, 1010);
    // The stop's final bar missing: the end lies beyond the list.
    std::vector<int> longer = SymbolRuns({104, 33, 34, 35});
    EXPECT_EQ(Decode(qvtest::ToStrips(std::vector<int>(longer.begin(), longer.end() - 1))).rc, 1010);
}

TEST(Code128, ReversedSymbolPositions) {
    std::vector<int> runs = SymbolRuns({104, 33, 34, 35, 36});
    WidthOptions options;
    options.reversed = true;
    options.before = {3, 7};  // a stray bar and space: the stop's final bar at strip 2
    options.after = {6};
    Read r = Decode(qvtest::ToStrips(runs, options));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.message, "ABCD");
    EXPECT_EQ(r.direction, 0);
    EXPECT_EQ(r.first, 2u);
    EXPECT_EQ(r.last, uint32_t(2 + runs.size() - 1));
}

TEST(Code128, OddOffsetsNeedEveryOffset) {
    std::vector<int> runs = SymbolRuns({104, 40, 41, 42});
    WidthOptions options;
    options.before = {9};  // the symbol's bars now lie at odd indexes
    bdvector<STRIPDESCR> strips = qvtest::ToStrips(runs, options);
    EXPECT_NE(Decode(strips).rc, 0);
    Read r = Decode(strips, DECODESETTINGS(), true);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.message, "HIJ");
}

TEST(Code128, LengthLimitsCountTheCheckCharacter) {
    bdvector<STRIPDESCR> three = qvtest::ToStrips(SymbolRuns({104, 33, 34, 35}));  // length 3 + 1
    struct Case { uint32_t min, max; int rc; };
    const Case cases[] = {{4, 4, 0}, {1, 3, 1011}, {5, 70, 1011}, {1, 70, 0}};
    for (const Case& c : cases) {
        DECODESETTINGS s;
        s.code128MinLength = c.min;
        s.code128MaxLength = c.max;
        Read r = Decode(three, s);
        EXPECT_EQ(r.rc, c.rc) << c.min << ".." << c.max;
    }
    // One data character counts as two; first and last are set before the length test.
    bdvector<STRIPDESCR> single = qvtest::ToStrips(SymbolRuns({104, 33}));
    DECODESETTINGS max1;
    max1.code128MaxLength = 1;
    CDecodeCode128 decoder;
    decoder.settings = &max1;
    uint32_t first = 99, last = 99;
    EXPECT_EQ(decoder.Decode(single, first, last, false, 0, 0), 1011);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 24u);
    DECODESETTINGS max2;
    max2.code128MaxLength = 2;
    Read ok = Decode(single, max2);
    ASSERT_EQ(ok.rc, 0);
    EXPECT_EQ(ok.message, "A");
}

TEST(Code128, WrongCheckCharacterIsRefused) {
    for (int delta = 1; delta < 5; ++delta) {
        EXPECT_NE(Decode(qvtest::ToStrips(SymbolRuns({104, 33, 34, 35, 36}, delta))).rc, 0);
        WidthOptions rev;
        rev.reversed = true;
        EXPECT_NE(Decode(qvtest::ToStrips(SymbolRuns({104, 33, 34, 35, 36}, delta), rev)).rc, 0);
    }
}

TEST(Code128, FailedWalkAfterAStartEndsTheSearch) {
    // Offset 0 holds a lone Start B followed by a wide pair; a whole symbol starts at 8.
    std::vector<int> runs = qvtest::RunsFromDigits("211214" "99");
    std::vector<int> good = SymbolRuns({104, 33, 34, 35});
    runs.insert(runs.end(), good.begin(), good.end());
    EXPECT_EQ(Decode(qvtest::ToStrips(runs)).rc, 1);
    // The same symbol at offset 2 behind a pair that reads as nothing is found.
    std::vector<int> behind = {1, 9};
    behind.insert(behind.end(), good.begin(), good.end());
    Read r = Decode(qvtest::ToStrips(behind));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.first, 2u);
}

TEST(Code128, GarbageNeverCrashes) {
    for (unsigned seed = 1; seed < 200; ++seed) {
        std::vector<int> runs = qvtest::RandomRuns(seed, 25 + int(seed % 60), 4);
        Read r = Decode(qvtest::ToStrips(runs), DECODESETTINGS(), seed % 2 == 0);
        if (r.rc == 0) {
            EXPECT_LE(r.last, uint32_t(runs.size() - 1));
        }
    }
}

}  // namespace
