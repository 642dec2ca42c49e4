// Aztec Code tables: the character codes of the five modes and the codeword size and
// Galois field of each layer count.
#pragma once

#include <cstdint>

// Controls in the character tables (every other entry is one byte, or two bytes as
// first << 8 | second).
enum : int16_t {
    AZTEC_PS = -1,   // shift to Punct
    AZTEC_US = -2,   // shift to Upper
    AZTEC_LL = -3,   // latch to Lower
    AZTEC_ML = -4,   // latch to Mixed
    AZTEC_UL = -5,   // latch to Upper
    AZTEC_PL = -6,   // latch to Punct
    AZTEC_DL = -7,   // latch to Digit
    AZTEC_BS = -8,   // binary shift
    AZTEC_FLG = -9,  // FLG(n)
};

// The entry of code in mode (AZTEC_MODE_UPPER .. AZTEC_MODE_DIGIT); codes are 5 bits,
// 4 bits in Digit.
int16_t AztecCharacterEntry(int mode, unsigned code);
// Bits per code of the mode: 5, or 4 in Digit.
int AztecCodeBits(int mode);

// Codeword size in bits and field polynomial for a layer count 1..32; false otherwise.
bool AztecCodewordField(int layers, int& wordBits, int& fieldPolynomial);
