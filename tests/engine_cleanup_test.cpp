// Result clean-up: duplicates, nested results, 1D inside 2D, merging, overlap tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ResultCleanup.h"

namespace {

// Builds decode results from hand-made corner quads, runs the clean-up passes on lists of them and
// checks which records survive and with what corners. The helpers make upright or turned boxes and
// wrap them into records, and the tests then call one pass, a chain of passes or a geometric
// predicate. Corners follow the result order, with sides 0-1 and 2-3 running along the symbol and
// opposite each other. The passes edit the list in place, so indices and counts are read again
// after each call.
struct Corners {
    int c[4][2];
};

// The same characters go into the raw data and the text. The default gives two records equal
// content, so that only type and geometry can tell them apart.
DECODERESULT Make(uint32_t type, Corners k, const std::string& bytes = "x") {
    DECODERESULT r;
    r.type = type;
    for (int i = 0; i < 4; ++i) r.points[i] = {k.c[i][0], k.c[i][1]};
    for (char ch : bytes) r.data.Add(static_cast<unsigned char>(ch));
    r.text.Append(bytes.c_str());
    return r;
}

// Axis-parallel box from (x0, y0) to (x1, y1) in result corner order.
Corners Box(int x0, int y0, int x1, int y1) { return Corners{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}}; }

// A w x h rectangle centred at (cx, cy), turned by the angle.
Corners Turned(double cx, double cy, double w, double h, double degrees) {
    const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t);
    // Offsets from the centre in the same corner order as Box, so at 0 degrees both helpers
    // describe the same kind of quad.
    const double local[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    Corners k;
    for (int i = 0; i < 4; ++i) {
        // Standard rotation about the centre. Rounding to whole pixels means the turned box has
        // its angle only approximately.
        k.c[i][0] = RoundToInt(cx + c * local[i][0] - s * local[i][1]);
        k.c[i][1] = RoundToInt(cy + s * local[i][0] + c * local[i][1]);
    }
    return k;
}

// Compares corner by corner, so the same rectangle listed in another corner order fails.
void ExpectCorners(const DECODERESULT& r, Corners k, const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.points[i].x, k.c[i][0]) << what << " corner " << i;
        EXPECT_EQ(r.points[i].y, k.c[i][1]) << what << " corner " << i;
    }
}

// Chains the three passes on one list, each seeing what the previous one left. Duplicates are
// merged first, then nesting is resolved, and 1D results over 2D ones are dropped last.
void CleanUp(bdvector<DECODERESULT>* list) {
    RemoveDuplicateResults(list);
    RemoveContainedResults(list);
    RemoveLinearInside2D(list);
}

TEST(Cleanup, DuplicatesAlongNearlyTheSameLineMerge) {
    bdvector<DECODERESULT> list;
    list.Add(Make(TYPE_CODE128, Box(10, 10, 110, 30), "ABC"));
    list.Add(Make(TYPE_CODE128, Box(20, 12, 120, 32), "ABC"));
    RemoveDuplicateResults(&list);
    ASSERT_EQ(list.count, 1u);
    // Sides 0-1 of the first and 2-3 of the second are farthest apart (gap 22); the
    // sides are equally long, so the second's side is projected onto the first's line.
    ExpectCorners(list[0], Corners{{{20, 32}, {120, 32}, {20, 10}, {120, 10}}}, "merged");

    // Bytes that differ in one position: both stay.
    list.count = 0;
    list.Add(Make(TYPE_CODE128, Box(10, 10, 110, 30), "ABC"));
    // Position and length match the record before, so only the last byte keeps the two apart.
    list.Add(Make(TYPE_CODE128, Box(20, 12, 120, 32), "ABD"));
    RemoveDuplicateResults(&list);
    EXPECT_EQ(list.count, 2u);
}

TEST(Cleanup, EqualityNeedsTypeAnglesAndOverlap) {
    // Two records and the verdict expected for them. The angle cases bracket the tolerance: 10
    // degrees apart is still equal, 15 is not. A reversed reading direction, 180 degrees apart,
    // also counts as the same angle.
    struct Case {
        DECODERESULT a, b;
        bool equal;
        const char* what;
    };
    const Case cases[] = {
        {Make(TYPE_CODE128, Turned(100, 100, 120, 30, 10)), Make(TYPE_CODE128, Turned(104, 100, 120, 30, 25)), false,
         "angles 10 and 25"},
        {Make(TYPE_CODE128, Turned(100, 100, 120, 30, 10)), Make(TYPE_CODE128, Turned(104, 100, 120, 30, 20)), true,
         "angles 10 and 20"},
        {Make(TYPE_CODE128, Box(10, 10, 110, 30)),
         Make(TYPE_CODE128, Corners{{{120, 12}, {20, 12}, {120, 32}, {20, 32}}}), true, "opposite directions"},
        {Make(TYPE_CODE128, Box(10, 10, 110, 30)), Make(TYPE_CODE39, Box(20, 12, 120, 32)), false, "types differ"},
        {Make(TYPE_CODE128, Box(10, 10, 110, 30)), Make(TYPE_CODE128, Box(200, 10, 300, 30)), false, "apart"},
        {Make(TYPE_CODE128, Box(10, 10, 110, 30), "AB"), Make(TYPE_CODE128, Box(20, 12, 120, 32), "ABC"), false,
         "lengths differ"},
        {Make(TYPE_CODE128, Box(10, 10, 110, 30)), Make(TYPE_CODE128, Box(50, -20, 60, 100)), true,
         "crossing without a corner inside"},
    };
    // The last case has a tall box crossing a wide one: neither has a corner within the other, so
    // overlap must also be found from crossing sides.
    for (const Case& c : cases) EXPECT_EQ(ResultsEqual(c.a, c.b), c.equal) << c.what;
}

TEST(Cleanup, NestedPairsFollowTheTable) {
    struct Case {
        uint32_t innerType, outerType;
        uint32_t keptType;  // 0: merged into one located-only 1D report
        const char* what;
    };
    const Case cases[] = {
        {TYPE_QR, TYPE_LOCATED_QR, TYPE_QR, "decoded inside a report: the report goes"},
        {TYPE_LOCATED_DATAMATRIX, TYPE_DATAMATRIX, TYPE_DATAMATRIX, "report inside decoded: the report goes"},
        {TYPE_QR, TYPE_QR, TYPE_QR, "same type: the inner goes"},
        {TYPE_I2OF5, TYPE_DATAMATRIX, TYPE_I2OF5, "Interleaved 2 of 5 inside: the outer goes"},
        {TYPE_CODE11, TYPE_QR, TYPE_CODE11, "Code 11 inside: the outer goes"},
        {TYPE_CODE128, TYPE_DATAMATRIX, TYPE_DATAMATRIX, "Code 128 inside: the inner goes"},
        {TYPE_LOCATED_AZTEC, TYPE_LOCATED_LINEAR, TYPE_LOCATED_AZTEC, "2D report inside a report: the outer goes"},
        {TYPE_LOCATED_LINEAR, TYPE_LOCATED_QR, TYPE_LOCATED_QR, "1D report inside a report: merged"},
    };
    for (const Case& c : cases) {
        // Both insertion orders must give the same survivor, since the decision rests on which
        // quad encloses the other and not on list position.
        for (bool innerFirst : {true, false}) {
            bdvector<DECODERESULT> list;
            // The inner box lies 20 pixels inside the outer one on each side, so there is no doubt
            // about which contains which.
            const DECODERESULT inner = Make(c.innerType, Box(20, 20, 80, 80), "in");
            const DECODERESULT outer = Make(c.outerType, Box(0, 0, 100, 100), "out");
            list.Add(innerFirst ? inner : outer);
            list.Add(innerFirst ? outer : inner);
            RemoveContainedResults(&list);
            ASSERT_EQ(list.count, 1u) << c.what;
            EXPECT_EQ(list[0].type, c.keptType) << c.what;
        }
    }
}

TEST(Cleanup, NestedLinearReportsMergeOntoTheOuterSide) {
    bdvector<DECODERESULT> list;
    list.Add(Make(TYPE_LOCATED_LINEAR, Box(10, 10, 90, 40), ""));
    list.Add(Make(TYPE_LOCATED_LINEAR, Box(0, 0, 100, 50), ""));
    RemoveContainedResults(&list);
    ASSERT_EQ(list.count, 1u);
    // The outer's side at y 0 and the inner's side at y 40 bound the merged quad, and the longer
    // outer side gives x 0 to 100. The other pairing, y 10 with y 50, is also 40 apart, so this
    // pins how a tie is settled too.
    ExpectCorners(list[0], Box(0, 0, 100, 40), "merged report");
}

TEST(Cleanup, LinearResultCentredInA2DResultGoes) {
    bdvector<DECODERESULT> list;
    // The centre is (90, 50), while the right end at x 140 sticks out of the QR quad.
    list.Add(Make(TYPE_CODE128, Box(40, 40, 140, 60)));  // two corners inside, centre inside
    list.Add(Make(TYPE_QR, Box(0, 0, 100, 100)));
    list.Add(Make(TYPE_EAN13, Box(300, 40, 400, 60)));  // elsewhere
    CleanUp(&list);
    ASSERT_EQ(list.count, 2u);
    // Survivors move down but keep their relative order.
    EXPECT_EQ(list[0].type, TYPE_QR);
    EXPECT_EQ(list[1].type, TYPE_EAN13);

    // A located-only report never removes a 1D result.
    list.count = 0;
    list.Add(Make(TYPE_CODE128, Box(40, 40, 140, 60)));
    list.Add(Make(TYPE_LOCATED_QR, Box(0, 0, 100, 100)));
    // Runs this pass alone, so the report's effect on the 1D result is tested without the other
    // two.
    RemoveLinearInside2D(&list);
    EXPECT_EQ(list.count, 2u);

    // A 1D result reported as a line (no height) still has its centre on the line.
    list.count = 0;
    // Sides 0-1 and 2-3 coincide, so the quad has no area. The centre (50, 50) still falls inside
    // the 2D box.
    list.Add(Make(TYPE_CODE39, Corners{{{30, 50}, {70, 50}, {30, 50}, {70, 50}}}));
    list.Add(Make(TYPE_DATAMATRIX, Box(0, 0, 100, 100)));
    RemoveLinearInside2D(&list);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list[0].type, TYPE_DATAMATRIX);
}

TEST(Cleanup, MergeOfPerpendicularSidesKeepsCornersNearTheSymbols) {
    bdvector<DECODERESULT> list;
    list.Add(Make(TYPE_LOCATED_LINEAR, Box(0, 0, 100, 30)));
    // Sides 0-1 and 2-3 of the second run vertically: perpendicular to the first's.
    list.Add(Make(TYPE_LOCATED_LINEAR, Corners{{{50, -10}, {50, 60}, {60, -10}, {60, 60}}}));
    MergeResults(&list, 0, 1, true);
    ASSERT_EQ(list.count, 1u);
    // The input coordinates lie between -10 and 100, so the wide limit only catches corners thrown
    // far away when a side is projected onto a line at right angles to it.
    for (const DW_POINT& p : list[0].points) {
        EXPECT_LT(std::abs(p.x), 1000);
        EXPECT_LT(std::abs(p.y), 1000);
    }
}

TEST(Cleanup, MergeKeepsOrReplacesAndReportsThePlace) {
    bdvector<DECODERESULT> list;
    list.Add(Make(TYPE_CODE39, Box(0, 200, 10, 210), "other"));
    list.Add(Make(TYPE_CODE128, Box(20, 12, 60, 32), "short"));
    list.Add(Make(TYPE_CODE128, Box(10, 10, 110, 30), "long"));
    // The second's side is longer: the first takes over its content and projected corners.
    DECODERESULT* merged = MergeResults(&list, 2, 1, true);
    ASSERT_EQ(list.count, 2u);
    // The returned pointer refers to the list after removal: the merged record sits in slot 1, and
    // the unrelated record in slot 0 has not moved.
    EXPECT_EQ(merged, &list[1]);
    EXPECT_EQ(std::string(merged->text.Terminated()), "long");
    // Without removal both stay.
    list.Add(Make(TYPE_CODE128, Box(20, 12, 60, 32), "short"));
    // With removal off, the result is still written to the first record's slot, and the second
    // keeps its place.
    merged = MergeResults(&list, 1, 2, false);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(merged, &list[1]);
}

TEST(Cleanup, SegmentsAndOverlap) {
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 0}, {10, 0}, {10, 10}));  // shared end
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {5, 0}, {20, 0}));  // collinear
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    // The second segment starts at (6, 6), on the extension of the first but beyond its end at (4,
    // 4), so crossing lines are not enough.
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {4, 4}, {6, 6}, {10, 0}));
    const DECODERESULT a = Make(TYPE_QR, Box(0, 0, 10, 10)), b = Make(TYPE_QR, Box(5, 5, 15, 15));
    const DECODERESULT far = Make(TYPE_QR, Box(50, 50, 60, 60));
    // The two boxes share the square from 5 to 10 in both directions.
    EXPECT_TRUE(QuadsOverlap(a.points, b.points));
    EXPECT_FALSE(QuadsOverlap(a.points, far.points));
    const DECODERESULT big = Make(TYPE_QR, Box(0, 0, 100, 100));
    EXPECT_TRUE(MoreThanTwoCornersInside(big.points, Make(TYPE_QR, Box(10, 10, 90, 90)).points));
    // Corners 0 and 2 inside, 1 and 3 beyond the right side: two only.
    EXPECT_FALSE(MoreThanTwoCornersInside(big.points, Make(TYPE_QR, Box(50, 10, 150, 90)).points));
}

// Feeds quads without area or with extreme coordinates through the passes. The main demand is that
// each pass terminates, and beyond that only that the list is not emptied.
TEST(Cleanup, DegenerateResultsEndEveryPass) {
    bdvector<DECODERESULT> list;
    const Corners point{{{5, 5}, {5, 5}, {5, 5}, {5, 5}}};
    for (int i = 0; i < 4; ++i) list.Add(Make(TYPE_CODE128, point));
    list.Add(Make(TYPE_LOCATED_LINEAR, point));
    // Four corners on one diagonal: the sides have length, but the quad encloses nothing.
    list.Add(Make(TYPE_QR, Corners{{{0, 0}, {10, 10}, {20, 20}, {30, 30}}}));
    // Differences reach 2000000000, which still fits a 32-bit int, but products of such
    // differences do not.
    list.Add(Make(TYPE_LOCATED_LINEAR, Corners{{{1000000000, 0}, {-1000000000, 0}, {0, 1000000000}, {0, -1000000000}}}));
    CleanUp(&list);
    EXPECT_GE(list.count, 1u);
    // The centre must come out even where no diagonals exist to intersect.
    const BD_POINT c = ResultCentre(Make(TYPE_CODE39, point));
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 5);
}

}  // namespace
