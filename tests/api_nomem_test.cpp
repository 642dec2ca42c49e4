// Allocation failures: no exported call lets std::bad_alloc escape; a call that could not
// run returns 2 and leaves no half-made results or settings behind.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "EngineAccess.h"
#include "Harness.h"

// This test program's allocator fails the n-th allocation from now when armed.
namespace {
// Counts down across the whole program, test framework included, so the tests arm it right before
// the call under test and disarm before asserting. It is a plain variable without synchronisation.
long g_allocationsUntilFailure = -1;  // -1: never fail
long g_failures = 0;

// After FailAllocation(2), two requests succeed and take the counter from 2 to 1 to 0; the third
// finds 0 and throws.
void* Allocate(std::size_t n) {
    if (g_allocationsUntilFailure == 0) {
        // Going back to -1 before throwing makes the failure happen once, so cleanup and error
        // handling can allocate again.
        g_allocationsUntilFailure = -1;
        ++g_failures;
        throw std::bad_alloc();
    }
    if (g_allocationsUntilFailure > 0) --g_allocationsUntilFailure;
    // malloc(0) may return null, while operator new must return a usable pointer, so a request for
    // 0 bytes takes 1.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// Fails allocation number n (0 = the next one) of what follows.
void FailAllocation(long n) {
    // Clearing the failure count ties the next Disarm() to this arming alone.
    g_allocationsUntilFailure = n;
    g_failures = 0;
}
// Disarms; true when the armed failure happened.
bool Disarm() {
    // A false return means the call needed n allocations or fewer, which is how the loops over k
    // know they have covered every failure point.
    g_allocationsUntilFailure = -1;
    return g_failures > 0;
}
}  // namespace

// These replace the global operators for the whole program. Since memory comes from malloc, each
// delete form must use free; the sized forms ignore the size.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using qvtest::AddResult;
using qvtest::EngineOf;

// Each round uses a new object and fails one allocation later, until InitLib completes without
// reaching the armed one.
TEST(NoMemory, InitLib) {
    for (long k = 0;; ++k) {
        CDecoderWrap w;
        ASSERT_EQ(w.InitLib(nullptr), 0);
        AddResult(w, TYPE_QR, "old");
        FailAllocation(k);
        int rc = -1;
        ASSERT_NO_THROW(rc = w.InitLib(nullptr));
        const bool failed = Disarm();
        int n = -1;
        ASSERT_EQ(w.getResNum(&n), 0);
        // The old result is gone whether the second InitLib failed or not, and getResNum still
        // answering 0 shows that an engine remains.
        EXPECT_EQ(n, 0) << "allocation " << k;
        if (!failed) {
            EXPECT_EQ(rc, 0);
            break;
        }
        EXPECT_EQ(rc, 2) << "allocation " << k;
    }
    // A first InitLib that fails leaves no engine.
    CDecoderWrap fresh;
    FailAllocation(0);
    EXPECT_EQ(fresh.InitLib(nullptr), 2);
    Disarm();
    int n = 0;
    // 4 is the answer of an object on which InitLib has not succeeded.
    EXPECT_EQ(fresh.getResNum(&n), 4);
}

TEST(NoMemory, SetDecoderParamsKeepsTheOldSettings) {
    for (long k = 0;; ++k) {
        CDecoderWrap w;
        ASSERT_EQ(w.InitLib(nullptr), 0);
        AddResult(w, TYPE_QR, "kept");
        DW_DECODEPARAMS p = qvtest::DefaultParams();
        p.typeMask = 0xFFFFFFFF;
        p.filters = 3;
        p.maxQrResults = 5;
        FailAllocation(k);
        int rc = -1;
        ASSERT_NO_THROW(rc = w.SetDecoderParams(p));
        const bool failed = Disarm();
        // The three changed fields are read after the call: a partly applied record would show as
        // a mix of new values and the initial 0xBF, 1 and empty list.
        const DECODESETTINGS& s = EngineOf(w)->engine.settings;
        int n = 0;
        w.getResNum(&n);
        EXPECT_EQ(n, 1);
        if (!failed) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(s.typeMask, 0xFFFFFFFFu);
            EXPECT_EQ(s.filters.count, 2u);
            break;
        }
        EXPECT_EQ(rc, 2) << "allocation " << k;
        EXPECT_EQ(s.typeMask, 0xBFu) << "allocation " << k;
        EXPECT_EQ(s.maxQrResults, 1u) << "allocation " << k;
        EXPECT_EQ(s.filters.count, 0u) << "allocation " << k;
    }
}

TEST(NoMemory, TextGetter) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    AddResult(w, TYPE_CODE128, "text");
    const char* text = "untouched";
    FailAllocation(0);
    int rc = -1;
    ASSERT_NO_THROW(rc = w.getResHymanData(&text, 0));
    // Proves that the getter really allocates on its first call, so the 2 comes from the armed
    // failure.
    EXPECT_TRUE(Disarm());
    EXPECT_EQ(rc, 2);
    EXPECT_STREQ(text, "untouched");
    ASSERT_EQ(w.getResHymanData(&text, 0), 0);  // and works once memory is back
    EXPECT_STREQ(text, "text");
}

TEST(NoMemory, DecodeLeavesAnEmptyResultList) {
    // An image with symbols of several families, so that every family that has landed
    // takes memory while it runs.
    qvtest::RenderOptions o;
    o.moduleSize = 3;
    qvtest::Image canvas(700, 400, 255);
    qvtest::Place(canvas, qvtest::Render(BARCODE_CODE128, "no memory", o).image, 10, 10);
    qvtest::Place(canvas, qvtest::Render(BARCODE_QRCODE, "no memory", o).image, 400, 10);
    qvtest::Place(canvas, qvtest::Render(BARCODE_DATAMATRIX, "no memory", o).image, 10, 200);
    qvtest::Place(canvas, qvtest::Render(BARCODE_PDF417, "no memory", o).image, 200, 200);
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = 0xFFFFFFFF;
    // Every allocation up to 64, then spread out, until a decode runs through.
    for (long k = 0; k < 1000000; k = k < 64 ? k + 1 : k + k / 8) {
        CDecoderWrap w;
        ASSERT_EQ(w.InitLib(nullptr), 0);
        ASSERT_EQ(w.SetDecoderParams(p), 0);
        AddResult(w, TYPE_QR, "earlier");
        // Copied before arming, so that the copy does not use up the countdown.
        std::vector<unsigned char> pixels = canvas.pixels;
        FailAllocation(k);
        int rc = -1;
        ASSERT_NO_THROW(rc = w.Decode(pixels.data(), canvas.width, canvas.height, nullptr)) << "allocation " << k;
        const bool failed = Disarm();
        int n = -1;
        ASSERT_EQ(w.getResNum(&n), 0);
        if (!failed) {
            EXPECT_EQ(rc, 0);
            break;
        }
        EXPECT_EQ(rc, 2) << "allocation " << k;
        EXPECT_EQ(n, 0) << "allocation " << k;
        // The object stays usable.
        pixels = canvas.pixels;
        EXPECT_EQ(w.Decode(pixels.data(), canvas.width, canvas.height, nullptr), 0);
    }
}

TEST(NoMemory, ContainersStayWholeWhenGrowthFails) {
    bdvector<bdstring> v;
    for (int i = 0; i < 4; ++i) {
        bdstring s;
        s.Append("word");
        v.Add(s);
    }
    // Count equals capacity here, so the next Add has to grow the storage; without that the armed
    // failures might not be reached.
    ASSERT_EQ(v.capacity, 4u);
    bdstring extra;
    extra.Append("extra");
    // Adding the fifth string is expected to allocate at least three times, and failing any of
    // these three must leave the old four elements in place.
    for (long k = 0; k < 3; ++k) {
        FailAllocation(k);
        EXPECT_THROW(v.Add(extra), std::bad_alloc) << k;
        Disarm();
        ASSERT_EQ(v.count, 4u);
        ASSERT_EQ(v.capacity, 4u);
        EXPECT_STREQ(v[3].Terminated(), "word");
    }
    bdvector<int> big;
    for (int i = 0; i < 3; ++i) big.Add(i);
    bdvector<int> copy;
    copy.Add(9);
    // The assignment must obtain its new storage before giving up the old, or the single 9 would
    // be lost.
    FailAllocation(0);
    EXPECT_THROW(copy = big, std::bad_alloc);
    Disarm();
    EXPECT_EQ(copy.count, 1u);
    EXPECT_EQ(copy[0], 9);
}
