// The ECC 200 module placement of one mapping-matrix size, cached by the decoder.
#pragma once

#include "Containers.h"

// One placement grid: for every module of the mapping matrix, row by row, codeword x 10 +
// bit (codewords from 1 in placement order, bit 1 the most significant, 8 the least), or
// 1 / 0 for the fixed foreground / background modules of the lower-right corner.
class CDataMatrixPlacement {
public:
    unsigned char rows = 0;
    unsigned char cols = 0;
    bdvector<int> grid;

    // Stores the size and builds the grid.
    void Init(unsigned char rows, unsigned char cols);

private:
    void PlaceAll();
    // The standard eight-module codeword shape with its lower-right module at (row, col).
    void PlaceUtah(int row, int col, int codeword);
    // One of the four corner shapes (0 to 3) where the sweep meets a corner.
    void PlaceCorner(int shape, int codeword);
    // One bit, positions outside the matrix wrapped round to the other side.
    void PlaceModule(int row, int col, int codeword, int bit);
};
