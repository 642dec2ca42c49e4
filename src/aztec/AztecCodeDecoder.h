// CAztecCodeDecoder: the Aztec Code family, compact and full-range symbols.
//
// Where its stages live:
//   AztecCodeDecoder.cpp  construction, Decode, the row scan driver and its results
//   AztecBullseye.cpp     bullseye on a row, its column check and the core outline
//   AztecMode.cpp         orientation, the mode message (sampling, then its decoding),
//                         the symbol corners and the module size
//   AztecGrid.cpp         the reference grid of full-range symbols above 4 layers
//   AztecLayers.cpp       layer reading: by the core transform, by the module matrix
//                         (its walk and its non-data modules) and the matrix sampling
//   AztecData.cpp         codewords, error correction, quality, stuffed bits, the
//                         character modes and the result text
//   AztecTables.h/.cpp    character tables, codeword sizes and fields by layer count
#pragma once

#include <cstdint>

#include "BitArray.h"
#include "DecoderBase.h"
#include "ProjectiveTransform.h"

// One crossing of the reference grid (full-range symbols above 4 layers).
struct AZTECCODE_ALIGN_POINT {
    unsigned char found = 0;       // 1 when located
    double x = 0;                  // image position of the module centre at the crossing
    double y = 0;
    int greyThreshold = 0;         // grey level between dark and light near the point
    int contrastThreshold = 0;
    double moduleSize1 = 0;        // module size measured at the point (both the same)
    double moduleSize2 = 0;
};

// One run of alternating modules measured along a grid line from a located point.
struct AZTECCODE_GRID_RUN {
    double score = 0;              // mean deviation of the element widths; lower is better
    double length = 0;             // 16 modules from the start point to the next crossing
    double widths[2] = {0, 0};     // the last width of each colour, in pixels
};

// The character modes of the decoder's state machine; AZTEC_MODE_END stops it.
enum : int {
    AZTEC_MODE_UPPER = 0,
    AZTEC_MODE_LOWER,
    AZTEC_MODE_MIXED,
    AZTEC_MODE_PUNCT,
    AZTEC_MODE_DIGIT,
    AZTEC_MODE_END,
    AZTEC_MODE_ERROR,              // an invalid ECI digit
};

// Module matrix entries: sampled values, and the mark of a module that carries no data.
const unsigned char AZTEC_MODULE_LIGHT = 0;
const unsigned char AZTEC_MODULE_DARK = 1;
const unsigned char AZTEC_MODULE_NODATA = 128;

class CAztecCodeDecoder : public CDecoderBase {
public:
    CAztecCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CAztecCodeDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // --- AztecCodeDecoder.cpp: the row scan and its results.
    void DecodeAll();
    void ScanImage();
    int GetRowStep() const;
    // True when the Aztec maximum or the overall one is reached.
    bool AztecLimitReached() const;
    // Decodes the symbol detected on the row and appends its result, or its located-only
    // report when those are asked for.
    void ReportSymbol();
    // The symbol corners as the result's: upper left, upper right, lower left, lower right.
    void SetCorners(DECODERESULT& result) const;

    // --- AztecBullseye.cpp: bullseye, column check, core outline, thresholds.
    // The whole detection on one row: bullseye, orientation, mode message, symbol frame.
    bool DetectAtRow(int row);
    bool FindBullseye(int row);
    bool VerifyBullseye(const bdvector<EDGEDESCR1>& list, uint32_t start, BD_POINT& point, double module);
    bool IsFullRingPattern(const bdvector<EDGEDESCR1>& list, uint32_t start) const;
    bool IsFullCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t start) const;
    bool IsCompactRingPattern(const bdvector<EDGEDESCR1>& list, uint32_t start) const;
    bool IsCompactCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t start) const;
    // The next start from p on whose centre pattern holds.
    bool FindCompactCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t& p) const;
    bool FindFullCentrePattern(const bdvector<EDGEDESCR1>& list, uint32_t& p) const;
    // The centre pattern along the point's column; moves the point to its centre row.
    bool CheckCompactColumn(BD_POINT& point, double module);
    bool CheckFullColumn(BD_POINT& point, double module);
    bool CheckColumn(BD_POINT& point, double module, bool isCompact);
    bool TraceCoreOutline(bdvector<BD_RPOINT>& corners, BD_POINT point, double module);
    // The first ray transition from which n gaps of about one module follow, leaving the
    // centre's colour.
    bool FindRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double module, uint32_t n) const;
    bool FindCompactRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double module) const;
    bool FindFullRayEdge(uint32_t& start, const bdvector<EDGEDESCR1>& ray, double module) const;
    // The grey range of a row stretch into rowRange and midLevel; on a two-level image the
    // fixed thresholds instead, and false.
    bool MeasureRowRange(int row, int first, int last);
    void ComputeRowThresholds(int row, int first, int last);
    void ComputeSegmentThresholds(int row, int first, int last);

    // --- AztecMode.cpp: orientation, the mode message, the symbol frame.
    // Brings the core corners to one sense, reads the twelve orientation marks and
    // renumbers the corners from the upper left; false without a rotation that matches 9.
    bool CheckOrientation();
    // modeTransform from the renumbered core corners.
    void SetModeTransform();
    void AppendModeBit(CBitArray& modeBits, double x, double y) const;
    bool ReadCompactModeMessage();
    bool ReadFullModeMessage();
    void ComputeSymbolCorners(bool isCompact);
    void ComputeModuleSize();
    // Side of the core square in modules: 7 compact, 11 full-range.
    int CoreSide() const { return compact ? 7 : 11; }
    // Module size from the core corners (sides 0-1 and 2-3).
    double CoreModuleSize() const;
    // The image point of core-square coordinates (x, y), and of (x, y) under t.
    BD_RPOINT CorePoint(double x, double y) const;
    static BD_RPOINT MapPoint(const CPerspectiveTransform& t, double x, double y);
    // The nearest pixel of an image point.
    static BD_POINT PixelOf(BD_RPOINT p) {
        BD_POINT q;
        q.x = RoundToInt(p.x);
        q.y = RoundToInt(p.y);
        return q;
    }
    // The module threshold: the low byte of midLevel.
    unsigned char ModuleThreshold() const { return static_cast<unsigned char>(midLevel & 0xFF); }

    // --- AztecMode.cpp: the decoding half of the mode message.
    // Corrects the 7 (compact) or 10 (full-range) 4-bit words of a mode message read
    // clockwise, at most 2 corrections, and sets layers and dataWords; false when it is
    // uncorrectable or out of range.
    bool DecodeModeMessage(const CBitArray& modeBits);

    // --- AztecLayers.cpp: layer reading.
    // Every data layer appended, innermost first: through modeTransform, or for full-range
    // symbols above 4 layers through the reference grid and the module matrix (false when
    // the matrix walk fails).
    void ReadCompactLayers(CBitArray& layerBits);
    bool ReadFullLayers(CBitArray& layerBits);
    // One layer through a transform of core-square coordinates; skipCentre leaves out the
    // positions on the central reference-grid line.
    void ReadLayerByTransform(CBitArray& layerBits, double x0, double y0, int side, const CPerspectiveTransform& transform,
                              bool skipCentre);
    // Sets gridLines and matrixSize from layers (full-range symbols above 4 layers).
    void SetMatrixGeometry();
    // The layers walked in the module matrix, from the side 15 of core and mode ring.
    bool ReadMatrixLayers(CBitArray& layerBits);
    // One layer around the square of side `side` at the matrix centre; side is set to the
    // side of the square the layer closes. False when the walk would leave the matrix.
    bool ReadLayerFromMatrix(CBitArray& layerBits, int& side);
    // Marks the reference-grid rows and columns and the bullseye with mode ring.
    void MarkNonDataModules();
    void SampleModuleMatrix();
    void SampleGridCell(int row, int column, const CPerspectiveTransform& cellMap);
    unsigned char MatrixModule(int row, int column) const {
        return moduleMatrix->data[static_cast<uint32_t>(row) * matrixSize + static_cast<uint32_t>(column)];
    }

    // --- AztecGrid.cpp: the reference grid into gridPoints.
    void FindReferenceGrid();
    void FindCentralGridPoints();
    void CompleteGridRing(int ring);
    // The next ring of grid points beyond the square of ring `ring`: the points each border
    // cell of the square predicts, then the corners of the new ring.
    void ExtendGridRing(int ring);
    // The points beyond the cell (row, column) when it lies on the border of the square of
    // grid lines lo..hi.
    void ExtendFromBorderCell(int row, int column, int lo, int hi);
    // Locates the point (row, column), unless it is located already, from its neighbour
    // (fromRow, fromColumn) at its place (x, y) in cell coordinates of the cell map.
    void ExtendGridPoint(const CPerspectiveTransform& cellMap, int row, int column, double x, double y, int fromRow,
                         int fromColumn);
    // Puts the point (row, column) at (x, y) in cell coordinates of the cell map.
    void PlaceGridPoint(const CPerspectiveTransform& cellMap, int row, int column, double x, double y);
    // The corners of the square of grid lines lo..hi, each from its neighbour in its grid
    // row, then from the one in its grid column.
    void LocateRingCorners(int lo, int hi);
    void InterpolateGridPoint(int row, int column);
    // Two located points of the grid row (alongRow) or column through (row, column),
    // nearest first, on opposite sides when one distance offers both.
    bool FindGridPair(BD_RPOINT pair[2], int row, int column, bool alongRow) const;
    // The point located along the grid line from `from` toward its predicted place: the
    // best run of alternating modules over nine line ends, then centred on its module.
    void LocateGridPoint(AZTECCODE_ALIGN_POINT& point, BD_RPOINT from, int grey, int contrast, BD_RPOINT predicted,
                         double module);
    // LocateGridPoint from a grid point, with its thresholds.
    void LocateFrom(AZTECCODE_ALIGN_POINT& target, const AZTECCODE_ALIGN_POINT& from, BD_RPOINT predicted,
                    double module);
    // From the neighbour in the target's grid row (with its first module size), then, when
    // that fails, from the one in its grid column (with its second).
    void LocateFromRowOrColumn(AZTECCODE_ALIGN_POINT& target, BD_RPOINT predicted, const AZTECCODE_ALIGN_POINT& inRow,
                               const AZTECCODE_ALIGN_POINT& inColumn);
    // The best run over the line ends at 0, -1, +1, ... -4, +4 steps across the line from
    // `from` to end: the point at its length, its module size and the widths of the last
    // two elements; false when no end gives a run.
    bool FindGridLineCandidate(AZTECCODE_ALIGN_POINT& point, double widths[2], BD_RPOINT from, BD_POINT end,
                               double module);
    // The run of one line, sampled from a to end (half-pixel steps below 5.5 pixels a
    // module), with the line's direction angle.
    bool MeasureGridLine(AZTECCODE_GRID_RUN& run, double& angle, bdvector<EDGEDESCR1>& transitions, BD_POINT a,
                         BD_POINT end, double module);
    // Transitions between alternating extrema with the decoder's adapting thresholds.
    void FindGridTransitions(bdvector<EDGEDESCR1>& out, const bdvector<unsigned char>& profile);
    bool MeasureGridLineRun(AZTECCODE_GRID_RUN& run, const bdvector<EDGEDESCR1>& transitions, bool half,
                            double module, double angle) const;
    bool CentreGridPoint(AZTECCODE_ALIGN_POINT& point, int grey, double slope, double w1, double w2);
    bool CentreOnModule(BD_RPOINT& out, BD_RPOINT p1, BD_RPOINT p2, int grey, double module);
    // The centre distance of the first element of the expected width whose closing
    // transition leaves the module colour; firstSample is the profile position of the
    // first sample (1 on the half-pixel grid, which leaves out the start point).
    bool FindModuleCentre(double& distance, const bdvector<EDGEDESCR1>& transitions, double expected, double angle,
                          int firstSample) const;
    // The transform of the grid cell (row, column) from 16 x 16 cell coordinates.
    void GridCellMap(CPerspectiveTransform& cellMap, int row, int column) const;
    AZTECCODE_ALIGN_POINT& GridPoint(int row, int column) {
        return gridPoints[static_cast<uint32_t>(row * gridLines + column)];
    }
    const AZTECCODE_ALIGN_POINT& GridPoint(int row, int column) const {
        return gridPoints[static_cast<uint32_t>(row * gridLines + column)];
    }

    // --- AztecData.cpp: codewords, correction, stuffed bits, characters, text.
    bool DecodeData(bdvector<unsigned char>& data);
    // Steps after the layers are read: codewords, correction, quality, de-stuffing and the
    // characters, from the layer bits in reading order (innermost layer first).
    bool DecodeLayerBits(const CBitArray& layerBits, bdvector<unsigned char>& data);
    unsigned char ComputeQuality(int corrected, int totalWords, int checkWords);
    bool DecodeCharacters(bdvector<unsigned char>& data);
    int DecodeUpper(bdvector<unsigned char>& data, uint32_t& position);
    int DecodeLower(bdvector<unsigned char>& data, uint32_t& position);
    int DecodeMixed(bdvector<unsigned char>& data, uint32_t& position);
    int DecodePunct(bdvector<unsigned char>& data, uint32_t& position);
    int DecodeDigit(bdvector<unsigned char>& data, uint32_t& position);
    void DecodeBinaryShift(bdvector<unsigned char>& data, uint32_t& position);
    // The code loop every mode shares; returns the next mode.
    int DecodeMode(int mode, bdvector<unsigned char>& data, uint32_t& position);
    // FLG(n) behind its Punct code: FNC1 or an ECI designator; false for an invalid ECI digit.
    bool DecodeFlag(bdvector<unsigned char>& data, uint32_t& position);
    void BuildText(bdstring& text, const bdvector<unsigned char>& data) const;

    // --- Members, in this order after the CDecoderBase part.
    int contrastThreshold = 0;
    int midLevel = 0;                           // low byte: the module threshold
    SEGMENTPARAMS rowRange;
    CPerspectiveTransform modeTransform;        // core-square coordinates to the image
    unsigned char shiftPending = 0;             // a shift asks another mode for one code
    unsigned char decodeQuality = 0;            // 0..100 of the last decode
    unsigned char fnc1Position = 0;             // 0 none, 1 first position, 2 second position
    unsigned char eciSeen = 0;
    unsigned char eciError = 0;                 // an ECI digit was invalid
    bdvector<unsigned char>* moduleMatrix;      // the engine's first byte buffer, matrixSize^2 row by row
    // The symbol being read, from centre to gridLines.
    BD_RPOINT centre;                           // bullseye centre in the image
    bdvector<BD_RPOINT> coreCorners;
    double moduleSize = 0;
    int centreLevel = 0;                        // midLevel of the bullseye's row segment
    double moduleEstimate = 0;
    BD_RPOINT symbolCorners[4];                 // upper left, upper right, lower right, lower left
    bdvector<AZTECCODE_ALIGN_POINT> gridPoints; // gridLines x gridLines, row by row
    unsigned char darkPolarity = 0;             // 0 dark on light, 1 light on dark
    unsigned char compact = 0;
    unsigned char layers = 0;                   // 1-4 compact, 1-32 full-range
    uint16_t dataWords = 0;
    unsigned char matrixSize = 0;
    unsigned char gridLines = 0;
    CBitArray bits;                             // de-stuffed data bits the characters are read from
};
