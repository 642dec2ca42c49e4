// Data Matrix encodation schemes, ECI, macros and the result text: codeword vectors, the
// identifier table, backslash doubling, and libzint symbols of random strings over every
// alphabet read back through the stages after sampling.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DMMatrix.h"

namespace {

using dmtest::Fixture;
typedef std::vector<unsigned char> Bytes;

// Test-side encoders for hand-made codeword lists.
// The two codewords of a C40, Text or X12 triple.
Bytes Triple(int a, int b, int c) {
    // The value plus one is split in base 256: (2, 1, 3) gives 3200 + 40 + 3 + 1 = 3244, so
    // codewords 12 and 172. The largest regular triple (39, 39, 39) gives 64000, which is 250 and
    // 0. The first codeword therefore stays below the unlatch 254, and the hand-written pair 250,
    // 1 in the vectors stands for a first value of 40, which is out of range.
    const int v = 1600 * a + 40 * b + c + 1;
    return {static_cast<unsigned char>(v / 256), static_cast<unsigned char>(v % 256)};
}

// A Base 256 byte at codeword position k (from 1), randomised.
unsigned char Randomised(int value, int k) { return static_cast<unsigned char>((value + (149 * k) % 255 + 1) % 256); }

// EDIFACT values packed six bits each, most significant first, padded with zeros.
Bytes Edifact(const std::vector<int>& values) {
    // Four values fill three codewords exactly; other counts leave a padded last one. {1, 31} is
    // 000001 011111, which comes out as 5 and 240.
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (int v : values) {
        acc = (acc << 6) | uint32_t(v & 63);
        bits += 6;
        // At most 12 bits are pending here, because fewer than 8 remain from the previous round.
        // Older bits stay in the upper part of acc, and the cast to unsigned char drops them.
        while (bits >= 8) {
            out.push_back(static_cast<unsigned char>(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    // Moves the last 2, 4 or 6 bits to the top of the codeword, so {1} becomes 4. Without this
    // step the final value would be lost.
    if (bits) out.push_back(static_cast<unsigned char>(acc << (8 - bits)));
    return out;
}

// Joins the parts in order, so a vector can mix latches, packed values and plain ASCII codewords.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Base 256 field at data position start (the latch before it) holding bytes.
Bytes Base256(int start, const Bytes& bytes, int lengthField) {
    // The latch itself is not randomised. With start 0 it is codeword 1, the length field is
    // codeword 2 and the bytes begin at codeword 3; a wrong start would shift the randomising and
    // garble the whole field.
    Bytes out = {231};
    int k = start + 2;
    // lengthField is independent of bytes.size(), so that a vector can state 0 or a length beyond
    // the codewords present. It is written as one codeword, so a two-codeword length has to be
    // built by hand.
    out.push_back(Randomised(lengthField, k++));
    for (unsigned char b : bytes) out.push_back(Randomised(b, k++));
    return out;
}

// One hand-made decode. When ok is false the message and text are not compared, so those rows
// leave them empty.
struct Vector {
    const char* name;
    Bytes codewords;
    bool ok;
    std::string message;
    std::string text;   // with neither flag set
};

// Separate strings, because a hex escape takes in all hex digits after it: "\x1d" written directly
// before "AB" would be read as one oversized escape.
const std::string kGS = "\x1d", kRS = "\x1e", kEOT = "\x04";

// ASCII codewords are the character plus one, so 66 is A, and 130 to 229 are digit pairs, so 183
// is 53. The upper shift adds 128 to the next character: 235, 66 gives 65 + 128 = 0xC1, and it
// waits through a digit pair. The ECI rows cover the one, two and three codeword forms; 131, 11 is
// 3 * 254 + 10 + 127 = 899.
std::vector<Vector> Vectors() {
    // In the EDIFACT rows, 97, 78, 88 unpack to 24, 20, 57, 24, which is XT9X. A single codeword
    // left after such a group is read as ASCII without an unlatch: 124 gives an opening brace
    // there, although its top six bits are the unlatch value 31. With more codewords following,
    // the same 124 does unlatch, and its last two bits are skipped. The string with an explicit
    // length starts with a NUL, which would otherwise end it at once.
    return {
        {"ascii and pads", {66, 67, 129, 129}, true, "AB", "AB"},
        {"upper shift", {235, 66}, true, "\xC1", "\xC1"},
        {"upper shift kept over digits", {235, 130, 66}, true, "00\xC1", "00\xC1"},
        {"fnc1 first", {232, 49, 50}, true, "01", "]d201"},
        {"later fnc1 is GS", {232, 49, 232, 50}, true, "0" + kGS + "1", "]d20" + kGS + "1"},
        {"fnc1 second", {66, 232, 67}, true, "AB", "]d3AB"},
        {"c40 pair then ascii", {230, 89, 233}, true, "ABC", "ABC"},
        {"c40 shift 3", Cat({{230}, Triple(2, 1, 3)}), true, "a ", "a "},
        {"text shift 3", Cat({{239}, Triple(2, 1, 3)}), true, "A ", "A "},
        {"text basic", Cat({{239}, Triple(14, 39, 4), {254, 66}}), true, "az0A", "az0A"},
        {"c40 shift 2 upper", Cat({{230}, Triple(1, 30, 14)}), true, "\xC1", "\xC1"},
        {"c40 shift 2 fnc1", Cat({{230}, Triple(1, 27, 3)}), true, kGS + " ", kGS + " "},
        {"c40 shift 1", Cat({{230}, Triple(0, 31, 3)}), true, "\x1f ", "\x1f "},
        {"c40 value 40", {230, 250, 1}, false, "", ""},
        {"c40 shift 3 value 32", Cat({{230}, Triple(2, 32, 3)}), false, "", ""},
        {"text shift 3 value 39", Cat({{239}, Triple(2, 39, 3)}), false, "", ""},
        {"c40 shift 2 value 28", Cat({{230}, Triple(1, 28, 3)}), false, "", ""},
        {"c40 shift 1 value 32", Cat({{230}, Triple(0, 32, 3)}), false, "", ""},
        {"x12", Cat({{238}, Triple(0, 1, 2), Triple(3, 13, 39), {254, 66}}), true, "\r*> 9ZA", "\r*> 9ZA"},
        {"x12 value 40", {238, 250, 1}, false, "", ""},
        {"eci 26", {241, 27, 66}, true, "\\000026A", "]d4\\000026A"},
        {"eci 128", {241, 128, 2}, true, "\\000128", "]d4\\000128"},
        {"eci 899", {241, 131, 11}, true, "\\000899", "]d4\\000899"},
        {"eci 16383", {241, 192, 1, 1}, true, "\\016383", "]d4\\016383"},
        {"eci 999999", {241, 207, 63, 129}, true, "\\999999", "]d4\\999999"},
        {"eci 1048893", {241, 207, 255, 255}, true, "\\104889", "]d4\\104889"},
        {"eci with fnc1 first", {232, 241, 27}, true, "\\000026", "]d5\\000026"},
        {"eci with fnc1 second", {66, 232, 241, 27}, true, "A\\000026", "]d6A\\000026"},
        {"eci 0", {241, 0}, false, "", ""},
        {"eci 208", {241, 208, 1, 1}, false, "", ""},
        {"eci cut short", {241, 192, 1}, false, "", ""},
        {"macro 05", {236, 66, 67}, true, "[)>" + kRS + "05" + kGS + "AB" + kRS + kEOT,
         "[)>" + kRS + "05" + kGS + "AB" + kRS + kEOT},
        {"macro 06", {237, 66}, true, "[)>" + kRS + "06" + kGS + "A" + kRS + kEOT, "[)>" + kRS + "06" + kGS + "A" + kRS + kEOT},
        {"macro second", {66, 236, 67}, false, "", ""},
        {"structured append skipped", {233, 1, 2, 3, 66}, true, "A", "A"},
        {"structured append cut short", {66, 233, 1}, true, "A", "A"},
        {"reader programming skipped", {234, 66}, true, "A", "A"},
        {"ascii 0", {66, 0}, false, "", ""},
        {"ascii 242", {242}, false, "", ""},
        {"edifact then one ascii", {240, 97, 78, 88, 57}, true, "XT9X8", "XT9X8"},
        {"edifact then ascii 124", {240, 97, 78, 88, 124}, true, "XT9X{", "XT9X{"},
        {"edifact then two ascii", {240, 129, 85, 151, 183}, true, " UVW53", " UVW53"},
        {"edifact unlatch first", Cat({{240}, Edifact({1, 2, 3, 4}), {124, 66, 67, 68}}), true, "ABCDABC", "ABCDABC"},
        {"edifact unlatch second", Cat({{240}, Edifact({1, 31}), {66, 67, 68}}), true, "AABC", "AABC"},
        {"edifact unlatch third", Cat({{240}, Edifact({1, 2, 31}), {66, 67}}), true, "ABAB", "ABAB"},
        {"base256 by length", Cat({Base256(0, {0, 200, 92}, 3), {66}}), true, std::string("\0\xC8\\A", 4),
         std::string("\0\xC8\\A", 4)},
        {"base256 length 0 takes the rest", Base256(0, {1, 2, 66}, 0), true, "\x01\x02" "B", "\x01\x02" "B"},
        {"base256 longer than the codewords", Cat({{66}, Base256(1, {7, 8}, 9)}), true, "A\x07\x08", "A\x07\x08"},
        {"base256 second length codeword missing", Base256(0, {}, 250), false, "", ""},
    };
}

TEST(DataMatrixEncodation, CodewordVectors) {
    // One decoder serves all the vectors, so this also checks that nothing from one decode, such
    // as a pending shift, a macro trailer or an FNC1 flag, reaches the next, including after a
    // refused one.
    Fixture t;
    for (const Vector& v : Vectors()) {
        dmtest::LoadCodewords(t.dec, v.codewords);
        ASSERT_EQ(t.dec.DecodeData(t.dec.codewords), v.ok) << v.name;
        if (!v.ok) continue;
        EXPECT_EQ(dmtest::Message(t.dec), v.message) << v.name;
        EXPECT_EQ(dmtest::Text(t.dec), v.text) << v.name;
        // Holds also for vectors that run out of codewords inside C40, Text, EDIFACT or Base 256
        // with no unlatch.
        EXPECT_EQ(t.dec.mode, DM_MODE_ASCII) << v.name;
    }
}

TEST(DataMatrixEncodation, BaseTwoFiftySixTwoByteLength) {
    Bytes data(300);
    // The values wrap modulo 256, so the field holds bytes from the whole range and not only
    // printable ones.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 11);
    // A length above 249 takes two codewords: (250 - 249) * 250 + 50 = 300. The data then starts
    // at codeword 4, which is why the loop below adds 4 to the index.
    Bytes cw = {231, Randomised(250, 2), Randomised(50, 3)};
    for (size_t i = 0; i < data.size(); ++i) cw.push_back(Randomised(data[i], int(i) + 4));
    // An ASCII A after the field shows that exactly 300 bytes were taken; a length read wrongly
    // would swallow it or leave data bytes to be read as ASCII.
    cw.push_back(66);
    Fixture t;
    dmtest::LoadCodewords(t.dec, cw);
    ASSERT_TRUE(t.dec.DecodeData(t.dec.codewords));
    EXPECT_EQ(dmtest::Message(t.dec), std::string(data.begin(), data.end()) + "A");
}

TEST(DataMatrixEncodation, EdifactFlushWritesCompleteValuesOnly) {
    // Eight and sixteen bits hold one and two values; the bits left over are not written.
    struct Case {
        Bytes bytes;
        std::string message;
        bool unlatch;
    };
    // Values below 32 gain 64 and the others stand for themselves: 33 is an exclamation mark, 28
    // is 92, the backslash. In the last row 31 ends the scheme, so the 2 behind it is not written
    // and the call returns true.
    const Case cases[] = {
        {Edifact({1}), "A", false},
        {Edifact({1, 2}), "AB", false},
        {Edifact({33, 60, 28, 1}), "!<\\A", false},
        {Edifact({1, 31, 2}), "A", true},
    };
    for (const Case& c : cases) {
        Fixture t;
        CBitArray bits;
        for (unsigned char b : c.bytes) bits.AppendBits(b, 8);
        // FlushEdifact is called directly, without DecodeData, so the test empties the message
        // itself.
        t.dec.message.count = 0;
        EXPECT_EQ(t.dec.FlushEdifact(bits), c.unlatch) << c.message;
        EXPECT_EQ(dmtest::Message(t.dec), c.message);
    }
}

TEST(DataMatrixEncodation, IdentifierTable) {
    struct Case {
        Bytes codewords;
        unsigned char aim, escape;
        std::string text;
    };
    // The digit is 1 without FNC1, 2 with it first and 3 with it second; an ECI adds 3. Only "]d1"
    // depends on the flags, and either one is enough to bring it out. The last row also shows that
    // the backslash of an ECI stays single while escaping is on.
    const Case cases[] = {
        {{66}, 0, 0, "A"},
        {{66}, 1, 0, "]d1A"},
        {{66}, 0, 1, "]d1A"},
        {{66}, 1, 1, "]d1A"},
        {{232, 66}, 1, 0, "]d2A"},
        {{66, 232, 66}, 1, 0, "]d3AA"},
        {{241, 27}, 1, 0, "]d4\\000026"},
        {{232, 241, 27}, 1, 0, "]d5\\000026"},
        {{66, 232, 241, 27}, 0, 1, "]d6A\\000026"},
    };
    for (const Case& c : cases) {
        Fixture t;
        t.settings.dataMatrixAimPrefix = c.aim;
        t.settings.dataMatrixEscape = c.escape;
        dmtest::LoadCodewords(t.dec, c.codewords);
        ASSERT_TRUE(t.dec.DecodeData(t.dec.codewords));
        EXPECT_EQ(dmtest::Text(t.dec), c.text) << int(c.aim) << int(c.escape);
    }
}

TEST(DataMatrixEncodation, EscapeDoublesBackslashesOutsideAscii) {
    // A backslash from each scheme, what follows it there, then ASCII codeword 93, whose
    // backslash stays single.
    struct Case {
        const char* name;
        Bytes codewords;
        std::string rest;
    };
    // Value 28 in EDIFACT and value 23 after shift 2 in C40 and Text are both the backslash.
    // Codeword 254 returns from C40 and Text to ASCII, as 31 does from EDIFACT, so that 93 is read
    // as ASCII each time.
    const Case cases[] = {
        {"base256", Cat({Base256(0, {92}, 1), {93}}), ""},
        {"edifact", Cat({{240}, Edifact({28, 1, 2, 31}), {93}}), "AB"},
        {"c40 shift 2", Cat({{230}, Triple(1, 23, 3), {254, 93}}), " "},
        {"text shift 2", Cat({{239}, Triple(1, 23, 3), {254, 93}}), " "},
    };
    for (const Case& c : cases)
        for (unsigned char escape = 0; escape < 2; ++escape) {
            Fixture t;
            t.settings.dataMatrixEscape = escape;
            dmtest::LoadCodewords(t.dec, c.codewords);
            ASSERT_TRUE(t.dec.DecodeData(t.dec.codewords)) << c.name;
            EXPECT_EQ(dmtest::Message(t.dec), (escape ? "\\\\" : "\\") + c.rest + "\\") << c.name << " escape " << int(escape);
        }
}

// ---- Symbols rendered by libzint from random strings.

struct Alphabet {
    // The characters to draw from, how many strings to make and the longest length. The name also
    // becomes part of the test name.
    const char* name;
    std::string chars;
    int count;
    int maxLength;
};

std::string Range(int from, int to) {
    std::string s;
    // Both ends are included. The counter is an int because a one-byte counter could never pass
    // 255, and Range(0, 255) would not end.
    for (int c = from; c <= to; ++c) s += char(c);
    return s;
}

const std::vector<Alphabet>& Alphabets() {
    // A local static is built on first use, so it is ready for both the tests and the name
    // generator, whatever the order of static initialisation. The test parameters are indices into
    // this list.
    static const std::vector<Alphabet> list = {
        {"upper and digits", Range('A', 'Z') + Range('0', '9'), 500, 60},
        {"c40", Range('A', 'Z') + Range('0', '9') + " " + Range(33, 47) + Range(58, 64) + Range(91, 95) + "\x7f\xC1", 450, 80},
        {"text", Range('a', 'z') + Range('0', '9') + " ,.", 450, 80},
        {"x12", Range('A', 'Z') + Range('0', '9') + " *>\r", 450, 80},
        {"edifact", Range(32, 94), 450, 80},
        {"base256", Range(0, 255), 350, 300},
        {"control", Range(0, 31) + "aZ9\\", 350, 60},
    };
    return list;
}

// Reads a libzint symbol through the stages after sampling; the message or a failure note.
std::string ReadSymbol(Fixture& t, const dmtest::Symbol& m, bool& ok) {
    dmtest::LoadModules(t.dec, dmtest::Mapping(m));
    // The caller has to look at ok first: the message is returned whether or not the read
    // succeeded.
    ok = dmtest::ReadMatrix(t.dec, m.format);
    return dmtest::Message(t.dec);
}

class DataMatrixRandomStrings : public ::testing::TestWithParam<int> {};

TEST_P(DataMatrixRandomStrings, DecodeToTheirInput) {
    const Alphabet& a = Alphabets()[size_t(GetParam())];
    // A fixed seed for each alphabet makes a failing string number reproducible. Plain remainders
    // are used because the standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 rng(1000u + unsigned(GetParam()));
    Fixture t;
    int decoded = 0;
    // With a maxLength of 80, every fifth string has 1 to 80 characters and the others 1 to 21.
    for (int n = 0; n < a.count; ++n) {
        // Mostly short strings, some long; runs of one character class now and then.
        const int length = 1 + int(rng() % unsigned(n % 5 == 0 ? a.maxLength : a.maxLength / 4 + 1));
        std::string s;
        while (int(s.size()) < length) {
            const char c = a.chars[rng() % a.chars.size()];
            const int run = rng() % 4 == 0 ? 1 + int(rng() % 6) : 1;
            // The second length test cuts a run short, so the string gets exactly the chosen
            // length.
            for (int r = 0; r < run && int(s.size()) < length; ++r) s += c;
        }
        dmtest::RenderOptions o;
        // About a third of the strings ask for one of six rectangles; -1 leaves the size to
        // libzint.
        o.format = rng() % 3 == 0 ? DM_FIRST_RECTANGLE + int(rng() % 6) : -1;
        dmtest::Symbol m = dmtest::Render(s, o);
        // A string can be too long for the rectangle drawn. It is then rendered again at a size
        // libzint picks, so that long strings are still tested; a failure of that second attempt
        // ends the test below.
        if (m.format < 0) {
            o.format = -1;
            m = dmtest::Render(s, o);
        }
        ASSERT_GE(m.format, 0) << a.name << " zint " << m.error;
        bool ok = false;
        const std::string msg = ReadSymbol(t, m, ok);
        ASSERT_TRUE(ok) << a.name << " #" << n << " size " << m.format;
        ASSERT_EQ(msg, s) << a.name << " #" << n << " size " << m.format;
        ASSERT_EQ(dmtest::Text(t.dec), s);
        ++decoded;
    }
    EXPECT_EQ(decoded, a.count);
}

// ::testing::Range leaves out its end, unlike the Range above, so 0 to 7 covers the seven
// alphabets. A new alphabet needs a higher end here or it is not run.
INSTANTIATE_TEST_SUITE_P(Alphabets, DataMatrixRandomStrings, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = Alphabets()[size_t(info.param)].name;
                             // Test names may not contain spaces: "upper and digits" becomes
                             // upper_and_digits.
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// GS1 element strings: libzint writes FNC1 first and after every variable-length field
// that is not the last; the decoder reads "]d2" and the fields with GS after those.
struct AiSpec {
    const char* ai;
    int length;      // fixed length, or the maximum of a variable one
    bool fixed;
    bool digits;
};

// The first four have a fixed length and need no separator. The others can be shorter than their
// maximum, so a reader finds their end only by the separator or the end of the data.
const AiSpec kAis[] = {
    {"01", 14, true, true}, {"11", 6, true, true}, {"17", 6, true, true}, {"3103", 6, true, true},
    {"10", 20, false, false}, {"21", 20, false, false}, {"30", 8, false, true}, {"400", 30, false, false},
};

std::string Gtin(std::mt19937& rng) {
    std::string s;
    for (int i = 0; i < 13; ++i) s += char('0' + rng() % 10);
    int sum = 0;
    // Weights 3 and 1 alternate from the left. Thirteen ones give 7 * 3 + 6 = 27, so the check
    // digit is 3; the outer remainder turns the 10 of a sum such as 30 into 0.
    for (int i = 0; i < 13; ++i) sum += (s[size_t(i)] - '0') * (i % 2 == 0 ? 3 : 1);
    return s + char('0' + (10 - sum % 10) % 10);
}

TEST(DataMatrixGs1, ElementStringsWithGsAfterVariableFields) {
    std::mt19937 rng(77);
    const std::string alnum = Range('A', 'Z') + Range('0', '9') + "-./";
    Fixture t;
    for (int n = 0; n < 150; ++n) {
        std::string input, expected;
        const int fields = 1 + int(rng() % 4);
        for (int k = 0; k < fields; ++k) {
            const AiSpec& ai = kAis[rng() % (sizeof(kAis) / sizeof(kAis[0]))];
            std::string value;
            if (std::string(ai.ai) == "01") {
                value = Gtin(rng);
            } else if (std::string(ai.ai) == "11" || std::string(ai.ai) == "17") {
                char date[7];
                // Days stop at 28 so that each month has them. Each number has two digits at most,
                // so the six characters and the terminator fit in date.
                snprintf(date, sizeof(date), "%02u%02u%02u", unsigned(rng() % 100), unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
                value = date;
            } else {
                const int len = ai.fixed ? ai.length : 1 + int(rng() % unsigned(ai.length));
                for (int i = 0; i < len; ++i) value += ai.digits ? char('0' + rng() % 10) : alnum[rng() % alnum.size()];
            }
            input += "[" + std::string(ai.ai) + "]" + value;
            expected += std::string(ai.ai) + value;
            // "[10]AB[30]5" is expected as 10AB, GS, 305: the brackets only mark the identifiers
            // for libzint, and the last field gets no GS.
            if (!ai.fixed && k + 1 < fields) expected += kGS;
        }
        dmtest::RenderOptions o;
        o.inputMode = GS1_MODE;
        const dmtest::Symbol m = dmtest::Render(input, o);
        ASSERT_GE(m.format, 0) << input << " zint " << m.error;
        bool ok = false;
        const std::string msg = ReadSymbol(t, m, ok);
        ASSERT_TRUE(ok) << input;
        EXPECT_EQ(msg, expected) << input;
        // The leading FNC1 does not show in the message, only as the prefix of the text, and that
        // appears with neither flag set.
        EXPECT_EQ(dmtest::Text(t.dec), "]d2" + expected) << input;
    }
}

// libzint symbols with ECI, structured append, reader programming and the macro
// header: the codewords around the data are read as they stand.
TEST(DataMatrixEncodation, LibzintSymbolsWithEciMacrosAndAppend) {
    struct Case {
        const char* name;
        std::string data;
        int eci, structIndex, structCount, readerInit;
        int firstCodeword;  // the codeword that carries the feature
        std::string message;
        std::string text;
    };
    // One macro codeword stands for both the header up to GS and the closing RS and EOT, so the
    // decoder has to add the trailer after the last data character.
    const std::string macro = "[)>" + kRS + "05" + kGS + "ABC123" + kRS + kEOT;
    const std::string macro6 = "[)>" + kRS + "06" + kGS + "abc" + kRS + kEOT;
    const Case cases[] = {
        {"eci 3", "caf\xE9", 3, 0, 0, 0, 241, "\\000003caf\xE9", "]d4\\000003caf\xE9"},
        {"eci 26", "\xC3\xA9t\xC3\xA9", 26, 0, 0, 0, 241, "\\000026\xC3\xA9t\xC3\xA9", "]d4\\000026\xC3\xA9t\xC3\xA9"},
        {"eci 899", "ab", 899, 0, 0, 0, 241, "\\000899ab", "]d4\\000899ab"},
        {"eci 16383", "ab", 16383, 0, 0, 0, 241, "\\016383ab", "]d4\\016383ab"},
        {"eci 999999", "ab", 999999, 0, 0, 0, 241, "\\999999ab", "]d4\\999999ab"},
        {"structured append", "PART TWO", 0, 2, 3, 0, 233, "PART TWO", "PART TWO"},
        {"reader programming", "PROG", 0, 0, 0, 1, 234, "PROG", "PROG"},
        {"macro 05", macro, 0, 0, 0, 0, 236, macro, macro},
        {"macro 06", macro6, 0, 0, 0, 0, 237, macro6, macro6},
    };
    Fixture t;
    for (const Case& c : cases) {
        dmtest::RenderOptions o;
        o.eci = c.eci;
        o.structIndex = c.structIndex;
        o.structCount = c.structCount;
        o.readerInit = c.readerInit;
        const dmtest::Symbol m = dmtest::Render(c.data, o);
        ASSERT_GE(m.format, 0) << c.name << " zint " << m.error;
        bool ok = false;
        const std::string msg = ReadSymbol(t, m, ok);
        ASSERT_TRUE(ok) << c.name;
        // Needed because the message alone cannot show that the feature was used: a macro header
        // encoded character by character, or a symbol without structured append, would give the
        // same text.
        EXPECT_EQ(t.dec.codewords[0], c.firstCodeword) << c.name;
        EXPECT_EQ(msg, c.message) << c.name;
        EXPECT_EQ(dmtest::Text(t.dec), c.text) << c.name;
    }
}

}  // namespace
