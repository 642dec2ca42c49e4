// CDataMatrixDecoder: the Data Matrix ECC 200 family.
//
// Where its stages live:
//   DataMatrixDecoder.cpp   construction and the one driver: the row scan, the seeds of a
//                           row and their candidates, one candidate through its refined
//                           regions and candidate sizes, the family limit, the results
//   DMScan.cpp              the side traced from a seed, partner sides, L-shaped candidates
//   DMFinder.cpp            row contrast, row segments, edge seeds, column probes, merging
//                           and refitting traced sides
//   DMClock.cpp             clock sides (one trace: its ray, the walk along it, the module
//                           widths and score, the border line), the symbol size estimate
//                           and the candidate sizes
//   DMSampling.cpp          reading one size: the mirror image's size, symbol transform,
//                           junction grid, data-region sampling, the reading variants
//   DMPlacement.cpp         the placement grids and their cache, mirrored matrices, modules
//                           to codewords
//   DMCodewords.cpp         Reed-Solomon blocks, error correction, the quality figure
//   DMEncodation.cpp        encodation schemes, ECI, macros and the result text
//   DMTables.h/.cpp         the symbol size table
#pragma once

#include "BitArray.h"
#include "DMPlacement.h"
#include "DMTables.h"
#include "DecoderBase.h"
#include "DmRegion.h"
#include "ProjectiveTransform.h"

// Encodation schemes, the values of `mode`.
enum : int {
    DM_MODE_ASCII = 0,
    DM_MODE_C40 = 1,
    DM_MODE_TEXT = 2,
    DM_MODE_X12 = 3,
    DM_MODE_EDIFACT = 4,
    DM_MODE_BASE256 = 5,
};

// Decoder status values (GetStatus).
enum : int {
    DM_STATUS_OK = 0,              // a candidate refined, or a region read
    DM_STATUS_NO_READING = 2001,   // no candidate size could be read and corrected
    DM_STATUS_NO_CLOCK = 2002,     // the clock sides could not be traced
    DM_STATUS_NO_DATA = 2003,      // corrected codewords whose data could not be decoded
    DM_STATUS_NOTHING = 2004,      // set at the start of each scan
};

// One traced clock side (DMClock.cpp).
struct BD_DM_CLOCKSIDE {
    LINEGENERALDESCR line;         // fitted outer border line (a, b, c and the angles)
    double score = 0;              // mean deviation of the gaps from the module widths
    BD_RPOINT endPoint;            // the last reliable transition, on the line
    unsigned char threshold = 0;   // mean threshold at the measured modules
    int moduleCount = 0;           // gaps that matched the module width
    double foregroundWidth = 0;    // modules ending at a measuring transition
    double backgroundWidth = 0;
    double moduleSize = 0;         // (foregroundWidth + backgroundWidth) / 2
};

// One transition of a clock trace: distance from the start of the trace, and its kind.
struct DM_CLOCKTRANSITION {
    double position = 0;
    unsigned char rising = 0;
};

// The ray a clock side is traced along: its start beyond the end of a solid side, its
// unit direction, and the pixel walk on its major axis.
struct DM_CLOCKRAY {
    BD_RPOINT start;
    BD_POINT startPixel;
    BD_RPOINT direction;
    bool xMajor = true;
    int majorStep = 1;
    double minorStep = 0;          // minor-axis pixels per major-axis pixel
    double f = 1;                  // |cos| of the angle to the major axis: steps to distance
};

// The run walk along a clock side: the open run, its extremum, and the extrema of closed
// runs still waiting for a partner.
struct DM_CLOCKRUNS {
    bool haveRun = false;
    bool runDark = false;
    int runMin = 255, runMinIndex = 0;
    int runMax = 0, runMaxIndex = 0;
    bool pendingMax = false, pendingMin = false;
    int maxValue = 0, maxIndex = 0;
    int minValue = 0, minIndex = 0;
};

// One trace of a clock side (DMClock.cpp): the ray, the run walk, the transitions found
// and the outer border points of the modules they measure.
struct DM_CLOCKTRACE {
    DM_CLOCKRAY ray;
    DM_CLOCKRUNS runs;
    bdvector<DM_CLOCKTRANSITION> transitions;
    bdvector<BD_POINT> points;
    int threshold = 0;             // the dark / light level, moved to each transition's middle
    long thresholdSum = 0;         // of the thresholds at the kept border points
    int lastGood = 0;              // the transition of the last kept border point
    bool failed = false;           // too few border points for the transitions so far
    bool flag = false;             // the side of the ray the border points lie on
    unsigned char darkOnLight = 0;
};

class CDataMatrixDecoder : public CDecoderBase {
public:
    CDataMatrixDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CDataMatrixDecoder() override;

    // --- DataMatrixDecoder.cpp: the driver.
    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return status; }
    void DecodeImage();
    // The family's maximum or the overall one is reached.
    bool DataMatrixLimitReached() const;
    void ScanImage();
    // Examines row y and decodes its candidates; false ends the scan at once (time out or
    // the result count reached).
    bool ScanRow(int y);
    bool DecodeCandidate(BD_DM_REGION& candidate);
    int DecodeRegion(BD_DM_REGION& region);
    // Appends the decoded (or located-only) result of a region; returns it.
    const DECODERESULT& AppendResult(const BD_DM_REGION& region, bool decoded);

    // --- DMScan.cpp: the side of a seed, partner sides and L-shaped candidates.
    // Traces the solid side through a row seed and merges it into the sides found so far
    // (a side near 45 degrees is kept as a partner too); false when nothing is traced.
    bool TraceSeedSide(EDGEDESCR2D& side, const EDGEPOINT& seed);
    void FindPartnerSides(bdvector<BD_DM_REGION>& list, const EDGEDESCR2D& side, const EDGEPOINT& seed);
    void TracePartnerSides(bdvector<EDGEDESCR2D>& out, BD_POINT probe, int margin, const EDGEDESCR2D& side,
                           bool atStart);
    bool IsPartnerPolarity(const EDGEDESCR2D& side, const EDGEPOINT& seed, bool atStart) const;
    void ExtendPartnerSides(bdvector<EDGEDESCR2D>& partners, const EDGEDESCR2D& side);
    void ExtendSide(EDGEDESCR2D& side, bool beyondEnd);
    bool MakeLCandidate(BD_DM_REGION* out, const EDGEDESCR2D& A, const EDGEDESCR2D& B) const;
    void AddLCandidates(bdvector<BD_DM_REGION>& list, const EDGEDESCR2D& side, const EDGEPOINT& seed,
                        const bdvector<EDGEDESCR2D>& partners);

    // --- DMFinder.cpp: finder building blocks.
    void MeasureRowContrast(unsigned char* contrastOut, unsigned char* levelOut, int y, int x0, int x1);
    void MeasureLocalContrast(unsigned char* levelOut, unsigned char* contrastOut, const EDGEPOINT& seed);
    static void SplitRow(int* count, int* length, int width);
    // Columns from..to of segment index of a row split by SplitRow.
    static void RowSegment(int* from, int* to, int index, int count, int length, int width);
    static void PairRowEdges(bdvector<EDGEPOINT>* out, const bdvector<EDGEDESCR1>& row,
                             const bdvector<EDGEDESCR1>& above, const bdvector<EDGEDESCR1>& below, int d, int y);
    static void PairColumnEdges(bdvector<EDGEPOINT>* out, const bdvector<EDGEDESCR1>& column,
                                const bdvector<EDGEDESCR1>& next, int d, int x);
    void ProbeColumnEdges(bdvector<EDGEPOINT>* out, BD_POINT probe, int margin);
    bool IsEdgePointCovered(const EDGEPOINT& seed, const bdvector<EDGEDESCR2D>& list) const;
    bool MergeSide(EDGEDESCR2D& side, bdvector<EDGEDESCR2D>& list, bool byY);
    bool AreSidesCollinear(const EDGEDESCR2D& A, const EDGEDESCR2D& B, int gap, int tolerance) const;
    int GapAlongSide(const EDGEDESCR2D& X, BD_RPOINT P, bool toStart) const;
    EDGEDESCR2D RefitSides(const EDGEDESCR2D& A, const EDGEDESCR2D& B, bool byY) const;
    static void FarthestEndPair(BD_RPOINT* P, BD_RPOINT* Q, const EDGEDESCR2D& A, const EDGEDESCR2D& B);
    // The level the row and column transition searches test a transition's light side
    // against: none. A row's mid-level lost transitions in the darker parts of unevenly
    // lit rows.
    static const int kTransitionLevel = 0;
    // Whether the edge tracer refines its line early (after the first few pixels).
    static const bool kRefineTracedLine = false;

    // --- DMClock.cpp: clock sides and the symbol size.
    int RefineRegion(bdvector<BD_DM_REGION>& out, const BD_DM_REGION& candidate);
    bool FindClockSide2(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& region, const BD_RPOINT* hint);
    bool FindClockSide1(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& region, const BD_RPOINT* hint);
    bool SearchClockSide(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& region, BD_RPOINT P, BD_RPOINT Q, bool flag);
    // One trace: the ray, the walk along it, the module widths and score, the line.
    bool TraceClockSide(BD_DM_CLOCKSIDE& out, BD_RPOINT P, BD_RPOINT Q, int offset, int L, unsigned char threshold,
                        bool flag, unsigned char darkOnLight);
    // The ray from offset beyond Q along PQ, perpendicular to PQ; false when it starts
    // outside the image or has no direction.
    bool StartClockRay(DM_CLOCKRAY& ray, BD_RPOINT P, BD_RPOINT Q, int offset, bool flag) const;
    // Walks the ray up to 1.2 L, collecting transitions and border points; false when the
    // trace fails on the way.
    bool WalkClockSide(DM_CLOCKTRACE& trace, int L);
    static void ClassifyClockSample(DM_CLOCKRUNS& runs, int threshold, int g, int index);
    // At the end of the walk: the open run's extremum waits for its partner.
    static void CloseClockRun(DM_CLOCKRUNS& runs);
    // A transition between the pending extrema, and the outer border point of a
    // foreground module that it ends.
    void EmitClockTransition(DM_CLOCKTRACE& trace, const bdvector<unsigned char>& samples);
    // Threshold, module widths and score of a walked trace; false when it is no clock side.
    static bool MeasureClockSide(BD_DM_CLOCKSIDE& out, const DM_CLOCKTRACE& trace);
    // The border line fitted to the trace's points and the end point on it.
    static void FitClockSideLine(BD_DM_CLOCKSIDE& out, const DM_CLOCKTRACE& trace);
    bool FindModuleOuterEdge(BD_POINT* out, BD_RPOINT E, BD_RPOINT M, bool negativeSide, unsigned char threshold,
                             unsigned char polarity, double width);
    static double BuildGapHistogram(bdvector<uint16_t>& histogram, const bdvector<DM_CLOCKTRANSITION>& transitions);
    static bool HistogramPeak(uint16_t* count, double* centre, const bdvector<uint16_t>& histogram, double scale);
    static void MeasureModuleWidths(BD_DM_CLOCKSIDE& C, const bdvector<DM_CLOCKTRANSITION>& transitions,
                                    unsigned char darkOnLight, double width, double tolerance);
    bool EstimateSymbolSize(BD_DM_REGION& region, const BD_DM_CLOCKSIDE& C2, const BD_DM_CLOCKSIDE& C1);
    static bool ListSymbolSizes(bdvector<BD_DM_FORMAT>& out, const BD_DM_REGION& region, const BD_DM_CLOCKSIDE& C2,
                                const BD_DM_CLOCKSIDE& C1);
    static bool NearestSymbolSize(int* distance, int* index, int count2, int count1, const BD_DM_REGION& region);

    // --- DMSampling.cpp: reading one candidate size (variants 0, 1, 2: the threshold as
    // measured, lowered to 0.75, raised to 1.25).
    bool ReadCodewords(bdvector<unsigned char>& codewords, BD_DM_REGION& region, const BD_DM_SIZE& size, bool mirrored);
    // The size as a mirror image shows it: rows and columns exchanged, of the symbol, its
    // mapping matrix and its data regions.
    static BD_DM_SIZE TransposedSize(const BD_DM_SIZE& size);
    void SampleModules(BD_DM_REGION& region, const BD_DM_SIZE& size, int variant);
    void SetSymbolTransform(const BD_DM_REGION& region, const BD_DM_SIZE& size);
    void BuildJunctionGrid(BD_DM_REGION& region, const BD_DM_SIZE& size);
    void MapJunctions(BD_DM_REGION& region, const BD_DM_SIZE& size);
    void SampleDataRegion(const BD_DM_REGION& region, int regionRow, int regionCol, const BD_DM_SIZE& size, int variant);

    // --- DMPlacement.cpp: module matrix to codewords.
    // Reflects the mappingRows x mappingCols matrix in `modules` about its anti-diagonal
    // into a mappingCols x mappingRows one.
    void MirrorModules(const BD_DM_SIZE& size);
    // The data and check codewords of `modules` through the size's placement grid.
    void ModulesToCodewords(bdvector<unsigned char>& codewords, const BD_DM_SIZE& size);
    // The cached placement of a mapping size, built on first request.
    CDataMatrixPlacement& GetPlacement(unsigned char rows, unsigned char cols);

    // --- DMCodewords.cpp: error correction and quality.
    // Corrects every block in place; on success the buffer holds the data codewords only
    // and decodeQuality is set.
    bool CorrectErrors(bdvector<unsigned char>& codewords, const BD_DM_SIZE& size);
    static unsigned char ComputeQuality(int total, int check, int corrections);

    // --- DMEncodation.cpp: encodation schemes and the result text.
    bool DecodeData(const bdvector<unsigned char>& codewords);
    bool DecodeAscii(int& p, const bdvector<unsigned char>& codewords);
    bool DecodeC40Text(int& p, bool c40, const bdvector<unsigned char>& codewords);
    bool InterpretC40(const bdvector<unsigned char>& values);
    bool InterpretText(const bdvector<unsigned char>& values);
    bool DecodeX12(int& p, const bdvector<unsigned char>& codewords);
    bool AppendX12Value(int value);
    bool DecodeEdifact(int& p, const bdvector<unsigned char>& codewords);
    bool FlushEdifact(CBitArray& bits);
    bool DecodeBase256(int& p, const bdvector<unsigned char>& codewords);
    bool DecodeEci(int& p, const bdvector<unsigned char>& codewords);
    void AppendEci(int number);
    void AppendMacroHeader(int type);
    void AppendMacroTrailer();
    void BuildText(bdstring& text) const;

    // --- Members, in this order after the CDecoderBase part.
    unsigned char edgeThreshold = 0;             // minimum transition contrast (DMFinder.cpp)
    unsigned char midLevel = 0;                  // mid-level of the last measured row stretch
    SEGMENTPARAMS rowStats;                      // minimum 255, maximum 0 until measured
    bdvector<EDGEDESCR2D> sides;                 // solid sides traced from row seeds (DMScan.cpp)
    bdvector<EDGEDESCR2D> partnerSides;          // perpendicular sides found by the probes
    bdvector<BD_DM_REGION> regions;              // the L candidates of the current seed
    CPerspectiveTransform transform;             // symbol, then data-region transform (DMSampling.cpp)
    bdvector<CDataMatrixPlacement> placements;   // one grid per mapping size met so far
    bdvector<unsigned char>& codewords;          // the base's byteBuffer
    bdvector<unsigned char> modules;             // mapping matrix row by row, 1 = foreground
    bdvector<unsigned char> message;             // the decoded message bytes (DMEncodation.cpp)
    int mode = DM_MODE_ASCII;
    unsigned char macroType = 0;                 // 0, or 5 / 6 after the macro codewords 236 / 237
    unsigned char fnc1Position = 0;              // 1 or 2 when FNC1 was the first or second codeword
    unsigned char eciSeen = 0;
    unsigned char decodeQuality = 0;             // of the last successful correction
};
