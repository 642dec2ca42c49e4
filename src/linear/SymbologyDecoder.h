// The 1D symbology decoder interface: one decoder object per symbology reads the bar and
// space widths of one scan line. Also the return codes, the identifier helper and the
// check-digit routines that several symbologies share.
#pragma once

#include <cstdint>

#include "Containers.h"
#include "Result.h"
#include "ScanRecords.h"
#include "Settings.h"

// Return codes of Decode. 0 and 1 are the ordinary answers; the others say why a
// symbol at one offset failed. The owner treats every non-zero value alike.
enum : int {
    SYMBOLOGY_DECODED = 0,
    SYMBOLOGY_NOT_FOUND = 1,
    SYMBOLOGY_NO_START = 1001,      // no start (or start/stop) pattern at the offset
    SYMBOLOGY_BAD_CHARACTER = 1002, // too few strips, a character does not read, no stop
    SYMBOLOGY_BAD_2OF5 = 1003,      // a 2 of 5 character does not read
    SYMBOLOGY_BAD_CHECK = 1004,     // check character wrong
    SYMBOLOGY_NO_START_GUARD = 1005,
    SYMBOLOGY_NO_END_GUARD = 1006,
    SYMBOLOGY_NO_MIDDLE_GUARD = 1007,
    SYMBOLOGY_BAD_PARITY = 1008,    // UPC/EAN parity: reversed scan or no parity row
    SYMBOLOGY_BAD_EXPANSION = 1009, // UPC-E expansion failed
    SYMBOLOGY_BAD_COUNT = 1010,     // element count: end beyond the list, too many strips
    SYMBOLOGY_BAD_LENGTH = 1011,    // message length outside the symbology's limits
};

class CSymbologyDecoderBase {
public:
    CSymbologyDecoderBase();
    virtual ~CSymbologyDecoderBase();

    // Reads one symbol from a list of bar and space widths (bars at even indexes). On 0,
    // message, text and direction hold the symbol and first/last its first and last strip.
    // everyOffset lets start offsets advance by 1 (symbols whose bars lie at odd indexes);
    // the thresholds are the caller's wide/narrow estimates, 0 when it has none.
    virtual int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                       double barThreshold, double spaceThreshold) = 0;
    // The symbology's type bit (its enable bit in typeMask).
    virtual uint32_t GetBarcodeType() = 0;

    // Decoded bytes without symbology identifier.
    bdvector<unsigned char> message;
    // Settings in force; set by the owner before every use, not owned.
    DECODESETTINGS* settings = nullptr;
    // Optional symbology identifier, then the message characters as the options say.
    bdstring text;
    // 1 when the symbol was read in strip order from its start, 0 when met from its far end.
    // Every decoder has one; it is kept here so the owner reads it through the base.
    unsigned char direction = 0;

protected:
    CSymbologyDecoderBase(const CSymbologyDecoderBase&) = delete;
    CSymbologyDecoderBase& operator=(const CSymbologyDecoderBase&) = delete;

    // True when the settings ask for a symbology identifier ahead of the text.
    bool WantsAimPrefix() const { return settings && settings->linearAimPrefix; }
    // Starts the text: empties it and writes the identifier when the settings ask for one.
    void BeginText(const char* identifier);
    // Appends bytes of the message to the text.
    void AppendText(const unsigned char* bytes, uint32_t n);
};

// The second, inert decoder base of the second line-scan localiser.
class CSymbologyDecoderBase_1 {
public:
    virtual ~CSymbologyDecoderBase_1();
    virtual int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                       double barThreshold, double spaceThreshold) = 0;
};

// Holds a message vector and never reads anything.
class CDecodeCode128_1 : public CSymbologyDecoderBase_1 {
public:
    ~CDecodeCode128_1() override;
    int Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
               double barThreshold, double spaceThreshold) override;
    bdvector<unsigned char> message;
};

// The symbol's last strip lies within the list of n strips, with at most four after it.
inline bool EndsNearListEnd(uint32_t lastStrip, uint32_t n) { return lastStrip < n && n - 1 - lastStrip <= 4; }

// Wide (1) or narrow (0) flags of the n elements from pos, bars at even k: a bar is wide
// from barLimit on, a space from spaceLimit on. forward reads the strips upward from pos,
// else downward from pos + n - 1. The caller keeps pos + n within the list.
void ClassifyWideElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, uint32_t n, bool forward, float barLimit,
                          float spaceLimit, unsigned char* flags);

// The sum of all values but the last, mod 43, equals the last. False for an empty list.
bool VerifyMod43(const unsigned char* values, uint32_t n);
// Mod 10 over digit characters, weight 3 on the even positions 0, 2, ... before the last.
bool VerifyMod10(const unsigned char* digits, uint32_t n);
// The same with the weight 3 on the odd positions.
bool VerifyMod10Odd(const unsigned char* digits, uint32_t n);
// Mod 10 with the weight 3 on the digit just before the check digit, alternating leftwards,
// whatever the length (the 2 of 5 family, whose length may be odd or even).
bool VerifyMod10FromCheck(const unsigned char* digits, uint32_t n);
// Check value of digit values: 3 x (values at even positions) + (values at odd positions),
// then (10 - s mod 10) mod 10; 0 for an empty list.
int ComputeMod10(const unsigned char* values, uint32_t n);
// Replaces the list by the n lowest decimal digits of value, most significant first.
void NumberToDigits(bdvector<unsigned char>& list, uint64_t value, uint32_t n);
// Twelve 4-bit values packed into 48 bits, the first in the highest nibble.
uint64_t PackNibbles12(const unsigned char* values);
// Ordering that takes the busiest segment first: true when b's activity is below a's.
bool CompareSegmentActivity(const SEGMENTPARAMS& a, const SEGMENTPARAMS& b);
