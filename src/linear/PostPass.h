// Free helpers of the 1D post-pass (PostPass.cpp): turning a located quadrilateral for the
// rotated retries, and dropping 1D located-only reports that cross other results.
#pragma once

#include "Containers.h"
#include "Geometry.h"
#include "Result.h"

// Turns the four corners of in by degrees about the quadrilateral's centre (the crossing
// of its diagonals); each corner keeps its label and its distance from the centre.
// Coordinates are truncated to integers. A positive angle turns from +x towards +y.
void RotateQuad(BD_POINT out[4], const BD_POINT in[4], double degrees);

// The angle between two directions given in (-90, 90], folded into [0, 90].
double LineAngleDifference(double a, double b);

// Removes, until none is left, every 1D located-only entry whose corner-0-to-1 side lies
// more than 30 degrees from that of an overlapping other result.
void DropCrossingLocated(bdvector<DECODERESULT>* results);
