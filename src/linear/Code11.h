// Code 11 (digits and "-") read from the bar and space widths of one scan line. Check
// digits printed in the symbol stay in the message.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeCode11 : public CSymbologyDecoderBase {
public:
    CDecodeCode11();
    ~CDecodeCode11() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_CODE11; }

    // One symbol position: 0, 1001, 1002 or 1011.
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o);

    int32_t charCount = 0;  // characters read, start and stop included
    float barLimit = 0;
    float spaceLimit = 0;

private:
    void ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, unsigned char* flags) const;
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos) const;
    // Start/stop at o: in strip order sets direction 1, mirrored 0.
    bool IsStartStop(const unsigned char* flags);
    void MakeText();
};
