// Aztec layer reading: the layers of a symbol sampled through the core transform, the
// matrix geometry of full-range symbols with a reference grid, the module matrix sampled
// cell by cell, its walk of the layers and the marks of the modules that carry no data.
#include "AztecCodeDecoder.h"
#include "ProjectiveTransform.h"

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

void CAztecCodeDecoder::ReadLayerByTransform(CBitArray& layerBits, double x0, double y0, int side,
                                             const CPerspectiveTransform& transform, bool skipCentre) {
    const int half = side / 2;
    const double a = side;
    const unsigned char threshold = ModuleThreshold();
    auto append = [&](double x, double y) {
        transform.TransformPoint(&x, &y);
        const bool on = SampleModule(threshold, darkPolarity != 0, x, y, moduleEstimate);
        layerBits.AppendBits(on ? 1 : 0, 1);
    };
    // Clockwise arms, each position inner module first, then outer.
    for (int t = 0; t <= side + 1; ++t) {
        if (skipCentre && t == half) continue;
        append(x0 + 0.5 + t, y0 - 0.5);
        append(x0 + 0.5 + t, y0 - 1.5);
    }
    for (int t = 0; t <= side + 1; ++t) {
        if (skipCentre && t == half) continue;
        append(x0 + a + 0.5, y0 + 0.5 + t);
        append(x0 + a + 1.5, y0 + 0.5 + t);
    }
    for (int t = 0; t <= side + 1; ++t) {
        if (skipCentre && t == half) continue;
        append(x0 + a - 0.5 - t, y0 + a + 0.5);
        append(x0 + a - 0.5 - t, y0 + a + 1.5);
    }
    for (int t = 0; t <= side + 1; ++t) {
        if (skipCentre && t == half) continue;
        append(x0 - 0.5, y0 + a - 0.5 - t);
        append(x0 - 1.5, y0 + a - 0.5 - t);
    }
}

void CAztecCodeDecoder::SampleModuleMatrix() {
    const uint32_t size = uint32_t(matrixSize) * matrixSize;
    moduleMatrix->Reserve(size);
    moduleMatrix->count = size;
    for (uint32_t i = 0; i < size; ++i) moduleMatrix->data[i] = AZTEC_MODULE_LIGHT;
    MarkNonDataModules();
    const int g = gridLines;
    if (g < 2 || gridPoints.count < uint32_t(g * g)) return;
    for (int r = 0; r + 1 < g; ++r)
        for (int c = 0; c + 1 < g; ++c) {
            CPerspectiveTransform cellMap;
            GridCellMap(cellMap, r, c);
            SampleGridCell(r, c, cellMap);
        }
}

void CAztecCodeDecoder::SampleGridCell(int r, int c, const CPerspectiveTransform& cellMap) {
    const int s = matrixSize, g = gridLines;
    const int margin = s / 2 - 16 * ((g - 1) / 2);
    const int row0 = margin + 16 * r, col0 = margin + 16 * c;
    const AZTECCODE_ALIGN_POINT& topLeft = GridPoint(r, c);
    const AZTECCODE_ALIGN_POINT& bottomRight = GridPoint(r + 1, c + 1);
    const unsigned char threshold = (unsigned char)((bottomRight.greyThreshold + topLeft.greyThreshold) / 2);
    const double u = (topLeft.moduleSize1 + topLeft.moduleSize2) / 2;
    // Samples cell module (x, y) into the matrix unless it is out of the matrix or marked.
    auto sample = [&](int x, int y) {
        const int row = row0 + y, column = col0 + x;
        if (row < 0 || column < 0 || row >= s || column >= s) return;
        unsigned char& entry = moduleMatrix->data[uint32_t(row) * uint32_t(s) + uint32_t(column)];
        if (entry == AZTEC_MODULE_NODATA) return;
        double px = x, py = y;
        cellMap.TransformPoint(&px, &py);
        entry = SampleModule(threshold, darkPolarity != 0, px, py, u) ? AZTEC_MODULE_DARK : AZTEC_MODULE_LIGHT;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) sample(x, y);
    const bool left = c == 0, right = c == g - 2, top = r == 0, bottom = r == g - 2;
    // The margin beyond the outermost grid lines belongs to the border cells.
    for (int y = 1; y <= 15; ++y)
        for (int d = 1; d <= margin; ++d) {
            if (left) sample(-d, y);
            if (right) sample(16 + d, y);
        }
    for (int x = 1; x <= 15; ++x)
        for (int d = 1; d <= margin; ++d) {
            if (top) sample(x, -d);
            if (bottom) sample(x, 16 + d);
        }
    // Corner cells: the corner block and the symbol corner.
    if ((left || right) && (top || bottom)) {
        for (int dy = 1; dy <= margin; ++dy)
            for (int dx = 1; dx <= margin; ++dx) sample(left ? -dx : 16 + dx, top ? -dy : 16 + dy);
    }
    const double nearEdge = -margin - 0.5, farEdge = margin + 16.5;
    auto corner = [&](int index, double x, double y) { symbolCorners[index] = MapPoint(cellMap, x, y); };
    if (top && left) corner(0, nearEdge, nearEdge);
    if (top && right) corner(1, farEdge, nearEdge);
    if (bottom && right) corner(2, farEdge, farEdge);
    if (bottom && left) corner(3, nearEdge, farEdge);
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
