// Free functions that turn sampled profiles into transitions, edges, dark-element widths
// and bar/space keys, plus the image gradients and the edge line fit.
//
// Where they live:
//   Edges.cpp      interpolation, level and contrast transitions, the extremum-pair edge
//                  walk (FindEdgesBytes and the profile finders), dark-element widths
//   Strips.cpp     nibble keys and gradients (and the CDecoderBase strip, pair and
//                  statistics members)
//   EdgeTrace.cpp  FitEdgeLine (and the CDecoderBase edge tracers)
//
// Ranges from..to are inclusive sample indices; no finder reads outside them.
// Polarity 1 is rising (dark to light along the profile), 0 falling.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "Containers.h"
#include "Geometry.h"
#include "GreyImage.h"
#include "ScanRecords.h"

// Read-only view of the grey values of a profile: a byte array, or the value fields of
// an array of SCANPOINT. Indices below low and above high read the virtual samples
// before and after (see ExtendAtBorder); by default every index reads the array.
struct SAMPLEVIEW {
    const unsigned char* base = nullptr;
    size_t stride = 1;
    int low = INT_MIN;
    int high = INT_MAX;
    int before = 0;
    int after = 0;
    int operator[](int i) const {
        if (i < low) return before;
        if (i > high) return after;
        return base[static_cast<size_t>(i) * stride];
    }
};

inline SAMPLEVIEW ViewOfBytes(const unsigned char* data) {
    SAMPLEVIEW v;
    v.base = data;
    v.stride = 1;
    return v;
}

inline SAMPLEVIEW ViewOfProfile(const bdvector<SCANPOINT>& profile) {
    SAMPLEVIEW v;
    v.base = profile.data ? &profile.data[0].value : nullptr;
    v.stride = sizeof(SCANPOINT);
    return v;
}

// ---- Profile ends on the image border ------------------------------------------------
// BORDERENDS (ScanRecords.h) says which ends of a profile lie on the image border.
// Whether the background beyond a border end is light, the end sample being light or not.
bool BackgroundIsLight(bool endLight, uint32_t polarityMode);

// The value of the virtual sample beyond a border end whose sample is endValue (light
// when above threshold): light or dark as the background rule gives it, at least one grey
// level beyond the end sample (so light may be 256). -1 when the background is of the end
// sample's own class, so that the end needs no virtual sample.
int BorderSampleValue(int endValue, int threshold, int light, int dark, uint32_t polarityMode);

// The samples first..last of v, with a virtual sample (BorderSampleValue) at first - 1
// and at last + 1 for the border ends that need one; *first and *last are widened to
// take them in. Returns the view; *addedFirst and *addedLast tell which were added.
SAMPLEVIEW ExtendAtBorder(SAMPLEVIEW v, const BORDERENDS& border, int threshold, int light, int dark, int* first,
                          int* last, bool* addedFirst, bool* addedLast);

// ---- Interpolation -------------------------------------------------------------------
// Sub-pixel crossing of level between from and to. A negative level means the midpoint
// data[to] + (data[from] - data[to]) / 2. With from >= to the result is to.
double InterpolateFallingEdge(const unsigned char* data, int from, int to, double level);
double InterpolateRisingEdge(const unsigned char* data, int from, int to, double level);
double InterpolateFallingEdgeProfile(const bdvector<SCANPOINT>& profile, int from, int to, double level);
double InterpolateRisingEdgeProfile(const bdvector<SCANPOINT>& profile, int from, int to, double level);
double InterpolateFallingEdgeView(SAMPLEVIEW v, int from, int to, double level);
double InterpolateRisingEdgeView(SAMPLEVIEW v, int from, int to, double level);

// ---- Transitions ---------------------------------------------------------------------
// Crossings of a fixed level: one transition per boundary between a run at or above
// level and a run below it; position and polarity only.
void FindTransitions(bdvector<EDGEDESCR1>* out, const unsigned char* data, int from, int to, int level, int offset);
void FindTransitionsProfile(bdvector<EDGEDESCR1>* out, const bdvector<SCANPOINT>& profile, int from, int to,
                            int level, int offset);

// Transitions between alternating extrema that differ by at least |minContrast|; a
// positive minContrast adapts the threshold to each transition found.
void FindContrastTransitions(bdvector<EDGEDESCR1>* out, const unsigned char* data, int from, int to,
                             int minContrast, int offset, int level);
void FindContrastTransitionsRow(bdvector<EDGEDESCR1>* out, const GREYIMAGE* image, int row, int from, int to,
                                int minContrast, int offset, int level);

// ---- Extremum-pair edges -------------------------------------------------------------
// One walk over samples first..last (inclusive) emitting an edge between each successive
// maximum and minimum. The profile finders of the strip builders and the PDF417 reader
// run it with their own options.
struct EDGEWALK {
    SAMPLEVIEW values;
    int first = 0;
    int last = -1;
    int bandMin = 0;            // minimum and maximum that set the initial band
    int bandMax = 255;
    double offset = 0;          // added to every position
    double noise = 0;
    double strongFactor = 1.8;  // an edge is strong beyond strongFactor x noise on its own
    bool singlePrecision = false;  // band and midpoint held in float
    bool risingStart = false;      // an initial rise gives a rising edge from the first sample
    bdvector<unsigned int>* strongIndices = nullptr;  // receives the index of each strong edge
    unsigned int* holdingIndex = nullptr;  // receives the edge whose extremum pair holds position
    int position = -1;
    // Ends on the image border: the virtual sample beyond (light at bandMax, dark at
    // bandMin, classed against the middle of the band) always yields a strong edge.
    BORDERENDS border;
};
void WalkExtremumEdges(const EDGEWALK& walk, bdvector<EDGEDESCR>* out);

// The extremum-pair edge finder on a byte profile; positions plus offset. Reads only
// data[from..to].
void FindEdgesBytes(bdvector<EDGEDESCR>* out, const unsigned char* data, int from, int to,
                    const SEGMENTPARAMS* stats, int offset, double noise);

// ---- Dark elements -------------------------------------------------------------------
// Dark elements (a minimum between two maxima) of values[from..to]; positions are
// positionBase + the sample index of the rising crossing. Returns the number appended.
// A border end whose sample is dark (not above level) gets a light virtual sample beyond
// it, one grey level above the highest sample, which always opens or closes the element
// at that end; a dark background adds no element.
int CollectDarkElements(SAMPLEVIEW values, int from, int to, double positionBase, bdvector<WIDTHPOINT1>* out,
                        int minContrast, int level, const BORDERENDS& border = BORDERENDS());
// The same on a profile; position is the profile index of the rising crossing.
int FindWidthPointsProfile(int from, int to, const bdvector<SCANPOINT>& profile, bdvector<WIDTHPOINT1>* out,
                           int minContrast, int level, const BORDERENDS& border = BORDERENDS());

// ---- Keys and gradients (Strips.cpp) -------------------------------------------------
// Module counts of six (five) elements packed four bits apart, the first highest.
unsigned int PackNibbles6(const unsigned char w[6]);
unsigned int PackNibbles5(const unsigned char w[5]);
// Scharr derivatives; (x, y) must lie at least one pixel inside the border.
int GradientX(const GREYIMAGE* image, unsigned int x, unsigned int y);
int GradientY(const GREYIMAGE* image, unsigned int x, unsigned int y);

// ---- Edge line fit (EdgeTrace.cpp) ---------------------------------------------------
// The least-squares line of traced pixels as a unit-normal general line with a >= 0.
void FitEdgeLine(LINEGENERALDESCR* out, const bdvector<BD_POINT>& points, bool xOnY);
// The general form of y = slope x + intercept as FitEdgeLine builds it.
void EdgeLineFromSlope(LINEGENERALDESCR* out, double slope, double intercept);
