// GS1 DataBar Limited: two 26-module characters around an 18-module check pattern.
#pragma once

#include "DataBar.h"

class CDecodeDataBarLim : public CDecodeDataBar {
public:
    CDecodeDataBarLim();
    ~CDecodeDataBarLim() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_DATABAR_LIMITED; }

    // The check value 0-88 of the pattern at offset e (sets charWidths and direction), or -1.
    int FindCheckPattern(const bdvector<STRIPDESCR>& strips, int e);
    // Character 1 (left) or 2 (right) at strips p..p+13, mirrored when direction is 0; -1
    // when it does not read.
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, int p, int character);
    int DecodeCharacters(const bdvector<STRIPDESCR>& strips, int e, int checkValue);

    // Widths of the left character, the check pattern and the right character at the
    // offset being tried.
    double charWidths[3] = {};
};
