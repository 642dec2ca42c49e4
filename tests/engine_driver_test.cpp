// The engine driver with fake families (test seams of the static build): family order and
// gates, result maxima, located-only reports, the time budget on a fake clock, the 1D
// post-pass gate and the region offset.
#include <gtest/gtest.h>

#include <vector>

#include "Decode.h"
#include "DecoderBase.h"

namespace {

// Family slots of the driver, in its order.
enum { F_LINEAR, F_PDF417, F_DATAMATRIX, F_QR, F_AZTEC };

// A family that appends results of one type, one per loop pass, each in its own place,
// while its limits and the budget allow; every pass advances the fake clock.
class FakeFamily : public CDecoderBase {
public:
    FakeFamily(CDecode& e, int id_, uint32_t type_, std::vector<int>* log_, int64_t* clock_)
        : CDecoderBase(&e.scanBuffer, &e.scanBuffer2, &e.edgeBuffer, &e.byteBuffer, &e.byteBuffer2),
          id(id_),
          row(id_),
          type(type_),
          log(log_),
          clock(clock_) {}

    int Decode(DECODECONTEXT* context) override {
        CDecoderBase::Decode(context);
        log->push_back(id);
        for (int k = 0; k < wanted; ++k) {
            if (TimeBudgetExceeded()) break;
            if (!IsLocatedOnlyType(type) && FamilyLimitReached(FamilyCount(), FamilyMax())) break;
            AddResult();
            if (clock) *clock += stepMicros;
        }
        return 0;
    }
    int GetStatus() override { return 0; }

    unsigned FamilyCount() const {
        switch (id) {
            case F_LINEAR: return CountLinearResults(results);
            case F_PDF417: return CountPDF417Results(results);
            case F_DATAMATRIX: return CountDataMatrixResults(results);
            case F_QR: return CountQRResults(results);
            default: return CountAztecResults(results);
        }
    }
    unsigned FamilyMax() const {
        switch (id) {
            case F_LINEAR: return settings->maxLinearResults;
            case F_PDF417: return settings->maxPdf417Results;
            case F_DATAMATRIX: return settings->maxDataMatrixResults;
            case F_QR: return settings->maxQrResults;
            default: return settings->maxAztecResults;
        }
    }
    // A 10 x 10 square of its own, left to right by family and result.
    void AddResult() {
        DECODERESULT r;
        r.type = type;
        const int x = 20 * static_cast<int>(FamilyCount()) + 2 + inset, y = 2 + 20 * row + inset;
        const int size = 10 - 2 * inset;
        r.points[0] = {x, y};
        r.points[1] = {x + size, y};
        r.points[2] = {x, y + size};
        r.points[3] = {x + size, y + size};
        r.data.Add(static_cast<unsigned char>(results->count));
        results->Add(r);
    }

    int id;
    int row;        // where its results go
    int inset = 0;  // how much smaller than 10 x 10 they are on each side
    uint32_t type;
    std::vector<int>* log;
    int64_t* clock;
    int wanted = 1;
    int64_t stepMicros = 10000;
};

struct Rig {
    CDecode engine;
    std::vector<int> log;
    int64_t now = 0;
    int postPasses = 0;
    FakeFamily linear{engine, F_LINEAR, TYPE_CODE128, &log, &now};
    FakeFamily pdf{engine, F_PDF417, TYPE_PDF417, &log, &now};
    FakeFamily dm{engine, F_DATAMATRIX, TYPE_DATAMATRIX, &log, &now};
    FakeFamily qr{engine, F_QR, TYPE_QR, &log, &now};
    FakeFamily aztec{engine, F_AZTEC, TYPE_AZTEC, &log, &now};
    std::vector<unsigned char> pixels = std::vector<unsigned char>(400 * 200, 255);
    bdvector<DECODERESULT> results;

    Rig() {
        engine.testFamilies[F_LINEAR] = &linear;
        engine.testFamilies[F_PDF417] = &pdf;
        engine.testFamilies[F_DATAMATRIX] = &dm;
        engine.testFamilies[F_QR] = &qr;
        engine.testFamilies[F_AZTEC] = &aztec;
        engine.testClock = [this] { return now; };
        engine.testPostPass = [this] { ++postPasses; };
        engine.settings.typeMask = 0xF000FFFF;
    }
    int Run(const DW_RECT* region = nullptr) {
        GREYIMAGE img;
        img.data = pixels.data();
        img.width = 400;
        img.height = 200;
        img.maxValue = 255;
        img.borrowed = true;
        results.count = 0;
        log.clear();
        return engine.DecodeGrey(img, results, region);
    }
};

TEST(EngineDriver, FamiliesRunInFixedOrderGatedByTheirTypeBits) {
    struct Case {
        uint32_t typeMask;
        std::vector<int> order;
        int postPasses;
    };
    const Case cases[] = {
        {0xF000FFFF, {F_LINEAR, F_PDF417, F_DATAMATRIX, F_QR, F_AZTEC}, 1},
        {0, {}, 0},
        {0x01000000, {}, 1},  // 1D reports alone: no family, but the post-pass
        {0x0E100000, {}, 0},  // located-only bits of the 2D families alone start nothing
        {0x80000001, {F_LINEAR, F_AZTEC}, 1},
        {0x40000000, {F_QR}, 0},
        {0x30008000, {F_LINEAR, F_PDF417, F_DATAMATRIX}, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.engine.settings.typeMask = c.typeMask;
        EXPECT_EQ(rig.Run(), 0);
        EXPECT_EQ(rig.log, c.order) << std::hex << c.typeMask;
        EXPECT_EQ(rig.postPasses, c.postPasses) << std::hex << c.typeMask;
    }
}

TEST(EngineDriver, PostPassSkippedInTheFast1DMode) {
    Rig rig;
    rig.engine.settings.linearEffort = 1;
    rig.Run();
    EXPECT_EQ(rig.postPasses, 0);
    rig.engine.settings.linearEffort = 2;
    rig.Run();
    EXPECT_EQ(rig.postPasses, 1);
}

TEST(EngineDriver, FamilyMaximumZeroSwitchesTheFamilyOff) {
    Rig rig;
    rig.engine.settings.maxQrResults = 0;
    rig.engine.settings.maxLinearResults = 0;
    rig.Run();
    EXPECT_EQ(rig.log, (std::vector<int>{F_PDF417, F_DATAMATRIX, F_AZTEC}));
    EXPECT_EQ(CountQRResults(&rig.results), 0u);
}

TEST(EngineDriver, FamilyMaximaAndOverallMaximum) {
    Rig rig;
    for (FakeFamily* f : {&rig.linear, &rig.pdf, &rig.dm, &rig.qr, &rig.aztec}) f->wanted = 5;
    rig.engine.settings.maxLinearResults = 3;
    rig.engine.settings.maxPdf417Results = 2;
    rig.Run();
    EXPECT_EQ(CountLinearResults(&rig.results), 3u);
    EXPECT_EQ(CountPDF417Results(&rig.results), 2u);
    EXPECT_EQ(CountQRResults(&rig.results), 1u);

    // Overall maximum 4: the 1D family stops at 3, PDF417 adds one, no later family runs.
    rig.engine.settings.maxResults = 4;
    rig.Run();
    EXPECT_EQ(rig.log, (std::vector<int>{F_LINEAR, F_PDF417}));
    EXPECT_EQ(rig.results.count, 4u);

    // With maxResults 1 and a 1D symbol found, no later family runs.
    rig.engine.settings.maxResults = 1;
    rig.Run();
    EXPECT_EQ(rig.log, (std::vector<int>{F_LINEAR}));
    EXPECT_EQ(rig.results.count, 1u);
}

TEST(EngineDriver, LocatedOnlyReportsNeverCountTowardsAMaximum) {
    Rig rig;
    rig.engine.settings.maxResults = 2;
    rig.linear.type = TYPE_CODE128;
    rig.pdf.type = TYPE_LOCATED_PDF417;
    rig.pdf.wanted = 3;
    rig.Run();
    // One decoded 1D result and three reports: the overall maximum of 2 is not reached.
    EXPECT_EQ(rig.log, (std::vector<int>{F_LINEAR, F_PDF417, F_DATAMATRIX}));
    EXPECT_EQ(CountDecodedResults(&rig.results), 2u);
}

TEST(EngineDriver, TimeBudgetStopsAFamilyOnTheFakeClock) {
    Rig rig;
    rig.engine.settings.typeMask = TYPE_QR | TYPE_AZTEC;
    rig.engine.settings.maxQrResults = 100;
    rig.engine.settings.timeLimitMs = 35;
    rig.qr.wanted = 100;
    rig.Run();
    // Passes at 0, 10, 20 and 30 ms add results; at 40 ms the budget is spent and the
    // family returns what it has. The Aztec family still runs until its first test.
    EXPECT_EQ(CountQRResults(&rig.results), 4u);
    EXPECT_EQ(rig.log, (std::vector<int>{F_QR, F_AZTEC}));
    EXPECT_EQ(CountAztecResults(&rig.results), 0u);

    // No limit: every pass runs.
    rig.now = 0;
    rig.engine.settings.timeLimitMs = 0;
    rig.Run();
    EXPECT_EQ(CountQRResults(&rig.results), 100u);
}

TEST(EngineDriver, TimeBudgetIsMeasuredFromTheStartOfTheCall) {
    Rig rig;
    rig.now = int64_t(1) << 40;  // a large clock value: the difference is what counts
    rig.engine.settings.typeMask = TYPE_QR;
    rig.engine.settings.maxQrResults = 100;
    rig.engine.settings.timeLimitMs = 0xFFFFFFFFu;
    rig.qr.wanted = 3;
    rig.qr.stepMicros = int64_t(1) << 40;  // 1.1e9 ms per pass: no 32-bit count holds it
    rig.Run();
    EXPECT_EQ(CountQRResults(&rig.results), 3u);  // 2.2e9 ms at the last test < 4.29e9 ms

    rig.now = 5000;
    rig.engine.settings.timeLimitMs = 1;
    rig.qr.stepMicros = 1999;  // tests at 0, 1 and 3 whole ms: the third stops
    rig.Run();
    EXPECT_EQ(CountQRResults(&rig.results), 2u);
}

TEST(EngineDriver, RegionOriginIsAddedToEveryCorner) {
    Rig rig;
    rig.engine.settings.typeMask = TYPE_QR;
    DW_RECT region{10, 20, 300, 150};
    rig.Run(&region);
    ASSERT_EQ(rig.results.count, 1u);
    // The fake QR result sits at (2, 62) .. (12, 72) in the region.
    EXPECT_EQ(rig.results[0].points[0].x, 12);
    EXPECT_EQ(rig.results[0].points[0].y, 82);
    EXPECT_EQ(rig.results[0].points[3].x, 22);
    EXPECT_EQ(rig.results[0].points[3].y, 92);
}

TEST(EngineDriver, CleanUpRunsAfterTheFamilies) {
    // Two families report the same place: a decoded QR result inside a decoded Data
    // Matrix result of another type is removed as the inner one.
    Rig rig;
    rig.engine.settings.typeMask = TYPE_DATAMATRIX | TYPE_QR;
    rig.qr.row = F_DATAMATRIX;  // inside the Data Matrix result
    rig.qr.inset = 2;
    rig.Run();
    ASSERT_EQ(rig.results.count, 1u);
    EXPECT_EQ(rig.results[0].type, TYPE_DATAMATRIX);
}

TEST(EngineDriver, ScanBufferHoldsTheDiagonal) {
    Rig rig;
    rig.engine.settings.typeMask = 0;
    rig.Run();
    // sqrt(400^2 + 200^2) = 447.2
    EXPECT_EQ(rig.engine.scanBuffer.capacity, 457u);
}

}  // namespace
