// Bit array: order, growth and bounds, against a plain reference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "BitArray.h"

// Appends values of chosen widths to a bit array and reads them back at chosen positions, so
// packing, growth and bounds are checked from outside. Sizes and capacities count bits, not bytes.
// Clear only resets the size, while Allocate, Reserve and Grow differ in whether the contents
// survive. The last test repeats the checks with random appends against a vector that holds one
// int per bit.
TEST(BitArray, MostSignificantBitFirst) {
    CBitArray b;
    b.AppendBits(5, 3);
    EXPECT_EQ(b.capacity, 56u);  // (0 + 3 + 48) / 8 + 1 bytes
    // 101 followed by eight ones fills the first byte as 10111111 and leaves 111 at the top of the
    // second, giving 0xBF and 0xE0.
    b.AppendBits(0xFF, 8);
    EXPECT_EQ(b.size, 11u);
    EXPECT_EQ(b.data[0], 0xBF);
    EXPECT_EQ(b.data[1], 0xE0);
    EXPECT_EQ(b.GetBits(0, 11), 0x5FFu);
    EXPECT_EQ(b.GetBit(0), 1);
    EXPECT_EQ(b.GetBit(1), 0);
    EXPECT_EQ(b.GetBits(0, 0), 0u);
    // 256 wraps to 0 in an unsigned char, so this is also a request for no bits.
    EXPECT_EQ(b.GetBits(0, static_cast<unsigned char>(256)), 0u);
    EXPECT_EQ(b.GetBits(1, 4), 0x7u);
}

TEST(BitArray, AppendBits16SplitsHighAndLowByte) {
    CBitArray b;
    b.AppendBits16(700, 12);  // 2 in 4 bits, then 188 in 8 bits
    EXPECT_EQ(b.size, 12u);
    EXPECT_EQ(b.GetBits(0, 4), 2u);
    EXPECT_EQ(b.GetBits(4, 8), 188u);
    b.AppendBits16(0x1234, 16);
    EXPECT_EQ(b.GetBits(12, 16), 0x1234u);
    // With a count below 8 the high byte contributes nothing.
    b.AppendBits16(3, 2);
    EXPECT_EQ(b.GetBits(28, 2), 3u);
    // Counts beyond the value's width put zeros first.
    b.Clear();
    // Ten bits of 0xFF are stored as 00 11111111, so the value stays right-aligned in its field.
    b.AppendBits(0xFF, 10);
    EXPECT_EQ(b.size, 10u);
    EXPECT_EQ(b.GetBits(0, 10), 0xFFu);
    b.AppendBits16(0xFFFF, 18);
    EXPECT_EQ(b.GetBits(10, 18), 0xFFFFu);
}

TEST(BitArray, ClearKeepsCapacityAndOverwritesStaleBits) {
    CBitArray b;
    for (int i = 0; i < 20; ++i) b.AppendBits(0xFF, 8);
    uint32_t capacity = b.capacity;
    unsigned char* storage = b.data;
    b.Clear();
    EXPECT_EQ(b.size, 0u);
    // Appending zeros must clear the ones left in the storage, not merely OR new bits into it.
    for (int i = 0; i < 20; ++i) b.AppendBits(0, 8);
    EXPECT_EQ(b.capacity, capacity);
    EXPECT_EQ(b.data, storage);
    EXPECT_EQ(b.GetBits(0, 32), 0u);
    b.Clear();
    b.AppendBits(1, 1);
    b.AppendBits(0, 3);
    EXPECT_EQ(b.GetBits(0, 8), 0x80u);  // bits past size read as 0
}

TEST(BitArray, ReadsOutsideTheBitsInUseGiveZero) {
    CBitArray b;
    EXPECT_EQ(b.GetBit(0), 0);
    EXPECT_EQ(b.GetBits(0, 32), 0u);
    b.AppendBits(0xAB, 8);
    EXPECT_EQ(b.GetBit(8), 0);
    EXPECT_EQ(b.GetBit(1000000), 0);
    // 0xAB is 10101011: the last four bits 1011 are followed by four zeros from past the end.
    EXPECT_EQ(b.GetBits(4, 8), 0xB0u);
    // Positions -4 to -1 read as zeros, then come the first four bits 1010.
    EXPECT_EQ(b.GetBits(-4, 8), 0x0Au);
    EXPECT_EQ(b.GetBits(2000000000, 255), 0u);
    EXPECT_EQ(b.GetBits(-2147483647 - 1, 40), 0u);
}

TEST(BitArray, AllocateReserveGrow) {
    CBitArray b;
    // The request is rounded to n / 8 + 1 bytes, so 8 bits take two bytes and the 100 below takes
    // 13.
    b.Allocate(8);
    EXPECT_EQ(b.capacity, 16u);
    EXPECT_EQ(b.size, 0u);
    b.AppendBits(0xC3, 8);
    b.Reserve(10);  // enough: nothing happens
    EXPECT_EQ(b.size, 8u);
    b.Grow(100);
    EXPECT_EQ(b.capacity, 104u);
    EXPECT_EQ(b.size, 8u);
    EXPECT_EQ(b.GetBits(0, 8), 0xC3u);
    b.Reserve(200);  // growing this way loses the contents
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(b.capacity, 208u);
    CBitArray c;
    // Zero is still a request for storage here, even on an array that has none.
    c.Grow(0);
    EXPECT_EQ(c.capacity, 16u);

    // A full array grown: the copy takes no more than the old storage holds.
    CBitArray full;
    full.Allocate(7);  // one byte
    full.AppendBits(0x5A, 8);
    EXPECT_EQ(full.size, full.capacity);
    full.Grow(8);
    EXPECT_EQ(full.GetBits(0, 8), 0x5Au);
    // A shrinking grow keeps size within the storage.
    full.Grow(0);
    EXPECT_LE(full.size, full.capacity);
}

TEST(BitArray, MatchesReferenceUnderRandomAppends) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        CBitArray b;
        std::vector<int> ref;
        int appends = 1 + static_cast<int>(rng() % 120);
        // Varied starting capacities move the points at which appends have to grow the storage.
        if (round % 3 == 0) b.Allocate(rng() % 40);
        for (int a = 0; a < appends; ++a) {
            bool wide = rng() % 2;
            int count = static_cast<int>(rng() % (wide ? 17 : 9));
            unsigned value = rng() & (wide ? 0xFFFF : 0xFF);
            if (wide)
                b.AppendBits16(static_cast<uint16_t>(value), static_cast<unsigned char>(count));
            else
                b.AppendBits(static_cast<unsigned char>(value), static_cast<unsigned char>(count));
            // The reference takes the highest of the count bits first, matching the array's order.
            for (int k = count - 1; k >= 0; --k) ref.push_back((value >> k) & 1);
            if (rng() % 50 == 0) {
                b.Clear();
                ref.clear();
            }
            ASSERT_EQ(b.size, ref.size());
            ASSERT_LE(b.size, b.capacity);
            ASSERT_EQ(b.capacity % 8, 0u);
        }
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(b.GetBit(static_cast<uint32_t>(i)), ref[i]) << i;
        for (int q = 0; q < 50 && !ref.empty(); ++q) {
            int start = static_cast<int>(rng() % ref.size());
            int count = static_cast<int>(rng() % 33);
            uint32_t expect = 0;
            for (int k = 0; k < count; ++k) {
                // The range may run past the end, where the reference supplies zeros just as
                // GetBits must.
                size_t pos = static_cast<size_t>(start + k);
                expect = (expect << 1) | static_cast<uint32_t>(pos < ref.size() ? ref[pos] : 0);
            }
            ASSERT_EQ(b.GetBits(start, static_cast<unsigned char>(count)), expect);
        }
    }
}
