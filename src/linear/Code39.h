// Code 39 read from the bar and space widths of one scan line, with its optional mod 43
// check character and the full ASCII extension.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeCode39 : public CSymbologyDecoderBase {
public:
    CDecodeCode39();
    ~CDecodeCode39() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_CODE39; }

    // One attempt at offset o with the current limits: 0, 1001, 1002, 1004, 1010 or 1011.
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o);

    int32_t charCount = 0;       // characters read, start and stop included
    int32_t nearMatchCount = 0;  // characters found only by the near-match fallback
    float barLimit = 0;          // a bar at least this wide is wide
    float spaceLimit = 0;        // a space at least this wide is wide

private:
    // Wide flags of the nine strips from pos (mirrored: element k is strip pos + 8 - k).
    void ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, unsigned char* flags) const;
    // The character row at pos, or -1.
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos);
    int MatchNearest(const bdvector<STRIPDESCR>& strips, uint32_t pos, const unsigned char* flags) const;
    bool IsStartStop(const unsigned char* flags, bool mirrored) const;
    // Rewrites the first n message characters through the full ASCII pairs; the rest stay.
    void ConvertFullAscii(uint32_t n);
    void MakeText();

    bdvector<unsigned char> readValues;
    bdvector<unsigned char> convertedText;
};
