// GS1 DataBar Expanded and one row of DataBar Expanded Stacked.
//   DataBarExpanded.cpp  finders, characters, check character, Decode
//   DataBarBits.cpp      the bit stream: encodation methods and the general-purpose field
//   DataBarRows.cpp      Expanded Stacked rows: row decode, the row store, the chain of
//                        rows and its decode; the stacked-row members of CLinearDecoder
#pragma once

#include "DataBar.h"

class CDecodeDataBarExp : public CDecodeDataBar {
public:
    CDecodeDataBarExp();
    ~CDecodeDataBarExp() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_DATABAR_EXPANDED; }

    // Finder 0-5 (A-F) on the five strips from index up (forward) or down; -1 when none.
    int ReadFinder(const bdvector<STRIPDESCR>& strips, int index, bool forward);
    // The value of the character on strips lo..lo+7, its element 0 at lo when ascending,
    // else at lo + 7; adds its weighted widths to checksum and flippedChecksum. -1 when
    // it does not read.
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, int lo, bool ascending, bool rightSide, int finderValue,
                      double finderWidth);
    int FindFirstFinder(const bdvector<STRIPDESCR>& strips);
    int FindFinders(const bdvector<STRIPDESCR>& strips);
    int ReadCharacters(const bdvector<STRIPDESCR>& strips);
    // Interprets bits (data characters, 12 bits each) as the element string; charCount
    // must hold the character count, check character included.
    bool DecodeBits(bdvector<unsigned char>& out);
    void MakeText();

    // The finder sequence for count finders, or null outside 2..11.
    static const unsigned char* FinderSequence(int count);
    // Whether list (count entries) is the beginning of one of the finder sequences.
    static bool StartsSequence(const unsigned char* list, int count);

    bdvector<unsigned char> finders;  // 0-5 A-F, 6-11 A-F in the second orientation
    CBitArray bits;
    int32_t flippedChecksum = 0;
    int32_t charCount = 0;
    int position = 0;  // strip of the left guard bar

protected:
    uint32_t ReadBits(uint32_t start, unsigned char count) const { return bits.GetBits(static_cast<int>(start), count); }
    bool CheckVariableLength(uint32_t at) const;
    // "01", the indicator digit, four groups of three digits from bit start and the check digit.
    bool AppendGtin(bdvector<unsigned char>& out, int indicator, uint32_t start) const;
    bool DecodeGeneralPurpose(bdvector<unsigned char>& out, uint32_t start) const;
    bool DecodeMethod1(bdvector<unsigned char>& out);
    bool DecodeMethod00(bdvector<unsigned char>& out);
    bool DecodeMethod0100(bdvector<unsigned char>& out);
    bool DecodeMethod0101(bdvector<unsigned char>& out);
    bool DecodeMethod01100(bdvector<unsigned char>& out);
    bool DecodeMethod01101(bdvector<unsigned char>& out);
    bool DecodeMethod0111(bdvector<unsigned char>& out, int method);
};

class CDecodeDataBarExpStacked : public CDecodeDataBarExp {
public:
    struct BELOWDESCR {
        uint32_t row = 0;
        double distance = 0;
    };

    CDecodeDataBarExpStacked();
    ~CDecodeDataBarExpStacked() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_DATABAR_EXPANDED_STACKED; }

    // Adds a row result to the row list unless a row with at least as many characters
    // already covers its centre (a row with fewer is replaced).
    void AddRow(bdvector<DECODERESULT>* rows, const DECODERESULT& row);
    // Chains rows into one symbol, decodes it and appends it to results.
    bool CombineRows(bdvector<DECODERESULT>* results, bdvector<DECODERESULT>* rows);

    bool NeighboursFit(const bdvector<STRIPDESCR>& strips, int p) const;
    int FindRowFinders(const bdvector<STRIPDESCR>& strips);
    int ReadRowCharacters(const bdvector<STRIPDESCR>& strips);
    static void FlipFinders(unsigned char* list, uint32_t count);
    // Splits a row record; false when it is malformed.
    static bool ParseRow(const bdvector<unsigned char>& record, bdvector<unsigned char>* rowFinders,
                         bdvector<unsigned short>* chars, int32_t* rowChecksum, int32_t* rowFlipped);
    bool FindRowChain(bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows);
    bool ChainRows(bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows, uint32_t firstRow);
    bool AssembleRows(const bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows, uint32_t at);
    static bool FitsSequence(const bdvector<unsigned char>& accumulated, const bdvector<unsigned char>& row,
                             bool asRead);
    bool DecodeChain(const bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows);

    bdvector<unsigned short> rowChars;
    bdvector<unsigned int> rowFinderPositions;
    int32_t rowStart = 0;
    int32_t rowEnd = 0;

private:
    bdvector<BELOWDESCR> belowRows;
    bdvector<unsigned char> parsedFinders;
    bdvector<unsigned short> parsedChars;
};
