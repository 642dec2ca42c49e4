// QR Code data segments and the result text: hand-built bit streams and libzint symbols.
#include <gtest/gtest.h>

#include <random>

#include "QRMatrix.h"

namespace {

// The decoder on its own rig, loaded with a version's parameters.
struct Fixture : qvtest::FamilyRig<CQRCodeDecoder> {
    // Versions 1 to 40 are QR Code; the tests below use 41 to 44 for Micro QR M1 to M4. The
    // version must be set before parsing because it decides the width of the count fields.
    explicit Fixture(int version = 1) { qrtest::CopyParams(dec, version); }
};

// A bit stream written as groups of (value, width), most significant bit first.
struct Bits {
    std::string s;
    // Bits of the value above the width are dropped without notice, so a group has to fit its
    // width: put(5, 4) appends 0101. Returning the object lets a whole stream be chained in
    // reading order.
    Bits& put(unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) s.push_back(((value >> i) & 1) ? '1' : '0');
        return *this;
    }
    Bits& bytes(const std::string& b) {
        for (unsigned char c : b) put(c, 8);
        return *this;
    }
};

// Packs the text of 0s and 1s into groups of eight bits, the last of which may be shorter: 45 bits
// become five full bytes and one group of 5. No padding is added, because the tests of cut-off
// streams depend on the exact length.
void Load(CQRCodeDecoder& d, const Bits& b) {
    d.dataBits.Clear();
    for (size_t i = 0; i < b.s.size(); i += 8) {
        unsigned v = 0;
        int n = 0;
        for (size_t k = i; k < b.s.size() && k < i + 8; ++k, ++n) v = (v << 1) | (b.s[k] == '1');
        d.dataBits.AppendBits(static_cast<unsigned char>(v), static_cast<unsigned char>(n));
    }
    ASSERT_EQ(d.DataBitCount(), b.s.size());
}

// The text as a caller would see it: the symbology identifier, where one applies, followed by the
// message.
std::string Text(const CQRCodeDecoder& d) {
    bdstring t;
    d.AddSymbologyId(t);
    return std::string(t.begin(), t.end());
}

// Takes a libzint symbol from its modules to the message without any image search. ASSERT macros
// need a void function, so a failed render is recorded with EXPECT and reported by returning
// false.
bool DecodeRendered(CQRCodeDecoder& d, const std::string& data, qrtest::RenderOptions o) {
    const qrtest::Matrix m = qrtest::Render(data, o);
    EXPECT_GT(m.size, 0) << m.error;
    if (m.size == 0) return false;
    qrtest::Load(d, m);
    return d.DecodeSampledModules(false);
}

}  // namespace

TEST(QRSegments, NumericGroupsOfTenSevenAndFourBits) {
    Fixture f;
    Bits b;
    // Mode 1, a count of 8 in 10 bits, then 012, 345 and 67. The group 012 is stored as the number
    // 12, so its leading zero has to come back from the group's length of three digits.
    b.put(1, 4).put(8, 10).put(12, 10).put(345, 10).put(67, 7).put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "01234567");
    Bits c;
    c.put(1, 4).put(4, 10).put(999, 10).put(7, 4);
    // The same decoder parses a second stream. Expecting just the new digits also checks that
    // DecodeSegments drops the message of the previous run.
    Load(f.dec, c);
    ASSERT_TRUE(f.dec.DecodeSegments());  // ends with fewer than 5 bits left: no terminator read
    EXPECT_EQ(qrtest::Message(f.dec), "9997");

    // A 10-bit group above 999 is written as the first three of its four digits.
    Bits d;
    d.put(1, 4).put(3, 10).put(1023, 10).put(0, 4);
    Load(f.dec, d);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "102");

    Fixture g;
    qrtest::RenderOptions o;
    o.version = 1;
    ASSERT_TRUE(DecodeRendered(g.dec, "01234567", o));
    EXPECT_EQ(qrtest::Message(g.dec), "01234567");
}

TEST(QRSegments, AlphanumericPairsAndSingle) {
    Fixture f;
    Bits b;
    // A pair is stored as first * 45 + second in 11 bits: A is 10 and C is 12, giving 462; the
    // minus sign is 41 and 4 is 4, giving 1849. The odd fifth character stands alone in 6 bits.
    b.put(2, 4).put(5, 9).put(10 * 45 + 12, 11).put(41 * 45 + 4, 11).put(2, 6).put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "AC-42");
    for (unsigned v = 0; v < 45; ++v)
        EXPECT_EQ(CQRCodeDecoder::AlphanumericChar(v), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[v]);
    // Six bits can hold 45 to 63, which stand for no character; the function answers 0 for the two
    // ends of that range.
    EXPECT_EQ(CQRCodeDecoder::AlphanumericChar(45), 0);
    EXPECT_EQ(CQRCodeDecoder::AlphanumericChar(63), 0);
}

TEST(QRSegments, KanjiToShiftJis) {
    Fixture f;
    Bits b;
    // A Kanji value is high * 192 + low. Adding 0x8140 to the byte pair 0x121F gives 0x935F; the
    // pair 0x236A lies in the upper range, so 0xC140 is added instead and gives 0xE4AA.
    b.put(8, 4).put(2, 8).put(0x12 * 192 + 0x1F, 13).put(0x23 * 192 + 0x6A, 13).put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "\x93\x5F\xE4\xAA");

    Fixture g;
    qrtest::RenderOptions o;
    o.inputMode = UNICODE_MODE;
    ASSERT_TRUE(DecodeRendered(g.dec, "\xE7\x82\xB9\xE8\x8C\x97", o));  // the two characters in UTF-8
    // The message holds Shift JIS bytes even though the text was given to libzint in UTF-8.
    EXPECT_EQ(qrtest::Message(g.dec), "\x93\x5F\xE4\xAA");
}

TEST(QRSegments, EciDesignatorsInTheirThreeForms) {
    struct Case {
        unsigned bits, width;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {3, 8, true, "\\000003abc"},                      // one byte: 0vvvvvvv
        {0x8000u | 1000, 16, true, "\\001000abc"},       // two bytes: 10 + 14 bits
        {0xC00000u | 100000, 24, true, "\\100000abc"},   // three bytes: 110 + 21 bits
        {0xC00000u | 999999, 24, true, "\\999999abc"},
        {0xC00000u | 1000000, 24, false, ""},             // above 999999
        {0xE00000u, 24, false, ""},                       // 111 is no designator
        {0x8000u | 3, 16, true, "\\000003abc"},          // a small value in the two-byte form
    };
    for (const Case& c : cases) {
        Fixture f;
        Bits b;
        // Each designator is followed by a byte segment of three characters, so a designator read
        // with the wrong length would also spoil the text after it.
        b.put(7, 4).put(c.bits, static_cast<int>(c.width)).put(4, 4).put(3, 8).bytes("abc").put(0, 4);
        Load(f.dec, b);
        ASSERT_EQ(f.dec.DecodeSegments(), c.ok) << c.message;
        if (!c.ok) continue;
        EXPECT_EQ(qrtest::Message(f.dec), c.message);
        EXPECT_EQ(f.dec.eciSeen, 1);
        EXPECT_EQ(Text(f.dec), std::string("]Q2") + c.message);
    }
    // libzint's designators for the same values.
    for (int eci : {3, 1000, 100000, 999999}) {
        Fixture f;
        qrtest::RenderOptions o;
        o.eci = eci;
        ASSERT_TRUE(DecodeRendered(f.dec, "abc", o)) << eci;
        char expected[16];
        // The designator is written with six digits whatever its size: 3 becomes 000003, while
        // 100000 stays as it is.
        std::snprintf(expected, sizeof expected, "\\%06dabc", eci);
        EXPECT_EQ(qrtest::Message(f.dec), expected);
    }
}

TEST(QRSegments, EciDesignatorMustLeaveBitsAfterIt) {
    Fixture f;
    Bits b;
    b.put(7, 4).put(0x8000u | 1000, 16);  // ends right after the designator
    Load(f.dec, b);
    EXPECT_FALSE(f.dec.DecodeSegments());
    Bits c;
    // 0xC0 starts with 110 and so announces 24 bits, but 12 are left.
    c.put(7, 4).put(0xC0, 8).put(0, 4);  // a three-byte designator cut short
    Load(f.dec, c);
    EXPECT_FALSE(f.dec.DecodeSegments());
}

TEST(QRSegments, BackslashIsDoubledOnlyAfterAnEci) {
    Fixture f;
    qrtest::RenderOptions o;
    o.eci = 3;
    ASSERT_TRUE(DecodeRendered(f.dec, "a\\b", o));
    // The single backslash introduces the ECI number and the doubled one is data, so a reader of
    // the text can tell them apart.
    EXPECT_EQ(qrtest::Message(f.dec), "\\000003a\\\\b");
    Fixture g;
    ASSERT_TRUE(DecodeRendered(g.dec, "a\\b", qrtest::RenderOptions()));
    EXPECT_EQ(qrtest::Message(g.dec), "a\\b");
    EXPECT_EQ(g.dec.eciSeen, 0);
}

TEST(QRSegments, Fnc1FirstRewritesPercentInAlphanumericData) {
    // 01%20%% with FNC1 in first position gives 01 GS 20 %.
    Fixture f;
    Bits b;
    // Mode 5 is FNC1 in first position and carries no data of its own; the alphanumeric segment
    // with 7 characters follows directly.
    b.put(5, 4).put(2, 4).put(7, 9);
    const char* chars = "01%20%%";
    // A character's value is its position in this string, so the percent sign is 38. Characters
    // outside the set must not be passed, since find would then return npos.
    auto val = [](char c) -> unsigned {
        return static_cast<unsigned>(std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:").find(c));
    };
    // The characters are grouped as 01, %2, 0% and a single %. The doubled percent sign is
    // therefore split between the last pair and the 6-bit group, and the rewriting has to
    // recognise it across that border.
    b.put(val(chars[0]) * 45 + val(chars[1]), 11).put(val(chars[2]) * 45 + val(chars[3]), 11);
    b.put(val(chars[4]) * 45 + val(chars[5]), 11).put(val(chars[6]), 6).put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    // The literal is split after \x1D because a hex escape would otherwise take in the digits 20
    // as well.
    EXPECT_EQ(qrtest::Message(f.dec), "01\x1D" "20%");
    EXPECT_EQ(f.dec.fnc1Mode, 1);
    EXPECT_EQ(Text(f.dec), "]Q301\x1D" "20%");

    // A percent sign at the end of an alphanumeric segment is a separator too.
    Bits c;
    c.put(5, 4).put(2, 4).put(2, 9).put(val('A') * 45 + val('%'), 11).put(0, 4);
    Load(f.dec, c);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "A\x1D");
}

TEST(QRSegments, Gs1SymbolsFromLibzint) {
    struct Case {
        const char* input;
        const char* message;
    };
    // libzint writes "%" of byte segments as it is: only alphanumeric data is rewritten.
    const Case cases[] = {
        {"[91]AB%C", "91AB%C"},
        {"[91]a%b", "91a%b"},
        {"[01]09501101530003[10]AB12", "010950110153000310AB12"},
        {"[10]12A[21]xyz%", "1012A\x1D" "21xyz%"},
    };
    // The brackets only mark application identifiers for libzint and do not reach the message.
    // Identifier 01 has a fixed length, so 10 follows it directly; 10 has a variable length, so a
    // GS separates it from 21.
    for (const Case& c : cases) {
        Fixture f;
        qrtest::RenderOptions o;
        o.inputMode = GS1_MODE;
        ASSERT_TRUE(DecodeRendered(f.dec, c.input, o)) << c.input;
        EXPECT_EQ(qrtest::Message(f.dec), c.message) << c.input;
        EXPECT_EQ(f.dec.fnc1Mode, 1);
        EXPECT_EQ(Text(f.dec), std::string("]Q3") + c.message);
    }
}

TEST(QRSegments, Fnc1SecondSkipsTheApplicationIndicator) {
    Fixture f;
    Bits b;
    // Mode 9 is FNC1 in second position, followed by an 8-bit application indicator, here 37. It
    // must be consumed, or its bits would be taken for the next mode.
    b.put(9, 4).put(37, 8).put(4, 4).put(2, 8).bytes("x%").put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(f.dec.fnc1Mode, 2);
    EXPECT_EQ(qrtest::Message(f.dec), "x%");
    EXPECT_EQ(Text(f.dec), "]Q5x%");
}

TEST(QRSegments, StructuredAppendHeaderIsSkipped) {
    Fixture f;
    qrtest::RenderOptions o;
    o.structIndex = 2;
    o.structCount = 3;
    ASSERT_TRUE(DecodeRendered(f.dec, "PART TWO", o));
    EXPECT_EQ(qrtest::Message(f.dec), "PART TWO");
    EXPECT_EQ(Text(f.dec), "PART TWO");
    Bits b;
    // After mode 3 come 16 bits: the symbol's position and the total, then a parity byte. The
    // numeric segment behind them decodes only if exactly that many bits are skipped.
    b.put(3, 4).put(0x12, 8).put(0xAB, 8).put(1, 4).put(1, 10).put(7, 4).put(0, 4);
    Load(f.dec, b);
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "7");
}

TEST(QRSegments, SymbologyIdentifierTable) {
    struct Case {
        unsigned char eci, fnc1, aim;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 0, "]Q4M"}, {1, 2, 0, "]Q6M"}, {1, 0, 0, "]Q2M"}, {0, 1, 0, "]Q3M"}, {0, 2, 0, "]Q5M"},
        {0, 0, 0, "M"},    {0, 0, 1, "]Q1M"}, {1, 1, 1, "]Q4M"}, {0, 2, 1, "]Q5M"}, {1, 0, 1, "]Q2M"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The state that parsing would leave is set by hand, so this checks the prefix choice
        // alone. qrAimPrefix matters only without ECI and FNC1, where it adds ]Q1; the other
        // combinations give the same prefix with it on or off.
        f.settings.qrAimPrefix = c.aim;
        f.dec.message.Add('M');
        f.dec.eciSeen = c.eci;
        f.dec.fnc1Mode = c.fnc1;
        EXPECT_EQ(Text(f.dec), c.text);
    }
}

TEST(QRSegments, CountsAndGroupsPastTheEndFail) {
    struct Case {
        Bits bits;
        const char* what;
    };
    std::vector<Case> cases;
    cases.push_back({Bits().put(4, 4).put(255, 8).bytes("abc"), "byte count past the end"});
    cases.push_back({Bits().put(4, 4).put(2, 8).bytes("a"), "second byte missing"});
    // Seven digits need groups of 10, 10 and 4 bits, and 3 bits remain for the last. The next two
    // cases are likewise one bit short: 5 of 6 and 12 of 13.
    cases.push_back({Bits().put(1, 4).put(7, 10).put(123, 10).put(456, 10).put(0, 3), "last digit missing"});
    cases.push_back({Bits().put(2, 4).put(3, 9).put(100, 11).put(0, 5), "last character cut"});
    cases.push_back({Bits().put(8, 4).put(2, 8).put(100, 13).put(0, 12), "Kanji cut"});
    cases.push_back({Bits().put(4, 4).put(0, 4), "count itself cut"});
    cases.push_back({Bits().put(6, 4).put(0, 8), "mode 0110"});
    cases.push_back({Bits().put(0xB, 4).put(0, 8), "mode 1011"});
    cases.push_back({Bits().put(1, 4).put(1, 10), "count with nothing after it"});
    for (const Case& c : cases) {
        Fixture f;
        Load(f.dec, c.bits);
        EXPECT_FALSE(f.dec.DecodeSegments()) << c.what;
    }
    // A zero byte count is an empty segment.
    Fixture f;
    // The numeric segment after the empty one shows that parsing goes on instead of ending at the
    // zero count.
    Load(f.dec, Bits().put(4, 4).put(0, 8).put(1, 4).put(1, 10).put(5, 4).put(0, 4));
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "5");
}

TEST(QRSegments, CountWidthsFollowTheVersion) {
    // Byte count of 16 bits from version 10 on; numeric 12 and 14 bits.
    Fixture f(10);
    // With the 8-bit byte count of version 1, the upper half of this count would read as 0 and the
    // rest of the stream would be misaligned.
    Load(f.dec, Bits().put(4, 4).put(2, 16).bytes("hi").put(1, 4).put(2, 12).put(42, 7).put(0, 4));
    ASSERT_TRUE(f.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(f.dec), "hi42");
    Fixture g(27);
    Load(g.dec, Bits().put(1, 4).put(1, 14).put(9, 4).put(2, 4).put(1, 13).put(44, 6).put(0, 4));
    ASSERT_TRUE(g.dec.DecodeSegments());
    EXPECT_EQ(qrtest::Message(g.dec), "9:");
    // Micro QR M1 has no alphanumeric mode.
    Fixture m(41);
    EXPECT_EQ(m.dec.CharacterCountBits(QRSEG_NUMERIC), 3);
    // A width of 0 means that the version lacks the mode.
    EXPECT_EQ(m.dec.CharacterCountBits(QRSEG_ALPHANUMERIC), 0);
    EXPECT_EQ(m.dec.CharacterCountBits(QRSEG_BYTE), 0);
    Fixture m3(43);
    EXPECT_EQ(m3.dec.CharacterCountBits(QRSEG_KANJI), 3);
    Fixture m4(44);
    EXPECT_EQ(m4.dec.CharacterCountBits(QRSEG_BYTE), 5);
}

TEST(QRSegments, MixedSegmentsFromLibzint) {
    const char* inputs[] = {"HELLO 12345678901234 hello", "0123456789012345678901234567890123456789",
                            "lower UPPER 0042 \x01\x02\xFF", "%%%"};
    for (const char* in : inputs) {
        // One version from each class of count widths: 1 to 9, 10 to 26 and 27 to 40.
        for (int v : {2, 12, 30}) {
            Fixture f;
            qrtest::RenderOptions o;
            o.version = v;
            ASSERT_TRUE(DecodeRendered(f.dec, in, o)) << in << " " << v;
            EXPECT_EQ(qrtest::Message(f.dec), in);
            // Without FNC1 the percent signs of the last input must stay as they are, neither
            // paired up nor turned into separators.
            EXPECT_EQ(f.dec.fnc1Mode, 0);
            EXPECT_EQ(Text(f.dec), in);
        }
    }
}

TEST(QRSegments, RandomStreamsNeverReadPastTheEnd) {
    // Arbitrary corrected data for every count-width class, QR and Micro QR: each parse
    // ends (true or false) inside the stream; the sanitizer build checks the reads.
    std::mt19937 rng(2024);
    // The QR versions sit on both sides of each change in count width, 9 and 10, 26 and 27, and at
    // the ends of the range.
    for (int version : {1, 9, 10, 26, 27, 40, 41, 42, 43, 44}) {
        for (int n = 0; n < 2000; ++n) {
            Fixture f(version);
            // Lengths run from 0 to 39 bytes, so the empty stream is tried too.
            const int bytes = static_cast<int>(rng() % 40);
            f.dec.dataBits.Clear();
            for (int i = 0; i < bytes; ++i) f.dec.dataBits.AppendBits(static_cast<unsigned char>(rng()), 8);
            // Bias the first mode towards the interesting ones.
            if (bytes && version <= 40 && (rng() & 1)) {
                const unsigned char modes[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x70, 0x80, 0x90};
                // Only the upper four bits, the mode indicator, are replaced; the lower four stay
                // random and begin the count or header. Micro QR is left out because its mode
                // indicators have other widths.
                f.dec.dataBits.data[0] = static_cast<unsigned char>((f.dec.dataBits.data[0] & 0x0F) | modes[rng() % 8]);
            }
            const bool ok = version <= 40 ? f.dec.DecodeSegments() : f.dec.DecodeMicroSegments();
            if (ok) {
                bdstring t;
                f.dec.AddSymbologyId(t);
                // The identifier can only add to the message, so the text is never shorter.
                EXPECT_GE(t.count, f.dec.message.count);
            }
        }
    }
}
