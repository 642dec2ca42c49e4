// Decoder base: result counting and limits, removal, located-only reports, the shared
// quality rule, MovePixelBeyond and the time budget.
#include <gtest/gtest.h>

#include <vector>

#include "DecoderBase.h"
#include "TestDecoder.h"

namespace {

class Base : public qvtest::TestDecoderBase {
public:
    Base() {
        settings = &ownSettings;
        results = &list;
        pixels.assign(100 * 60, 0);
        img.data = pixels.data();
        img.width = 100;
        img.height = 60;
        img.borrowed = true;
        image = &img;
    }
    void Add(uint32_t type, int x0, int y0, int x1, int y1) {
        DECODERESULT r;
        r.type = type;
        r.points[0] = {x0, y0};
        r.points[1] = {x1, y0};
        r.points[2] = {x0, y1};
        r.points[3] = {x1, y1};
        list.Add(r);
    }

    DECODESETTINGS ownSettings;
    bdvector<DECODERESULT> list;
    GREYIMAGE img;
    std::vector<unsigned char> pixels;
};

TEST(EngineBase, CountsAndTheOverallMaximum) {
    Base b;
    b.Add(TYPE_CODE128, 0, 0, 10, 10);
    for (int i = 0; i < 3; ++i) b.Add(TYPE_LOCATED_AZTEC, 20 * i, 20, 20 * i + 10, 30);
    b.Add(TYPE_QR, 0, 40, 10, 50);
    b.Add(TYPE_LOCATED_QR, 30, 40, 40, 50);
    EXPECT_EQ(CountDecodedResults(&b.list), 2u);
    EXPECT_EQ(CountLinearResults(&b.list), 1u);
    EXPECT_EQ(CountQRResults(&b.list), 1u);
    EXPECT_EQ(CountAztecResults(&b.list), 0u);
    b.ownSettings.maxResults = 0;
    EXPECT_FALSE(b.MaxResultsReached(&b.list));
    b.ownSettings.maxResults = 3;
    EXPECT_FALSE(b.MaxResultsReached(&b.list));
    b.ownSettings.maxResults = 2;
    EXPECT_TRUE(b.MaxResultsReached(&b.list));
    // One decoded Code 128 and three Aztec reports under maxResults 2: not reached.
    b.list.count = 4;
    EXPECT_FALSE(b.MaxResultsReached(&b.list));
    // A family maximum of 0 switches the family off.
    EXPECT_TRUE(b.FamilyLimitReached(0, 0));
    EXPECT_FALSE(b.FamilyLimitReached(0, 1));
    EXPECT_TRUE(b.FamilyLimitReached(1, 1));
}

TEST(EngineBase, ExpectedResultCountSumsEnabledFamiliesWithoutWrapping) {
    Base b;
    DECODESETTINGS& s = b.ownSettings;
    s.typeMask = TYPE_CODE128 | TYPE_UPCA | TYPE_QR;
    EXPECT_EQ(b.ExpectedResultCount(), 2u);
    s.typeMask = 0xF000FFFF;
    s.maxLinearResults = 0xFFFFFFFFu;
    s.maxQrResults = 2;
    EXPECT_EQ(b.ExpectedResultCount(), 0xFFFFFFFFu);  // not 1 + ...
    s.typeMask = TYPE_DATAMATRIX | TYPE_AZTEC;
    s.maxDataMatrixResults = 3;
    s.maxAztecResults = 0;
    EXPECT_EQ(b.ExpectedResultCount(), 3u);
}

TEST(EngineBase, EraseResultShiftsAndKeepsTheLastSlot) {
    Base b;
    for (int i = 0; i < 3; ++i) b.Add(TYPE_CODE128 << i, i, 0, i + 1, 1);
    EraseResult(&b.list, 2);
    EXPECT_EQ(b.list.count, 2u);
    EXPECT_EQ(b.list[1].type, TYPE_CODE39);
    EraseResult(&b.list, 0);
    ASSERT_EQ(b.list.count, 1u);
    EXPECT_EQ(b.list[0].type, TYPE_CODE39);
    EXPECT_EQ(b.list.data[1].type, TYPE_CODE39);  // stale copy kept for reuse
    EraseResult(&b.list, 5);
    EXPECT_EQ(b.list.count, 1u);
}

TEST(EngineBase, LocatedOnlyReportsAtTheEndOfAPass) {
    Base b;
    // Two reports of one type, each centred inside the other: the earlier one goes.
    b.Add(TYPE_LOCATED_QR, 10, 10, 40, 40);
    b.Add(TYPE_LOCATED_QR, 12, 12, 42, 42);
    b.Add(TYPE_QR, 60, 10, 90, 40);
    b.Add(TYPE_LOCATED_QR, 70, 20, 80, 30);  // centred in the decoded QR result
    b.Add(TYPE_LOCATED_DATAMATRIX, 70, 42, 80, 52);
    b.RemoveCentredInOthers(TYPE_LOCATED_QR);
    ASSERT_EQ(b.list.count, 3u);
    EXPECT_EQ(b.list[0].points[0].x, 12);
    EXPECT_EQ(b.list[1].type, TYPE_QR);
    EXPECT_EQ(b.list[2].type, TYPE_LOCATED_DATAMATRIX);
    // Only reports of exactly that type are painted.
    b.EraseQuadsOfType(TYPE_LOCATED_QR);
    EXPECT_EQ(b.pixels[20 * 100 + 20], 255);
    EXPECT_EQ(b.pixels[20 * 100 + 75], 0);
    EXPECT_EQ(b.pixels[45 * 100 + 75], 0);
    b.EraseQuadsOfType(TYPE_LOCATED_DATAMATRIX);
    EXPECT_EQ(b.pixels[45 * 100 + 75], 255);
}

TEST(EngineBase, PointInResults) {
    Base b;
    EXPECT_FALSE(CDecoderBase::IsPixelInAnyResult(&b.list, {5, 5}));
    b.Add(TYPE_CODE128, 0, 0, 10, 10);
    b.Add(TYPE_QR, 20, 0, 30, 10);
    EXPECT_TRUE(CDecoderBase::IsPixelInAnyResult(&b.list, {5, 5}));
    EXPECT_TRUE(CDecoderBase::IsPixelInAnyResult(&b.list, {25, 5}));
    EXPECT_FALSE(CDecoderBase::IsPixelInAnyResult(&b.list, {15, 5}));
    EXPECT_TRUE(CDecoderBase::IsPointInResultOfType(&b.list, {25.5, 5.5}, TYPE_QR));
    EXPECT_FALSE(CDecoderBase::IsPointInResultOfType(&b.list, {5.5, 5.5}, TYPE_QR));
    EXPECT_TRUE(CDecoderBase::IsPointInResultOfType(&b.list, {5.5, 5.5}, 0xFFFF));
    // Half-open in y: the top side belongs, the bottom one does not.
    EXPECT_TRUE(CDecoderBase::IsPointInResultOfType(&b.list, {5, 0}, 0xFFFF));
    EXPECT_FALSE(CDecoderBase::IsPointInResultOfType(&b.list, {5, 10}, 0xFFFF));
}

TEST(EngineBase, SharedQualityRule) {
    struct Case {
        int n, c, t, quality;
    };
    const Case cases[] = {
        {26, 10, 0, 100}, {26, 10, 2, 83}, {26, 1, 0, 50}, {26, 0, 0, 100}, {26, 0, 13, 50}, {10, 2, 0, 100},
        // Corrections beyond the error-correction capacity or counts that make no sense
        // stay within 0..100.
        {26, 10, 20, 0}, {26, 10, -40, 100}, {0, 0, 0, 0}, {5, 4, 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SharedDecodeQuality(c.n, c.c, c.t), c.quality) << c.n << " " << c.c << " " << c.t;
}

TEST(EngineBase, MovePixelBeyond) {
    Base b;
    struct Case {
        BD_POINT p, q;
        int d;
        BD_POINT want;
    };
    const Case cases[] = {
        {{2, 2}, {10, 2}, 5, {0, 2}},     // -3 clamped to 0
        {{20, 20}, {30, 20}, 5, {15, 20}},
        {{20, 20}, {20, 30}, 4, {20, 16}},  // vertical
        {{20, 20}, {30, 30}, 10, {13, 13}},
        {{50, 30}, {40, 30}, 80, {99, 30}},  // clamped to the last column
        {{7, 8}, {7, 8}, 5, {7, 8}},         // no line: stays
    };
    for (const Case& c : cases) {
        BD_POINT p = c.p;
        b.MovePixelBeyond(&p, c.q, c.d);
        EXPECT_EQ(p.x, c.want.x) << c.p.x << "," << c.p.y << " d " << c.d;
        EXPECT_EQ(p.y, c.want.y) << c.p.x << "," << c.p.y << " d " << c.d;
    }
}

TEST(EngineBase, TimeBudgetWithATestClock) {
    Base b;
    int64_t now = 0;
    QV_CLOCKSEAM clock = [&now] { return now; };
    DECODECONTEXT context;
    context.results = &b.list;
    context.image = &b.img;
    context.settings = &b.ownSettings;
    context.startClock = 1000;
    context.clock = &clock;
    b.CDecoderBase::Decode(&context);
    b.ownSettings.timeLimitMs = 0;
    now = int64_t(1) << 50;
    EXPECT_FALSE(b.TimeBudgetExceeded());  // 0: no limit
    b.ownSettings.timeLimitMs = 5;
    now = 1000 + 5999;
    EXPECT_FALSE(b.TimeBudgetExceeded());  // 5 ms is not more than 5
    now = 1000 + 6000;
    EXPECT_TRUE(b.TimeBudgetExceeded());
    now = 1000 - 100000;  // a clock that went backwards never counts as spent
    EXPECT_FALSE(b.TimeBudgetExceeded());
    b.ownSettings.timeLimitMs = 0xFFFFFFFFu;
    now = 1000 + int64_t(0xFFFFFFFFu) * 1000 + 1000;
    EXPECT_TRUE(b.TimeBudgetExceeded());
    // Without a test clock the processor clock is read.
    context.clock = nullptr;
    b.CDecoderBase::Decode(&context);
    EXPECT_GE(b.ClockNow(), 0);
}

}  // namespace
