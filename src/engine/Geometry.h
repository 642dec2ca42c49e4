// Plane geometry: points, lines in general form, and the records built from them.
#pragma once

#include <cstdint>

struct BD_POINT {
    int x = 0;
    int y = 0;
};

struct BD_RPOINT {
    double x = 0;
    double y = 0;
};

// The line a x + b y + c = 0 with its direction.
struct LINEGENERALDESCR {
    double a = 0;
    double b = 0;
    double c = 0;
    double angleDeg = 0;
    double angleRad = 0;
    double sinAngle = 0;
    double cosAngle = 0;
};

// A seed for edge tracing: the pixel, its polarity and the expected line through it.
struct EDGEPOINT {
    unsigned char polarity = 0;
    BD_POINT point;
    int scanPos = 0;
    LINEGENERALDESCR line;
};

// A traced and fitted edge segment.
struct EDGEDESCR2D {
    BD_RPOINT start;
    BD_RPOINT end;
    double length = 0;
    LINEGENERALDESCR line;
    unsigned char polarity = 0;
};
