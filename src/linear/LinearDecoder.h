// CLinearDecoder: the 1D family. It scans rows and columns from the image centre outward,
// picks the busiest segments of each line, measures the tilt of the bars on two parallel
// probe lines, samples the symbol along the tilted line, cuts it into bars and spaces
// between quiet zones, offers them to the symbology decoders in a fixed order, outlines
// each decoded symbol across its bars and keeps the places that looked like a symbol but
// did not decode for the post-pass.
//
// Where its stages live:
//   LinearDecoder.cpp   construction, Decode (entry of one call)
//   PostPass.cpp        PostPass, MinResultHeight, TraceFailedPoint, RetryLocated,
//                       DecodeLocatedQuad and its stages (free helpers in PostPass.h)
//   LineScan.cpp        ScanDirections, ScanLines, SplitSegments, DecodeLine, ConfirmedBySecondLine,
//                       the linear gate
//   SegmentProbe.cpp    ProbeSegment (tilt, point and module from two parallel probe lines)
//   LineDecode.cpp      DecodeAlongLine and its stages (DecodeExtent, SymbolCoversProbe,
//                       FinishLineResult, NextLineRetry, RecordFailedLine), SampleLine,
//                       FindSymbolExtent, StripEndPoint, NarrowWidthEstimate
//   SymbolOutline.cpp   GrowSymbolByWidths, GrowSymbolByEdges, ProbeParallelLine,
//                       FindStrongEdges, CheckParallelEdges, CountMatchingWidthPoints,
//                       PaintSymbol (the painting rule)
//   StripDispatch.cpp   DecodeStrips, WidthHistogram, HistogramThreshold
//   DataBarRows.cpp     RouteStackedRow, StoreExpandedStackedRow, CombineStackedRows, CombineExpandedStackedRows
#pragma once

#include "DecoderBase.h"
#include "Codabar.h"
#include "Code11.h"
#include "Code128.h"
#include "Code39.h"
#include "Code93.h"
#include "DataBarExpanded.h"
#include "DataBarLimited.h"
#include "TwoOfFive.h"
#include "UpcEan.h"

// The fewest edges, and bars and spaces, a line must give before any symbology is tried.
enum : unsigned { LINEAR_MIN_STRIPS = 14 };

class CLinearDecoder : public CDecoderBase {
public:
    // Where the retries of one decode line go next.
    enum LineRetry {
        LINE_RETRY_THRESHOLD,        // find the edges again with the new threshold
        LINE_RETRY_IMAGE_THRESHOLD,  // take the edges at the image's own threshold
        LINE_RETRY_GIVE_UP,          // stop without keeping the place
        LINE_RETRY_NONE,             // nothing left to try: keep the place for the post-pass
    };
    // The retries one decode line has made: the edge threshold in use and what was tried.
    struct LINERETRIES {
        double threshold = 0;
        int thresholdsTried = 0;
        bool halvedTried = false;
        bool imageThresholdTried = false;
    };
    // A place where a symbol-like run was found but not decoded.
    struct FAILEDPOINT {
        BD_POINT probe;         // the point the decode line was drawn through
        BD_POINT start;         // where the first strip of the run starts
        BD_POINT end;           // where the last strip of the run ends
        double edgeThreshold = 0;
        double narrowWidth = 0;
        SEGMENTPARAMS segment;  // statistics of the segment the probe came from
    };

    CLinearDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
                   bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CLinearDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // Retries the places where this call's line scan saw bars but could not decode.
    void PostPass();

    // --- line scan (LineScan.cpp)
    void ScanDirections();
    void ScanLines(float angle);
    bool SplitSegments(bdvector<SEGMENTPARAMS>* segments, int* segmentLength, double* noise, const SCANLINEDESCR* line);
    void DecodeLine(bdvector<SEGMENTPARAMS>* segments, int segmentLength, const SCANLINEDESCR* line, double noise);
    // The 1D pass may go on: fewer 1D results than maxLinearResults and the overall
    // maximum not reached.
    bool LinearGateOpen() const;
    // With double reading: a second line through the symbol's centre reads the same bytes.
    bool ConfirmedBySecondLine(const DECODERESULT& first, const SEGMENTPARAMS* segment, double slope,
                               double inverseSlope, double module, double threshold);

    // --- segment probe (SegmentProbe.cpp)
    // lineWidthsReady: probeWidths0 already holds the scan line's dark elements of this
    // window, found by the probe of the other side with the same threshold and level.
    bool ProbeSegment(BD_POINT* point, double* slope, double* inverseSlope, double* module, int start, int end,
                      int threshold, int mid, bool farSide, const SCANLINEDESCR* line, bool lineWidthsReady = false);

    // --- decoding along a line (LineDecode.cpp)
    bool DecodeAlongLine(const BD_POINT* P, const SEGMENTPARAMS* segment, DECODERESULT* result, bool paint, double slope,
                         double inverseSlope, double module, double threshold);
    // The strips between the extent's edges decoded: the strongest edges first, then (unless
    // strongestOnly) other selections of weak edges.
    bool DecodeExtent(DECODERESULT* result, unsigned* first, unsigned* last, unsigned firstEdge, unsigned lastEdge,
                      double module, bool strongestOnly);
    // The decoded strips' end points, and whether the probe point lies between them.
    bool SymbolCoversProbe(const BD_POINT* P, BD_POINT* startPoint, BD_POINT* endPoint, unsigned first, unsigned last,
                           const bdvector<SCANPOINT>& samples);
    // Bar count and corners of a decoded line, then its outline across the bars.
    bool FinishLineResult(DECODERESULT* result, BD_POINT startPoint, BD_POINT endPoint, unsigned first, unsigned last,
                          const SEGMENTPARAMS* segment, bool paint, double slope, double threshold);
    LineRetry NextLineRetry(LINERETRIES* retries, bool twoLevel, bool fast);
    // Keeps a run that looked like a symbol but did not decode, for the post-pass.
    void RecordFailedLine(const BD_POINT* P, const bdvector<SCANPOINT>& samples, double threshold,
                          const SEGMENTPARAMS* segment);
    void SampleLine(const BD_POINT* P, bdvector<SCANPOINT>* out, int* probeIndex, double slope, double inverseSlope);
    bool FindSymbolExtent(unsigned* firstEdge, unsigned* lastEdge, const bdvector<EDGEDESCR>* edges,
                          const bdvector<unsigned int>* validEdges, unsigned probeEdge, double module) const;
    void StripEndPoint(BD_POINT* out, const bdvector<STRIPDESCR>* strips, unsigned k, const bdvector<SCANPOINT>* samples,
                       bool atStart) const;
    double NarrowWidthEstimate(const bdvector<STRIPDESCR>* strips) const;

    // --- symbol outline (SymbolOutline.cpp)
    bool GrowSymbolByWidths(DECODERESULT* result, const BD_POINT* start, const BD_POINT* end, bool paint,
                            double threshold);
    bool GrowSymbolByEdges(DECODERESULT* result, const BD_POINT* start, const BD_POINT* end,
                           const SEGMENTPARAMS* segment, bool paint, double slope, double narrowWidth, double threshold);
    bool ProbeParallelLine(BD_POINT* movedStart, BD_POINT* movedEnd, bdvector<EDGEDESCR>* edges, const BD_POINT* start,
                           const BD_POINT* end, int k, int step, const SEGMENTPARAMS* segment, double slope,
                           double narrowWidth, double threshold);
    void FindStrongEdges(bdvector<EDGEDESCR>* edges, const bdvector<SCANPOINT>* profile, const SEGMENTPARAMS* segment,
                         double narrowWidth, double threshold);
    bool CheckParallelEdges(const bdvector<EDGEDESCR>* edges, const DECODERESULT* result, double narrowWidth) const;
    int CountMatchingWidthPoints(const bdvector<WIDTHPOINT1>* reference, unsigned from, unsigned to,
                                 const bdvector<WIDTHPOINT1>* candidates) const;
    // Paints a decoded symbol's outline white when the caller asked for it and more than
    // one symbol may be reported in this call; single stacked rows are never painted.
    void PaintSymbol(const DECODERESULT* result, double slope, bool paint);

    // --- strip dispatch and stacked rows (StripDispatch.cpp)
    bool DecodeStrips(DECODERESULT* result, unsigned* firstStrip, unsigned* lastStrip,
                      const bdvector<STRIPDESCR>* strips, double module);
    double WidthHistogram(bdvector<unsigned int>* histogram, const bdvector<STRIPDESCR>* strips, unsigned bins,
                          bool bars, double module) const;
    double HistogramThreshold(const bdvector<unsigned int>* histogram, double scale);

    // --- stacked DataBar rows (DataBarRows.cpp)
    // A single row of a stacked DataBar symbol goes to its row store to wait for its
    // partners; returns the row's type then, and 0 for any other result, which is final.
    uint32_t RouteStackedRow(const DECODERESULT* row);
    void StoreExpandedStackedRow(const DECODERESULT* row);
    void CombineStackedRows();
    void CombineExpandedStackedRows();

    // Places of this call's scan that looked like a symbol but did not decode.
    bdvector<FAILEDPOINT> failedPoints;

    // The seventeen symbology decoders, held by value in this order.
    CDecodeCode39 code39;
    CDecodeCode93 code93;
    CDecodeCode128 code128;
    CDecodeCodabar codabar;
    CDecodeCode11 code11;
    CDecodeUPCA upca;
    CDecodeUPCE upce;
    CDecodeEAN13 ean13;
    CDecodeEAN8 ean8;
    CDecodeInterleaved25 interleaved25;
    CDecodeIndustrial25 industrial25;
    CDecodeIata25 iata25;
    // GS1 DataBar (DataBar.h, DataBarLimited.h, DataBarExpanded.h)
    CDecodeDataBarOmni dataBarOmni;
    CDecodeDataBarLim dataBarLim;
    CDecodeDataBarStacked dataBarStacked;
    CDecodeDataBarExp dataBarExp;
    CDecodeDataBarExpStacked dataBarExpStacked;

    // Decoded DataBar Stacked and Expanded Stacked rows waiting for their partners.
    bdvector<DECODERESULT> stackedRows;
    bdvector<DECODERESULT> expandedStackedRows;

    // Work lists, kept from line to line and call to call so that the scan does not
    // allocate once they have grown.
    bdvector<SEGMENTPARAMS> segments;
    SCANLINEDESCR scanLineDescr;
    SCANLINEDESCR probeLine;
    bdvector<WIDTHPOINT1> probeWidths0;
    bdvector<WIDTHPOINT1> probeWidths8;
    bdvector<WIDTHPOINT1> probeWidths4;
    bdvector<PAIRDESCR> probePairs;
    bdvector<PAIRDESCR> probeKept;
    bdvector<EDGEDESCR> lineEdges;
    bdvector<unsigned int> lineValidEdges;
    bdvector<STRIPDESCR> lineStrips;
    bdvector<WIDTHPOINT1> outlineReference;
    bdvector<WIDTHPOINT1> outlineCandidates;
    bdvector<WIDTHPOINT1> outlineFirst;
    bdvector<EDGEDESCR> outlineEdges;
    bdvector<EDGEDESCR> outlineAllEdges;
    bdvector<unsigned int> outlineValidEdges;
    bdvector<unsigned int> histogram;
    bdvector<double> histogramCentres;
    DECODERESULT lineResult;
    DECODERESULT checkResult;

    // ---- post-pass (PostPass.cpp): retrying failed places, rotated retries and
    // located-only 1D reports. Members of this block belong to that file.
    // The smallest corner-0-to-corner-2 distance over the results; 0 without results.
    double MinResultHeight() const;
    // Follows a failed place across the bars in both directions and adds a candidate
    // region to candidates when the bars reach far enough.
    void TraceFailedPoint(bdvector<DECODERESULT>* candidates, const FAILEDPOINT* point, double minHeight);
    // Decodes a candidate region as it is, then turned by +1, -1, +2 and -2 degrees.
    bool RetryLocated(DECODERESULT* entry);
    // Decodes the region of four corners from the dark coverage of all its lines and
    // routes what it reads.
    bool DecodeLocatedQuad(const BD_POINT corners[4], const DECODERESULT* entry);
    // A candidate region as the coverage reading walks it: its first side lengthened so
    // that the quiet zones are inside, its length and height, and the slope and sign of
    // the moves across it.
    struct LOCATEDFRAME {
        BD_POINT p0, p1;
        int length = 0;
        int height = 0;
        float slope = 0;
        int sign = 1;
    };
    bool FrameLocatedQuad(const BD_POINT corners[4], LOCATEDFRAME* frame) const;
    bool OffsetAcross(const LOCATEDFRAME& frame, BD_POINT* out, BD_POINT p, int d) const;
    // How many of the region's lines see each position along it dark (into coverage).
    bool MeasureDarkCoverage(const LOCATEDFRAME& frame);
    // Bars where more than 60 % of the lines are dark (into coverageStrips).
    bool CoverageToStrips(const LOCATEDFRAME& frame);
    // Corners and bar count of a decoded region, and where the result goes.
    bool FinishLocatedResult(const LOCATEDFRAME& frame, unsigned first, unsigned last);
    bdvector<DECODERESULT> locatedCandidates;
    bdvector<WIDTHPOINT1> traceFirst;
    bdvector<WIDTHPOINT1> traceReference;
    bdvector<WIDTHPOINT1> traceCandidates;
    bdvector<unsigned int> coverage;
    bdvector<STRIPDESCR> coverageStrips;
    DECODERESULT locatedResult;
};
