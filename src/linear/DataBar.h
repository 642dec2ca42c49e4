// GS1 DataBar: the shared base (element widths from edge sums, the width-to-value
// routine, the test that joins stacked rows), DataBar Omnidirectional and one row of
// DataBar Stacked. Limited and Expanded live in DataBarLimited.h and DataBarExpanded.h.
//   DataBar.cpp         CDecodeDataBar, CDecodeDataBarOmni, CDecodeDataBarStacked
#pragma once

#include "BitArray.h"
#include "Result.h"
#include "SymbologyDecoder.h"

class CDecodeDataBar : public CSymbologyDecoderBase {
public:
    CDecodeDataBar();
    ~CDecodeDataBar() override;

    // n over r; 0 when r < 0 or r > n.
    static int64_t Combinations(int n, int r);
    // Rank of a width sequence among all sequences of the same module sum and count whose
    // elements are at most widest wide; with noNarrow 0 the sequence must hold a 1.
    static int GetValue(const int* widths, int count, int widest, int noNarrow);
    // Widths of 2 x pairs elements from their 2 x pairs - 2 leading edge sums and the
    // module total, the narrowest odd-position (even-position) element taken as one
    // module. False when a width comes out below one module.
    static bool WidthsNarrowEven(int* widths, const int* sums, int modules, int pairs);
    static bool WidthsNarrowOdd(int* widths, const int* sums, int modules, int pairs);
    // The row of a finder table (rows x two quantised sums) that holds the pair, or -1.
    static int FindFinderValue(const unsigned char (*table)[2], int rows, int s0, int s1);
    // B lies beyond A's side that faces the next row: angles within 10 degrees, B's
    // centre inside the band from that side to B's far side. distance (may be null)
    // gets the gap; with strict the gap is at most 0.8 of A's height.
    static bool RowsAdjoin(double* distance, const DECODERESULT& A, const DECODERESULT& B, bool strict);

    unsigned char linkageFlag = 0;
    int32_t checksum = 0;
    double moduleLimits[10] = {};

protected:
    // Sets moduleLimits[k] = (k + first + 0.5) x width / modules, k = 0..9.
    void SetLimits(double width, int modules, int first);
    // Quantises a sum to lo..hi whole modules with moduleLimits (first limit is lo - 0.5);
    // -1 outside.
    int Quantise(double sum, int lo, int hi) const;
    // Quantised sums of count neighbouring strips: strip index s(k) = start + step x k,
    // sum k = width(s(k)) + width(s(k+1)). False when one falls outside lo..hi.
    bool EdgeSums(int* sums, const bdvector<STRIPDESCR>& strips, int start, int step, int count, int lo,
                  int hi) const;
    // Finder test on five strips from index by step: the ratio test, then the two sums
    // quantised to 4..12 (-1 outside). False when the ratio test fails.
    bool ReadFinderSums(int* s0, int* s1, const bdvector<STRIPDESCR>& strips, int index, int step);
    // False only when ReadFinderSums would fail both from p forward and from p + 4
    // backward: one look at the five strips for the searches that try both at every strip.
    static bool FinderMayStartAt(const bdvector<STRIPDESCR>& strips, int p);
    // "01", the thirteen lowest digits of value and their check digit.
    static void WriteGtin(bdvector<unsigned char>& out, uint64_t value);
};

class CDecodeDataBarOmni : public CDecodeDataBar {
public:
    CDecodeDataBarOmni();
    ~CDecodeDataBarOmni() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_DATABAR; }

    // The value of one character of 16 (outside) or 15 (inside) modules at strips p..p+7,
    // read from strip p + 7 down when fromEnd; adds its weighted widths (row 1..4) to
    // checksum. -1 when it does not read.
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, int p, int modules, bool fromEnd, int weightRow);
    // Left and right finders at offset i; *pairValue = 9 x left + right in symbol order.
    bool FindFinders(const bdvector<STRIPDESCR>& strips, int i, int* pairValue);
    int DecodeCharacters(const bdvector<STRIPDESCR>& strips, int i, int pairValue);
    // The GTIN message of the four character values; linkage gets the composite flag.
    static void MakeGtinMessage(bdvector<unsigned char>& message, unsigned char* linkage, int leftOutside,
                                int leftInside, int rightOutside, int rightInside);
    void MakeText();
};

// One row of DataBar Stacked. The row record left in message (24 bytes, little-endian):
// 0: 1; 4-7 first character value; 8-11 second; 12 upperRow; 13 direction; 16-19 checksum;
// 20 finder value.
class CDecodeDataBarStacked : public CDecodeDataBarOmni {
public:
    CDecodeDataBarStacked();
    ~CDecodeDataBarStacked() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_DATABAR_STACKED; }

    bool FindFinder(const bdvector<STRIPDESCR>& strips, int i, int* finderValue);
    int DecodeRow(const bdvector<STRIPDESCR>& strips, int i, int finderValue);
    static void MakeText(bdstring& text, const bdvector<unsigned char>& message, bool prefix);
    // The two rows form the two halves of one symbol geometrically.
    static bool RowsMatch(const DECODERESULT& A, const DECODERESULT& B);

    unsigned char upperRow = 0;
};

// Field access of the Stacked row record.
struct STACKEDROWVIEW {
    bool valid = false;
    uint32_t first = 0, second = 0;
    unsigned char upperRow = 0, direction = 0, finder = 0;
    uint32_t checksum = 0;
};
STACKEDROWVIEW ParseStackedRow(const bdvector<unsigned char>& data);
