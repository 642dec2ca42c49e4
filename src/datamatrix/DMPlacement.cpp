// The ECC 200 module placement: the placement grid of a mapping size, its cache, the
// mirrored reading of a module matrix and the codewords that the modules carry.
#include "DataMatrixDecoder.h"

// Bit number k (1 = most significant, 8 = least) of a codeword as a mask.
static unsigned char BitMask(int k) { return static_cast<unsigned char>(0x80 >> (k - 1)); }

void CDataMatrixPlacement::Init(unsigned char rows_, unsigned char cols_) {
    rows = rows_;
    cols = cols_;
    const uint32_t n = uint32_t(rows) * cols;
    grid.Reserve(n);
    grid.count = n;
    PlaceAll();
}

void CDataMatrixPlacement::PlaceModule(int row, int col, int codeword, int bit) {
    const int nrow = rows, ncol = cols;
    if (row < 0) {
        row += nrow;
        col += 4 - ((nrow + 4) % 8);
    }
    if (col < 0) {
        col += ncol;
        row += 4 - ((ncol + 4) % 8);
    }
    // Only matrices too small for any symbol size wrap outside themselves.
    if (row < 0 || row >= nrow || col < 0 || col >= ncol) return;
    grid[uint32_t(row * ncol + col)] = codeword * 10 + bit;
}

void CDataMatrixPlacement::PlaceUtah(int row, int col, int codeword) {
    PlaceModule(row - 2, col - 2, codeword, 1);
    PlaceModule(row - 2, col - 1, codeword, 2);
    PlaceModule(row - 1, col - 2, codeword, 3);
    PlaceModule(row - 1, col - 1, codeword, 4);
    PlaceModule(row - 1, col, codeword, 5);
    PlaceModule(row, col - 2, codeword, 6);
    PlaceModule(row, col - 1, codeword, 7);
    PlaceModule(row, col, codeword, 8);
}

// The four corner shapes: row and column of bits 1 to 8, a negative value counted back
// from the far end (-1 the last row or column).
static const signed char kCornerShapes[4][8][2] = {
    {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}},
    {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}},
    {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}},
    {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}},
};

void CDataMatrixPlacement::PlaceCorner(int shape, int codeword) {
    const int nrow = rows, ncol = cols;
    for (int bit = 0; bit < 8; ++bit) {
        const int r = kCornerShapes[shape][bit][0], c = kCornerShapes[shape][bit][1];
        PlaceModule(r < 0 ? nrow + r : r, c < 0 ? ncol + c : c, codeword, bit + 1);
    }
}

// The diagonal sweeps of the codeword shape, up-right then down-left, with the four
// corner shapes where the sweep meets them; 0 marks a module not yet placed.
void CDataMatrixPlacement::PlaceAll() {
    const int nrow = rows, ncol = cols;
    for (uint32_t i = 0; i < grid.count; ++i) grid[i] = 0;
    if (nrow == 0 || ncol == 0) return;
    auto unset = [&](int r, int c) { return grid[uint32_t(r * ncol + c)] == 0; };
    int codeword = 1;
    int row = 4, col = 0;
    do {
        if (row == nrow && col == 0) PlaceCorner(0, codeword++);
        if (row == nrow - 2 && col == 0 && ncol % 4) PlaceCorner(1, codeword++);
        if (row == nrow - 2 && col == 0 && ncol % 8 == 4) PlaceCorner(2, codeword++);
        if (row == nrow + 4 && col == 2 && !(ncol % 8)) PlaceCorner(3, codeword++);
        do {
            if (row < nrow && col >= 0 && unset(row, col)) PlaceUtah(row, col, codeword++);
            row -= 2;
            col += 2;
        } while (row >= 0 && col < ncol);
        row += 1;
        col += 3;
        do {
            if (row >= 0 && col < ncol && unset(row, col)) PlaceUtah(row, col, codeword++);
            row += 2;
            col -= 2;
        } while (row < nrow && col >= 0);
        row += 3;
        col += 1;
    } while (row < nrow || col < ncol);
    // The fixed lower-right corner when the sweep leaves it: two foreground modules on
    // its diagonal.
    if (grid[uint32_t(nrow * ncol - 1)] == 0 && nrow >= 2 && ncol >= 2) {
        grid[uint32_t(nrow * ncol - 1)] = 1;
        grid[uint32_t((nrow - 2) * ncol + ncol - 2)] = 1;
    }
}

CDataMatrixPlacement& CDataMatrixDecoder::GetPlacement(unsigned char rows, unsigned char cols) {
    for (uint32_t i = 0; i < placements.count; ++i)
        if (placements[i].rows == rows && placements[i].cols == cols) return placements[i];
    placements.Add(CDataMatrixPlacement());
    CDataMatrixPlacement& entry = placements[placements.count - 1];
    entry.Init(rows, cols);
    return entry;
}

void CDataMatrixDecoder::MirrorModules(const BD_DM_SIZE& size) {
    const uint32_t n = size.mappingRows, m = size.mappingCols;
    if (modules.count < n * m) return;
    bdvector<unsigned char>& out = *byteBuffer2;
    out.Reserve(n * m);
    out.count = n * m;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < m; ++j) out[(m - 1 - j) * n + (n - 1 - i)] = modules[i * m + j];
    for (uint32_t k = 0; k < n * m; ++k) modules[k] = out[k];
}

void CDataMatrixDecoder::ModulesToCodewords(bdvector<unsigned char>& out, const BD_DM_SIZE& size) {
    const uint32_t total = uint32_t(size.dataCodewords) + size.checkCodewords;
    out.Reserve(total);
    out.count = total;
    for (uint32_t i = 0; i < total; ++i) out[i] = 0;
    const CDataMatrixPlacement& placement = GetPlacement(size.mappingRows, size.mappingCols);
    const uint32_t rows = size.mappingRows, cols = size.mappingCols;
    if (modules.count < rows * cols) return;
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < cols; ++j) {
            const int v = placement.grid[i * placement.cols + j];
            if (v <= 1 || modules[i * cols + j] != 1) continue;
            const uint32_t index = uint32_t(v / 10 - 1);
            if (index < total) out[index] = static_cast<unsigned char>(out[index] | BitMask(v % 10));
        }
}
