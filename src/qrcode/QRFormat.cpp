// QR Code format information, data masks, function patterns and the mirrored reading.
#include "QRCodeDecoder.h"
#include "QRTables.h"

namespace {

// Module bit 0 at (column, row); 0 outside the matrix.
inline unsigned ModuleBit(const bdvector<unsigned char>& modules, int n, int column, int row) {
    if (column < 0 || row < 0 || column >= n || row >= n) return 0;
    // Only bit 0 holds the colour. MarkFunctionPatterns stores 128, whose bit 0 is 0, so the
    // format copies have to be read before the patterns are marked.
    return modules[static_cast<uint32_t>(row * n + column)] & 1u;
}

inline bool MatrixReady(const bdvector<unsigned char>& modules, int n) {
    return n > 0 && modules.count >= static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
}

// Positions (column, row) of the first format copy, most significant bit first.
const unsigned char FORMAT_COPY1[15][2] = {
    {0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
    {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0},
};

}  // namespace

// Keeps the code with the fewest differing bits, the lower index on a tie. QR format codes differ
// from each other in at least 7 bits, so a code within 3 is the only one that near. On failure
// index keeps its value, but *distance is still written, with 4 standing for 4 or more.
bool CQRCodeDecoder::MatchFormatCode(int& index, unsigned bits, const unsigned short* codes, int* distance) {
    int best = 16;
    int bestIndex = -1;
    for (int i = 0; i < 32; ++i) {
        unsigned diff = (bits ^ codes[i]) & 0x7FFFu;
        int d = 0;
        while (diff && d < 4) {  // distances of 4 and more are all equally useless
            d += static_cast<int>(diff & 1u);
            diff >>= 1;
        }
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    if (distance) *distance = best;
    if (bestIndex < 0 || best > 3) return false;
    index = bestIndex;
    return true;
}

bool CQRCodeDecoder::ReadFormatCopy1(int& mask, int& level, int& distance) const {
    const int n = symbolSize;
    if (!MatrixReady(modules, n) || n < 9) return false;
    unsigned bits = 0;
    // The list leaves out (6, 8) and (8, 6), which belong to the timing patterns.
    for (const auto& p : FORMAT_COPY1) bits = (bits << 1) | ModuleBit(modules, n, p[0], p[1]);
    int index = 0;
    if (!MatchFormatCode(index, bits, QR_FORMAT_CODES, &distance)) return false;
    // Index 21, for example, gives mask 5 and level 2.
    mask = index % 8;
    level = index / 8;
    return true;
}

bool CQRCodeDecoder::ReadFormatCopy2(int& mask, int& level, int& distance) const {
    const int n = symbolSize;
    if (!MatrixReady(modules, n) || n < 9) return false;
    unsigned bits = 0;
    // Seven bits go up column 8 from the last row, then eight go right along row 8. With n = 21
    // these are rows 20 to 14 and columns 13 to 20.
    for (int k = 1; k <= 7; ++k) bits = (bits << 1) | ModuleBit(modules, n, 8, n - k);
    for (int c = n - 8; c <= n - 1; ++c) bits = (bits << 1) | ModuleBit(modules, n, c, 8);
    int index = 0;
    if (!MatchFormatCode(index, bits, QR_FORMAT_CODES, &distance)) return false;
    mask = index % 8;
    level = index / 8;
    return true;
}

bool CQRCodeDecoder::ReadFormatInfo() {
    int mask1 = 0, level1 = 0, distance1 = 16;
    int mask2 = 0, level2 = 0, distance2 = 16;
    const bool ok1 = ReadFormatCopy1(mask1, level1, distance1);
    const bool ok2 = ReadFormatCopy2(mask2, level2, distance2);
    if (!ok1 && !ok2) return false;
    // A tie goes to the second copy; the first wins only with a smaller distance or when the
    // second found no code.
    if (ok2 && (!ok1 || distance2 <= distance1)) {
        maskPattern = static_cast<unsigned char>(mask2);
        ecLevel = level2;
    } else {
        maskPattern = static_cast<unsigned char>(mask1);
        ecLevel = level1;
    }
    return true;
}

// i is the row and j the column. Condition 5 holds where i * j is a multiple of 6; condition 6
// also holds at i = j = 1, where 1 + 1 is even.
bool CQRCodeDecoder::MaskCondition(int condition, int i, int j) {
    switch (condition) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
        default: return false;
    }
}

// Flipping bit 0 twice restores it, so the same call masks and unmasks. It also flips modules of
// the format information, which must therefore be read first.
void CQRCodeDecoder::ApplyMask(int condition) {
    const int n = symbolSize;
    if (!MatrixReady(modules, n)) return;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (MaskCondition(condition, i, j)) modules[static_cast<uint32_t>(i * n + j)] ^= 1u;
}

void CQRCodeDecoder::RemoveMask() { ApplyMask(maskPattern); }

void CQRCodeDecoder::MarkFunctionPatterns() {
    const int n = symbolSize;
    if (!MatrixReady(modules, n)) return;
    // Marks the rectangle of columns c0..c1 and rows r0..r1, cut to the matrix.
    auto mark = [&](int c0, int c1, int r0, int r1) {
        if (c0 < 0) c0 = 0;
        if (r0 < 0) r0 = 0;
        if (c1 > n - 1) c1 = n - 1;
        if (r1 > n - 1) r1 = n - 1;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) modules[static_cast<uint32_t>(r * n + c)] = 128;
    };
    // Finders with separators and format information, and the dark module.
    mark(0, 8, 0, 8);
    mark(0, 8, n - 8, n - 1);
    mark(n - 8, n - 1, 0, 8);
    // Timing patterns.
    if (n > 17) {
        // The finder blocks already cover 0 to 8 and n - 8 onwards; with n = 21 this leaves 9 to
        // 12.
        mark(6, 6, 9, n - 9);
        mark(9, n - 9, 6, 6);
    }
    // Version 1 has a grid entry at (14, 14) too, but it is a computed sampling point and not a
    // pattern; marking around it would wipe data modules.
    if (version <= 1) return;
    // Alignment patterns at every grid point but the three at the finders.
    const uint32_t g = gridCount;
    for (uint32_t l = 0; l < g; ++l) {
        for (uint32_t k = 0; k < g; ++k) {
            if ((k == 0 && l == 0) || (k == g - 1 && l == 0) || (k == 0 && l == g - 1)) continue;
            const uint32_t at = l * g + k;
            if (at >= grid.count) continue;
            const QRCODE_AP_DESCR& e = grid[at];
            mark(e.column - 2, e.column + 2, e.row - 2, e.row + 2);
        }
    }
    // Version information blocks.
    if (version >= 7) {
        mark(0, 5, n - 11, n - 9);
        mark(n - 11, n - 9, 0, 5);
    }
}

void CQRCodeDecoder::TransposeModules() {
    const int n = symbolSize;
    if (!MatrixReady(modules, n)) return;
    for (int r = 0; r < n; ++r) {
        // Starting right of the diagonal swaps each pair once; starting at column 0 would swap
        // every pair back. Whole bytes move, so marks of 128 move with their modules.
        for (int c = r + 1; c < n; ++c) {
            unsigned char& a = modules[static_cast<uint32_t>(r * n + c)];
            unsigned char& b = modules[static_cast<uint32_t>(c * n + r)];
            unsigned char t = a;
            a = b;
            b = t;
        }
    }
}
