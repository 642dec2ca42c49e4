// Reading one candidate size: the symbol transform onto the refined region, the junction
// grid of its data regions, the modules of each data region, and the three threshold
// variants tried in turn.
#include "DataMatrixDecoder.h"

// The codeword counts stay as they are, since turning the symbol changes only its shape: 8 by 18
// becomes 18 by 8.
BD_DM_SIZE CDataMatrixDecoder::TransposedSize(const BD_DM_SIZE& size) {
    BD_DM_SIZE t = size;
    t.rows = size.cols;
    t.cols = size.rows;
    t.mappingRows = size.mappingCols;
    t.mappingCols = size.mappingRows;
    t.regionHeight = size.regionWidth;
    t.regionWidth = size.regionHeight;
    return t;
}

// Square regions are read both ways, a transposed one only mirrored and other rectangles only
// unmirrored. A transposed region is sampled in the swapped size; MirrorModules then exchanges
// rows and columns, so the modules fit the original size again for ModulesToCodewords. On false,
// words holds the last failed attempt.
bool CDataMatrixDecoder::ReadCodewords(bdvector<unsigned char>& words, BD_DM_REGION& region, const BD_DM_SIZE& size,
                                       bool mirrored) {
    if (region.transposed && !mirrored) return false;
    if (!region.square && !region.transposed && mirrored) return false;
    const BD_DM_SIZE working = region.transposed ? TransposedSize(size) : size;
    for (int variant = 0; variant < 3; ++variant) {
        SampleModules(region, working, variant);
        if (mirrored) MirrorModules(working);
        ModulesToCodewords(words, size);
        if (CorrectErrors(words, size)) return true;
    }
    return false;
}

void CDataMatrixDecoder::SampleModules(BD_DM_REGION& region, const BD_DM_SIZE& size, int variant) {
    // Variant 0 has to run first for a region: it builds the junctions that variants 1 and 2 reuse
    // with other thresholds. A mapping height of 28 with regions of 14 gives 2 region rows and 3
    // junction rows.
    if (variant == 0) {
        region.regionRows = static_cast<unsigned char>(size.regionHeight ? size.mappingRows / size.regionHeight : 0);
        region.regionCols = static_cast<unsigned char>(size.regionWidth ? size.mappingCols / size.regionWidth : 0);
        region.junctionRows = static_cast<unsigned char>(region.regionRows + 1);
        region.junctionCols = static_cast<unsigned char>(region.regionCols + 1);
        SetSymbolTransform(region, size);
        BuildJunctionGrid(region, size);
    }
    const uint32_t n = uint32_t(size.mappingRows) * size.mappingCols;
    modules.Reserve(n);
    modules.count = n;
    // SampleDataRegion writes only ones, so leftovers of the previous variant must be cleared
    // here.
    for (uint32_t i = 0; i < n; ++i) modules[i] = 0;
    for (int r = 0; r < region.regionRows; ++r)
        for (int c = 0; c < region.regionCols; ++c) SampleDataRegion(region, r, c, size, variant);
}

void CDataMatrixDecoder::SetSymbolTransform(const BD_DM_REGION& region, const BD_DM_SIZE& size) {
    BD_RPOINT src[4];
    src[1].x = size.cols;
    src[2].x = size.cols;
    src[2].y = size.rows;
    src[3].y = size.rows;
    // The order matches src: upper left, upper right, lower right, lower left. The corner of the L
    // therefore lands at the lower left of the symbol.
    const BD_RPOINT dst[4] = {region.end1, region.farCorner, region.end2, region.corner};
    // A degenerate quadrilateral leaves the coefficients as the mapping left them (all 0
    // for the symbol box): every point then maps far outside and samples as background.
    transform.QuadToQuad(src, dst);
}

// Needs the whole-symbol transform from SetSymbolTransform, which SampleDataRegion later
// overwrites. The four outer junctions take the region's own points and thresholds instead of
// mapped ones, and only they are marked as known here.
void CDataMatrixDecoder::BuildJunctionGrid(BD_DM_REGION& region, const BD_DM_SIZE& size) {
    const uint32_t n = uint32_t(region.junctionRows) * region.junctionCols;
    region.junctions.Reserve(n);
    region.junctions.count = n;
    for (uint32_t i = 0; i < n; ++i) region.junctions[i] = BD_DM_AP_DESCR();
    MapJunctions(region, size);
    if (n == 0) return;
    const int lastRow = region.junctionRows - 1, lastCol = region.junctionCols - 1;
    auto set = [&](int r, int c, BD_RPOINT p, unsigned char threshold) {
        BD_DM_AP_DESCR& j = region.junctions[uint32_t(r * region.junctionCols + c)];
        j.x = p.x;
        j.y = p.y;
        j.threshold = threshold;
        j.known = 1;
    };
    set(0, 0, region.end1, region.clockThreshold1);
    set(0, lastCol, region.farCorner, region.clockThreshold1);
    set(lastRow, 0, region.corner, region.threshold);
    set(lastRow, lastCol, region.end2, region.clockThreshold2);
}

void CDataMatrixDecoder::MapJunctions(BD_DM_REGION& region, const BD_DM_SIZE& size) {
    const int lastRow = region.junctionRows - 1, lastCol = region.junctionCols - 1;
    const unsigned char threshold =
        static_cast<unsigned char>((int(region.clockThreshold1) + int(region.clockThreshold2)) / 2);
    for (int r = 0; r <= lastRow; ++r)
        for (int c = 0; c <= lastCol; ++c) {
            if ((r == 0 || r == lastRow) && (c == 0 || c == lastCol)) continue;
            // Each data region has a border one module wide on every side, hence the 2: regions 14
            // wide put the junctions at 0, 16 and 32.
            double x = double((size.regionWidth + 2) * c), y = double((size.regionHeight + 2) * r);
            transform.TransformPoint(&x, &y);
            BD_DM_AP_DESCR& j = region.junctions[uint32_t(r * region.junctionCols + c)];
            j.x = x;
            j.y = y;
            j.threshold = threshold;
        }
}

// Each data region gets a transform of its own from its four junctions, so a junction's position
// affects only the regions that touch it.
void CDataMatrixDecoder::SampleDataRegion(const BD_DM_REGION& region, int regionRow, int regionCol,
                                          const BD_DM_SIZE& size, int variant) {
    const int H = size.regionHeight, W = size.regionWidth;
    const int cols = region.junctionCols;
    auto junction = [&](int r, int c) -> const BD_DM_AP_DESCR& { return region.junctions[uint32_t(r * cols + c)]; };
    BD_RPOINT box[4], quad[4];
    box[1].x = W + 2;
    box[2].x = W + 2;
    box[2].y = H + 2;
    box[3].y = H + 2;
    const BD_DM_AP_DESCR* corners[4] = {&junction(regionRow, regionCol), &junction(regionRow, regionCol + 1),
                                        &junction(regionRow + 1, regionCol + 1), &junction(regionRow + 1, regionCol)};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i]->x;
        quad[i].y = corners[i]->y;
    }
    transform.QuadToQuad(box, quad);
    // The threshold is the mean of two opposite junctions, then lowered or raised by a quarter:
    // 100 becomes 75 in variant 1 and 125 in variant 2. From 205 up the raised value would pass
    // 255 and no longer fit the unsigned char, hence the cap.
    int t = (int(corners[0]->threshold) + int(corners[2]->threshold)) / 2;
    if (variant == 1) t = int(0.75 * t);
    if (variant == 2) {
        t = int(1.25 * t);
        if (t > 255) t = 255;
    }
    const bool wantLight = !region.darkOnLight;
    for (int i = 1; i <= H; ++i)
        for (int j = 1; j <= W; ++j) {
            // Counting from 1 skips the border module, and the half aims at the centre of the
            // module.
            double x = j + 0.5, y = i + 0.5;
            transform.TransformPoint(&x, &y);
            if (!SampleModule(static_cast<unsigned char>(t), wantLight, x, y, region.moduleSize)) continue;
            // Border modules have no place in the mapping matrix, so regions adjoin: with H = 14
            // the first row of region row 1 is row 14.
            modules[uint32_t((regionRow * H + i - 1) * size.mappingCols + (regionCol * W + j - 1))] = 1;
        }
}
