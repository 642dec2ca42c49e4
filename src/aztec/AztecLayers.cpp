// Aztec layer reading: the layers of a symbol, the matrix geometry of full-range symbols
// with a reference grid, the walk of the layers through the module matrix and the marks
// of the modules that carry no data.
#include "AztecCodeDecoder.h"

namespace {

// Core square plus mode ring of a full-range symbol: the side the first layer surrounds.
const int kFullCoreSide = 15;
// Reference-grid lines are this many modules apart.
const int kGridSpacing = 16;
// Full-range symbols above this many layers are read through the module matrix.
const int kLayersByTransform = 4;

}  // namespace

void CAztecCodeDecoder::ReadCompactLayers(CBitArray& layerBits) {
    for (int i = 0; i < layers; ++i) {
        const double corner = -2.0 * (i + 1);
        ReadLayerByTransform(layerBits, corner, corner, 4 * i + 11, modeTransform, false);
    }
}

bool CAztecCodeDecoder::ReadFullLayers(CBitArray& layerBits) {
    if (layers <= kLayersByTransform) {
        for (int i = 0; i < layers; ++i) {
            const double corner = -2.0 * (i + 1);
            ReadLayerByTransform(layerBits, corner, corner, 4 * i + 15, modeTransform, true);
        }
        return true;
    }
    SetMatrixGeometry();
    FindReferenceGrid();
    SampleModuleMatrix();
    return ReadMatrixLayers(layerBits);
}

void CAztecCodeDecoder::SetMatrixGeometry() {
    const int b = 2 * layers + 7;
    const int c = ((b + b / 16) / 16) % 16;
    gridLines = static_cast<unsigned char>(2 * c + 1);
    matrixSize = static_cast<unsigned char>(4 * layers + 2 * c + 15);
}

bool CAztecCodeDecoder::ReadMatrixLayers(CBitArray& layerBits) {
    int side = kFullCoreSide;
    for (int i = 0; i < layers; ++i)
        if (!ReadLayerFromMatrix(layerBits, side)) return false;
    return true;
}

void CAztecCodeDecoder::MarkNonDataModules() {
    const int s = matrixSize;
    if (moduleMatrix->count < static_cast<uint32_t>(s * s)) return;
    unsigned char* m = moduleMatrix->data;
    const int k = s / 2;
    auto markLine = [m, s](int line) {
        for (int i = 0; i < s; ++i) {
            m[line * s + i] = AZTEC_MODULE_NODATA;
            m[i * s + line] = AZTEC_MODULE_NODATA;
        }
    };
    for (int line = k; line > 0; line -= kGridSpacing) markLine(line);
    for (int line = k + kGridSpacing; line < s; line += kGridSpacing) markLine(line);
    const int from = k - 7 < 0 ? 0 : k - 7;
    const int to = k + 7 >= s ? s - 1 : k + 7;
    for (int r = from; r <= to; ++r)
        for (int c = from; c <= to; ++c) m[r * s + c] = AZTEC_MODULE_NODATA;
}

namespace {

// One arm of a layer in the module matrix: the inner modules lie along a line (a row for
// the top and bottom arms, a column for the others), the outer ones one step outward,
// or two steps where the first outer one is a grid module.
struct ArmWalk {
    const unsigned char* m;
    int size;
    int line;      // the inner row or column
    int outward;   // -1 or +1: where the outer modules lie
    bool alongRow; // the arm runs along a row (top, bottom)

    bool Inside(int i) const { return i >= 0 && i < size; }
    unsigned char At(int lineIndex, int i) const {
        return alongRow ? m[lineIndex * size + i] : m[i * size + lineIndex];
    }
    // True when position i carries data; reads its two bits. False for a grid position.
    bool Read(CBitArray& bits, int i, bool& ok) const {
        ok = Inside(i) && Inside(line);
        if (!ok) return false;
        const unsigned char inner = At(line, i);
        if (inner == AZTEC_MODULE_NODATA) return false;
        int outerLine = line + outward;
        if (Inside(outerLine) && At(outerLine, i) == AZTEC_MODULE_NODATA) outerLine += outward;
        ok = Inside(outerLine);
        if (!ok) return false;
        bits.AppendBits(inner & 1, 1);
        bits.AppendBits(At(outerLine, i) & 1, 1);
        return true;
    }
    // Walks from position `from` by `step`, reading every data position, and ends with the
    // second data position beyond `limit` (past it in the walking direction); first and
    // last receive those two. False when the walk leaves the matrix.
    bool WalkPast(CBitArray& bits, int from, int step, int limit, int& first, int& last) const {
        int beyond = 0;
        for (int i = from;; i += step) {
            bool ok = true;
            const bool counted = Read(bits, i, ok);
            if (!ok) return false;
            if (!counted || (i - limit) * step <= 0) continue;
            if (++beyond == 1) {
                first = i;
            } else {
                last = i;
                return true;
            }
        }
    }
};

}  // namespace

bool CAztecCodeDecoder::ReadLayerFromMatrix(CBitArray& layerBits, int& side) {
    const int s = matrixSize;
    if (s <= 0 || moduleMatrix->count < static_cast<uint32_t>(s * s)) return false;
    const unsigned char* m = moduleMatrix->data;
    const int k = s / 2;
    const int a = side / 2;

    // Top arm, left to right; its inner row steps over a grid row.
    const int rt = a % kGridSpacing == kGridSpacing - 1 ? k - a - 2 : k - a - 1;
    int cr = 0, ce = 0;
    if (!ArmWalk{m, s, rt, -1, true}.WalkPast(layerBits, k - a, 1, k + a, cr, ce)) return false;
    // Right arm, top to bottom.
    int rb = 0, rowEnd = 0;
    if (!ArmWalk{m, s, cr, 1, false}.WalkPast(layerBits, rt + 1, 1, k + a, rb, rowEnd)) return false;
    // Bottom arm, right to left.
    int cl = 0, columnEnd = 0;
    if (!ArmWalk{m, s, rb, 1, true}.WalkPast(layerBits, k + a, -1, k - a, cl, columnEnd)) return false;
    // Left arm, bottom to top, up to the top arm's outer reach.
    const ArmWalk left{m, s, cl, -1, false};
    for (int r = k + a; r >= k - (ce - k); --r) {
        bool ok = true;
        left.Read(layerBits, r, ok);
        if (!ok) return false;
    }
    side = 2 * (ce - k) + 1;
    return true;
}
