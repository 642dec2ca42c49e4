// Binary Reed-Solomon codec: code cache, known vectors, random correction per field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "ReedSolomon.h"

namespace {

// Systematic encoder on the code's generator (log form, lowest degree first).
std::vector<int> Encode(const rs_control* code, const std::vector<int>& data) {
    const int n = code->fieldSize;
    const int nroots = code->rootCount;
    const unsigned short* alog = code->antilogTable.data;
    // The log table holds n for the value 0, which has no logarithm. A feedback equal to n
    // therefore means that the sum of the data symbol and parity[0] is zero.
    const unsigned short* log = code->logTable.data;
    const unsigned short* g = code->generator.data;
    std::vector<int> parity(nroots, 0);
    for (int d : data) {
        // Long division by the generator, one data symbol per pass, with parity as the shift
        // register and parity[0] as its highest term. With no roots the register is empty, so
        // parity[0] must not be read.
        int feedback = log[d ^ (nroots ? parity[0] : 0)];
        if (nroots == 0) continue;
        if (feedback != n) {
            // Multiplies by adding logarithms modulo n. This needs generator coefficients that are
            // not zero, which holds because the generator is itself a codeword and needs at least
            // nroots + 1 nonzero symbols. Its top coefficient is 1 and is not used.
            for (int j = 1; j < nroots; ++j) parity[j] ^= alog[(feedback + g[nroots - j]) % n];
        }
        // The shift comes after the additions, because those still address the terms by their old
        // places. The freed last place then takes the g[0] term, or 0 when the feedback was zero.
        for (int j = 0; j < nroots - 1; ++j) parity[j] = parity[j + 1];
        parity[nroots - 1] = feedback != n ? alog[(feedback + g[0]) % n] : 0;
    }
    return parity;
}

// The data followed by its check symbols.
std::vector<int> Codeword(const rs_control* code, const std::vector<int>& data) {
    std::vector<int> block = data;
    std::vector<int> check = Encode(code, data);
    block.insert(block.end(), check.begin(), check.end());
    return block;
}

// len random symbols of the field 0..n.
std::vector<int> RandomSymbols(int len, int n, std::mt19937& rng) {
    std::vector<int> data(len);
    // n + 1 is a power of two, so the remainder covers 0..n evenly. Using the raw engine output
    // instead of a library distribution keeps the sequence the same on every platform.
    for (int& d : data) d = static_cast<int>(rng() % (n + 1));
    return data;
}

// One parameter set for InitRS, which the random tests call with a root step of 1. The polynomial
// includes its leading term, so 0x11D has bit 8 set for 8-bit symbols.
struct Field {
    int bits;
    int polynomial;
    int firstRoot;
};

// The parameter sets the symbologies use.
const Field kFields[] = {
    {8, 0x11D, 0},   // QR Code
    {8, 0x12D, 1},   // Data Matrix, Aztec 8-bit
    {4, 0x13, 1},    // Aztec mode message
    {6, 0x43, 1},    // Aztec 6-bit
    {10, 0x409, 1},  // Aztec 10-bit
    {12, 0x1069, 1}, // Aztec 12-bit
};

// Copies the block into the symbol width the code needs, decodes, and copies it back even after a
// refusal, so tests can see whether a refused block changed. The block is len data symbols
// followed by the check symbols. The result is the number of wrong symbols, -1 when the block
// cannot be corrected, or -34 for bad arguments.
int Decode(CReedSolomon& rs, const rs_control* code, std::vector<int>& block, int len) {
    if (code->symbolBits <= 8) {
        std::vector<unsigned char> b(block.begin(), block.end());
        int r = rs.DecodeRS8(code, b.data(), b.data() + len, len);
        block.assign(b.begin(), b.end());
        return r;
    }
    std::vector<unsigned short> b(block.begin(), block.end());
    int r = rs.DecodeRS16(code, b.data(), b.data() + len, len);
    block.assign(b.begin(), b.end());
    return r;
}

}  // namespace

TEST(ReedSolomonCache, SameParametersSameRecordAndRefusals) {
    CReedSolomon rs;
    rs_control* a = rs.InitRS(8, 0x11D, 0, 1, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rs.InitRS(8, 0x11D, 0, 1, 10), a);
    EXPECT_EQ(rs.codes.size(), 1u);
    EXPECT_EQ(a->fieldSize, 255);
    EXPECT_EQ(a->antilogTable.size(), 256u);
    // The table has 255 powers plus one extra entry: index 255 stands for the logarithm of zero
    // and gives back 0, matching logTable[0] below.
    EXPECT_EQ(a->antilogTable[255], 0);
    EXPECT_EQ(a->logTable[0], 255);
    EXPECT_EQ(a->generator.size(), 11u);

    // 0x11C has no constant term, so x divides it and its powers cannot run through the field. The
    // refusal must also leave no record in the cache.
    EXPECT_EQ(rs.InitRS(8, 0x11C, 0, 1, 10), nullptr);  // not primitive
    EXPECT_EQ(rs.codes.size(), 1u);
    const struct {
        int m, poly, fcr, prim, nroots;
    } bad[] = {
        {0, 0x3, 0, 1, 1},       {8, 0x11D, -1, 1, 10},  {8, 0x11D, 256, 1, 10}, {8, 0x11D, 0, 0, 10},
        {8, 0x11D, 0, 256, 10},  {8, 0x11D, 0, 1, 256},  {8, 0x11D, 0, 1, -1},   {8, 0x11D, 0, 3, 10},
        {8, 0x11D, 0, 5, 10},    {17, 0x20009, 0, 1, 4}, {-3, 0x11D, 0, 1, 4},   {4, 0x13, 0, 15, 2},
    };
    // Most rows put one parameter out of range. Steps 3 and 5 are within range but share a factor
    // with 255, as 15 does with the 15 of the 4-bit field, so they have no inverse modulo the
    // field size.
    for (const auto& p : bad) EXPECT_EQ(rs.InitRS(p.m, p.poly, p.fcr, p.prim, p.nroots), nullptr) << p.m << " " << p.prim;
    EXPECT_EQ(rs.codes.size(), 1u);
    // 2 * 255 + 3 = 513, and taking away 255 twice leaves 3.
    EXPECT_EQ(CReedSolomon::ModNN(a, 2 * 255 + 3), 3);
    // The inverse of step 2 is 128, because 2 * 128 = 256, which is 1 modulo 255.
    EXPECT_EQ(rs.InitRS(8, 0x11D, 0, 2, 10)->inversePrimitive, 128);
}

TEST(ReedSolomonCache, GrowsByElevenAndKeepsPointersValid) {
    CReedSolomon rs;
    std::vector<rs_control*> built;
    std::vector<std::vector<int>> data;
    std::vector<std::vector<int>> parity;
    for (int k = 0; k < 25; ++k) {
        // The root count differs in each pass, from 2 to 26, so every call has to build a new
        // record instead of finding a cached one.
        rs_control* code = rs.InitRS(8, 0x12D, 1, 1, 2 + k);
        ASSERT_NE(code, nullptr);
        built.push_back(code);
        // The eleventh record just fills the first capacity of 11. The twelfth, at k = 11, forces
        // the first growth.
        if (k == 10) {
            EXPECT_EQ(rs.codes.capacity, 11u);
        }
        if (k == 11) {
            EXPECT_EQ(rs.codes.capacity, 22u);
        }
        std::vector<int> d(20);
        for (int i = 0; i < 20; ++i) d[i] = (i * 37 + k) & 0xFF;
        data.push_back(d);
        parity.push_back(Encode(code, d));
    }
    EXPECT_EQ(rs.codes.capacity, 33u);
    // Every pointer taken before the cache grew still decodes.
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(rs.InitRS(8, 0x12D, 1, 1, 2 + k), built[k]);
        std::vector<int> block = data[k];
        block.insert(block.end(), parity[k].begin(), parity[k].end());
        // One wrong symbol is all that the smallest code here, with 2 check symbols, can correct.
        block[3] ^= 0x5A;
        EXPECT_EQ(Decode(rs, built[k], block, 20), 1);
        EXPECT_TRUE(std::equal(data[k].begin(), data[k].end(), block.begin()));
    }
}

TEST(ReedSolomonVectors, QrAndDataMatrix) {
    CReedSolomon rs;
    // QR 1-M "HELLO WORLD".
    rs_control* qr = rs.InitRS(8, 0x11D, 0, 1, 10);
    const std::vector<int> qrData = {0x20, 0x5B, 0x0B, 0x78, 0xD1, 0x72, 0xDC, 0x4D,
                                     0x43, 0x40, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const std::vector<int> qrCheck = {0xC4, 0x23, 0x27, 0x77, 0xEB, 0xD7, 0xE7, 0xE2, 0x5D, 0x17};
    // The encoder is held against fixed check symbols here because the random tests take their
    // expected codewords from it.
    EXPECT_EQ(Encode(qr, qrData), qrCheck);
    std::vector<int> block = qrData;
    block.insert(block.end(), qrCheck.begin(), qrCheck.end());
    std::vector<int> received = block;
    EXPECT_EQ(Decode(rs, qr, received, 16), 0);
    received[0] ^= 0xFF;
    received[9] = 0;
    received[15] ^= 1;
    received[20] ^= 0x80;  // a check symbol: counted, not rewritten
    received[25] ^= 3;
    // Ten check symbols correct at most 5 errors, and exactly 5 were made: three in the data and
    // two in the checks. The count covers both kinds although only data symbols are rewritten.
    EXPECT_EQ(Decode(rs, qr, received, 16), 5);
    EXPECT_TRUE(std::equal(qrData.begin(), qrData.end(), received.begin()));
    EXPECT_EQ(received[20], block[20] ^ 0x80);

    // Data Matrix "123456".
    rs_control* dm = rs.InitRS(8, 0x12D, 1, 1, 5);
    const std::vector<int> dmData = {142, 164, 186};
    const std::vector<int> dmCheck = {114, 25, 5, 88, 102};
    EXPECT_EQ(Encode(dm, dmData), dmCheck);
    block = dmData;
    block.insert(block.end(), dmCheck.begin(), dmCheck.end());
    received = block;
    received[1] = 0;
    received[2] = 7;
    // Five check symbols correct 5 / 2 = 2 errors. Both are in the data, so the whole block can be
    // compared afterwards.
    EXPECT_EQ(Decode(rs, dm, received, 3), 2);
    EXPECT_EQ(received, block);
    // Only a check symbol wrong: 1, data untouched.
    received = block;
    received[6] ^= 0x11;
    EXPECT_EQ(Decode(rs, dm, received, 3), 1);
    EXPECT_TRUE(std::equal(dmData.begin(), dmData.end(), received.begin()));
}

TEST(ReedSolomonLengths, PadRangeAndBadArguments) {
    CReedSolomon rs;
    rs_control* code = rs.InitRS(4, 0x13, 1, 1, 5);
    ASSERT_NE(code, nullptr);
    std::vector<int> data(10);
    for (int i = 0; i < 10; ++i) data[i] = i + 3;
    std::vector<int> block = data;
    std::vector<int> check = Encode(code, data);
    block.insert(block.end(), check.begin(), check.end());
    block[4] ^= 9;
    EXPECT_EQ(Decode(rs, code, block, 10), 1);  // len = n - rootCount: no padding
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));

    unsigned char buf[32] = {0};
    // 11 data symbols and 5 checks make 16, one more than the 15 a 4-bit field allows.
    EXPECT_EQ(rs.DecodeRS8(code, buf, buf + 11, 11), -34);
    EXPECT_EQ(rs.DecodeRS8(code, buf, buf, -1), -34);
    EXPECT_EQ(rs.DecodeRS8(code, buf, buf, -5), -34);
    EXPECT_EQ(rs.DecodeRS8(code, buf, buf, -100), -34);
    EXPECT_EQ(rs.DecodeRS8(nullptr, buf, buf + 3, 3), -34);
    EXPECT_EQ(rs.DecodeRS8(code, nullptr, buf, 3), -34);
    EXPECT_EQ(rs.DecodeRS8(code, buf, buf, 0), 0);  // all padding and zero checks
    rs_control* wide = rs.InitRS(10, 0x409, 1, 1, 4);
    // The length is fine here, but 10-bit symbols do not fit the byte decoder, so the code itself
    // is refused.
    EXPECT_EQ(rs.DecodeRS8(wide, buf, buf + 3, 3), -34);

    // Symbols with bits above m are read by their low bits and never index out of range.
    unsigned char high[15];
    // data and check still form an error-free codeword, so a result of 0 shows that the added
    // upper four bits were ignored.
    for (int i = 0; i < 15; ++i) high[i] = static_cast<unsigned char>(0xF0 | (i < 10 ? data[i] : check[i - 10]));
    EXPECT_EQ(rs.DecodeRS8(code, high, high + 10, 10), 0);
}

TEST(ReedSolomonRandom, CorrectsUpToHalfTheChecksInEveryField) {
    CReedSolomon rs;
    std::mt19937 rng(20240611);
    for (const Field& f : kFields) {
        const int n = (1 << f.bits) - 1;
        for (int trial = 0; trial < 60; ++trial) {
            // The upper limit leaves room for at least one data symbol: in the 4-bit field nroots
            // runs from 2 to 14, and 15 - 14 = 1 keeps maxLen from being zero in the next
            // remainder.
            int nroots = 2 + static_cast<int>(rng() % std::min(n - 2, 40));
            int maxLen = std::min(n - nroots, 200);
            int len = 1 + static_cast<int>(rng() % maxLen);
            rs_control* code = rs.InitRS(f.bits, f.polynomial, f.firstRoot, 1, nroots);
            ASSERT_NE(code, nullptr);
            std::vector<int> data = RandomSymbols(len, n, rng);
            std::vector<int> block = Codeword(code, data);
            int errors = static_cast<int>(rng() % (nroots / 2 + 1));
            std::vector<int> received = block;
            // A set keeps the positions distinct, so the number of errors made is exactly the
            // count the decoder has to return.
            std::set<int> where;
            while (static_cast<int>(where.size()) < errors) where.insert(static_cast<int>(rng() % (len + nroots)));
            // The XOR value lies in 1..n and is never 0, so every chosen symbol really changes.
            for (int p : where) received[p] ^= 1 + static_cast<int>(rng() % n);
            ASSERT_EQ(Decode(rs, code, received, len), errors) << f.bits << " " << nroots << " " << len;
            ASSERT_TRUE(std::equal(data.begin(), data.end(), received.begin()));
        }
    }
}

TEST(ReedSolomonRandom, PastHalfTheChecksRefusesOrLandsOnACodeword) {
    CReedSolomon rs;
    std::mt19937 rng(77);
    int certain = 0, accepted = 0;
    for (const Field& f : kFields) {
        const int n = (1 << f.bits) - 1;
        for (int trial = 0; trial < 60; ++trial) {
            int nroots = 3 + static_cast<int>(rng() % std::min(n - 3, 30));
            int len = 1 + static_cast<int>(rng() % std::min(n - nroots, 150));
            rs_control* code = rs.InitRS(f.bits, f.polynomial, f.firstRoot, 1, nroots);
            ASSERT_NE(code, nullptr);
            std::vector<int> data = RandomSymbols(len, n, rng);
            std::vector<int> block = Codeword(code, data);
            const int t = nroots / 2;
            int errors = t + 1 + static_cast<int>(rng() % 3);
            if (errors > len + nroots) continue;
            // Forces the smallest excess on every other trial with an odd root count, so that the
            // case with a certain outcome comes up often.
            if (nroots % 2 == 1 && trial % 2 == 0) errors = t + 1;
            std::vector<int> received = block;
            std::set<int> where;
            while (static_cast<int>(where.size()) < errors) where.insert(static_cast<int>(rng() % (len + nroots)));
            for (int p : where) received[p] ^= 1 + static_cast<int>(rng() % n);
            const std::vector<int> before = received;
            int r = Decode(rs, code, received, len);
            // With nroots = 5, t is 2 and codewords differ in at least 6 places. A block 3 errors
            // from its own codeword is then at least 3 from any other, out of reach. With an even
            // nroots, or more errors, another codeword may lie within t.
            if (nroots % 2 == 1 && errors == t + 1) {
                // No codeword lies within t of the block: a refusal is certain.
                ASSERT_EQ(r, -1);
                ++certain;
            }
            if (r < 0) {
                ASSERT_EQ(received, before);  // a refused block is left as it was
                continue;
            }
            // Accepted: the result is a codeword within r symbols of the block.
            ASSERT_LE(2 * r, nroots);
            std::vector<int> d(received.begin(), received.begin() + len);
            // The decoder leaves wrong check symbols in place, so the accepted codeword is rebuilt
            // from the corrected data before its distance to the received block is counted.
            std::vector<int> c = Encode(code, d);
            int distance = 0;
            for (int i = 0; i < len; ++i) distance += d[i] != before[i];
            for (int i = 0; i < nroots; ++i) distance += c[i] != before[len + i];
            ASSERT_EQ(distance, r);
            ++accepted;
        }
    }
    // Only the certain refusals get a minimum count. How many blocks land on another codeword is
    // left to chance.
    EXPECT_GT(certain, 30);
    (void)accepted;
}

TEST(ReedSolomonRandom, OtherRootSteps) {
    CReedSolomon rs;
    std::mt19937 rng(5);
    // The steps 11, 2 and 7 share no factor with 255, which InitRS requires.
    const struct {
        int poly, fcr, prim;
    } sets[] = {{0x11D, 112, 11}, {0x12D, 1, 2}, {0x11D, 3, 7}};
    for (const auto& p : sets) {
        rs_control* code = rs.InitRS(8, p.poly, p.fcr, p.prim, 16);
        ASSERT_NE(code, nullptr);
        for (int trial = 0; trial < 30; ++trial) {
            int len = 1 + static_cast<int>(rng() % 200);
            std::vector<int> data = RandomSymbols(len, 255, rng);
            std::vector<int> block = Codeword(code, data);
            // 16 roots correct up to 8 errors, so the remainder by 9 covers 0 to 8.
            int errors = static_cast<int>(rng() % 9);
            std::set<int> where;
            while (static_cast<int>(where.size()) < errors) where.insert(static_cast<int>(rng() % (len + 16)));
            for (int q : where) block[q] ^= 1 + static_cast<int>(rng() % 255);
            ASSERT_EQ(Decode(rs, code, block, len), errors) << p.prim;
            ASSERT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
        }
    }
}

// Codes over one field share its tables; every code keeps its own generator and stays
// valid. A polynomial that is not primitive leaves no field behind.
TEST(ReedSolomonCache, CodesOfOneFieldShareItsTables) {
    CReedSolomon rs;
    std::vector<rs_control*> built;
    for (int k = 1; k <= 40; ++k) built.push_back(rs.InitRS(12, 0x1069, 1, 1, k));
    rs_control* other = rs.InitRS(10, 0x409, 1, 1, 7);
    rs_control* qr = rs.InitRS(8, 0x11D, 0, 1, 7);
    rs_control* dm = rs.InitRS(8, 0x12D, 1, 1, 7);
    EXPECT_EQ(rs.InitRS(8, 0x11C, 1, 1, 7), nullptr);
    // The 40 codes over the 12-bit field count once and the three other codes add one field each.
    // The refused polynomial adds none.
    EXPECT_EQ(rs.fields.size(), 4u);
    for (rs_control* code : built) {
        ASSERT_NE(code, nullptr);
        // Compares addresses and not contents: equal but separate copies of the tables would fail.
        EXPECT_EQ(code->antilogTable.data, built[0]->antilogTable.data);
        EXPECT_EQ(code->logTable.data, built[0]->logTable.data);
        EXPECT_EQ(code->generator.size(), static_cast<uint32_t>(code->rootCount) + 1);
    }
    EXPECT_NE(other->antilogTable.data, built[0]->antilogTable.data);
    // Both fields have 8-bit symbols but different polynomials, so the symbol width alone must not
    // select the tables.
    EXPECT_NE(qr->logTable.data, dm->logTable.data);
    EXPECT_EQ(dm->antilogTable[1], 2);
    // The eighth power of 2 is the polynomial without its top bit: 0x12D gives 0x2D, and 0x11D
    // gives 0x1D.
    EXPECT_EQ(dm->antilogTable[8], 0x2D);
    EXPECT_EQ(qr->antilogTable[8], 0x1D);
    // Each code still corrects over the shared tables.
    std::mt19937 rng(5);
    for (rs_control* code : {built[39], other, dm}) {
        std::vector<int> data = RandomSymbols(30, code->fieldSize, rng);
        std::vector<int> block = Codeword(code, data);
        const int errors = code->rootCount / 2;
        // Puts an error at every third symbol up to the limit of the code. With 40 checks that is
        // 20 errors at 0, 3, ... 57, of which those from 30 on hit check symbols, so only the
        // first 30 symbols are compared.
        for (int e = 0; e < errors; ++e) block[static_cast<size_t>(3 * e)] ^= 1 + e;
        EXPECT_EQ(Decode(rs, code, block, 30), errors);
        EXPECT_EQ(std::vector<int>(block.begin(), block.begin() + 30), data);
    }
}
