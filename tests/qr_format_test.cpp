// QR Code format information, masks, function patterns and the mirrored reading, on
// module matrices rendered by libzint.
#include <gtest/gtest.h>

#include "QRMatrix.h"

namespace {

// The decoder on its own rig (buffers, settings, results, image).
using Fixture = qvtest::FamilyRig<CQRCodeDecoder>;

// Pairs are (column, row), bit 0 being the most significant. Bits 0 to 7 run right along row 8 and
// bits 8 to 14 run up column 8. Column 6 and row 6 are skipped because the timing patterns occupy
// them.
const int COPY1[15][2] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                          {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}};

// Position (column, row) of bit i (0 = most significant) of the second format copy.
void Copy2Position(int n, int i, int& c, int& r) {
    // With n = 21, bits 0 to 6 climb column 8 from row 20 to row 14, and bits 7 to 14 run along
    // row 8 from column 13 to column 20. Module (8, 13) belongs to neither run: it is the symbol's
    // fixed dark module.
    if (i < 7) {
        c = 8;
        r = n - 1 - i;
    } else {
        c = n - 8 + (i - 7);
        r = 8;
    }
}

// Modules are stored row by row, one byte of 0 or 1 each, so XOR with 1 makes a wrong bit and a
// second flip of the same bit undoes it. The matrix must be loaded first, since the index depends
// on symbolSize.
void FlipCopy1(CQRCodeDecoder& d, int bit) {
    d.modules[static_cast<uint32_t>(COPY1[bit][1] * d.symbolSize + COPY1[bit][0])] ^= 1;
}

void FlipCopy2(CQRCodeDecoder& d, int bit) {
    int c = 0, r = 0;
    Copy2Position(d.symbolSize, bit, c, r);
    d.modules[static_cast<uint32_t>(r * d.symbolSize + c)] ^= 1;
}

// Applied to the XOR of two words, this gives their Hamming distance.
int Popcount(unsigned v) {
    int n = 0;
    for (; v; v >>= 1) n += static_cast<int>(v & 1);
    return n;
}

}  // namespace

TEST(QRFormatTable, CodesFollowTheBchRuleAndAreFarApart) {
    // BCH(15,5) with generator 0x537, XOR 0x5412; level bits L 01, M 00, Q 11, H 10.
    const unsigned levelBits[4] = {1, 0, 3, 2};
    // The table index is level * 8 + mask, with the levels in the order L, M, Q, H rather than in
    // the order of their two-bit values.
    for (int i = 0; i < 32; ++i) {
        unsigned data = (levelBits[i / 8] << 3) | static_cast<unsigned>(i % 8);
        unsigned rem = data << 10;
        // Long division over GF(2): each step clears the highest bit left, so a remainder of ten
        // bits stays. For i = 0, data is 8 and rem starts at 0x2000; subtracting at b = 13 and b =
        // 11 leaves 0x3D6, and 0x23D6 ^ 0x5412 is 0x77C4.
        for (int b = 14; b >= 10; --b)
            if (rem & (1u << b)) rem ^= 0x537u << (b - 10);
        EXPECT_EQ(QR_FORMAT_CODES[i], ((data << 10) | rem) ^ 0x5412u) << i;
        // A distance of at least 7 is what makes three wrong bits correctable: a read 3 bits from
        // its own code is still at least 4 from the others.
        for (int j = 0; j < i; ++j) EXPECT_GE(Popcount(QR_FORMAT_CODES[i] ^ QR_FORMAT_CODES[j]), 7);
    }
    EXPECT_EQ(QR_FORMAT_CODES[0], 0x77C4);
    // M with mask 0 has data 0 and remainder 0, so the XOR pattern alone is left.
    EXPECT_EQ(QR_FORMAT_CODES[8], 0x5412);
    EXPECT_EQ(MICROQR_FORMAT_CODES[0], 0x4445);
    EXPECT_EQ(MICROQR_FORMAT_CODES[1], 0x4172);
    EXPECT_EQ(MICROQR_FORMAT_CODES[31], 0x3BBA);
}

TEST(QRFormatTable, MatchAcceptsThreeWrongBitsAndRefusesFour) {
    for (int i = 0; i < 32; ++i) {
        int index = -1, distance = -1;
        ASSERT_TRUE(CQRCodeDecoder::MatchFormatCode(index, QR_FORMAT_CODES[i], QR_FORMAT_CODES, &distance));
        EXPECT_EQ(index, i);
        EXPECT_EQ(distance, 0);
        const unsigned three = QR_FORMAT_CODES[i] ^ 0x4201u;  // bits 0, 9, 14
        ASSERT_TRUE(CQRCodeDecoder::MatchFormatCode(index, three, QR_FORMAT_CODES, &distance));
        EXPECT_EQ(index, i);
        EXPECT_EQ(distance, 3);
        // The Micro QR table goes through the same matcher, again with three bits flipped. The
        // distance output is optional, hence the nullptr.
        ASSERT_TRUE(CQRCodeDecoder::MatchFormatCode(index, MICROQR_FORMAT_CODES[i] ^ 0x0111u, MICROQR_FORMAT_CODES,
                                                    nullptr));
        EXPECT_EQ(index, i);
    }
    // A read that is at least 4 bits from every code.
    for (unsigned bits = 0; bits < 0x8000; ++bits) {
        // Two 15-bit words differ in at most 15 places, so 16 is above any real distance.
        int nearest = 16;
        for (int i = 0; i < 32; ++i) nearest = std::min(nearest, Popcount(bits ^ QR_FORMAT_CODES[i]));
        int index = -1;
        EXPECT_EQ(CQRCodeDecoder::MatchFormatCode(index, bits, QR_FORMAT_CODES, nullptr), nearest <= 3) << bits;
    }
}

TEST(QRFormatRead, BothCopiesOfEveryLevelAndMask) {
    for (int level = 0; level < 4; ++level) {
        for (int mask = 0; mask < 8; ++mask) {
            qrtest::RenderOptions o;
            // The renderer counts levels from 1 (L) to 4 (H), the decoder from 0 to 3.
            o.level = level + 1;
            o.version = 3;
            o.mask = mask;
            const qrtest::Matrix m = qrtest::Render("FORMAT 123", o);
            ASSERT_EQ(m.size, 29);
            Fixture f;
            qrtest::Load(f.dec, m);
            int mk = -1, lv = -1, dist = -1;
            ASSERT_TRUE(f.dec.ReadFormatCopy1(mk, lv, dist));
            EXPECT_EQ(mk, mask);
            EXPECT_EQ(lv, level);
            EXPECT_EQ(dist, 0);
            ASSERT_TRUE(f.dec.ReadFormatCopy2(mk, lv, dist));
            EXPECT_EQ(mk, mask);
            EXPECT_EQ(lv, level);
            EXPECT_EQ(dist, 0);
            // The single-copy readers return their values by reference; this call settles on one
            // reading and stores it in the decoder's maskPattern and ecLevel.
            ASSERT_TRUE(f.dec.ReadFormatInfo());
            EXPECT_EQ(f.dec.maskPattern, mask);
            EXPECT_EQ(f.dec.ecLevel, level);
        }
    }
}

TEST(QRFormatRead, CopyWithFewerErrorsWinsAndCopy2OnEqualErrors) {
    qrtest::RenderOptions o;
    o.level = 2;  // M
    o.version = 1;
    o.mask = 5;
    const qrtest::Matrix m = qrtest::Render("HELLO WORLD", o);
    // Moving k of the 7 bits in which the codes of M/5 and M/4 differ leaves a copy k bits
    // from its own code and 7 - k from the other.
    const unsigned own = QR_FORMAT_CODES[8 + 5];
    const unsigned other = QR_FORMAT_CODES[8 + 4];
    std::vector<int> diff;
    // Bit b counts from the most significant end, as the flip helpers do, so entries of diff can
    // be passed to them directly. The XOR pattern cancels out and own ^ other is 0x537, which has
    // seven bits set.
    for (int b = 0; b < 15; ++b)
        if (((own ^ other) >> (14 - b)) & 1) diff.push_back(b);
    ASSERT_EQ(diff.size(), 7u);

    struct Case {
        int moved1, moved2;
        int mask;
    };
    // In {2, 5, 4}, copy 1 is 2 bits from M/5 and copy 2 is 7 - 5 = 2 bits from M/4, so the tie
    // goes to copy 2. In {1, 5, 5}, copy 1 is 1 bit off against 2 and wins.
    const Case cases[] = {
        {1, 0, 5},  // both read mask 5
        {2, 5, 4},  // 2 errors each way: copy 2 decides
        {1, 5, 5},  // copy 1 has fewer errors
        {5, 1, 5},  // copy 2 has fewer errors
        {6, 2, 4},  // copy 1 reads mask 4 with one error
        {4, 0, 5},  // copy 1 nearer mask 4 (3 errors), copy 2 clean
        {3, 3, 5},  // three errors in both copies
    };
    for (const Case& c : cases) {
        Fixture f;
        qrtest::Load(f.dec, m);
        for (int i = 0; i < c.moved1; ++i) FlipCopy1(f.dec, diff[static_cast<size_t>(i)]);
        // Copy 2 takes its bits from the far end of diff, so with three moved in each copy the
        // damaged positions differ.
        for (int i = 0; i < c.moved2; ++i) FlipCopy2(f.dec, diff[static_cast<size_t>(6 - i)]);
        ASSERT_TRUE(f.dec.ReadFormatInfo()) << c.moved1 << " " << c.moved2;
        EXPECT_EQ(f.dec.maskPattern, c.mask) << c.moved1 << " " << c.moved2;
        // Both candidate codes belong to level M, so the level is the same whichever mask wins.
        EXPECT_EQ(f.dec.ecLevel, 1);
    }
}

TEST(QRFormatRead, ThreeAndFourBitErrorsInBothCopies) {
    for (int mask = 0; mask < 8; ++mask) {
        qrtest::RenderOptions o;
        o.level = 4;
        o.version = 2;
        o.mask = mask;
        const qrtest::Matrix m = qrtest::Render("ABC", o);
        {
            Fixture f;
            qrtest::Load(f.dec, m);
            for (int b : {0, 6, 13}) FlipCopy1(f.dec, b);
            for (int b : {2, 7, 14}) FlipCopy2(f.dec, b);
            ASSERT_TRUE(f.dec.ReadFormatInfo());
            EXPECT_EQ(f.dec.maskPattern, mask);
            EXPECT_EQ(f.dec.ecLevel, 3);
        }
        {
            // Four wrong bits in each copy: accepted only when the read lies within 3 of
            // some other code, which then must not be taken for this one silently.
            Fixture f;
            qrtest::Load(f.dec, m);
            for (int b : {0, 4, 8, 12}) FlipCopy1(f.dec, b);
            for (int b : {1, 5, 9, 13}) FlipCopy2(f.dec, b);
            int mk, lv, dist;
            // The && order matters: mk and lv are uninitialised and may be read only after the
            // copy was accepted.
            EXPECT_FALSE(f.dec.ReadFormatCopy1(mk, lv, dist) && mk == mask && lv == 3);
            EXPECT_FALSE(f.dec.ReadFormatCopy2(mk, lv, dist) && mk == mask && lv == 3);
        }
    }
}

TEST(QRFormatRead, FourBitsAwayFromEveryCodeFailsTheAttempt) {
    // A read at distance >= 4 from all 32 codes in both copies.
    unsigned far = 0;
    // Zero doubles as "nothing found yet", so the scan passes over word 0 even if that would
    // qualify.
    for (unsigned bits = 0; bits < 0x8000 && !far; ++bits) {
        int nearest = 16;
        for (int i = 0; i < 32; ++i) nearest = std::min(nearest, Popcount(bits ^ QR_FORMAT_CODES[i]));
        if (nearest >= 4) far = bits;
    }
    ASSERT_NE(far, 0u);
    qrtest::RenderOptions o;
    o.version = 1;
    const qrtest::Matrix m = qrtest::Render("12345", o);
    Fixture f;
    qrtest::Load(f.dec, m);
    const int n = f.dec.symbolSize;
    for (int b = 0; b < 15; ++b) {
        const unsigned char v = (far >> (14 - b)) & 1;
        // Both copies get the same unreadable word, so neither can stand in for the other.
        f.dec.modules[static_cast<uint32_t>(COPY1[b][1] * n + COPY1[b][0])] = v;
        int c = 0, r = 0;
        Copy2Position(n, b, c, r);
        f.dec.modules[static_cast<uint32_t>(r * n + c)] = v;
    }
    EXPECT_FALSE(f.dec.ReadFormatInfo());
    // Without a mask and level the complete decode must fail too, not just the format step.
    EXPECT_FALSE(f.dec.DecodeSampledModules(false));
}

TEST(QRMask, ConditionsMatchTheirDefinitions) {
    // The masks of the standard's table, written out as patterns of the first 6 x 6 modules.
    const char* patterns[8] = {
        "#.#.#..#.#.##.#.#..#.#.##.#.#..#.#.#", "######......######......######......",
        "#..#..#..#..#..#..#..#..#..#..#..#..", "#..#....#..#.#..#.#..#....#..#.#..#.",
        "###...###......###...######...###...", "#######.....#..#..#.#.#.#..#..#.....",
        "#########...##.##.#.#.#.#.##.##...##", "#.#.#....####...##.#.#.####....###..",
    };
    // Row is i and column is j. Patterns 1 and 2 would expose a swap, since one depends on the row
    // alone and the other on the column alone.
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(CQRCodeDecoder::MaskCondition(k, i, j), patterns[k][i * 6 + j] == '#')
                    << "mask " << k << " row " << i << " column " << j;
}

TEST(QRMask, RemovingTwiceRestoresAndFunctionModulesAreToggledToo) {
    qrtest::RenderOptions o;
    o.version = 2;
    o.mask = 3;
    const qrtest::Matrix m = qrtest::Render("MASK", o);
    Fixture f;
    qrtest::Load(f.dec, m);
    // The format is not read here, so the mask number must be set by hand before RemoveMask uses
    // it.
    f.dec.maskPattern = 3;
    f.dec.RemoveMask();
    // Module (0, 0) is in a finder and meets condition 3: toggled.
    EXPECT_EQ(f.dec.modules[0], 0);
    f.dec.RemoveMask();
    for (size_t i = 0; i < m.modules.size(); ++i) ASSERT_EQ(f.dec.modules[static_cast<uint32_t>(i)], m.modules[i]);
}

TEST(QRFunctionPatterns, DataModulesMatchTheCodewordCapacityOfEveryVersion) {
    for (int v = 1; v <= 40; ++v) {
        Fixture f;
        qrtest::CopyParams(f.dec, v);
        qrtest::SetGrid(f.dec, v);
        const int n = f.dec.symbolSize;
        ASSERT_EQ(n, 17 + 4 * v);
        f.dec.modules.Reserve(static_cast<uint32_t>(n * n));
        f.dec.modules.count = static_cast<uint32_t>(n * n);
        // Alternating 0 and 1 shows that both data values survive the marking, while function
        // modules become 128.
        for (int i = 0; i < n * n; ++i) f.dec.modules[static_cast<uint32_t>(i)] = static_cast<unsigned char>(i & 1);
        f.dec.MarkFunctionPatterns();
        int data = 0;
        for (int i = 0; i < n * n; ++i) {
            const unsigned char b = f.dec.modules[static_cast<uint32_t>(i)];
            ASSERT_TRUE(b == 128 || b == 0 || b == 1);
            if (b != 128) ++data;
        }
        // Version 2 has 625 modules, of which 266 are function modules; the remaining 359 are 8 *
        // 44 codeword bits and 7 remainder bits.
        EXPECT_EQ(data, 8 * f.dec.totalCodewords + f.dec.remainderBits) << "version " << v;
        // The last grid coordinate is N - 7.
        EXPECT_EQ(f.dec.grid[f.dec.gridCount * f.dec.gridCount - 1].column, n - 7) << v;
    }
}

TEST(QRFunctionPatterns, GridCoordinatesOfTelltaleVersions) {
    Fixture f;
    int step = 0;
    EXPECT_EQ(qrtest::GridCoordinates(f.dec, 2, step), (std::vector<int>{6, 18}));
    EXPECT_EQ(step, 12);
    EXPECT_EQ(qrtest::GridCoordinates(f.dec, 7, step), (std::vector<int>{6, 22, 38}));
    EXPECT_EQ(qrtest::GridCoordinates(f.dec, 40, step), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));
    // Here the first gap is 18 and the others are 26: even steps counted back from N - 7 = 154
    // reach 24, and the gap after 6 takes what is left.
    EXPECT_EQ(qrtest::GridCoordinates(f.dec, 36, step), (std::vector<int>{6, 24, 50, 76, 102, 128, 154}));
}

TEST(QRMirror, TransposedMatrixReadsAfterTransposingBack) {
    qrtest::RenderOptions o;
    // From version 7 on a symbol carries two version information blocks, which trade places when
    // the matrix is transposed.
    o.version = 7;
    o.level = 3;
    const qrtest::Matrix m = qrtest::Render("MIRRORED SYMBOL 0123456789", o);
    Fixture f;
    qrtest::Load(f.dec, m);
    f.dec.TransposeModules();
    const int n = m.size;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) ASSERT_EQ(f.dec.modules[static_cast<uint32_t>(c * n + r)], m.at(c, r));
    // The argument true asks for the mirrored reading, which has to undo the transposition made
    // above.
    ASSERT_TRUE(f.dec.DecodeSampledModules(true));
    EXPECT_EQ(qrtest::Message(f.dec), "MIRRORED SYMBOL 0123456789");
}

TEST(QRFormatRead, UndersizedMatrixIsRefused) {
    Fixture f;
    // The parameters describe a version 5 symbol of 37 x 37 = 1369 modules, but the matrix holds
    // ten.
    qrtest::CopyParams(f.dec, 5);
    f.dec.modules.Reserve(10);
    f.dec.modules.count = 10;
    int mk, lv, dist;
    EXPECT_FALSE(f.dec.ReadFormatCopy1(mk, lv, dist));
    EXPECT_FALSE(f.dec.ReadFormatCopy2(mk, lv, dist));
    EXPECT_FALSE(f.dec.ReadFormatInfo());
    // These three calls give no result to compare; they have to return even though the matrix is
    // far too short for symbolSize.
    f.dec.RemoveMask();
    f.dec.MarkFunctionPatterns();
    f.dec.TransposeModules();
    EXPECT_FALSE(f.dec.ReadCodewords(&CQRCodeDecoder::NextDataModule));
}
