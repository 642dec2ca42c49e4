// CPDF417DecoderMicro: the MicroPDF417 decoder, owned by a CPDF417Decoder, which creates it
// on first use. It collects row address patterns (RAPs) on the PDF417 pass's scan lines,
// pairs them into symbol rows and reads the symbols through its owner's codeword-stream
// decoding.
//
// Where its stages live:
//   MicroPDF417.cpp        construction, the pass hooks (Reset, CollectRaps, Decode), the RAP
//                          tables, RAP recognition and confirmation on a parallel line
//   MicroPDF417Pairs.cpp   dense-run suppression, pairing RAPs into rows, pairs of one symbol,
//                          disabling the RAPs of a decoded symbol
//   MicroPDF417Lines.cpp   reading lines across a symbol, row-count votes
//   MicroPDF417Symbol.cpp  variant tables, variant choice, row assignment, codeword placement,
//                          error-correction count, symbol decoding and results
#pragma once

#include <cstdint>

#include "PDF417Decoder.h"

// One row address pattern candidate.
struct RAP_DESCR {
    unsigned char polarity = 0;    // colour of the pattern's first element (0 dark)
    unsigned char rapNumber = 0;   // 1..52
    double edgeX = 0, edgeY = 0;   // image point of the first edge in pattern order
    double endX = 0, endY = 0;     // image point of the last edge
    double angle = 0;              // reading direction of the row, radians in (0, 2 pi]
    double module = 0;             // module width along the reading direction
    double lineA = 0, lineB = 0, lineC = 0;  // the edge line through the first edge, unit normal, lineC <= 0
};

// Two RAPs bounding one row; second lies in the reading direction of first.
struct RAP_COMP_PAIR {
    uint32_t first = 0;
    uint32_t second = 0;
    unsigned char columnCount = 0; // 1..4
};

// A run of candidates in raps, first..last.
struct RAP_LINKED_PAIR {
    uint32_t first = 0;
    uint32_t last = 0;
};

enum : int {
    MICROPDF417_RAP_COUNT = 52,         // RAP numbers 1..52, 52 followed by 1
    MICROPDF417_RAP_MODULES = 10,
    MICROPDF417_RAP_ENTRY = 254,        // the cluster mark of a RAP entry in a line
    MICROPDF417_MAX_COLUMNS = 4,
};

// RAP patterns by RAP number - 1: the five t-values in modules, packed as nibbles, the
// first highest. The left and right RAPs, and the centre RAPs of 3- and 4-column symbols.
extern const uint32_t MICROPDF417_SIDE_RAPS[MICROPDF417_RAP_COUNT];
extern const uint32_t MICROPDF417_CENTRE_RAPS[MICROPDF417_RAP_COUNT];

// Sorts count items in place by an insertion sort: each item moves before its
// predecessors while precedes(item, predecessor) holds, so items that precedes does not
// order keep their order.
template <typename T, typename Precedes>
void InsertionSort(T* items, uint32_t count, Precedes precedes) {
    for (uint32_t i = 1; i < count; ++i) {
        T item = items[i];
        uint32_t j = i;
        while (j > 0 && precedes(item, items[j - 1])) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// Orders of RAP candidates by the first edge's y and x.
inline bool CompareRapY(const RAP_DESCR& a, const RAP_DESCR& b) { return a.edgeY < b.edgeY; }
inline bool CompareRapX(const RAP_DESCR& a, const RAP_DESCR& b) { return a.edgeX < b.edgeX; }

class CPDF417DecoderMicro {
public:
    explicit CPDF417DecoderMicro(CPDF417Decoder* owner);

    // --- MicroPDF417.cpp: the hooks of the PDF417 pass and RAP recognition.
    // Empties the RAP list before a pass.
    void Reset();
    // Collects the RAPs of the owner's current strip list (a scan line of the pass).
    void CollectRaps(SEGMENTPARAMS* stats, double threshold);
    // Pairs the collected RAPs and decodes the symbols they bound.
    void Decode();
    // The six strips from index (forward: index..index+5; backward: index, index-1, ...)
    // read as a RAP of the table: its number 1..52. Writes the class limits to the
    // owner's quantBounds.
    bool MatchRap(unsigned char* number, const bdvector<STRIPDESCR>& list, int index, bool forward,
                  const uint32_t* table);
    void AddRap(int index, bool forward);
    // Looks for the candidate's RAP on lines beside the scan line; q is its first edge there.
    bool ConfirmRap(BD_RPOINT* q, int index, bool forward, const RAP_DESCR& candidate);
    // The image point at a position along a profile's line: the position on the line's
    // axis, the other coordinate from the profile's first sample.
    BD_RPOINT PointOnScanLine(const bdvector<SCANPOINT>& profile, double position) const;

    // --- MicroPDF417Pairs.cpp: filtering and pairing.
    void FindSymbols();
    void SuppressDenseRuns();
    void FindRowRuns(bdvector<RAP_LINKED_PAIR>* runs);
    void FindColumnRuns(bdvector<RAP_LINKED_PAIR>* runs);
    // The pieces of raps[first..end) (sorted along the run axis) split at gaps of 20 modules
    // or more; pieces of 5 or more that do not run across the axis become runs.
    void SplitIntoRuns(bdvector<RAP_LINKED_PAIR>* runs, uint32_t first, uint32_t end, bool alongX);
    void MarkOverlappingRowRuns(const bdvector<RAP_LINKED_PAIR>& runs, bdvector<unsigned char>* marks) const;
    void MarkOverlappingColumnRuns(const bdvector<RAP_LINKED_PAIR>& runs, bdvector<unsigned char>* marks) const;
    void MarkOverlappingRuns(const bdvector<RAP_LINKED_PAIR>& runs, bdvector<unsigned char>* marks, bool alongX) const;
    // The share of r's extent along the axis that k's extent covers.
    double RunOverlap(const RAP_LINKED_PAIR& r, const RAP_LINKED_PAIR& k, bool alongX) const;
    void RemoveRuns(const bdvector<RAP_LINKED_PAIR>& runs, const bdvector<unsigned char>& marks);
    bool IsMostlyHorizontal(const RAP_LINKED_PAIR& run) const;
    bool IsMostlyVertical(const RAP_LINKED_PAIR& run) const;
    static bool IsRapPair(unsigned char* columnCount, const RAP_DESCR& a, const RAP_DESCR& b);
    static int CountColumnsBetween(const RAP_DESCR& a, const RAP_DESCR& b);
    void OrderRapPair(uint32_t* first, uint32_t* second, uint32_t i, uint32_t j) const;
    bool PairsFormSymbol(const RAP_COMP_PAIR& p, const RAP_COMP_PAIR& q) const;
    // The RAP number tests of a row's left number l and right number r by column count.
    static bool RapsFitOneColumn(int l, int r);
    static bool RapsFitTwoColumns(int l, int r);
    static bool RapsFitManyColumns(int l, int r);
    void DisableRapsInside(const DW_POINT points[4]);

    // --- MicroPDF417Lines.cpp: lines across the symbol and row-count votes.
    // Reads lines parallel to the row start..end on both sides of it until they leave the
    // symbol; sets the corners; false when no line was stored.
    bool ReadLines(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT start, BD_POINT end, SYMBOLDESCR* d, double threshold);
    // The lines of one side (up: indices 0, 1, ...; else -1, -2, ...); the corners of that
    // side at the last line read.
    void ReadSide(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT start, BD_POINT end, SYMBOLDESCR* d, double threshold,
                  bool up);
    // One line from p to q: its left or right RAP and the codewords read from it.
    bool ReadLine(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT p, BD_POINT q, int index, SYMBOLDESCR* d,
                  double threshold);
    // Orders the lines across the rows and aligns the right-read ones: unread places first,
    // the codewords left to right, the right RAP last.
    void AlignLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* d);
    // The line in strips (profile sampled at factor samples per pixel): its left or right
    // RAP, the codewords read from it, the line stored and its row-count vote.
    bool ReadLineStrips(bdvector<CODEWORDLINEDESCR>* lines, int index, SYMBOLDESCR* d, int factor);
    // The first RAP of the table among the starts from..from + starts - 1 (forward), or
    // count - 7 downward (backward), whose first strip has the expected polarity.
    bool FindRapForward(int* found, unsigned char* number, const bdvector<STRIPDESCR>& list, int from, int starts,
                        const uint32_t* table, int polarity);
    bool FindRapBackward(int* found, unsigned char* number, const bdvector<STRIPDESCR>& list, int starts,
                         int polarity);
    // The RAP found at strip found lies within 3 modules of the pair's RAP edge line.
    bool CheckRapOnLine(int found, const RAP_DESCR& rap, int factor) const;
    // The codewords of a line from the strip after the left RAP up to end, and from the
    // strip before the right RAP back to the line's start; into entries.
    void ReadCodewordsForward(int from, int end, double module, const SYMBOLDESCR& d);
    void ReadCodewordsBackward(int from, double module, const SYMBOLDESCR& d);
    // Gives up at most two items after an unreadable one; false ends the line. item and
    // strip move to where reading resumes.
    bool SkipMissingForward(int* item, int* strip, double itemStart, int end, double g, int columns);
    bool SkipMissingBackward(int* item, int* strip, double itemEnd, double g, int columns);
    // The row count that a line's left and right RAP numbers (255: not read) vote for.
    static bool VoteRows(unsigned char* vote, int left, int right, int columns);
    void DecideRowsByVotes(SYMBOLDESCR* d);

    // --- MicroPDF417Symbol.cpp: variant, rows, matrix and symbol decoding.
    void DecodeSymbol(const RAP_COMP_PAIR& pair);
    bool BuildMatrix(bdvector<int>* list, BD_POINT start, BD_POINT end, SYMBOLDESCR* d);
    // The matrix from lines already read: variant, rows, placement and the EC count.
    bool MatrixFromLines(bdvector<int>* list, bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* d);
    bool ChooseVariant(SYMBOLDESCR* d, const bdvector<CODEWORDLINEDESCR>& lines);
    static bool FindTopLeftRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines);
    static bool FindBottomLeftRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines);
    static bool FindTopRightRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines, int columns);
    static bool FindBottomRightRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines, int columns);
    // Row counts of the variant whose top and bottom RAP numbers fit; 0 when none does.
    static int MatchVariantLeft(int top, int bottom, int columns);
    static int MatchVariantRight(int top, int bottom, int columns);
    // The variant row {rows, left top, left bottom, right top, right bottom}; null when none.
    static const unsigned char* FindVariant(int rows, int columns);
    void AssignRows(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR& d) const;
    static bool IsLeftRapInVariant(int number, const unsigned char* variant);
    static bool IsRightRapInVariant(int number, const unsigned char* variant);
    static int RowFromLeftRap(int number, const unsigned char* variant);
    static int RowFromRightRap(int number, const unsigned char* variant);
    void PlaceCodewords(bdvector<int>* list, const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR& d);
    static int EcCount(int rows, int columns);
    void SetEcCount(SYMBOLDESCR* d) const;

    // --- Members, in this order.
    CPDF417Decoder* owner;
    SYMBOLDESCR symbol;                       // the symbol under decoding
    SEGMENTPARAMS* lineStats = nullptr;       // the scan line's statistics, from CollectRaps
    double edgeThreshold = 0;                 // and its edge threshold
    bdvector<STRIPDESCR> strips;              // strips of secondary lines
    bdvector<SCANPOINT> profile;              // profile of secondary lines
    bdvector<RAP_DESCR> raps;
    bdvector<unsigned char> votes;            // row-count votes of the lines of one symbol
    bdvector<RAP_COMP_PAIR> pairs;
    const RAP_COMP_PAIR* currentPair = nullptr;  // the pair being decoded

    // Work lists, kept between calls.
    bdvector<EDGEDESCR> confirmEdges;         // edges of a confirmation line
    bdvector<EDGEDESCR> lineEdges;            // edges of a line across the symbol
    bdvector<CODEWORDDESCR> entries;          // the entries of the line being read
    bdvector<bdvector<CODEWORDINMATRIX>> cellVotes;  // candidates per cell, row x columns + column

private:
    CPDF417DecoderMicro(const CPDF417DecoderMicro&) = delete;
    CPDF417DecoderMicro& operator=(const CPDF417DecoderMicro&) = delete;
};
