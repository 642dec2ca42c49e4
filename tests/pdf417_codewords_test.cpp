// Error correction of a symbol's codeword list and the decoding of its codeword stream:
// hand-made lists for the edges, and the streams of libzint PDF417 symbols.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PDF417Decoder.h"
#include "FamilyRig.h"
#include "PDF417Stream.h"

namespace {

using pdf417test::FromList;
using pdf417test::SymbolList;
using pdf417test::ToList;

// Each decode in these tests gets a rig of its own, so message bytes left by one case cannot mix
// with those of the next.
struct Pdf417Rig : qvtest::FamilyRig<CPDF417Decoder> {
    // Built from the iterator range, so zero bytes stay in the string and the comparison covers
    // them.
    std::string Message() const { return std::string(dec.messageBytes.begin(), dec.messageBytes.end()); }
};

// Takes integers so that zero and values above 127 can be listed directly. A plain literal turned
// into a string would end at its first zero, while Bytes({'A', 'B', 0, 'N', 5}) has five
// characters.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// One row of the stream table. With K error-correction codewords and t corrected ones, the
// expected quality is 100 * (K*K - t*t) / (K*K), rounded: level 1 has K = 4, so 3 erasures give
// 7/16, which is 44.
struct StreamCase {
    const char* what;
    bool micro;
    std::vector<int> data;   // PDF417: after the length descriptor; MicroPDF417: from the first codeword
    // K is 2 << level for PDF417, so level 0 means 2 and level 1 means 4. The MicroPDF417 rows
    // give K itself.
    int level;               // PDF417 level; MicroPDF417: the EC codeword count
    int erasures;            // codewords 1, 2, ... marked unread
    bool aimPrefix;
    bool escape;
    // 0 is success. In the table 3001 and 3002 come from too many erasures, 3003 from a wrong
    // length descriptor and 3004 from a codeword that may not stand at its place in the stream.
    int status;
    std::string message;     // checked on status 0
    int quality;             // checked on status 0
    // A positive value replaces the descriptor, a negative one is added to the right value, so -1
    // makes it one too small.
    int lengthDescriptor;    // PDF417: 0 for the right one
};

// MicroPDF417 lists of this test are 4 columns x 6 rows.
const int kMicroRows = 6, kMicroColumns = 4;

// Kept apart from the text after it because a hex escape takes in every hex digit that follows:
// "\x1e05" would be a single escape. It must also stay above kStreamCases, whose initializers read
// it.
const std::string kRs = "\x1e";

// A text codeword holds two base-30 values: 453 = 15 * 30 + 3 is P and D, 179 = 5 * 30 + 29 is F
// and a shift with nothing after it. In the lower-case row 810 = 27 * 30 + 0 latches to lower case
// and gives a, then 811 = 27 * 30 + 1 shifts for one capital B. Numeric groups are base 900 with a
// leading 1 that is dropped: 1, 223 is 1123 and gives 123, whereas 2, 223 is 2023 and gives
// nothing. A single byte keeps the low eight bits, so 0x141 gives 0x41.
const StreamCase kStreamCases[] = {
    {"text PDF", false, {900, 453, 179}, 0, 0, false, false, 0, "PDF", 100, 0},
    {"text from the start, no latch", false, {453, 179}, 2, 0, false, false, 0, "PDF", 100, 0},
    {"lower, alpha shift, mixed, punctuation shift", false, {810, 811, 88, 59, 329}, 1, 0, false, false, 0, "aBc1!", 100, 0},
    {"901 with 5 codewords: five single bytes", false, {901, 1, 2, 3, 4, 65}, 1, 0, false, false, 0,
     Bytes({1, 2, 3, 4, 65}), 100, 0},
    {"924 with 5 codewords: one group of six", false, {924, 109, 326, 368, 127, 330}, 1, 0, false, false, 0, "ABCDEF", 100, 0},
    {"901 with 10 codewords: one group and five single bytes", false,
     {901, 109, 326, 368, 127, 330, 65, 66, 67, 68, 69}, 1, 0, false, false, 0, "ABCDEFABCDE", 100, 0},
    {"924 with 6 codewords: a group and a single byte", false, {924, 429, 11, 71, 222, 855, 0x141}, 1, 0, false, false, 0,
     Bytes({255, 255, 255, 255, 255, 255, 0x41}), 100, 0},
    {"927 cuts the run, 3 is read as text", false, {927, 3}, 0, 0, false, false, 0, "AD", 100, 0},
    {"925 keeps the numeric mode", false, {902, 1, 223, 925, 1, 223}, 1, 0, false, false, 0, "123123", 100, 0},
    {"913 inside a byte run", false, {901, 1, 913, 2}, 1, 0, false, false, 3004, "", 0, 0},
    {"913 inside a numeric run", false, {902, 1, 223, 913, 5}, 1, 0, false, false, 3004, "", 0, 0},
    {"913 shifts one byte, the filler before it is dropped", false, {900, 29, 913, 0xE9, 1}, 1, 0, false, false, 0,
     Bytes({'A', 0xE9, 'A', 'B'}), 100, 0},
    // No byte follows: 913 splits into 30 (the 0 after each table) and 13.
    {"913 as the last codeword of a text run", false, {1, 913, 901, 5}, 1, 0, false, false, 0, Bytes({'A', 'B', 0, 'N', 5}),
     100, 0},
    {"numeric group not starting with 1 appends nothing", false, {902, 2, 223, 900, 1}, 1, 0, false, false, 0, "AB", 100, 0},
    {"903 in a PDF417 stream", false, {900, 1, 903, 2}, 1, 0, false, false, 3004, "", 0, 0},
    {"length descriptor 1", false, {}, 0, 0, false, false, 3003, "", 0, 1},
    {"length descriptor off by one", false, {900, 1}, 1, 0, false, false, 3003, "", 0, -1},
    {"level 0, one erasure", false, {900, 453, 179}, 0, 1, false, false, 0, "PDF", 75, 0},
    {"level 0, two erasures: K corrections are refused", false, {900, 453, 179}, 0, 2, false, false, 3001, "", 0, 0},
    {"level 1, 3 erasures", false, {900, 453, 179}, 1, 3, false, false, 0, "PDF", 44, 0},
    {"K + 1 erasures", false, {900, 453, 179, 1, 2, 3}, 1, 5, false, false, 3001, "", 0, 0},
    {"K + 2 erasures", false, {900, 453, 179, 1, 2, 3}, 1, 6, false, false, 3002, "", 0, 0},
    {"micro 908 with the AIM prefix", true, {908, 453, 179}, 8, 0, true, false, 0, "]C2PDF", 100, 0},
    {"micro 908 without the AIM prefix", true, {908, 453, 179}, 8, 0, false, false, 0, "PDF", 100, 0},
    {"micro 903 with the AIM prefix", true, {903, 453, 179}, 8, 0, true, false, 0, "]C1PDF", 100, 0},
    {"micro 905 with the AIM prefix starts numeric", true, {905, 1, 223}, 8, 0, true, false, 0, "]C1123", 100, 0},
    {"micro 910 with the AIM prefix", true, {910, 453, 179}, 8, 0, true, false, 0, "]C0PDF", 100, 0},
    // The function table gives 904 no identifier.
    {"micro 904 with the AIM prefix", true, {904, 453, 179}, 8, 0, true, false, 0, "PDF", 100, 0},
    {"micro 916: macro 05 header, numeric data, trailer", true, {916, 1, 223}, 8, 0, false, false, 0,
     "[)>" + kRs + "05\x1d" "123" + kRs + "\x04", 100, 0},
    {"micro 917: macro 06 header, text data, trailer", true, {917, 453, 179}, 8, 0, true, false, 0,
     "[)>" + kRs + "06\x1d" "PDF" + kRs + "\x04", 100, 0},
    {"micro escape before a data first codeword", true, {5, 453}, 8, 0, false, true, 0, "\\000905AFPD", 100, 0},
    {"micro escape not before a function codeword", true, {908, 453}, 8, 0, false, true, 0, "PD", 100, 0},
    {"micro 903 inside the data", true, {1, 903, 2}, 8, 0, false, false, 0, "AB" + kRs + "AC", 100, 0},
    {"micro 906 inside the data", true, {1, 906, 2}, 8, 0, false, false, 3004, "", 0, 0},
    {"micro one erasure", true, {900, 453, 179}, 8, 1, false, false, 0, "PDF", 98, 0},
};

// Each row is built into a codeword list with valid error correction, damaged by its erasures,
// decoded, and compared by status first.
TEST(Pdf417Codewords, StreamEdgeCases) {
    for (const StreamCase& c : kStreamCases) {
        Pdf417Rig rig;
        rig.settings.microPdf417AimPrefix = c.aimPrefix;
        rig.settings.microPdf417Escape = c.escape;
        SymbolList s;
        if (c.micro) {
            s = pdf417test::MicroList(c.data, kMicroRows, kMicroColumns, c.level);
        } else if (c.lengthDescriptor) {
            // A list whose descriptor is wrong but whose error correction holds.
            s = pdf417test::Pdf417List(c.data, c.level, 1);
            // Cuts off the K old error-correction codewords, leaving the descriptor at index 0 and
            // the data after it.
            std::vector<int> body(s.codewords.begin(), s.codewords.end() - (2 << c.level));
            body[0] = c.lengthDescriptor > 0 ? c.lengthDescriptor : body[0] + c.lengthDescriptor;
            // The error correction is computed again over the altered descriptor. Otherwise the
            // decoder would see the change as an error and mend it, and the descriptor check would
            // not be reached.
            s.codewords = pdf417test::Block(body, 2 << c.level);
        } else {
            s = pdf417test::Pdf417List(c.data, c.level, 1);
        }
        // Copied before the erasures go in, as the reference for the corrected list.
        const std::vector<int> clean = s.codewords;
        // Starts at 1, so the length descriptor, or the first codeword of a MicroPDF417 list,
        // stays readable. The list must hold more than c.erasures codewords.
        for (int i = 1; i <= c.erasures; ++i) s.codewords[size_t(i)] = PDF417_ERASURE;
        bdvector<int> list = ToList(s.codewords);
        const int status = rig.dec.CorrectAndDecode(&list, &s.descr);
        EXPECT_EQ(status, c.status) << c.what;
        // A refused list has no expected message or quality in the table.
        if (status != 0) continue;
        EXPECT_EQ(rig.Message(), c.message) << c.what;
        EXPECT_EQ(s.descr.quality, c.quality) << c.what;
        // Correction works in place: the caller's list must hold the mended codewords afterwards.
        EXPECT_EQ(FromList(list), clean) << c.what;
    }
}

TEST(Pdf417Codewords, ListsThatDoNotFitTheSymbolAreRefused) {
    struct Case {
        const char* what;
        bool micro;
        int codewords, rows, columns, level;
    };
    // K is 4 for the PDF417 rows of level 1, so 4 codewords leave no data and 5 leave just one.
    // The MicroPDF417 rows have 2 * 4 = 8 codewords against a K of 8 and 9.
    const Case cases[] = {
        {"PDF417: K equals n", false, 4, 1, 4, 1},
        {"PDF417: n - K = 1", false, 5, 1, 5, 1},
        {"PDF417: empty list", false, 0, 0, 0, 0},
        {"PDF417: 930 codewords", false, 930, 186, 5, 0},
        {"PDF417: level not yet determined", false, 30, 6, 5, PDF417_UNKNOWN},
        {"micro: K equals n", true, 8, 2, 4, 8},
        {"micro: K above n", true, 8, 2, 4, 9},
    };
    for (const Case& c : cases) {
        Pdf417Rig rig;
        SYMBOLDESCR d;
        d.rows = (unsigned char)c.rows;
        d.columns = (unsigned char)c.columns;
        d.ecLevel = (unsigned char)c.level;
        d.isMicro = c.micro;
        // An all-zero list satisfies every Reed-Solomon check, so a refusal here cannot be put
        // down to damaged codewords.
        bdvector<int> list = ToList(std::vector<int>(size_t(c.codewords), 0));
        const int status = rig.dec.CorrectAndDecode(&list, &d);
        // With the level still unknown either refusal is accepted; the other rows must fail on
        // size.
        EXPECT_TRUE(status == PDF417_BAD_SIZE || (c.level == PDF417_UNKNOWN && status == PDF417_CORRECTION_FAILED))
            << c.what << ": " << status;
        EXPECT_NE(status, 0) << c.what;
    }
}

// A full symbol of 928 codewords with one error in its length descriptor (position 928).
TEST(Pdf417Codewords, FullSymbolWithItsLengthDescriptorWrongIsCorrected) {
    Pdf417Rig rig;
    // 29 * 32 = 928 codewords with K = 8 leave 920 for the descriptor, data and padding.
    SymbolList s = pdf417test::Pdf417List({900, 453, 179}, 2, 29, 32);
    ASSERT_EQ(s.codewords.size(), 928u);
    const std::vector<int> clean = s.codewords;
    // Adding 100 modulo 929 changes any codeword and keeps it in 0..928: 920 becomes 1020 - 929 =
    // 91.
    s.codewords[0] = (s.codewords[0] + 100) % 929;
    bdvector<int> list = ToList(s.codewords);
    EXPECT_EQ(rig.dec.CorrectAndDecode(&list, &s.descr), 0);
    // Only the start is compared, because the codewords filling up the symbol follow the three
    // given ones.
    EXPECT_EQ(rig.Message().substr(0, 3), "PDF");
    EXPECT_EQ(FromList(list), clean);
    EXPECT_EQ(s.descr.quality, RoundToInt(100.0 * (64 - 1) / 64));
}

// The streams of libzint symbols: random text, bytes and digits at every level, clean and
// with damage the correction must mend (erasures below K, or one error).
TEST(Pdf417Codewords, LibzintStreamsDecodeToTheirInput) {
    // The fixed seed repeats the same cases on every run. Adding, removing or reordering a draw
    // changes all the later ones.
    std::mt19937 rng(417);
    const std::string textChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 &\r\t,:#-.$/+%*=^;<>@[\\]_`~!\n\"|()?{}'";
    int decoded = 0;
    for (int i = 0; i < 240; ++i) {
        const int level = i % 9;
        // The kind changes after nine levels, so 36 iterations pair every level with every kind,
        // and 240 cover each pair at least six times.
        const int kind = (i / 9) % 4;  // text, bytes, digits, a mix of all three
        // Levels 7 and 8 spend 256 and 512 codewords on error correction, which leaves less room
        // for data.
        const int maxLength = level >= 7 ? 60 : 160;
        const int length = 1 + int(rng() % unsigned(maxLength));
        std::string data;
        for (int j = 0; j < length; ++j) {
            const int k = kind == 3 ? int(rng() % 3) : kind;
            if (k == 0) data.push_back(textChars[rng() % textChars.size()]);
            else if (k == 1) data.push_back(char(rng() % 256));
            else data.push_back(char('0' + rng() % 10));
        }
        const int columns = int(rng() % 12);  // 0: libzint's choice
        SymbolList s = pdf417test::ZintPdf417(data, level, columns);
        ASSERT_TRUE(s.error.empty()) << i << ": " << s.error;
        // k below is derived from the requested level, so the damage limit and expected quality
        // hold only if the symbol really has that level.
        ASSERT_EQ(s.descr.ecLevel, level) << i;
        const int n = int(s.codewords.size());
        const int k = 2 << level;
        const std::vector<int> clean = s.codewords;
        // Damage: none, erasures below K, or one error.
        const int damage = i % 3;
        int expectedT = 0;
        if (damage == 1) {
            // Gives 1 to k - 1, as k corrections are already refused (the level 0 case with two
            // erasures above).
            expectedT = 1 + int(rng() % unsigned(k - 1));
            for (int e = 0; e < expectedT; ++e) s.codewords[size_t(rng() % unsigned(n))] = PDF417_ERASURE;
            // The draws may hit one position twice, so the distinct erasures are counted again for
            // the quality.
            expectedT = int(std::count(s.codewords.begin(), s.codewords.end(), int(PDF417_ERASURE)));
        } else if (damage == 2) {
            int& c = s.codewords[rng() % unsigned(n)];
            // The added amount is 1 to 928, never a multiple of 929, so the codeword always
            // changes: 900 with 928 added becomes 1828 - 929 = 899.
            c = (c + 1 + int(rng() % 928)) % 929;
            expectedT = 1;
        }
        Pdf417Rig rig;
        bdvector<int> list = ToList(s.codewords);
        const int status = rig.dec.CorrectAndDecode(&list, &s.descr);
        ASSERT_EQ(status, 0) << i << " level " << level << " kind " << kind << " damage " << damage;
        EXPECT_EQ(rig.Message(), data) << i << " level " << level << " kind " << kind;
        EXPECT_EQ(FromList(list), clean) << i;
        // An error at an unknown position counts as one correction here, just like one erasure.
        EXPECT_EQ(s.descr.quality, RoundToInt(100.0 * (k * k - expectedT * expectedT) / (k * k))) << i;
        ++decoded;
    }
    // A failed ASSERT above leaves the test at once, so this count guards against iterations being
    // skipped without a failure.
    EXPECT_EQ(decoded, 240);
}

}  // namespace
