// Code 93 read from the bar and space widths of one scan line, in either direction, with
// its two mod 47 check characters and the full ASCII shift characters.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeCode93 : public CSymbologyDecoderBase {
public:
    CDecodeCode93();
    ~CDecodeCode93() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_CODE93; }

    // Reads the six strips from pos as one symbol: 0 with its value, or 1002.
    int ReadSymbol(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, int& value);
    // C and K over the values (data, then C, then K).
    static bool VerifyChecks(const bdvector<int>& values);

    double moduleLimits[7] = {0, 0, 0, 0, 0, 0, 0};  // (k + 0.5) x S / 9, k = 1..7, of the last symbol

private:
    void MakeMessage(const bdvector<int>& values);
    void MakeText();

    bdvector<int> readValues;
};
