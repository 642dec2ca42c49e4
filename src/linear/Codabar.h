// Codabar read from the bar and space widths of one scan line.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeCodabar : public CSymbologyDecoderBase {
public:
    CDecodeCodabar();
    ~CDecodeCodabar() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_CODABAR; }

    // One symbol position: 0, 1001, 1002 or 1011.
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o);

    char startChar = 0;     // start character A-D as printed (left end in reading order)
    char stopChar = 0;      // stop character A-D
    int32_t charCount = 0;  // characters read, start and stop included
    float barLimit = 0;     // a bar at least this wide is wide
    float spaceLimit = 0;   // a space at least this wide is wide

private:
    void ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, unsigned char* flags) const;
    // The first character row equal to the flags at pos, or -1.
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos) const;
    // A start/stop character at o in either direction: sets direction and its letter.
    bool MatchStartStop(const unsigned char* flags);
    void MakeText();
};
