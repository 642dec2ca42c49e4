// UPC-A, EAN-13, EAN-8 and UPC-E read from the bar and space widths of one scan line.
// CDecodeUPCA holds the shared walk (offsets, guards, digit measuring, halves); the
// others replace the steps that differ.
#pragma once

#include "SymbologyDecoder.h"

class CDecodeUPCA : public CSymbologyDecoderBase {
public:
    CDecodeUPCA();
    ~CDecodeUPCA() override;

    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    uint32_t GetBarcodeType() override { return TYPE_UPCA; }

    // One symbol position: 0 or a failure code (1002, 1004-1009).
    virtual int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t offset);
    // Append the digits of one half to message in the current direction.
    virtual int DecodeLeftHalf();
    virtual int DecodeRightHalf();
    virtual void MakeText();
    virtual bool VerifyCheckDigit();

    double moduleLimits[5] = {0, 0, 0, 0, 0};  // (k + 0.5) x S / 7, k = 1..5, of the digit measured
    int32_t digitsPerHalf = 6;
    int32_t symbolStrips = 59;

protected:
    // Width of strip k of the symbol at the current offset, in the current direction.
    double Width(uint32_t k) const;
    // The first pattern row whose T1, T2 equal the quantised sums, or -1.
    static int FindDigitPattern(int t1, int t2);
    // A left-half (or UPC-E) digit at symbol strips a..a+3: digit and set (1 = A, 0 = B).
    int ReadLeftDigit(uint32_t a, int& digit, int& setA);
    // The six digits of a left half (or of UPC-E) from symbol strip 3 on, appended to the
    // message, and the set of each into parity (1 = A, 0 = B). 0 or the digit's failure code.
    int ReadSixLeftDigits(unsigned char* parity);
    // A right-half digit (set C) at symbol strips a..a+3.
    int ReadRightDigit(uint32_t a, int& digit);
    // True when the pair of widths measures two modules of a digit of width S.
    bool IsTwoModules(double pair, double digitWidth);
    // Sum of the four strip widths of the digit at symbol strips a..a+3.
    double DigitWidth(uint32_t a) const;
    bool CheckStartGuard();
    bool CheckEndGuard();
    bool CheckMiddleGuard();

    const bdvector<STRIPDESCR>* strips_ = nullptr;
    uint32_t offset_ = 0;

private:
    // Quantises an edge sum to 2..5 modules of the digit; 0 when outside 1.5..5.5.
    int Quantise(double t, double digitWidth);
};

class CDecodeEAN13 : public CDecodeUPCA {
public:
    uint32_t GetBarcodeType() override { return TYPE_EAN13; }
    int DecodeLeftHalf() override;
    bool VerifyCheckDigit() override;
};

class CDecodeEAN8 : public CDecodeUPCA {
public:
    CDecodeEAN8();
    uint32_t GetBarcodeType() override { return TYPE_EAN8; }
    void MakeText() override;
};

class CDecodeUPCE : public CDecodeUPCA {
public:
    CDecodeUPCE();
    uint32_t GetBarcodeType() override { return TYPE_UPCE; }
    int DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t offset) override;
    int DecodeLeftHalf() override;
    bool VerifyCheckDigit() override;

    unsigned char parityCheckDigit = '0';
    bdvector<unsigned char> upcaDigits;  // the 12-digit UPC-A expansion

    // Builds upcaDigits from number system 0, the six digits and parityCheckDigit.
    bool ExpandToUpca(const unsigned char* six);

private:
    // The walk of one symbol position in the current direction.
    int DecodeInDirection();
    bool CheckStartGuardUpce();
    bool CheckEndGuardUpce();
};
