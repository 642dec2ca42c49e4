// Aztec Code tables and their readers.
#include "AztecTables.h"

#include "AztecCodeDecoder.h"

namespace {

// Two bytes written by one Punct code.
constexpr int16_t Pair(int first, int second) { return static_cast<int16_t>(first << 8 | second); }

// Upper: P/S, space, A-Z, latches to Lower, Mixed, Digit, binary shift.
const int16_t kUpper[32] = {AZTEC_PS, 32, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                            79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, AZTEC_LL, AZTEC_ML, AZTEC_DL, AZTEC_BS};
// Lower: P/S, space, a-z, shift to Upper, latches to Mixed, Digit, binary shift.
const int16_t kLower[32] = {AZTEC_PS, 32, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                            111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, AZTEC_US, AZTEC_ML, AZTEC_DL,
                            AZTEC_BS};
// Mixed: P/S, space, control characters, @ \ ^ _ ` | ~ DEL, latches to Lower, Upper,
// Punct, binary shift.
const int16_t kMixed[32] = {AZTEC_PS, 32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 27,
                            28, 29, 30, 31, 64, 92, 94, 95, 96, 124, 126, 127, AZTEC_LL, AZTEC_UL, AZTEC_PL, AZTEC_BS};
// Punct: FLG(n), CR, the pairs CR LF, ". ", ", ", ": ", punctuation, latch to Upper.
const int16_t kPunct[32] = {AZTEC_FLG, 13, Pair(13, 10), Pair(46, 32), Pair(44, 32), Pair(58, 32), 33, 34,
                            35, 36, 37, 38, 39, 40, 41, 42,
                            43, 44, 45, 46, 47, 58, 59, 60, 61, 62, 63, 91, 93, 123, 125, AZTEC_UL};
// Digit (4-bit codes): P/S, space, 0-9, comma, full stop, latch and shift to Upper.
const int16_t kDigit[16] = {AZTEC_PS, 32, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 44, 46, AZTEC_UL, AZTEC_US};

// Codeword size and field polynomial by the highest layer count that uses them.
struct CodewordField {
    int lastLayer;
    int wordBits;
    int polynomial;
};
const CodewordField kCodewordFields[] = {{2, 6, 0x43}, {8, 8, 0x12D}, {22, 10, 0x409}, {32, 12, 0x1069}};

}  // namespace

int AztecCodeBits(int mode) { return mode == AZTEC_MODE_DIGIT ? 4 : 5; }

int16_t AztecCharacterEntry(int mode, unsigned code) {
    switch (mode) {
        case AZTEC_MODE_UPPER: return kUpper[code & 31];
        case AZTEC_MODE_LOWER: return kLower[code & 31];
        case AZTEC_MODE_MIXED: return kMixed[code & 31];
        case AZTEC_MODE_PUNCT: return kPunct[code & 31];
        default: return kDigit[code & 15];
    }
}

bool AztecCodewordField(int layers, int& wordBits, int& fieldPolynomial) {
    if (layers < 1) return false;
    for (const CodewordField& f : kCodewordFields) {
        if (layers <= f.lastLayer) {
            wordBits = f.wordBits;
            fieldPolynomial = f.polynomial;
            return true;
        }
    }
    return false;
}
