// bdvector, bdstring and the result record: growth, emptying, assignment, copies and the
// terminated text copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Containers.h"
#include "Result.h"

namespace {

// Exercises the growable list, the string built in the same style and the result record that
// contains both, checking contents along with capacities and storage pointers. Setting count to 0
// empties a list but keeps its storage, while Clear gives the storage back. A string keeps its
// characters without a terminator and builds a separate terminated copy on request. That copy
// belongs to one object and is dropped on assignment, which matters because a growing list assigns
// its elements into new storage.
std::string Text(bdstring& s) { return s.Terminated(); }

// Returns by value, so each caller gets a string with its own storage.
bdstring Str(const char* s) {
    bdstring out;
    out.Append(s);
    return out;
}

}  // namespace

TEST(Bdvector, GrowthDoublesFromOne) {
    bdvector<int> v;
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.capacity, 0u);
    // A full list doubles: the third add finds capacity 2 and moves to 4, the fifth finds 4 and
    // moves to 8.
    const uint32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        v.Add(i);
        EXPECT_EQ(v.capacity, expected[i]) << "after add " << i + 1;
        EXPECT_EQ(v.count, uint32_t(i + 1));
    }
    // The values have been carried over through five allocations.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v[uint32_t(i)], i);
}

TEST(Bdvector, EmptyingKeepsStorageAndClearFreesIt) {
    bdvector<int> v;
    for (int i = 0; i < 5; ++i) v.Add(i);
    int* storage = v.data;
    v.count = 0;
    v.Add(42);
    // The same pointer shows that the add after emptying did not allocate again.
    EXPECT_EQ(v.data, storage);
    EXPECT_EQ(v.capacity, 8u);
    EXPECT_EQ(v[0], 42);
    v.Clear();
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.capacity, 0u);
    EXPECT_EQ(v.count, 0u);
    v.Add(1);
    // After Clear, growth starts over from one instead of resuming at 8.
    EXPECT_EQ(v.capacity, 1u);
}

TEST(Bdvector, AllocateAndReserve) {
    bdvector<int> v;
    for (int i = 0; i < 3; ++i) v.Add(i);
    // Allocate takes exactly the requested capacity, without doubling, and drops the three
    // elements.
    v.Allocate(10);
    EXPECT_EQ(v.capacity, 10u);
    EXPECT_EQ(v.count, 0u);

    bdvector<int> none;
    none.Allocate(10);
    EXPECT_EQ(none.capacity, 10u);
    EXPECT_EQ(none.count, 0u);
    // A request for nothing releases the storage and leaves the null state of a new list.
    none.Allocate(0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.capacity, 0u);

    bdvector<int> r;
    for (int i = 0; i < 3; ++i) r.Add(i);
    r.Reserve(2);  // large enough: nothing changes
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r[2], 2);
    // The new capacity is exactly 50, not the next doubling.
    r.ReserveKeep(50);  // keeps the contents
    EXPECT_EQ(r.capacity, 50u);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r[2], 2);
    r.Reserve(100);  // retakes storage, contents dropped
    EXPECT_EQ(r.capacity, 100u);
    EXPECT_EQ(r.count, 0u);
}

TEST(Bdvector, AssignmentReusesOrRetakesStorage) {
    bdvector<int> five;
    for (int i = 0; i < 5; ++i) five.Add(i * 10);

    bdvector<int> big;
    big.Allocate(8);
    int* bigStorage = big.data;
    big = five;
    EXPECT_EQ(big.capacity, 8u);
    EXPECT_EQ(big.count, 5u);
    // Five elements fit into the eight slots, so assignment copies into the existing storage.
    EXPECT_EQ(big.data, bigStorage);
    EXPECT_EQ(big[4], 40);

    bdvector<int> small;
    small.Allocate(3);
    small = five;
    // Three slots are too few. The new storage is sized by the source's count of 5, not by its
    // capacity of 8.
    EXPECT_EQ(small.capacity, 5u);
    EXPECT_EQ(small.count, 5u);
    EXPECT_EQ(small[4], 40);

    bdvector<int>& alias = small;
    // Source and target are one object, so freeing the target before copying would destroy the
    // data to be copied.
    small = alias;  // self-assignment changes nothing
    EXPECT_EQ(small.count, 5u);
    EXPECT_EQ(small[4], 40);

    bdvector<int> empty;
    big = empty;
    EXPECT_EQ(big.count, 0u);
    // Assigning an empty list empties the target but keeps its storage for later adds.
    EXPECT_EQ(big.capacity, 8u);
}

TEST(Bdvector, CopiesAreDeep) {
    bdvector<bdvector<int>> outer;
    for (int i = 0; i < 3; ++i) {
        bdvector<int> inner;
        for (int k = 0; k <= i; ++k) inner.Add(k);
        // The local list is destroyed at the end of each pass, so the outer list must hold its own
        // copy. Element i holds the values 0 to i.
        outer.Add(inner);
    }
    {
        bdvector<bdvector<int>> copy(outer);
        ASSERT_EQ(copy.count, 3u);
        EXPECT_NE(copy.data, outer.data);
        EXPECT_NE(copy[2].data, outer[2].data);
        copy[2][0] = 99;
        copy[2].Add(5);
        EXPECT_EQ(outer[2][0], 0);
        EXPECT_EQ(outer[2].count, 3u);
        bdvector<bdvector<int>> assigned;
        // Assignment is a separate path from the copy constructor above and must copy just as
        // deeply.
        assigned = outer;
        assigned[1].Clear();
        EXPECT_EQ(outer[1].count, 2u);
    }  // copies destroyed: a shallow copy would free twice (ASan)
    // Read after the copies are gone, so it also shows that their destruction left the source's
    // storage alone.
    EXPECT_EQ(outer[2][2], 2);

    bdstring s = Str("hello");
    // Builds the terminated copy in the source first. Without it, the null cache expected in the
    // new string would prove nothing.
    Text(s);
    bdstring t(s);
    EXPECT_NE(t.data, s.data);
    EXPECT_EQ(t.cache, nullptr);  // the source's terminated copy is never shared
    t.Assign("bye", 3);
    EXPECT_EQ(Text(s), "hello");
    EXPECT_EQ(Text(t), "bye");
}

TEST(Bdvector, AddingAnOwnElementWhileGrowing) {
    // Each Add below grows the storage and frees the array that holds the argument.
    bdvector<int> v;
    v.Add(7);
    // Adds that find 1, 2 or 4 elements double the storage while the argument still refers into
    // the old array.
    for (int i = 0; i < 6; ++i) v.Add(v[v.count - 1]);
    EXPECT_EQ(v.count, 7u);
    for (uint32_t i = 0; i < v.count; ++i) EXPECT_EQ(v[i], 7);

    bdvector<bdstring> words;
    words.Add(Str("alpha"));
    words.Add(Str("beta"));
    // The argument is element 0, whose characters live in storage of their own, so both the
    // element and its text must outlive the move to a larger array.
    for (int i = 0; i < 10; ++i) words.Add(words[0]);
    EXPECT_EQ(words.count, 12u);
    EXPECT_EQ(Text(words[11]), "alpha");
    EXPECT_EQ(Text(words[1]), "beta");

    bdvector<DECODERESULT> results;
    DECODERESULT r;
    r.type = TYPE_QR;
    r.text.Append("qr text");
    results.Add(r);
    for (int i = 0; i < 5; ++i) results.Add(results[results.count - 1]);
    EXPECT_EQ(Text(results[5].text), "qr text");
}

TEST(Bdvector, WalkingAndSortingWithoutStorage) {
    bdvector<int> v;
    EXPECT_EQ(v.begin(), v.end());
    std::sort(v.begin(), v.end());
    int visited = 0;
    // Adding x + 1 makes even a visited zero show up in the sum.
    for (int x : v) visited += x + 1;
    EXPECT_EQ(visited, 0);
    const bdvector<int>& c = v;
    EXPECT_EQ(c.begin(), c.end());
    // With storage but emptied: also an empty range.
    v.Add(3);
    v.count = 0;
    EXPECT_EQ(v.begin(), v.end());
    v.Add(2);
    v.Add(1);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v[0], 1);
}

TEST(Bdvector, RemoveAtMovesLaterElementsDown) {
    bdvector<int> v;
    for (int i = 0; i < 5; ++i) v.Add(i);
    // Leaves 0, 2, 3, 4: the later elements move down one place and keep their order.
    v.RemoveAt(1);
    ASSERT_EQ(v.count, 4u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[3], 4);
    // Index 3 is now the last element, so nothing has to move.
    v.RemoveAt(3);
    EXPECT_EQ(v.count, 3u);
    v.RemoveAt(3);  // past the end: nothing
    EXPECT_EQ(v.count, 3u);
}

TEST(Bdstring, TerminatedCopy) {
    bdstring empty;
    const char* e = empty.Terminated();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0], '\0');
    // The size includes the terminator, so even an empty text needs one byte.
    EXPECT_EQ(empty.cacheSize, 1u);

    bdstring s = Str("abcdef");
    const char* first = s.Terminated();
    EXPECT_STREQ(first, "abcdef");
    EXPECT_EQ(s.cacheSize, 7u);
    EXPECT_EQ(s.Terminated(), first);  // reused while large enough

    // A shorter text reuses the buffer and is terminated at its new length.
    s.count = 2;
    EXPECT_STREQ(s.Terminated(), "ab");

    // A new text assigned after the copy was taken yields the new text.
    bdstring other = Str("a much longer text");
    s = other;
    // Assignment releases the old copy. A kept one could be returned with the previous text in it.
    EXPECT_EQ(s.cache, nullptr);
    EXPECT_EQ(s.cacheSize, 0u);
    EXPECT_STREQ(s.Terminated(), "a much longer text");
    bdstring shorter = Str("xy");
    s = shorter;
    EXPECT_STREQ(s.Terminated(), "xy");

    // The characters carry no terminator of their own.
    bdstring t = Str("abc");
    EXPECT_EQ(t.count, 3u);
    t.Assign("Z", 1);
    EXPECT_STREQ(t.Terminated(), "Z");
}

TEST(Bdstring, CacheDoesNotSurviveGrowthOfTheList) {
    bdvector<DECODERESULT> results;
    DECODERESULT r;
    r.text.Append("x");
    results.Add(r);
    results[0].text.Terminated();
    ASSERT_NE(results[0].text.cache, nullptr);
    // The first record filled capacity 1, so this add moves it to new storage. A pointer obtained
    // from Terminated() must therefore not be kept across an Add to the list.
    results.Add(r);  // grows: elements copied by assignment
    EXPECT_EQ(results[0].text.cache, nullptr);
    EXPECT_STREQ(results[0].text.Terminated(), "x");
}

// Checks that a new record is zeroed, then assigns a short record over a longer one. Data storage
// is reused, the terminated copy is dropped and the plain fields are taken over.
TEST(DecodeResult, FreshRecordAndAssignment) {
    DECODERESULT fresh;
    EXPECT_EQ(fresh.type, 0u);
    EXPECT_EQ(fresh.data.count, 0u);
    EXPECT_EQ(fresh.text.count, 0u);
    for (const DW_POINT& p : fresh.points) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    EXPECT_EQ(fresh.barCount, 0);
    EXPECT_EQ(fresh.direction, 0);
    EXPECT_EQ(fresh.quality, 0);

    DECODERESULT ten;
    for (int i = 0; i < 10; ++i) ten.data.Add(static_cast<unsigned char>(i));
    ten.text.Append("ten bytes!");
    // Fills the cache with the old text, so that its release by the assignment can be observed.
    ten.text.Terminated();
    DECODERESULT three;
    three.type = TYPE_DATAMATRIX;
    for (int i = 0; i < 3; ++i) three.data.Add(static_cast<unsigned char>(100 + i));
    three.text.Append("abc");
    three.points[2] = DW_POINT{5, 6};
    three.barCount = 12;
    three.direction = 1;
    three.quality = 88;
    const uint32_t capacityBefore = ten.data.capacity;
    ten = three;
    // Three bytes fit into the storage grown for ten, so the capacity stays and only the count
    // shrinks.
    EXPECT_EQ(ten.data.capacity, capacityBefore);
    EXPECT_GE(ten.data.capacity, 10u);
    EXPECT_EQ(ten.data.count, 3u);
    EXPECT_EQ(ten.data[2], 102);
    EXPECT_EQ(ten.text.cache, nullptr);  // the terminated copy is released
    EXPECT_STREQ(ten.text.Terminated(), "abc");
    EXPECT_EQ(ten.type, uint32_t(TYPE_DATAMATRIX));
    EXPECT_EQ(ten.points[2].y, 6);
    EXPECT_EQ(ten.barCount, 12);
    EXPECT_EQ(ten.direction, 1);
    EXPECT_EQ(ten.quality, 88);
}

TEST(DecodeResult, TypeClasses) {
    // A type and the answer expected from each of the three predicates. No listed type belongs to
    // more than one class, and type 0 belongs to none.
    struct Case {
        uint32_t type;
        bool linear, decoded2d, locatedOnly;
    };
    const Case cases[] = {
        {TYPE_CODE128, true, false, false},
        {TYPE_DATABAR_EXPANDED_STACKED, true, false, false},
        {TYPE_LOCATED_LINEAR, false, false, true},  // bit 24 lies outside 0xFFFF
        {TYPE_LOCATED_AZTEC, false, false, true},
        {TYPE_LOCATED_PDF417, false, false, true},
        {TYPE_LOCATED_DATAMATRIX, false, false, true},
        {TYPE_LOCATED_QR, false, false, true},
        {TYPE_DATAMATRIX, false, true, false},
        {TYPE_PDF417, false, true, false},
        {TYPE_QR, false, true, false},
        {TYPE_AZTEC, false, true, false},
        {0, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLinearType(c.type), c.linear) << std::hex << c.type;
        EXPECT_EQ(Is2DDecodedType(c.type), c.decoded2d) << std::hex << c.type;
        EXPECT_EQ(IsLocatedOnlyType(c.type), c.locatedOnly) << std::hex << c.type;
    }
    // Every type bit is distinct.
    const uint32_t bits[] = {TYPE_CODE128, TYPE_CODE39, TYPE_I2OF5, TYPE_EAN13, TYPE_EAN8, TYPE_CODABAR,
                             TYPE_CODE11, TYPE_UPCA, TYPE_UPCE, TYPE_INDUSTRIAL2OF5, TYPE_CODE93, TYPE_DATABAR,
                             TYPE_DATABAR_LIMITED, TYPE_DATABAR_STACKED, TYPE_DATABAR_EXPANDED,
                             TYPE_DATABAR_EXPANDED_STACKED, TYPE_LOCATED_AZTEC, TYPE_LOCATED_LINEAR,
                             TYPE_LOCATED_PDF417, TYPE_LOCATED_DATAMATRIX, TYPE_LOCATED_QR, TYPE_DATAMATRIX,
                             TYPE_PDF417, TYPE_QR, TYPE_AZTEC};
    uint32_t all = 0;
    for (uint32_t b : bits) {
        // Clearing the lowest set bit leaves zero only if no second bit was set.
        EXPECT_EQ(b & (b - 1), 0u) << std::hex << b;
        // An overlap with the bits gathered so far would mean that two types share a bit and
        // cannot be told apart in a mask.
        EXPECT_EQ(all & b, 0u) << std::hex << b;
        all |= b;
    }
    // The sixteen 1D types together fill the low sixteen bits without a gap.
    EXPECT_EQ(all & 0xFFFF, 0xFFFFu);
    // No bit of the located-only mask is left without a named type.
    EXPECT_EQ(all & TYPE_MASK_LOCATED, uint32_t(TYPE_MASK_LOCATED));
}
