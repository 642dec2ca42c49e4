// The 1D scan reuses its work lists and the engine's buffers: once they have grown, a
// further decode of a like image allocates nothing. Counted by replacing the global
// allocation functions in this test program.
#include <gtest/gtest.h>
#include <zint.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Harness.h"

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    if (gCounting) ++gAllocations;
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace qvtest;

namespace {

long AllocationsOfSecondDecode(const Image& first, const Image& second, const DW_DECODEPARAMS& params,
                               int* found) {
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    wrap.SetDecoderParams(params);
    // Warm-up: both images once, so that every list has grown to what they need.
    std::vector<uint8_t> a = first.pixels, b = second.pixels;
    wrap.Decode(a.data(), first.width, first.height, nullptr);
    wrap.Decode(b.data(), second.width, second.height, nullptr);
    b = second.pixels;
    gAllocations = 0;
    gCounting = true;
    wrap.Decode(b.data(), second.width, second.height, nullptr);
    gCounting = false;
    wrap.getResNum(found);
    return gAllocations;
}

Image WithSymbol(int w, int h, const char* text, double angle, unsigned seed) {
    RenderOptions o;
    o.moduleSize = 3;
    Rendered r = Render(BARCODE_CODE128, text, o);
    Image canvas(w, h, 255);
    Image turned = Rotate(r.image, angle);
    Place(canvas, turned, (w - turned.width) / 2, (h - turned.height) / 2);
    return AddNoise(Blur(canvas, 0.8), 4, seed);
}

}  // namespace

TEST(LinearAllocations, NoneOnceTheBuffersHaveGrown) {
    struct {
        const char* name;
        Image first, second;
        int found;
    } cases[] = {
        {"blank", Image(640, 480, 255), Image(640, 480, 255), 0},
        {"symbol", WithSymbol(640, 480, "ALLOC-128", 5, 1), WithSymbol(640, 480, "ALLOC-128", -4, 2), 1},
        {"large symbol", WithSymbol(1920, 1080, "ALLOC-LARGE", 0, 3), WithSymbol(1920, 1080, "ALLOC-LARGE", 8, 4), 1},
    };
    for (auto& c : cases) {
        for (unsigned effort : {0u, 2u}) {
            DW_DECODEPARAMS p = DefaultParams();
            p.linearEffort = effort;
            int found = -1;
            long n = AllocationsOfSecondDecode(c.first, c.second, p, &found);
            EXPECT_EQ(found, c.found) << c.name;
            EXPECT_EQ(n, 0) << c.name << ", effort " << effort;
        }
    }
}
