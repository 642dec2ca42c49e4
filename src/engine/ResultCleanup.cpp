// Result clean-up: duplicates, nested results, 1D results inside 2D results, merging.
// Each pass changes one pair at a time and starts again from the first result; every
// change shortens the list, so each pass ends.
#include "ResultCleanup.h"

#include <cstdlib>

#include "DecoderBase.h"

namespace {

void ToQuad(const DW_POINT in[4], BD_POINT out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = CornerPoint(in[i]);
}

bool InQuad(const DW_POINT& p, const DW_POINT q[4]) {
    return IsPixelInQuad(CornerPoint(p), CornerPoint(q[0]), CornerPoint(q[1]), CornerPoint(q[2]), CornerPoint(q[3]));
}

// The casts to double come before the subtraction and the squares, so far-apart corners cannot
// overflow int. Comparing two sides needs no square root: (0,0) to (3,4) gives 25.
inline double SquaredLength(const BD_POINT& a, const BD_POINT& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A crossing that is a point of the plane near the image, not the far point of
// (nearly) parallel lines.
inline bool Sound(const BD_POINT& p) { return std::abs(p.x) < kFarCoordinate && std::abs(p.y) < kFarCoordinate; }

// The four side pairings tried by the merge: A's side 0-1 or 2-3 with B's side 0-1 or 2-3.
const int kPairings[4][2] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}};

}  // namespace

// The diagonal crossing is tried first and kept only when Sound accepts it. Otherwise the corners
// are averaged, which always gives a point within their range.
BD_POINT ResultCentre(const DECODERESULT& r) {
    BD_POINT quad[4];
    ToQuad(r.points, quad);
    const BD_POINT c = QuadCentre(quad);
    if (Sound(c)) return c;
    // Sums are 64-bit because four int coordinates could overflow an int. Corner x values 0, 10,
    // 0, 10 sum to 20 and give 5.
    int64_t sx = 0, sy = 0;
    for (const BD_POINT& p : quad) {
        sx += p.x;
        sy += p.y;
    }
    return BD_POINT{RoundToInt(sx / 4.0), RoundToInt(sy / 4.0)};
}

// Solves P1 + s(P2 - P1) = Q1 + u(Q2 - Q1) by Cramer's rule; the segments meet when s and u both
// lie in 0..1. For (0,0)-(4,0) and (1,-1)-(1,3), d is -16 and s and u are both 0.25, the point
// (1,0).
bool SegmentsIntersect(BD_POINT p1, BD_POINT p2, BD_POINT q1, BD_POINT q2) {
    const double d = (double(q1.y) - q2.y) * (double(p2.x) - p1.x) - (double(p2.y) - p1.y) * (double(q1.x) - q2.x);
    // Zero means parallel lines or a segment of no length; leaving here also keeps the divisions
    // below defined.
    if (d == 0) return false;
    const double s = ((double(q1.y) - q2.y) * (double(q1.x) - p1.x) - (double(q1.x) - q2.x) * (double(q1.y) - p1.y)) / d;
    if (s < 0 || s > 1) return false;
    const double u = ((double(p2.x) - p1.x) * (double(q1.y) - p1.y) - (double(p2.y) - p1.y) * (double(q1.x) - p1.x)) / d;
    return u >= 0 && u <= 1;
}

bool QuadsOverlap(const DW_POINT a[4], const DW_POINT b[4]) {
    // The corner tests catch one outline lying wholly inside the other, where no sides cross.
    for (int k = 0; k < 4; ++k) {
        if (InQuad(b[k], a) || InQuad(a[k], b)) return true;
    }
    // Sides 0-1 and 2-3 face each other, so the outline runs 0, 2, 3, 1. The side tests catch
    // outlines that cross like a plus sign, with no corner of either inside the other.
    static const int kSides[4][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}};  // the outline's sides
    for (const auto& sa : kSides)
        for (const auto& sb : kSides)
            if (SegmentsIntersect(CornerPoint(a[sa[0]]), CornerPoint(a[sa[1]]), CornerPoint(b[sb[0]]), CornerPoint(b[sb[1]]))) return true;
    return false;
}

bool ResultsEqual(const DECODERESULT& a, const DECODERESULT& b) {
    // The counts must match before the byte loop, which indexes both buffers by a's count.
    if (a.type != b.type || a.data.count != b.data.count) return false;
    for (uint32_t i = 0; i < a.data.count; ++i)
        if (a.data.data[i] != b.data.data[i]) return false;
    const double angleA = LineAngleDegPixels(CornerPoint(a.points[0]), CornerPoint(a.points[1]));
    const double angleB = LineAngleDegPixels(CornerPoint(b.points[0]), CornerPoint(b.points[1]));
    if (std::fabs(angleA - angleB) > 13.5) return false;
    return QuadsOverlap(a.points, b.points);
}

bool MoreThanTwoCornersInside(const DW_POINT quad[4], const DW_POINT corners[4]) {
    int inside = 0;
    for (int k = 0; k < 4; ++k) {
        if (InQuad(corners[k], quad) && ++inside == 3) return true;
    }
    return false;
}

// Picks a side of each record, lets the longer one supply corners 0 and 1, and projects it onto
// the other for corners 2 and 3. The type, data and text come from the record whose side won; on
// equal lengths that is B.
DECODERESULT* MergeResults(bdvector<DECODERESULT>* results, uint32_t i, uint32_t j, bool remove) {
    DECODERESULT& A = results->data[i];
    DECODERESULT& B = results->data[j];
    // Copies of the original corners, since the records' own points are overwritten while the
    // originals are still needed.
    BD_POINT qa[4], qb[4];
    ToQuad(A.points, qa);
    ToQuad(B.points, qb);
    // The pairing of sides farthest apart. A pairing whose sides are (nearly)
    // perpendicular has no sound projection and is not taken.
    int chosen = -1;
    // The test on chosen lets the first sound pairing in even at gap 0; on equal gaps the earlier
    // pairing stays.
    double bestGap = 0;
    for (int p = 0; p < 4; ++p) {
        // A kPairings entry is the index of a side's first corner, and the second is one higher:
        // {0, 2} pairs A's side 0-1 with B's side 2-3.
        const BD_POINT &a = qa[kPairings[p][0]], &b = qa[kPairings[p][0] + 1];
        const BD_POINT &c = qb[kPairings[p][1]], &d = qb[kPairings[p][1] + 1];
        const BD_POINT crossing = PerpendicularCrossing(a, b, c, d);
        // All four projections must be sound, though only two are used, because which side is
        // longer is decided only after the choice.
        if (!Sound(crossing) || !Sound(PerpendicularCrossing(b, a, c, d)) || !Sound(PerpendicularCrossing(c, d, a, b)) ||
            !Sound(PerpendicularCrossing(d, c, a, b)))
            continue;
        const double gap = PerpendicularCrossingDistance(a, b, c, d);
        if (chosen < 0 || gap > bestGap) {
            chosen = p;
            bestGap = gap;
        }
    }
    if (chosen >= 0) {
        const BD_POINT a = qa[kPairings[chosen][0]], b = qa[kPairings[chosen][0] + 1];
        const BD_POINT c = qb[kPairings[chosen][1]], d = qb[kPairings[chosen][1] + 1];
        if (SquaredLength(a, b) > SquaredLength(c, d)) {
            A.points[0] = ResultPoint(a);
            A.points[1] = ResultPoint(b);
            A.points[2] = ResultPoint(PerpendicularCrossing(a, b, c, d));
            A.points[3] = ResultPoint(PerpendicularCrossing(b, a, c, d));
        } else {
            // B's record is rewritten in place before it is copied over A, so when remove is false
            // entry j stays in the list with these new corners too.
            B.points[0] = ResultPoint(c);
            B.points[1] = ResultPoint(d);
            B.points[2] = ResultPoint(PerpendicularCrossing(c, d, a, b));
            B.points[3] = ResultPoint(PerpendicularCrossing(d, c, a, b));
            A = B;
        }
    } else if (SquaredLength(qa[0], qa[1]) <= SquaredLength(qb[0], qb[1])) {
        // No sound projection: the record with the longer side 0-1 stands for both.
        A = B;
    }
    // Squaring: the longer of sides 0-2 and 1-3 decides the far corner of the other.
    BD_POINT c[4];
    ToQuad(A.points, c);
    // Works on the merged corners, whichever branch set them. Corners 0 and 1 stay put, and equal
    // lengths change nothing.
    const double l02 = SquaredLength(c[0], c[2]), l13 = SquaredLength(c[1], c[3]);
    if (l02 > l13) {
        A.points[3] = ResultPoint(FootOfPerpendicularPixel(c[1], c[0], c[2]));
    } else if (l02 < l13) {
        A.points[2] = ResultPoint(FootOfPerpendicularPixel(c[0], c[1], c[3]));
    }
    if (!remove) return &results->data[i];
    EraseResult(results, j);
    // Erasing an earlier entry moves the merged record down one place: with i = 3 and j = 1 it
    // ends at 2. The address is therefore taken afresh after the erase.
    return &results->data[j < i ? i - 1 : i];
}

// Every branch removes exactly one record, which RemoveContainedResults relies on to end. A
// decoded record outlives a located-only one, whichever of them is inside.
void ResolveContainedPair(bdvector<DECODERESULT>* results, uint32_t inner, uint32_t outer) {
    const uint32_t innerType = results->data[inner].type, outerType = results->data[outer].type;
    const bool innerLocated = IsLocatedOnlyType(innerType), outerLocated = IsLocatedOnlyType(outerType);
    if (!innerLocated) {
        if (outerLocated)
            EraseResult(results, outer);
        else if (innerType == outerType)
            EraseResult(results, inner);
        else if (innerType == TYPE_I2OF5 || innerType == TYPE_CODE11)
            EraseResult(results, outer);
        else
            EraseResult(results, inner);
        return;
    }
    // Here the inner record is only located. Inside another located-only record, a 2D location
    // displaces the outer one, while a linear location is merged into it.
    if (!outerLocated)
        EraseResult(results, inner);
    else if (innerType & (TYPE_LOCATED_AZTEC | TYPE_LOCATED_PDF417 | TYPE_LOCATED_DATAMATRIX | TYPE_LOCATED_QR))
        EraseResult(results, outer);
    else
        MergeResults(results, outer, inner, true);
}

// A merge can change the corners and contents of entry i, so pairs that already failed the
// comparison may now match; hence the restart from the first result.
void RemoveDuplicateResults(bdvector<DECODERESULT>* results) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (uint32_t i = 0; i < results->count && !changed; ++i)
            for (uint32_t j = i + 1; j < results->count; ++j) {
                if (!ResultsEqual(results->data[i], results->data[j])) continue;
                MergeResults(results, i, j, true);
                changed = true;
                break;
            }
    }
}

void RemoveContainedResults(bdvector<DECODERESULT>* results) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (uint32_t i = 0; i < results->count && !changed; ++i)
            for (uint32_t j = i + 1; j < results->count; ++j) {
                // Entry j is tested as the inner one first, so when each holds three corners of
                // the other, the later entry counts as nested.
                if (MoreThanTwoCornersInside(results->data[i].points, results->data[j].points)) {
                    ResolveContainedPair(results, j, i);
                } else if (MoreThanTwoCornersInside(results->data[j].points, results->data[i].points)) {
                    ResolveContainedPair(results, i, j);
                } else {
                    continue;
                }
                // Either index may be stale after the erase, so both loops are left before results
                // is indexed again.
                changed = true;
                break;
            }
    }
}

// Looser than the containment pass: the centre alone must lie inside, so a 1D result that sticks
// out of the 2D outline still goes. Located-only records neither cause a removal nor are removed.
void RemoveLinearInside2D(bdvector<DECODERESULT>* results) {
    if (results->count <= 1) return;
    bool changed = true;
    while (changed && results->count > 0) {
        changed = false;
        for (uint32_t i = 0; i < results->count && !changed; ++i) {
            if (!IsLinearType(results->data[i].type)) continue;
            const BD_POINT centre = ResultCentre(results->data[i]);
            // Starts at 0 because the enclosing 2D result may stand before or after the 1D one.
            for (uint32_t k = 0; k < results->count; ++k) {
                if (k == i || !Is2DDecodedType(results->data[k].type)) continue;
                BD_POINT q[4];
                ToQuad(results->data[k].points, q);
                if (!IsPixelInQuad(centre, q[0], q[1], q[2], q[3])) continue;
                EraseResult(results, i);
                changed = true;
                break;
            }
        }
    }
}
