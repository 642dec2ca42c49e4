// Code 128 read from the bar and space widths of one scan line, in either direction.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeCode128 : public CSymbologyDecoderBase {
public:
    CDecodeCode128();
    ~CDecodeCode128() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_CODE128; }

    unsigned char startChar = 0;     // 103, 104 or 105: Start A, B or C
    int codeSet = 0;                 // while converting: 0 A, 1 B, 2 C
    unsigned char fnc1Position = 0;  // 0 none, 1 FNC1 first, 2 FNC1 second
    unsigned char fnc4Once = 0;      // a single FNC4 applies to the next data character
    unsigned char fnc4Latch = 0;     // extended mode toggled by a pair of FNC4

    // Reads the six strips from pos as one symbol (forward: strip order; else the strip of
    // highest index is the symbol's first bar). 0 with its value, or 1002.
    int ReadSymbol(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, int& value) const;

private:
    // Converts the values (start character first, check value last) into message bytes.
    void MakeMessage(const bdvector<int>& values);
    // Converts one value of set A or B; returns how many values it consumed (1 or 2).
    uint32_t DecodeSetA(const bdvector<int>& values, uint32_t i, uint32_t end);
    uint32_t DecodeSetB(const bdvector<int>& values, uint32_t i, uint32_t end);
    uint32_t DecodeSetC(const bdvector<int>& values, uint32_t i, uint32_t end);
    uint32_t DecodeSetAB(const bdvector<int>& values, uint32_t i, uint32_t end, int set);
    void AppendDataByte(int byte);
    void MakeText();
    bool CheckHolds(const bdvector<int>& values) const;

    bdvector<int> readValues;
};
