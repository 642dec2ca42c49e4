// CDecoderBase: what every image-level decoder shares: the pointers of the current call,
// the engine's work buffers, its own Reed-Solomon codec, the edge tracer's point lists
// and the scan state of the sampling toolkit.
//
// Where its stages live:
//   DecoderBase.cpp   construction, result counting and limits, removal, located-only
//                     handling, the shared quality rule, MovePixelBeyond, the time budget
//   Erase.cpp         painting quadrilaterals white, offsets across a slope
//   Sampling.cpp      scan lines, segment, ray and single-position samplers, image bounds
#pragma once

#include <cstdint>
#ifdef QV_TEST_SEAMS
#include <functional>
#endif

#include "Containers.h"
#include "Geometry.h"
#include "GreyImage.h"
#include "ReedSolomon.h"
#include "Result.h"
#include "ScanRecords.h"
#include "Settings.h"

#ifdef QV_TEST_SEAMS
// Test builds only: a replacement for the processor clock, in microseconds.
typedef std::function<int64_t()> QV_CLOCKSEAM;
#endif

// What the driver hands to each family for one call.
struct DECODECONTEXT {
    bdvector<DECODERESULT>* results = nullptr;
    GREYIMAGE* image = nullptr;
    DECODESETTINGS* settings = nullptr;
    int64_t startClock = 0;
#ifdef QV_TEST_SEAMS
    const QV_CLOCKSEAM* clock = nullptr;
#endif
};

// ---- Sampling.cpp: a straight image row or column used as a 1D scan line.
struct SCANLINEDESCR {
    const GREYIMAGE* image = nullptr;
    int line = -1;                   // row or column index; -1 while unset
    unsigned char isRow = 1;
    int first = 0;                   // inclusive range along the line
    int last = 0;
    const unsigned char* pixels = nullptr;  // values first..last (into the image, or columnCopy)
    bdvector<unsigned char> columnCopy;
};

// The processor clock of the process in microseconds.
int64_t ProcessorClockMicros();

// ---- DecoderBase.cpp: counting rules behind every result limit.
// Results that are not located-only reports.
unsigned CountDecodedResults(const bdvector<DECODERESULT>* results);
// Decoded results of one family.
unsigned CountLinearResults(const bdvector<DECODERESULT>* results);
unsigned CountPDF417Results(const bdvector<DECODERESULT>* results);
unsigned CountDataMatrixResults(const bdvector<DECODERESULT>* results);
unsigned CountQRResults(const bdvector<DECODERESULT>* results);
unsigned CountAztecResults(const bdvector<DECODERESULT>* results);
// Removes result index: later results move one place down, the last slot keeps a stale copy.
void EraseResult(bdvector<DECODERESULT>* results, uint32_t index);
// The decode quality shared by Data Matrix, QR Code and Aztec from the codewords n,
// error-correction codewords c and corrections t; 0..100.
unsigned char SharedDecodeQuality(int n, int c, int t);

class CDecoderBase {
public:
    CDecoderBase(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
                 bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    virtual ~CDecoderBase();

    // Each family overrides this and first calls the base part, which takes over the
    // pointers of the call.
    virtual int Decode(DECODECONTEXT* context);
    virtual int GetStatus() = 0;

    GREYIMAGE* image = nullptr;
    DECODESETTINGS* settings = nullptr;
    bdvector<DECODERESULT>* results = nullptr;
    int64_t startClock = 0;
    bdvector<SCANPOINT>* scanBuffer;
    bdvector<SCANPOINT>* scanBuffer2;
    bdvector<EDGEDESCR1>* edgeBuffer;
    bdvector<unsigned char>* byteBuffer;
    bdvector<unsigned char>* byteBuffer2;
    CReedSolomon rs;
    bdvector<BD_POINT> tracePoints;
    bdvector<BD_POINT> tracePoints2;
    bdvector<double> pairOffsets;  // SelectConsistentPairs: position offset of each pair
    double scanAngle = 0;
    int scanLine = 0;
    int scanSpacing = 0;
    int status = 1;
    unsigned char firstEdgePolarity = 0;

private:
    CDecoderBase(const CDecoderBase&) = delete;
    CDecoderBase& operator=(const CDecoderBase&) = delete;
#ifdef QV_TEST_SEAMS
    const QV_CLOCKSEAM* clockSeam = nullptr;
#endif

public:

    // ---- DecoderBase.cpp: limits, removal, located-only reports, time budget.
    // True when maxResults is set and the decoded results reach it.
    bool MaxResultsReached(const bdvector<DECODERESULT>* list) const;
    // True when a family with familyCount decoded results and maximum familyMax must stop
    // searching: its own maximum is reached (0 switches it off) or the overall one is.
    bool FamilyLimitReached(unsigned familyCount, unsigned familyMax) const;
    // Sum of the maxima of the enabled families, saturating at the largest unsigned.
    unsigned ExpectedResultCount() const;
    // Paints white the quadrilateral of every result of exactly this type.
    void EraseQuadsOfType(uint32_t type);
    // Removes the results of exactly this type centred inside another result.
    void RemoveCentredInOthers(uint32_t type);
    static bool IsPixelInAnyResult(const bdvector<DECODERESULT>* list, BD_POINT p);
    static bool IsPointInResultOfType(const bdvector<DECODERESULT>* list, BD_RPOINT p, uint32_t typeMask);
    // Moves P d pixels along the line QP beyond P, away from Q, clamped into the image.
    void MovePixelBeyond(BD_POINT* p, BD_POINT q, int d) const;
    // The time budget: true when timeLimitMs is set and more processor time than that
    // has passed since the start of the call. Every family's search loops ask this.
    bool TimeBudgetExceeded() const;
    // The processor clock in microseconds (the test clock in test builds when set).
    int64_t ClockNow() const;

    // ---- Erase.cpp: painting and offsets across a slope.
    void EraseQuad(const BD_POINT quad[4]);
    // Paints exactly the pixels inside the quadrilateral (outline 0, 2, 3, 1) with 255,
    // clipped to the image. The slope is accepted for callers and not needed.
    void FillQuadWhite(const BD_POINT quad[4], double slope);
    bool OffsetPixelAcrossSlope(BD_POINT* out, BD_POINT p, int dist, double k) const;
    bool OffsetPixelByRealAcrossSlope(BD_POINT* out, BD_POINT p, double k, double dist) const;
    bool OffsetPointAcrossSlopeToPixel(BD_POINT* out, BD_RPOINT p, double k, double dist) const;
    bool OffsetPointAcrossSlope(BD_RPOINT* out, BD_RPOINT p, double k, double dist) const;

    // ---- Sampling.cpp: image bounds.
    bool IsPixelInImage(const BD_POINT* p) const;
    bool IsXYInImage(int x, int y) const;
    bool IsPointInImage(double x, double y) const;
    bool IsPointInImageRounded(const BD_RPOINT* p) const;
    void ClampPixelToImage(BD_POINT* p) const;
    void ClampPointToImage(BD_RPOINT* p) const;
    void ClampXToImage(int* v) const;
    void ClampYToImage(int* v) const;

    // ---- Sampling.cpp: scan lines.
    // One full row (scanAngle 0 or 180) or column (90) into scanBuffer; negative line
    // indexes lie on the other side of the centre.
    void SampleScanLine(int lineIndex, unsigned spacing, unsigned offset = 0);
    bool SetupScanLine(SCANLINEDESCR* out, int first, int last, bool positive, unsigned distance,
                       const SCANLINEDESCR* ref);
    bool SampleOffsetScanLine(bdvector<SCANPOINT>* out, int from, int to, bool positive, unsigned distance);

    // ---- Sampling.cpp: segment samplers (both ends inside the image; otherwise nothing).
    void SampleSegmentProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const;
    void SampleSegment(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q) const;
    void SampleSegmentProfileN(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q, int n) const;
    void SampleSegmentN(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q, int n) const;
    void SampleSegmentHalfProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const;
    void SampleSegmentHalf(bdvector<unsigned char>* out, BD_POINT p, BD_POINT q) const;
    void SampleSegmentSubpixelProfile(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q, double fx, double fy) const;
    void SampleSegmentProfileConnected(bdvector<SCANPOINT>* out, BD_POINT p, BD_POINT q) const;
    void SampleColumn(bdvector<unsigned char>* out, unsigned x, unsigned y1, unsigned y2) const;

    // ---- Sampling.cpp: ray samplers (angles in degrees; the start must be inside).
    void SampleAlongSlope(bdvector<SCANPOINT>* out, const BD_POINT* start, bool forward, float slope,
                          float invSlope) const;
    void SampleRayInBox(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax, int yMin, int yMax,
                        double angle) const;
    void SampleRayInBoxAveraged(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax, int yMin,
                                int yMax, int n, double angle, int maxSteps) const;
    void SampleRayInBoxHalf(bdvector<unsigned char>* out, const BD_POINT* start, int xMin, int xMax, int yMin,
                            int yMax, double angle) const;

    // ---- Sampling.cpp: single positions.
    unsigned char HalfPixelValue(int x2, int y2) const;
    int AveragePixelAcross(int x, int y, int n, double slope, double invSlope) const;
    // AveragePixelAcross for many samples of one line: the plan is made once for the slope
    // and gives the same values.
    void PlanPixelAcross(ACROSSPLAN* plan, int n, double slope, double invSlope) const;
    int AveragePixelAcrossPlanned(const ACROSSPLAN& plan, int x, int y) const;
    bool SampleModule(unsigned char threshold, bool wantLight, double x, double y, double moduleSize) const;
    // The grey value SampleModule compares with its threshold; -1 where it reads none.
    int SampleModuleGrey(double x, double y, double moduleSize) const;

    // ---- Edges, strips and edge tracing (Edges.cpp, Strips.cpp, EdgeTrace.cpp) ----
    // Edges.cpp: strong edges as alternating transitions (position and polarity).
    void EdgesToTransitions(bdvector<EDGEDESCR1>* out, bdvector<EDGEDESCR>* edges);
    // Edges.cpp: dark elements of line values from..to, counted from the line's first position;
    // positions are image coordinates along the line. Returns the number of widths.
    // The border flags (Edges.h) are off unless given: see LineBorderEnds.
    int FindWidthPoints(bdvector<WIDTHPOINT1>* out, const SCANLINEDESCR* line, int from, int to, int minContrast,
                        int level, const BORDERENDS& border = BORDERENDS());
    void CollectWidthPoints(int from, int to, const SCANLINEDESCR* line, bdvector<WIDTHPOINT1>* out,
                            int minContrast, bool horizontal, int level, const BORDERENDS& border = BORDERENDS());

    // Strips.cpp: edge finders on profiles feeding the strip builders. With border flags
    // (ProfileBorderEnds) an end on the image border has background beyond it.
    void FindEdgesRange(bdvector<EDGEDESCR>* edges, bdvector<unsigned int>* strongIndices, unsigned int* holdingIndex,
                        const bdvector<SCANPOINT>& profile, const SEGMENTPARAMS* stats, int position, double noise,
                        const BORDERENDS& border = BORDERENDS());
    void FindEdgesAtImageThreshold(bdvector<EDGEDESCR>* edges, bdvector<unsigned int>* strongIndices,
                                   unsigned int* holdingIndex, const bdvector<SCANPOINT>& profile, int position,
                                   const BORDERENDS& border = BORDERENDS());
    // Strips.cpp: which ends of a sampled profile (by the image position of its first and
    // last sample), or of line positions from..to, lie on the first or last row or column,
    // with the settings' polarityMode.
    BORDERENDS ProfileBorderEnds(const bdvector<SCANPOINT>& profile) const;
    BORDERENDS LineBorderEnds(const SCANLINEDESCR* line, int from, int to) const;
    void FindEdgesProfile(bdvector<EDGEDESCR>* edges, const bdvector<SCANPOINT>& profile, int from, int to,
                          const SEGMENTPARAMS* stats, int offset, double noise);

    // Strips.cpp: bars and spaces from edges first..last.
    bool EdgesToStrips(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last, bdvector<EDGEDESCR>* edges);
    bool BuildStrips(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last, bdvector<EDGEDESCR>* edges);
    bool BuildStripsWithPeaks(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                              bdvector<EDGEDESCR>* edges);
    bool MarkStrongestEdgePair(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                               bdvector<EDGEDESCR>* edges);
    bool BuildStripsSelectEdges(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                                bdvector<EDGEDESCR>* edges, bool strongOnly);

    // Strips.cpp: dark elements of two neighbouring lines matched by width and position.
    int PairWidthPoints(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b, int tolerance,
                        bdvector<PAIRDESCR>* pairs);
    int SelectConsistentPairs(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b,
                              const bdvector<PAIRDESCR>& pairs, bdvector<PAIRDESCR>* best);

    // Strips.cpp: statistics of a stretch of profile, bytes or image row (min 255, max 0
    // and activity 0 when the stretch is empty).
    void ProfileStats(SEGMENTPARAMS* s, const bdvector<SCANPOINT>& profile, unsigned int from, unsigned int to);
    void BytesMinMax(SEGMENTPARAMS* s, const bdvector<unsigned char>& bytes, unsigned int from, unsigned int to);
    void RowMinMax(SEGMENTPARAMS* s, const GREYIMAGE* image, unsigned int row, int from, int to);

    // EdgeTrace.cpp: edge tracing from a seed and the fitted segment.
    typedef bool (*LINEPREDICATE)(const LINEGENERALDESCR* local, const LINEGENERALDESCR* reference);
    bool TraceEdgeAndFit(EDGEDESCR2D* out, const EDGEPOINT* seed, bool refineLine);
    bool TraceEdgeAndFitBy(EDGEDESCR2D* out, const EDGEPOINT* seed, LINEPREDICATE accept,
                           const LINEGENERALDESCR* reference, bool refineLine);
    bool TraceEdgeAlongRows(BD_POINT* end, bdvector<BD_POINT>* points, bdvector<BD_POINT>* points2,
                            const EDGEPOINT* seed, bool up, int maxSteps, LINEGENERALDESCR** lineOut);
    bool TraceEdgeAlongColumns(BD_POINT* end, bdvector<BD_POINT>* points, bdvector<BD_POINT>* points2,
                               const EDGEPOINT* seed, bool left, LINEPREDICATE accept,
                               const LINEGENERALDESCR* reference, int maxSteps, LINEGENERALDESCR** lineOut);
};

// ---- Sampling.cpp: the line walk on an image given as argument (values only).
void SampleSegmentImage(bdvector<unsigned char>* out, const GREYIMAGE* image, BD_POINT p, BD_POINT q);
