// The L-shaped Data Matrix candidate and the records it owns. Declared with the engine's
// geometry so that the shared crossing routine can fill it without reaching up into the
// Data Matrix family.
#pragma once

#include "Containers.h"
#include "Geometry.h"

// One symbol size: an index into the Data Matrix size table (0 to 29).
typedef int BD_DM_FORMAT;

// One junction of the data-region grid: image position, threshold for the modules next to
// it, and 1 for the four corners taken from the region.
struct BD_DM_AP_DESCR {
    double x = 0;
    double y = 0;
    unsigned char threshold = 0;
    unsigned char known = 0;
};

// An L candidate: two solid sides meeting at corner, and what the clock-side and
// sampling stages add to it. The region owns its two lists; copying copies them.
struct BD_DM_REGION {
    BD_RPOINT end1;          // far end of side1 (top-left corner when upright)
    BD_RPOINT end2;          // far end of side2 (bottom-right corner when upright)
    BD_RPOINT corner;        // crossing of the two solid-side lines
    unsigned char threshold = 0;
    unsigned char contrast = 0;
    EDGEDESCR2D side1;       // from corner to end1
    EDGEDESCR2D side2;       // from corner to end2
    unsigned char darkOnLight = 0;
    double moduleSize = 0;
    BD_RPOINT farCorner;     // crossing of the two clock-side lines
    double clockLength1 = 0;
    double clockLength2 = 0;
    unsigned char square = 0;
    unsigned char transposed = 0;
    unsigned char clockThreshold1 = 0;
    unsigned char clockThreshold2 = 0;
    bdvector<BD_DM_FORMAT> formats;
    bdvector<BD_DM_AP_DESCR> junctions;
    unsigned char regionRows = 0;
    unsigned char regionCols = 0;
    unsigned char junctionRows = 0;
    unsigned char junctionCols = 0;
};
