// CPDF417Decoder: the PDF417 family and, through the CPDF417DecoderMicro it owns,
// MicroPDF417. Both share the codeword-stream decoding, its message buffer and the
// GF(929) Reed-Solomon codec held here.
//
// Where its stages live:
//   PDF417Decoder.cpp     construction, the scan driver (rows, then columns), candidates, results
//   PDF417Patterns.cpp    start and stop patterns, row tilt and resampling, symbol edges and
//                         outline transform, codeword recognition through the cluster tables
//   PDF417Line.cpp        reading one line of codewords: resynchronisation, split-codeword repair
//                         and cell recovery, column votes
//   PDF417Matrix.cpp      the row walk, row indicators, clusters and the codeword matrix
//   PDF417RS.cpp          CRS: Reed-Solomon decoding over GF(929)
//   PDF417Codewords.cpp   error correction, erasures and quality; the codeword stream and its
//                         compaction modes, MicroPDF417 first-codeword functions
//   PDF417Tables.h/.cpp   the three cluster tables and their sorted key indexes
//   MicroPDF417Decoder.h  CPDF417DecoderMicro, with its stages in MicroPDF417*.cpp
#pragma once

#include <cstdint>

#include "DecoderBase.h"
#include "PDF417Tables.h"
#include "ProjectiveTransform.h"

class CPDF417DecoderMicro;

// Status numbers of the family (never reach the library's caller).
enum : int {
    PDF417_OK = 0,
    PDF417_CORRECTION_FAILED = 3001,
    PDF417_TOO_MANY_ERASURES = 3002,
    PDF417_BAD_SIZE = 3003,         // the list does not fit the symbol, or a wrong length descriptor
    PDF417_BAD_CODEWORD = 3004,     // a codeword that is not allowed at its place
};

enum : int {
    PDF417_ERASURE = 0xFFFF,        // an unread codeword in a codeword list
    PDF417_UNKNOWN = 255,           // rows, columns or level not yet determined
    PDF417_NO_CLUSTER = 255,        // a codeword entry that was not read
    PDF417_MAX_CODEWORDS = 928,     // the largest symbol: codewords including the length descriptor
    PDF417_MAX_EC_CODEWORDS = 2048, // the codec's bound on the error-correction count
};

// Compaction modes of the codeword stream.
enum : int {
    PDF417_MODE_TEXT = 0,
    PDF417_MODE_BYTE = 1,           // entered by 901
    PDF417_MODE_BYTE6 = 2,          // entered by 924: whole groups of six bytes
    PDF417_MODE_NUMERIC = 3,        // entered by 902
};

// The description of one PDF417 or MicroPDF417 symbol being read.
struct SYMBOLDESCR {
    unsigned char rows = PDF417_UNKNOWN;
    unsigned char columns = PDF417_UNKNOWN;   // data columns
    unsigned char ecLevel = PDF417_UNKNOWN;   // PDF417: level 0..8; MicroPDF417: the EC codeword count
    double width = 0;                         // codeword width (17 modules) in pixels
    BD_POINT startPoint;                      // outer point of the start pattern on the row
    BD_POINT stopPoint;                       // outer point of the stop pattern, or the row's end
    double startWidth = 0;
    double stopWidth = 0;
    DW_POINT corners[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};  // as in DECODERESULT
    unsigned char quality = 0;                // decode quality 0..100
    unsigned char isMicro = 0;
    unsigned char polarity = 0;               // side flag of the pattern found, seed polarity of edge tracing
    unsigned char startFound = 0;
    unsigned char stopFound = 0;
    double rowSlope = 0;                      // dy/dx of the symbol rows
    unsigned char hasTransform = 0;           // outlineTransform is valid
    double transformStep = 0;                 // row step in transform units
    int columnEstimate = 0;                   // pattern distance in codeword widths, plus 1
};

// One codeword read on a line.
struct CODEWORDDESCR {
    uint16_t codeword = 0;                    // 0..928; 0 for a placeholder
    unsigned char cluster = PDF417_NO_CLUSTER;  // 0, 1, 2 (clusters 0, 3, 6); 255 not read
};

// One line of codewords across a symbol.
struct CODEWORDLINEDESCR {
    int index = 0;                            // signed step number from the finding line
    unsigned char fromStart = 0;              // 1: read forward from the start pattern
    bdvector<CODEWORDDESCR> codewords;        // in reading order
};

// The two guard patterns, as STST_DESCR::kind.
enum : int { PDF417_STOP_PATTERN = 0, PDF417_START_PATTERN = 1 };

// One start or stop pattern located on a scan line.
struct STST_DESCR {
    unsigned char side = 0;                   // polarity of the edge before the pattern's first strip
    unsigned char kind = PDF417_STOP_PATTERN; // PDF417_START_PATTERN or PDF417_STOP_PATTERN
    BD_POINT outer;                           // the pattern's outer bar edge on the line
    BD_POINT inner;                           // its other end
    double width = 0;                         // the first eight elements across the bars, in pixels
};

// One vote for a cell of the codeword matrix.
struct CODEWORDINMATRIX {
    uint16_t codeword = 0;
    int line = 0;                             // position of the voting line in rowLines
};

// A row indicator's row on one line, for the sequence check.
struct ROWSEQUENCE {
    int line = 0;                             // position in rowLines
    unsigned char row = 0;
};

// One weighted vote for a symbol parameter.
struct LRMEASURE {
    unsigned char value = 0;
    double score = 0;
    uint16_t codeword = 0;                    // the indicator codeword it came from
};

// An unreadable first codeword of a line, kept for a second attempt.
struct PDF417GAP {
    int first = 0;                            // its elements first..end - 1
    int end = 0;
    int position = 0;                         // its entry in the line
};

// The point of a profile at a sub-sample position, clamped to the profile.
BD_POINT PDF417ProfilePoint(const bdvector<SCANPOINT>& profile, double position);

// Reed-Solomon decoding over GF(929) with the primitive element 3: a block with K
// error-correction codewords is a multiple of the generator with the roots 3^1..3^K.
// Position p (1 <= p <= n) of a block of n codewords is the codeword c[n - p].
class CRS {
public:
    CRS();
    virtual ~CRS();

    // Corrects the n codewords (each 0..928, erasures already set to 0) in place. erasures
    // holds erasureCount positions; ecCount is K (1..2048), n is 1..928. Returns 0 for a
    // clean block (left exactly as it was), the number of corrected locations (errors and
    // erasures), or -1 when the block cannot be corrected; a refused block is left as it was.
    int Decode(int* codewords, const int* erasures, int erasureCount, int n, int ecCount);

    int powerTable[1024];   // 3^i mod 929 for i = 0..927; entry 928 is 1
    int logTable[1024];     // logTable[3^i mod 929] = i; entries 0 and 929 are 928 (the log of zero)

private:
    bool ComputeSyndromes(int* syndromes, const int* codewords, int n, int ecCount) const;
    void BuildErasureLocator(int* gamma, const int* erasures, int erasureCount) const;
    int RunBerlekampMassey(int* lambda, int* b, int* t, const int* syndromes, int erasureCount, int ecCount) const;
    int FindRoots(int* roots, int* locations, const int* lambda, int degree, int n) const;
    void ComputeEvaluator(int* omega, const int* syndromes, const int* lambda, int degree, int ecCount) const;
    int ErrorValue(const int* omega, int ecCount, const int* roots, int rootCount, int k) const;
    int Multiply(int a, int b) const;
    int Divide(int a, int b) const;
    int EvaluateAtPower(const int* poly, int degree, int exponent) const;
};

class CPDF417Decoder : public CDecoderBase {
public:
    CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CPDF417Decoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // --- PDF417Decoder.cpp: ownership of the MicroPDF417 decoder.
    // The MicroPDF417 decoder, created with this decoder as its owner on first use.
    CPDF417DecoderMicro* GetMicroDecoder();

    // --- PDF417Decoder.cpp: the scan driver and results.
    void DecodeAllDirections();
    void ScanImage(float angle);
    // Decodes the place found on the current line; false when the scan must stop.
    bool DecodePlace();
    // Located-only reports whose quadrilateral holds the midpoint of start and stop.
    unsigned CountCandidatesAt(BD_POINT start, BD_POINT stop) const;
    void FilterCandidates();
    void AppendResult(uint32_t type, const SYMBOLDESCR& s, bool decoded);
    // The count and limits that end the scans.
    bool ScanLimitReached() const;

    // --- PDF417Patterns.cpp: patterns, tilt, outline and codeword recognition.
    bool FindStartStop(SYMBOLDESCR* s);
    // Resamples the row from the pattern found and looks for the opposite one.
    bool ReadAlongRow(SYMBOLDESCR* s, const STST_DESCR& found, double rowSlope, double barSlope, bool d,
                      const SEGMENTPARAMS* stats, double threshold);
    // The first start (start) or stop pattern on the line confirmed on a parallel line.
    bool LocatePattern(STST_DESCR* out, double* rowSlope, double* barSlope, const bdvector<STRIPDESCR>& list,
                       bool forward, unsigned char side, double threshold, bool start);
    bool ConfirmPattern(STST_DESCR* out, double* rowSlope, double* barSlope, const bdvector<STRIPDESCR>& list, int k,
                        int low, int high, bool forward, unsigned char side, double threshold, bool start);
    void MeasurePatternSlopes(double* rowSlope, double* barSlope, const bdvector<STRIPDESCR>& list, int k, int j,
                              int from, bool forward, int side);
    // Patterns whose first element is strip first, read forward or backward (first, first - 1,
    // ...); false when an element would lie outside the list.
    bool IsStartPattern(const bdvector<STRIPDESCR>& list, int first, bool forward);
    bool IsStopPattern(const bdvector<STRIPDESCR>& list, int first, bool forward);
    bool MatchesGuard(const bdvector<STRIPDESCR>& list, int first, bool forward, const unsigned char expected[6]);
    // The strip of the pattern's first element (backward: the highest strip of the run).
    bool FindPatternIndex(int* index, const bdvector<STRIPDESCR>& list, int from, bool forward, bool start);
    bool FindStartInFirstStrips(int* index, const bdvector<STRIPDESCR>& list, int n);
    bool FindStopInLastStrips(int* index, const bdvector<STRIPDESCR>& list, int n);
    bool FindPatternAlongRow(STST_DESCR* out, const bdvector<STRIPDESCR>& list, const SYMBOLDESCR* s, bool wantStop);
    void TraceSymbolEdges(SYMBOLDESCR* s, double rowSlope, double barSlope);
    // One row step in the units of the normalised rectangle the outline transform maps the
    // image to: transformStep.
    void MeasureTransformStep(SYMBOLDESCR* s);
    // The edges of a whole profile for the row reader; threshold <= 0 takes the line's own.
    void FindEdges(bdvector<EDGEDESCR>* out, const bdvector<SCANPOINT>& profile, int first, int last,
                   double threshold);
    void SetTValueBounds(double s);
    bool QuantiseTValues(unsigned char out[6], const double sums[6]) const;
    void SetWidthBounds(double s);
    bool QuantiseWidths(unsigned char out[8], const double widths[8]) const;
    bool ReadCodewordByTValues(uint16_t* codeword, unsigned char* cluster, const STRIPDESCR* first, bool forward,
                               bool allowNearest);
    bool ReadCodewordByWidths(uint16_t* codeword, unsigned char* cluster, const STRIPDESCR* first, bool forward,
                              bool allowNearest);
    // The cluster of the check value d of quantised values q (t-values or widths) and the
    // codeword they give in it: exact for clusters 0, 3, 6, else the nearest when allowed.
    bool SettleCodeword(uint16_t* codeword, unsigned char* cluster, int d, const unsigned char q[8],
                        const double widths[8], double s, bool byTValues, bool allowNearest) const;
    // Exact lookups of a packed key in a cluster's index; -1 when absent.
    static int LookupByTValues(int cluster, uint32_t key);
    static int LookupByWidths(int cluster, uint32_t key);
    static int SearchCodewordIndex(const PDF417_KEYENTRY* index, uint32_t key);
    // The eight widths in modules of a codeword of a cluster.
    static void CodewordWidths(unsigned char w[8], int cluster, int codeword);
    // The nearest codeword of a cluster to a measurement whose quantised values q are
    // off by one in total (t-values or widths).
    bool PickNearest(uint16_t* codeword, int cluster, const double measured[8], double s, bool byTValues,
                     const unsigned char q[8]) const;
    static double ScoreCandidateWidths(int cluster, int codeword, const double measured[8], double m);

    // --- PDF417Line.cpp: one line of codewords.
    bool ReadRowLine(bdvector<CODEWORDLINEDESCR>* lines, bdvector<unsigned char>* votes, BD_POINT p1, BD_POINT p2,
                     int index, SYMBOLDESCR* s, double threshold);
    bool SampleRowLine(int* resolution, BD_POINT p1, BD_POINT p2, const SYMBOLDESCR* s);
    // The codewords of the line's strips (profile resolution r samples per pixel).
    bool ReadLineStrips(bdvector<CODEWORDLINEDESCR>* lines, bdvector<unsigned char>* votes, int index, SYMBOLDESCR* s,
                        int r);
    // Reads forward from the element after the start pattern; returns the missing codewords.
    int ReadForward(double* width, int start, int readFrom, int stop, const SYMBOLDESCR* s);
    int ReadBackward(double* width, int stop, const SYMBOLDESCR* s);
    // The column votes of a line read between both patterns (elements readFrom..stop, the
    // codeword width h at profile resolution r); missing codewords as the reading returned.
    void VoteLineColumns(bdvector<unsigned char>* columnVotes, SYMBOLDESCR* s, int readFrom, int stop, int missing,
                         double h, int r);
    // Unreadable first codewords of the line (gaps), settled from the clusters around them.
    void SettleGaps();
    void AppendEntries(int* pending, int* missing, uint16_t codeword, unsigned char cluster);
    // Cell recovery of a codeword the forward reading skipped (elements first..end - 1): read
    // in the cluster of the last codeword read; the line's first codeword is kept in gaps.
    bool RecoverSkippedCodeword(uint16_t* codeword, unsigned char* cluster, int first, int end);
    bool PreviousLineRead(int position) const;
    bool ResyncByWidth(int* element, int* slots, int limit, const bdvector<STRIPDESCR>& list, bool forward,
                       int maxSlots, double h, double reference);
    bool RepairSplitCodeword(uint16_t* codeword, unsigned char* cluster, int first, int end,
                             const bdvector<STRIPDESCR>& list, double h);
    double ScoreCodewordSpan(uint16_t* codeword, unsigned char* cluster, int first, int end,
                             const bdvector<STRIPDESCR>& list, int wanted);
    bool FindStartByOverlap(int* start, int* startEnd, const bdvector<STRIPDESCR>& list, double h);
    static int ClusterFromNeighbours(int p, const bdvector<CODEWORDDESCR>& list);
    // Elements first..end - 1 with each element after merge[i] - 1 joined to its two
    // neighbours.
    static void MergeElements(STRIPDESCR out[8], int* count, int first, int end, const bdvector<STRIPDESCR>& list,
                              const int* merge, int mergeCount);
    // Agreement of elements first..end - 1 with eight expected widths: 1.0 is perfect.
    static double OverlapScore(const unsigned char expected[8], const bdvector<STRIPDESCR>& list, int first, int end);

    // --- PDF417Matrix.cpp: the row walk and the codeword matrix.
    bool BuildMatrix(bdvector<int>* out, SYMBOLDESCR* s, double threshold);
    // Size, level and codeword matrix from the lines in rowLines (columns known).
    bool MatrixFromLines(bdvector<int>* out, SYMBOLDESCR* s);
    bool ReadRows(bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* s, double threshold);
    bool WalkRows(bdvector<unsigned char>* votes, SYMBOLDESCR* s, double threshold, bool up);
    // Orders the lines read, settles the columns from columnVotes or the indicators and
    // aligns the lines read from the stop side; false unless there are 3 lines and 1..30 columns.
    bool SettleLines(bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* s);
    double RowStep(const SYMBOLDESCR* s) const;
    bool RowLineEndpoints(BD_POINT* p1, BD_POINT* p2, int extension, bool up, const BD_POINT* start,
                          const BD_POINT* stop, const SYMBOLDESCR* s, double offset);
    static unsigned char RowFromLeftIndicator(int cluster, int value, const SYMBOLDESCR* s);
    static unsigned char RowFromIndicator(int cluster, int value, bool left, const SYMBOLDESCR* s);
    static double LineScore(int position, const CODEWORDLINEDESCR& line, const SYMBOLDESCR* s);
    static bool VoteByScore(unsigned char* value, uint16_t* codeword, bdvector<LRMEASURE>* votes);
    // Adds to measures a vote for value from the indicator at position of the line.
    void AddIndicatorMeasure(const CODEWORDLINEDESCR& line, uint32_t position, unsigned char value,
                             const SYMBOLDESCR* s);
    static void OrderLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s);
    static unsigned char VoteColumns(const bdvector<unsigned char>& votes);
    unsigned char ColumnsFromIndicators(const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s);
    void AlignLine(CODEWORDLINEDESCR* line, int columns);
    static bool LinesDescending(const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s);
    bool GetRowsAndLevel(const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s);
    bool VoteLevel(uint16_t* firstCodeword, const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s);
    bool VoteRows(int q, const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s);
    void DropIndicatorOutliers(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s);
    static void CheckIndicatorSequence(bdvector<CODEWORDLINEDESCR>* lines, const bdvector<ROWSEQUENCE>& seq,
                                       bool left, const SYMBOLDESCR* s);
    static void CleanClusterSequences(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s);
    static bool ContradictsNeighbour(const bdvector<CODEWORDLINEDESCR>& lines, int line, int position, int cluster);
    void AddVote(int row, int column, uint16_t codeword, int line, const SYMBOLDESCR* s);
    void VoteLine(bdvector<CODEWORDLINEDESCR>* lines, int line, int row, int cluster, int from, int to, int dir,
                  const SYMBOLDESCR* s);
    void PlaceUnindexedLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s);
    static uint16_t ResolveCell(int column, const bdvector<CODEWORDINMATRIX>& votes,
                                const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s);

    // --- PDF417Codewords.cpp: error correction and the codeword stream.
    // Checks the list against the symbol's size, marks erasures, corrects, checks the length
    // descriptor (PDF417), sets descr->quality and decodes into messageBytes. 0 or 3001..3004.
    int CorrectAndDecode(bdvector<int>* list, SYMBOLDESCR* descr);
    // Interprets the data codewords into messageBytes and microFunction: 0 or 3004.
    int DecodeCodewords(bdvector<int>* list, SYMBOLDESCR* descr);
    // Appends the decoded run of pending codewords in the given compaction mode.
    void DecodeSegment(const bdvector<int>& run, int mode);
    void DecodeTextSegment(const bdvector<int>& run);
    void DecodeByteSegment(const bdvector<int>& run, int mode);
    void DecodeNumericSegment(const bdvector<int>& run);
    // Index 1..16 of the first codeword in the MicroPDF417 function table, or 0.
    static int GetMicroFunction(const bdvector<int>& list);
    // The Code 128 emulation identifier of a function index, when microPdf417AimPrefix asks.
    void AppendCode128Id(int index);
    // The header of a macro 05 (index 13) or 06 (index 14) symbol.
    void AppendMacroHeader(int index);

    // --- Members, in this order after the CDecoderBase part.
    bdvector<EDGEDESCR> edges;                // edges of the current line, capacity 50 or more
    bdvector<STRIPDESCR> strips;              // bars and spaces of the current line, capacity 25 or more
    bdvector<unsigned char> messageBytes;     // the decoded message
    double quantBounds[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // quantisation bounds of the recognisers
    SYMBOLDESCR symbol;                       // the symbol being read
    bdvector<int> codewords;                  // its codewords, row by row; 0xFFFF unread
    CRS codec;                                // GF(929) Reed-Solomon, shared with MicroPDF417
    CPDF417DecoderMicro* micro = nullptr;     // owned, created on first use
    CPerspectiveTransform outlineTransform;   // identity at construction
    bdvector<CODEWORDLINEDESCR> rowLines;     // lines of the current symbol
    int microFunction = 0;                    // MicroPDF417 function index of the symbol decoded

    // Work lists of the stages, kept between calls. The pattern confirmation on a parallel
    // line has lists of its own: the strips of the scan line it confirms stay untouched.
    bdvector<EDGEDESCR> confirmEdges;
    bdvector<STRIPDESCR> confirmStrips;
    bdvector<CODEWORDDESCR> lineEntries;      // the line being read
    bdvector<PDF417GAP> gaps;                 // its unreadable first codewords
    bdvector<unsigned char> columnVotes;      // column votes of the current symbol
    bdvector<bdvector<CODEWORDINMATRIX>> voteMatrix;  // votes per cell, row x columns + column
    bdvector<int> unindexed;                  // lines without a usable row indicator
    bdvector<LRMEASURE> measures;             // weighted votes for columns, level and rows
    bdvector<ROWSEQUENCE> sequence;           // indicator rows for the sequence check
    bdvector<CODEWORDDESCR> alignScratch;     // a stop-side line being aligned

private:
    CPDF417Decoder(const CPDF417Decoder&) = delete;
    CPDF417Decoder& operator=(const CPDF417Decoder&) = delete;
};
