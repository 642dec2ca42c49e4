// Standard tables of QR Code and Micro QR: symbol parameters, error-correction blocks,
// format information codes and alignment pattern coordinates.
#pragma once

// Versions 1-40 are QR Code; 41-44 stand for Micro QR M1-M4.
enum : int { QR_MAX_VERSION = 40, MICROQR_FIRST_VERSION = 41, MICROQR_LAST_VERSION = 44, QR_VERSION_ROWS = 44 };

// Whether a version stands for a Micro QR symbol.
inline bool IsMicroQrVersion(int version) {
    return version >= MICROQR_FIRST_VERSION && version <= MICROQR_LAST_VERSION;
}
// The version that stands for Micro QR symbol Mm (m = 1-4).
inline int MicroQrVersion(int m) { return MICROQR_FIRST_VERSION + m - 1; }
// The Micro QR symbol number minus 1 (M1 0 ... M4 3) of a Micro QR version.
inline int MicroQrIndex(int version) { return version - MICROQR_FIRST_VERSION; }

// Columns of a symbol parameter row.
enum : int { QRP_SIZE = 0, QRP_TOTAL = 1, QRP_REMAINDER = 2, QRP_EC = 3 };

// Symbol parameters, row version - 1: symbol size, total codewords, remainder bits,
// EC codewords of the whole symbol for the levels L, M, Q, H (0: level absent).
extern const int QR_SYMBOL_PARAMS[QR_VERSION_ROWS][7];

// Error-correction blocks, row version - 1, levels L, M, Q, H: blocks in group 1, in group 2.
extern const unsigned char QR_BLOCK_GROUPS[QR_VERSION_ROWS][4][2];

// QR format information, index = level x 8 + mask (levels L, M, Q, H): 15-bit codes.
extern const unsigned short QR_FORMAT_CODES[32];

// Micro QR format information, index = symbol number x 4 + mask: 15-bit codes.
extern const unsigned short MICROQR_FORMAT_CODES[32];

// Alignment pattern coordinates, row version - 1 (versions 1-40): the second and the
// third coordinate (the first is always 6; 0 where the version has none).
extern const unsigned char QR_ALIGNMENT_COORDS[QR_MAX_VERSION][2];
