// COutlineRect: fits a four-sided outline (two pairs of parallel sides, the pairs
// perpendicular) to a closed contour of points, scores the fit and intersects the sides
// into corners. Stateless; every operation works on the caller's lists. OutlineFit.cpp.
#pragma once

#include <cstdint>

#include "Containers.h"
#include "Geometry.h"

class COutlineRect {
public:
    // A candidate side: the line through two contour points, the number of contour points
    // near it and the sum of the distances of the points examined.
    struct GOODLINES_DESCR {
        LINEGENERALDESCR line;
        unsigned char support = 0;
        double distanceSum = 0;
    };

    // Corners 0 and 1 lie on side 0, 2 and 3 on the side parallel to it, 0-2 and 1-3 along
    // the other two. With side points (four, one per side, labels 0/1 and 2/3 opposite)
    // the fit is guided by them, otherwise it uses the contour alone. referenceEnable
    // (any non-null pointer) enables the test against reference. score, when asked, is
    // the sum over the sides of their mean point distance in module units.
    static bool FitQuad(bdvector<BD_RPOINT>* corners, double* score, const bdvector<BD_RPOINT>* contour,
                        const LINEGENERALDESCR* reference, const void* referenceEnable, const BD_RPOINT* sidePoints,
                        double module);
    // FitQuad labels the corners either way round. Swaps 0 with 2 and 1 with 3 when needed
    // so that the cycle 2, 3, 1, 0 turns the way the image axes do (x to the right, then y
    // downward): a square mapped onto corners 2, 3, 1, 0 then keeps its handedness.
    // Fewer than four corners are left alone.
    static void NormaliseCornerSense(bdvector<BD_RPOINT>* corners);
    static bool FitQuadFromContour(bdvector<BD_RPOINT>* corners, double* score, const bdvector<BD_RPOINT>* contour,
                                   const LINEGENERALDESCR* reference, const void* referenceEnable, double module);
    static bool FitQuadFromSidePoints(bdvector<BD_RPOINT>* corners, double* score, const bdvector<BD_RPOINT>* contour,
                                      const BD_RPOINT* sidePoints, double module);

    // Each contour point goes to its nearest side when closer than 0.7 module; true when
    // every side has at least 6 points.
    static bool AssignContourPoints(bdvector<uint32_t> lists[4], bdvector<double>* sums,
                                    const bdvector<LINEGENERALDESCR>& sides, const bdvector<BD_RPOINT>& contour,
                                    double module);
    // Least-squares refit of a side through its points.
    static void RefitSide(LINEGENERALDESCR* side, const bdvector<uint32_t>& indices, const bdvector<BD_RPOINT>& contour);
    static void RefitSides(bdvector<LINEGENERALDESCR>* sides, const bdvector<uint32_t> lists[4],
                           const bdvector<BD_RPOINT>& contour);
    // Line 0 has exactly two perpendicular sides and one parallel side P, and P is
    // perpendicular to exactly two of the others.
    static bool CheckSides(const bdvector<LINEGENERALDESCR>& sides);
    static bool CornersFromSides(bdvector<BD_RPOINT>* corners, const bdvector<LINEGENERALDESCR>& sides);

    // Angle tests on angleRad: parallel within 23 degrees (or of 180), perpendicular
    // strictly between 67 and 113 degrees.
    static bool IsParallel(const LINEGENERALDESCR& a, const LINEGENERALDESCR& b);
    static bool IsPerpendicular(const LINEGENERALDESCR& a, const LINEGENERALDESCR& b);

    // Stages of the contour fit.
    static void CollectGoodLines(bdvector<GOODLINES_DESCR>* good, const bdvector<BD_RPOINT>& contour, double module);
    static bool SelectSides(bdvector<LINEGENERALDESCR>* sides, const bdvector<GOODLINES_DESCR>& good);
    static bool FindSideChain(uint32_t chain[4], double* total, const bdvector<GOODLINES_DESCR>& good, uint32_t start);
    static int NextPerpendicularLine(const bdvector<GOODLINES_DESCR>& good, uint32_t current);

    // Stages of the side-point fit. labels[i] is the side point label of sides[i].
    static int LineSupport(const LINEGENERALDESCR& line, const bdvector<BD_RPOINT>& contour, uint32_t nearest,
                           double module, double* distanceSum);
    static void DropConflictingSides(bdvector<LINEGENERALDESCR>* sides, bdvector<int>* labels, bool missing[4]);
    static bool CompleteSides(bdvector<LINEGENERALDESCR>* sides, bdvector<int>* labels, const bool missing[4],
                              const BD_RPOINT* sidePoints);

private:
    static bool ScoreSides(double* score, const bdvector<LINEGENERALDESCR>& sides, const bdvector<BD_RPOINT>& contour,
                           double module);
};
