// The Data Matrix ECC 200 symbol size table, read by the clock-side size estimate and by
// the reading of a symbol.
#pragma once

#include <cstdint>

#include "DmRegion.h"

// One symbol size (fields in this order, the last byte reserved and 0).
struct BD_DM_SIZE {
    BD_DM_FORMAT format;          // the row's own index
    unsigned char rows;           // symbol size in modules, finder and clock sides included
    unsigned char cols;
    unsigned char mappingRows;    // all data regions without their borders
    unsigned char mappingCols;
    uint16_t dataCodewords;       // of the whole symbol
    uint16_t checkCodewords;
    unsigned char regionHeight;   // one data region without its border
    unsigned char regionWidth;
    unsigned char blocks;         // interleaved Reed-Solomon blocks
    unsigned char reserved;
};

// Rows 0-23 are the square sizes (10 x 10 to 144 x 144), rows 24-29 the rectangular
// ones (8 x 18 to 16 x 48, rows the smaller dimension).
enum : int {
    DM_SIZE_COUNT = 30,
    DM_FIRST_SQUARE = 0,
    DM_LAST_SQUARE = 23,
    DM_FIRST_RECTANGLE = 24,
    DM_LAST_RECTANGLE = 29,
};

// The 30 ECC 200 symbol sizes.
extern const BD_DM_SIZE DM_SIZE_TABLE[DM_SIZE_COUNT];
