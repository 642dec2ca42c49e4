// Clean-up of the result list after the families and the post-pass: duplicates, results
// inside other results, 1D results centred inside 2D results; the merge of two results and
// the overlap tests that the 1D decoder also uses.
#pragma once

#include "Containers.h"
#include "Geometry.h"
#include "Result.h"

// The three passes, run by the engine in this order.
void RemoveDuplicateResults(bdvector<DECODERESULT>* results);
void RemoveContainedResults(bdvector<DECODERESULT>* results);
void RemoveLinearInside2D(bdvector<DECODERESULT>* results);

// Same type, same bytes, side angles within 13.5 degrees and overlapping quadrilaterals.
bool ResultsEqual(const DECODERESULT& a, const DECODERESULT& b);
bool QuadsOverlap(const DW_POINT a[4], const DW_POINT b[4]);
// Closed segments P1P2 and Q1Q2 cross (touching ends count; parallel ones never).
bool SegmentsIntersect(BD_POINT p1, BD_POINT p2, BD_POINT q1, BD_POINT q2);
// At least three of the corners lie inside the quadrilateral.
bool MoreThanTwoCornersInside(const DW_POINT quad[4], const DW_POINT corners[4]);
// Removes one of a nested pair, or merges them.
void ResolveContainedPair(bdvector<DECODERESULT>* results, uint32_t inner, uint32_t outer);
// Merges result j into result i (corners from the pair of sides farthest apart); with
// remove, j leaves the list. Returns the merged record's place in the list.
DECODERESULT* MergeResults(bdvector<DECODERESULT>* results, uint32_t i, uint32_t j, bool remove);

// The crossing of a result's diagonals; for a degenerate outline (diagonals parallel or
// crossing far outside any image) the mean of its corners.
BD_POINT ResultCentre(const DECODERESULT& r);
