// Records of sampled profiles and what is cut out of them: samples, transitions, edges,
// dark-element widths, bars and spaces, index pairs, border ends and profile statistics.
#pragma once

#include <cstdint>

// One sample of a profile and where it was taken.
struct SCANPOINT {
    unsigned char value = 0;
    int x = 0;
    int y = 0;
};

// A transition: sub-pixel position, polarity (1 rising), grey values of its extrema.
struct EDGEDESCR1 {
    double position = 0;
    unsigned char polarity = 0;
    unsigned char high = 0;
    unsigned char low = 0;
};

// An edge between an extremum pair: position, contrast score, polarity, strong flag.
struct EDGEDESCR {
    double position = 0;
    double contrast = 0;
    unsigned char polarity = 0;
    unsigned char strong = 0;
};

// A dark element: its width and the position of its rising crossing.
struct WIDTHPOINT1 {
    double width = 0;
    double position = 0;
};

// One bar or space: width to the next edge and position of its leading edge.
struct STRIPDESCR {
    double width = 0;
    double start = 0;
};

// A dark element of one width list matched with one of another.
struct PAIRDESCR {
    uint32_t indexA = 0;
    uint32_t indexB = 0;
};

// Which ends of a profile lie on the image border. Beyond such an end the image is taken
// to go on with background: light with polarityMode 1, dark with 2, and with any other
// value of the class opposite to the end sample's. Ends inside the image, and every end
// while both flags are off, keep the finders' ordinary end rules.
struct BORDERENDS {
    bool first = false;
    bool last = false;
    uint32_t polarityMode = 1;
};

// Statistics of a stretch of profile; an empty stretch has min 255, max 0.
struct SEGMENTPARAMS {
    int index = 0;
    unsigned char min = 255;
    unsigned char max = 0;
    int activity = 0;
};

// The neighbours that a mean across a line of one slope reads, worked out once for the
// line: for side k (1..n) the offset of the neighbour's minor coordinate before and after
// the sample. `exact` is set only when these offsets give, for every sample whose whole
// window lies inside the image, the same pixels as the position computed per sample; the
// other samples, and every sample without it, take the per-sample road.
struct ACROSSPLAN {
    static const int kMaxSide = 8;
    int n = 0;
    bool alongRows = false;  // neighbours in the rows above and below (slope under 1)
    bool exact = false;
    int before[kMaxSide] = {};
    int after[kMaxSide] = {};
    int lowest = 0, highest = 0;  // extremes of the offsets, 0 included
    int64_t beforeStep[kMaxSide] = {};  // the neighbours as steps in the pixel array
    int64_t afterStep[kMaxSide] = {};
    double slope = 0, invSlope = 0;
};
