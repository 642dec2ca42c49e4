// CQRCodeDecoder: the QR Code and Micro QR family.
//
// Where its stages live:
//   QRCodeDecoder.cpp   construction and the one driver: row scan, finders of a row and
//                       their partners, candidate pass, located symbols and their results
//   QRFinder.cpp        row step, finder pattern search on a row, thresholds, finder verification
//   QRTriples.cpp       second and third finder by rays, candidate merge and triples
//   QRTriedTriples.cpp  the triples already tried in this call and what they gave
//   QRGeometry.cpp      finder order, symbol lines, fourth corner, version estimate and information
//   QRGrid.cpp          the sampling grid: predicted points, filled gaps
//   QRAlignment.cpp     alignment pattern search and verification
//   QRSampling.cpp      module sampling through the grid
//   QRFormat.cpp        format information, masks, function patterns, mirrored reading
//   QRCodewords.cpp     decoding attempt, codeword placement, blocks, error correction, quality
//   QRSegments.cpp      data segments, the message and the result text
//   MicroQR.cpp         Micro QR M1-M4
//   QRTables.h/.cpp     symbol parameters, block table, format codes, alignment coordinates
#pragma once

#include "BitArray.h"
#include "DecoderBase.h"
#include "ProjectiveTransform.h"

// One finder pattern.
struct QRCODE_FP_DESCR {
    bdvector<BD_RPOINT> corners;   // outer outline; corner 0 opposite 3, 1 opposite 2
    BD_RPOINT gridPoint;           // image position of the grid point the finder stands for
    double moduleSize = 0;
    double moduleSizeH = 0;        // along the symbol's rows
    double moduleSizeV = 0;        // along the symbol's columns
    BD_RPOINT centre;
    double threshold = 0;
    unsigned char midLevel = 0;
    double fitScore = 0;           // lower is better
    unsigned char polarity = 0;
    unsigned char live = 0;        // working flag of the candidate merge

    // Copies every field but the working flag.
    void Assign(const QRCODE_FP_DESCR& other) {
        if (this == &other) return;
        unsigned char keep = live;
        *this = other;
        live = keep;
    }
};

// One point of the sampling grid: an alignment pattern centre or a finder's grid point.
struct QRCODE_AP_DESCR {
    BD_RPOINT position;
    int column = 0;                // module column in the symbol
    int row = 0;                   // module row
    double moduleSizeH = 0;
    double moduleSizeV = 0;
    unsigned char level = 0;       // grey threshold near the point
    unsigned char found = 0;
};

// The matrix of a decoding attempt that failed, as sampled, and whether it was read mirrored.
struct QRFAILEDREADING {
    bdvector<unsigned char> modules;
    unsigned char mirrored = 0;
};

// Whether the samples of the current grid are kept.
enum : unsigned char { QRSAMPLES_NONE = 0, QRSAMPLES_KEEPING, QRSAMPLES_KEPT };

// How the decoding of one located symbol ended.
enum : unsigned char {
    QRLOCATED_NO_VERSION = 0,      // no version: nothing sampled
    QRLOCATED_NO_GRID,             // no sampling grid
    QRLOCATED_UNDECODED,           // sampled, no attempt decoded
    QRLOCATED_DECODED,
};

struct QRLOCATEDOUTCOME {
    unsigned char kind = QRLOCATED_NO_VERSION;
    BD_POINT points[4];            // the result corners, once the grid is built
};

// What a triple is tried with: the three finders as handed to the geometry, the corner
// indication and the thresholds the decoding starts from, bit for bit.
const int QR_TRIPLE_KEY_SIZE = 3 * 19 + 6;
struct QRTRIPLEKEY {
    double values[QR_TRIPLE_KEY_SIZE];
    uint64_t hash = 0;
};

// A triple that did not decode, with the thresholds its decoding left.
struct QRTRIEDTRIPLE {
    QRTRIPLEKEY key;
    QRLOCATEDOUTCOME outcome;
    double contrastThreshold = 0;
    int midLevel = 0;
    SEGMENTPARAMS rowRange;
};

// What the decoding of a triple tells its caller.
enum : int {
    QRTRIPLE_NO_GEOMETRY = 0,      // the finders make no symbol outline
    QRTRIPLE_GO_ON,
    QRTRIPLE_STOP,                 // the search ends
};

// The block structure of one version and level.
struct BLOCKLAYOUT {
    int shortBlocks = 0;           // blocks in group 1
    int shortDataCodewords = 0;    // data codewords per group-1 block
    int ecPerBlock = 0;
    int longBlocks = 0;            // blocks in group 2
    int longDataCodewords = 0;     // shortDataCodewords + 1, or 0 without group 2
};

// Position of the codeword placement walk in the module matrix.
struct QRWALKSTATE {
    int column = 0;
    int row = 0;
    bool upward = true;            // direction of the current column pair
    bool rightColumn = true;       // at the right column of the pair
};

// Segment kinds named by the mode indicators.
enum : int {
    QRSEG_TERMINATOR = 0,
    QRSEG_NUMERIC,
    QRSEG_ALPHANUMERIC,
    QRSEG_STRUCTURED_APPEND,
    QRSEG_BYTE,
    QRSEG_FNC1_FIRST,
    QRSEG_ECI,
    QRSEG_KANJI,
    QRSEG_FNC1_SECOND,
};

// A stretch [start, end) of the message written by an alphanumeric segment.
struct QRSPAN {
    uint32_t start = 0;
    uint32_t end = 0;
};

class CQRCodeDecoder : public CDecoderBase {
public:
    CQRCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CQRCodeDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // A walker moves to the next data module of the placement; false when the walk has
    // left the matrix.
    typedef bool (CQRCodeDecoder::*DataModuleWalker)(QRWALKSTATE& state) const;

    // --- QRCodeDecoder.cpp: the search driver and located symbols.
    void FindAndDecode();
    void ScanImage(double angle);
    bool ScanRow(int row, bdvector<EDGEDESCR1>& transitions);
    void DecodeFromCandidates();
    // Geometry and decoding of the triple in finder1-3, or what the same triple in the same
    // state gave before: QRTRIPLE_*.
    int DecodeTriple(unsigned char cornerIndication);
    // Decodes the symbol of finder1-3 after its geometry; false asks the caller to stop.
    bool DecodeLocatedSymbol(QRLOCATEDOUTCOME& outcome);
    // The last step of a located symbol: its undecoded report and whether the search goes on.
    bool FinishLocatedSymbol(const QRLOCATEDOUTCOME& outcome);
    // A tried triple again: the thresholds it left, its report and its answer.
    bool ReplayTriedTriple(const QRTRIEDTRIPLE& tried);
    void AppendResult(uint32_t type, const BD_POINT points[4], bool decoded);
    // Symbol size, codewords, remainder bits and check codewords of the current version.
    void LoadVersionParameters();
    // The family maximum or the overall maximum of decoded results is reached.
    bool QrLimitReached();

    // --- QRFinder.cpp: row step, finder search on a row, thresholds, finder verification.
    int GetRowStep() const;
    bool FindFinderOnRow(QRCODE_FP_DESCR& out, const bdvector<EDGEDESCR1>& transitions, uint32_t& start, int row);
    bool FindFinderRatios(const bdvector<EDGEDESCR1>& transitions, uint32_t& start) const;
    bool CheckFinderRatios(const bdvector<EDGEDESCR1>& transitions, uint32_t start) const;
    bool CrossCheckVertical(double& module, double& top, double& bottom, double& centreX, double& centreY,
                            const bdvector<EDGEDESCR1>& transitions, uint32_t start, int row);
    // Outline of the finder at centre by 36 rays; guides (4 side points) may be null.
    bool VerifyFinderPattern(QRCODE_FP_DESCR& out, BD_RPOINT centre, const BD_RPOINT* guides, double module,
                             double left, double right, double top, double bottom);
    bool CheckFinderRing(uint32_t& index, const bdvector<EDGEDESCR1>& transitions, double module) const;
    void ComputeRowThresholds(int row, int first, int last);
    void ComputeSegmentThresholds(int row, int first, int last);
    void ComputeProfileThresholds(const bdvector<unsigned char>& profile, int first, int last);
    // The row's grey range between first and last into rowRange; on a binary image the
    // fixed thresholds instead, and false.
    bool MeasureRowRange(int row, int first, int last);
    // The contrast threshold (at least 10) and the middle of rowRange.
    void SetThresholds(double contrast);

    // --- QRTriples.cpp: second and third finder by rays, candidate merge and triples.
    bool FindSecondFinder();
    bool FindThirdFinder(unsigned char& cornerIndication);
    bool FindFinderOnRay(QRCODE_FP_DESCR& out, BD_RPOINT origin, int startDistance, int maxLength, double angle);
    bool FindFinderOnRayByScore(QRCODE_FP_DESCR& out, BD_POINT start, const bdvector<EDGEDESCR1>& transitions,
                                double angle);
    bool CrossCheckAcross(BD_RPOINT& nearEnd, BD_RPOINT& farEnd, double& module, BD_RPOINT& centre, BD_POINT pixel,
                          double angle);
    double ScoreFinderWindow(uint32_t start, const bdvector<EDGEDESCR1>& transitions, double module) const;
    // The share of a window of strlen(pattern) modules from transition start that the runs
    // cover where the pattern ('1' dark, '0' light) agrees with their shade. module > 0.
    static double PatternCoverage(uint32_t start, const bdvector<EDGEDESCR1>& transitions, double module,
                                  const char* pattern);
    uint32_t FindFinderFarEdge(uint32_t start, const bdvector<EDGEDESCR1>& transitions, double module) const;
    static bool AreFindersAligned(const QRCODE_FP_DESCR& a, const QRCODE_FP_DESCR& b);
    void MergeCandidates(bdvector<QRCODE_FP_DESCR>& list);
    void DropCandidatesInResults(bdvector<QRCODE_FP_DESCR>& list);
    bool NextFinderTriple(QRCODE_FP_DESCR& f1, QRCODE_FP_DESCR& f2, QRCODE_FP_DESCR& f3,
                          unsigned char& cornerIndication, const bdvector<QRCODE_FP_DESCR>& list, uint32_t& i,
                          uint32_t& j, uint32_t& k);

    // --- QRTriedTriples.cpp: triples already tried since the image was last painted.
    // False when the state cannot be keyed (a finder without its four corners).
    bool MakeTripleKey(QRTRIPLEKEY& key, unsigned char cornerIndication) const;
    const QRTRIEDTRIPLE* FindTriedTriple(const QRTRIPLEKEY& key) const;
    void RememberTriedTriple(const QRTRIPLEKEY& key, const QRLOCATEDOUTCOME& outcome);
    // After painting the image, or at the start of a call.
    void ForgetTriedTriples();

    // --- QRGeometry.cpp: finder order, symbol lines, fourth corner, version.
    bool SetupSymbolGeometry(unsigned char cornerIndication);
    void OrderFinders(unsigned char cornerIndication);
    void OrderFinderCorners();
    static void FindFarthestCorners(int& first, int& second, BD_RPOINT point, const QRCODE_FP_DESCR& finder);
    bool ComputeFourthCorner();
    void ComputeInwardSides();
    void ComputeFinderModuleSizes(double& sizeH, double& sizeV, int finderNumber) const;
    void ComputeFinderGridPoints();
    bool DetermineVersion();
    bool ReadVersionInformation(int estimate);
    bool ReadVersionBlockTopRight(int& versionOut);
    bool ReadVersionBlockBottomLeft(int& versionOut);
    static bool MatchVersionCode(int& versionOut, unsigned bits);

    // --- QRGrid.cpp: the sampling grid.
    bool BuildSamplingGrid();
    // The grid step and count of the current version, every entry cleared.
    bool SizeSamplingGrid();
    void SetFinderGridEntries();
    void SetGridCoordinates();
    void PredictVersion1GridPoint();
    bool BuildGridEntry(int k, int l, double& mH, double& mV);
    bool FindLeftGridNeighbour(int& distance, int row, int column) const;
    bool FindUpperGridNeighbour(int& distance, int row, int column) const;
    bool PredictGridPoint(BD_RPOINT& point, const LINEGENERALDESCR& columnRef, const LINEGENERALDESCR& rowRef,
                          int dc, int dr, double mH, double mV) const;
    bool FillGridByLines();
    void FillGridByTransform();
    bool FitLocalGridTransform(CPerspectiveTransform& out, int row, int column) const;
    QRCODE_AP_DESCR& GridEntry(int k, int l) { return grid[uint32_t(l * gridCount + k)]; }
    const QRCODE_AP_DESCR& GridEntry(int k, int l) const { return grid[uint32_t(l * gridCount + k)]; }

    // --- QRAlignment.cpp: alignment pattern search and verification.
    bool FindAlignmentPattern(QRCODE_AP_DESCR& entry, BD_RPOINT predicted, double mH, double mV);
    bool CrossCheckAlignment(QRCODE_AP_DESCR& entry, double& score, BD_POINT centre, double mH, double mV);
    bool VerifyAlignmentPattern(BD_RPOINT& position, double& score, double mH, double mV);
    bool CheckAlignmentRow(uint32_t* end, const bdvector<EDGEDESCR1>& transitions, uint32_t start,
                           double module) const;
    double ScoreAlignmentWindow(uint32_t start, const bdvector<EDGEDESCR1>& transitions, double module) const;
    bool FindAlignmentFarEdge(uint32_t& index, uint32_t start, const bdvector<EDGEDESCR1>& transitions,
                              double module) const;
    bool TakeNearestAlignmentCandidate(QRCODE_AP_DESCR& entry, BD_RPOINT point) const;

    // --- QRSampling.cpp: module sampling through the grid (variant 0, 1, 2: threshold as
    // measured, raised by 1.2, lowered by 0.8). The positions and grey values do not depend
    // on the variant: the first sampling after the grid is built keeps them, and the later
    // ones threshold what was kept.
    bool SampleModules(int variant);
    // The sampling itself: the cells, then the four border strips.
    bool SampleAllModules(int variant);
    // The module at (column, row) from a grey value (-1: none read) and sampleLevel; kept
    // while the samples are being taken.
    void SetSampledModule(int column, int row, int grey);
    void ThresholdKeptSamples(int variant);
    // True when the image at (x, y) shows the symbol's foreground colour.
    bool SampleModule(unsigned char level, double x, double y) const;
    // Samples the modules (originColumn + j, originRow + i), rowFrom <= i < rowTo and
    // columnFrom <= j < columnTo, at the transform of (j, i) with sampleLevel.
    void SampleBlockByTransform(int originColumn, int originRow, int rowFrom, int rowTo, int columnFrom, int columnTo);
    bool SampleGridCell(const QRCODE_AP_DESCR& tl, const QRCODE_AP_DESCR& bl, const QRCODE_AP_DESCR& tr,
                        const QRCODE_AP_DESCR& br, int variant);
    void SampleLeftBorder(int variant);
    void SampleTopBorder(int variant);
    void SampleRightBorder(int variant);
    void SampleBottomBorder(int variant);
    void SampleLeftStripByTransform(int variant);
    void SampleTopStripByTransform(int variant);
    void SampleRightStripByTransform(int variant);
    void SampleBottomStripByTransform(int variant);
    // One border segment from grid entry a to b (versions 7-40).
    void SampleBorderSegment(int strip, const QRCODE_AP_DESCR& a, const QRCODE_AP_DESCR& b, int count,
                             bool lastSegment, int variant);
    void PointsAlongSegment(bdvector<BD_RPOINT>& points, BD_RPOINT start, bool xPositive, bool yPositive,
                            int count, const LINEGENERALDESCR& segment, double step) const;
    static unsigned char ThresholdVariant(int level, int variant);
    void SetModule(int column, int row, bool on);

    // --- QRFormat.cpp: format information, masks, function patterns.
    bool ReadFormatInfo();
    bool ReadFormatCopy1(int& mask, int& level, int& distance) const;
    bool ReadFormatCopy2(int& mask, int& level, int& distance) const;
    // Best match of 15 read bits in a table of 32 codes (lowest index on ties), accepted
    // within a Hamming distance of 3.
    static bool MatchFormatCode(int& index, unsigned bits, const unsigned short* codes, int* distance);
    void RemoveMask();
    void ApplyMask(int condition);
    static bool MaskCondition(int condition, int row, int column);
    void MarkFunctionPatterns();
    void TransposeModules();

    // --- QRCodewords.cpp: the decoding attempt, codewords, blocks, error correction.
    // An attempt whose matrix equals one that failed before in the same reading fails
    // without being read again (the reading depends only on the matrix).
    bool DecodeAttempt(int variant, bool mirrored);
    bool FailedBefore(bool mirrored) const;
    // Steps of an attempt after sampling: mirrored reading, format, mask, codewords,
    // blocks, correction and segments of the matrix in `modules`.
    bool DecodeSampledModules(bool mirrored);
    bool ReadCodewords(DataModuleWalker walker);
    bool NextDataModule(QRWALKSTATE& state) const;
    bool NextMicroDataModule(QRWALKSTATE& state) const;
    void GetBlockLayout(BLOCKLAYOUT& layout) const;
    void DeinterleaveBlocks();
    bool CorrectErrors();
    void FillDataBits();

    // --- QRSegments.cpp: data segments and the result text.
    bool DecodeSegments();
    bool ReadMode(int& kind, uint32_t position) const;
    bool DecodeNumeric(uint32_t& position);
    bool DecodeAlphanumeric(uint32_t& position);
    bool DecodeByte(uint32_t& position);
    bool DecodeKanji(uint32_t& position);
    bool DecodeEci(uint32_t& position);
    static unsigned char AlphanumericChar(unsigned value);
    void ApplyFnc1();
    void AddSymbologyId(bdstring& text) const;
    int CharacterCountBits(int kind) const;
    uint32_t DataBitCount() const;

    // --- MicroQR.cpp: Micro QR M1-M4 from the one finder in finder1.
    bool DecodeMicroQR();
    bool FindMicroFormat(int& rotation, const CPerspectiveTransform& formatTransform);
    bool ReadMicroFormatBits(CBitArray& bits, int rotation, const CPerspectiveTransform& formatTransform,
                             unsigned char level) const;
    bool DecodeMicroFormat(int& versionOut, int& mask, int& level, unsigned bits, int& distance) const;
    void RotateMicroCorners(int rotation);
    bool SampleMicroModules();
    void RemoveMicroMask();
    void MarkMicroFunctionPatterns();
    // Steps after sampling: mask, function patterns, codewords, correction, segments.
    bool DecodeMicroModules();
    bool DecodeMicroSegments();
    bool ReadMicroMode(int& kind, uint32_t& position) const;
    void AddMicroResult();

    // --- Members, in this order after the CDecoderBase part.
    bdvector<EDGEDESCR> edges;                  // ray edge list (QRTriples.cpp)
    CPerspectiveTransform transform;            // working transform of the grid and the sampling
    unsigned char version = 0;                  // 1-40; 41-44 for Micro QR M1-M4
    int symbolSize = 0;                         // N
    int totalCodewords = 0;
    int remainderBits = 0;
    int ecCodewords[4] = {0, 0, 0, 0};          // L, M, Q, H
    bdvector<unsigned char> modules;            // N x N, module (c, r) at r N + c; bit 7 marks function modules
    int ecLevel = 0;                            // 0 L, 1 M, 2 Q, 3 H
    unsigned char maskPattern = 0;
    unsigned char gridStep = 0;
    unsigned char gridCount = 0;                // grid points per side
    bdvector<unsigned char> codewords;
    BLOCKLAYOUT blockLayout;
    unsigned char microDone = 0;
    QRCODE_FP_DESCR finder1;                    // corner finder (top left when upright)
    QRCODE_FP_DESCR finder2;                    // bottom left
    QRCODE_FP_DESCR finder3;                    // top right
    double meanModule = 0;
    BD_RPOINT fourthCorner;
    bdvector<QRCODE_AP_DESCR> grid;             // gridCount x gridCount, entry (k, l) at l n + k
    LINEGENERALDESCR rowLine;
    LINEGENERALDESCR columnLine;
    double columnDistance = 0;
    double rowDistance = 0;
    unsigned char rowLineInward = 0;
    unsigned char columnLineInward = 0;
    unsigned char decodeQuality = 0;
    CBitArray dataBits;                         // corrected data codewords, first bit most significant
    bdvector<unsigned char> message;
    unsigned char fnc1Mode = 0;                 // 0 none, 1 first position, 2 second position
    unsigned char eciSeen = 0;
    unsigned char sampleLevel = 0;
    double contrastThreshold = 0;
    int midLevel = 0;
    SEGMENTPARAMS rowRange;
    unsigned char finderPolarity = 0;
    bdvector<QRCODE_FP_DESCR> candidates;
    bdvector<QRCODE_AP_DESCR> alignCandidates;
    bdvector<QRSPAN> alphanumericSpans;         // message stretches open to the FNC1 "%" rewriting
    bdvector<QRTRIEDTRIPLE> triedTriples;
    bdvector<uint32_t> triedIndex;              // hash slots: 0 free, else entry index + 1
    bdvector<short> sampledGrey;                // per module: grey value of its sample, -1 none
    bdvector<unsigned char> sampledLevel;       // per module: its threshold before the variant
    unsigned char samplesKept = QRSAMPLES_NONE; // QRSAMPLES_*: whether the two lists hold this grid's samples
    unsigned char samplesComplete = 0;          // what that sampling returned
    bdvector<QRFAILEDREADING> failedReadings;   // failed attempts on this grid
    const bdvector<DECODERESULT>* countedList = nullptr;  // the list the counts below are of
    uint32_t countedResults = 0;                // its entries counted so far
    unsigned qrResultsCounted = 0;              // of them, decoded QR Code results
};
