// The 2 of 5 family read from the bar and space widths of one scan line: Industrial
// (digits in the bars), IATA (Industrial with other start and stop patterns) and
// Interleaved (one digit in the bars and one in the spaces of each pair).
#pragma once

#include "SymbologyDecoder.h"

class CDecodeIndustrial25 : public CSymbologyDecoderBase {
public:
    CDecodeIndustrial25();
    ~CDecodeIndustrial25() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_INDUSTRIAL2OF5; }
    // Start and stop patterns at strip p, read in strip order or mirrored.
    virtual bool IsStartPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const;
    virtual bool IsStopPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const;
    // Strips of the start pattern with the gap after it, and of the stop pattern.
    virtual uint32_t GetStartLength() const { return 6; }
    virtual uint32_t GetStopLength() const { return 5; }

    // One symbol position: 0, 1001, 1003, 1004 or 1011.
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o);

    int32_t charCount = 0;  // digits read
    float barLimit = 0;
    float spaceLimit = 0;

protected:
    bool Wide(double width) const { return width >= barLimit; }
    bool Narrow(double width) const { return width <= barLimit; }
    bool NarrowSpace(double width) const { return width <= spaceLimit; }

private:
    // Bar flags of the digit at p (its spaces all narrow); false when it does not classify.
    bool ClassifyCharacter(const bdvector<STRIPDESCR>& strips, uint32_t p, unsigned char* flags) const;
    int ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t p) const;
    void MakeText();
};

class CDecodeIata25 : public CDecodeIndustrial25 {
public:
    bool IsStartPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const override;
    bool IsStopPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const override;
    uint32_t GetStartLength() const override { return 4; }
    uint32_t GetStopLength() const override { return 3; }
};

class CDecodeInterleaved25 : public CSymbologyDecoderBase {
public:
    CDecodeInterleaved25();
    ~CDecodeInterleaved25() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_I2OF5; }

    // One symbol position: 0, 1001, 1003, 1004 or 1011.
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o);

    int32_t charCount = 0;  // digits read
    float barLimit = 0;
    float spaceLimit = 0;

private:
    void SetLimits(const bdvector<STRIPDESCR>& strips, uint32_t o);
    void ClassifyPair(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored, unsigned char* flags) const;
    // The two digits of the pair at p, in strip order; false when either does not read.
    bool ReadPair(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored, int& firstDigit,
                  int& secondDigit) const;
    void MakeText();
};
