// QR Code module sampling: a perspective transform per cell of four neighbouring grid
// points, and the four border strips outside the outermost grid lines, extrapolated from
// the single cell (versions 1-6) or stepped along the border grid lines (versions 7-40).
#include <cmath>
#include <cstring>

#include "QRCodeDecoder.h"

namespace {

// Turns a located grid and the image into the on/off values in modules. SampleModules starts a
// pass, and SampleAllModules does the cells first, then the left, top, right and bottom borders.
// Grey values end in SetSampledModule, which compares them with sampleLevel, set beforehand for
// the current cell or strip. Variant 0 also keeps the grey values and levels, so that a later
// variant can be thresholded without reading the image again. The order matters: the cells write
// module sizes that the borders step by, and below version 7 the strips reuse the transform the
// cell left behind.
enum { STRIP_LEFT = 0, STRIP_TOP = 1, STRIP_RIGHT = 2, STRIP_BOTTOM = 3 };

}  // namespace

bool CQRCodeDecoder::SampleModule(unsigned char level, double x, double y) const {
    return CDecoderBase::SampleModule(level, finderPolarity == 1, x, y, meanModule);
}

// Variant 1 raises the level by a fifth and variant 2 lowers it by a fifth: 100 gives 120 and 80.
// Level 220 would give 264, which a byte would wrap to 8, so the raised level is held at 255.
unsigned char CQRCodeDecoder::ThresholdVariant(int level, int variant) {
    if (variant == 1) {
        const int raised = int(level * 1.2);
        return (unsigned char)(raised > 255 ? 255 : raised);
    }
    if (variant == 2) return (unsigned char)int(level * 0.8);
    return (unsigned char)level;
}

void CQRCodeDecoder::SetModule(int column, int row, bool on) {
    // Row and column are checked separately because a column one past the end would still give a
    // valid index, that of a module in the next row.
    if (column < 0 || row < 0 || column >= symbolSize || row >= symbolSize) return;
    modules[uint32_t(row * symbolSize + column)] = on ? 1 : 0;
}

void CQRCodeDecoder::SetSampledModule(int column, int row, int grey) {
    // A grey value below 0 stands for a failed read and leaves the module off in either polarity.
    // A value equal to the level counts as light: at level 100, grey 100 is on for polarity 1 and
    // off otherwise.
    const bool on = grey >= 0 && (finderPolarity == 1 ? grey >= sampleLevel : grey < sampleLevel);
    SetModule(column, row, on);
    // The bounds are tested again because SetModule does not report that it dropped a position.
    if (samplesKept != QRSAMPLES_KEEPING || column < 0 || row < 0 || column >= symbolSize || row >= symbolSize)
        return;
    const uint32_t i = uint32_t(row * symbolSize + column);
    sampledGrey[i] = short(grey);
    sampledLevel[i] = sampleLevel;
}

void CQRCodeDecoder::ThresholdKeptSamples(int variant) {
    const bool wantLight = finderPolarity == 1;
    for (uint32_t i = 0; i < modules.count; ++i) {
        const int grey = sampledGrey[i];
        // The kept levels come from variant 0, which leaves them unchanged, so applying the
        // variant here gives what a fresh pass would. The test below must stay the same as the one
        // in SetSampledModule.
        const unsigned char level = ThresholdVariant(sampledLevel[i], variant);
        modules[i] = grey >= 0 && (wantLight ? grey >= level : grey < level) ? 1 : 0;
    }
}

bool CQRCodeDecoder::SampleModules(int variant) {
    const int size = symbolSize, n = gridCount;
    if (size <= 0 || n < 2 || grid.count < uint32_t(n * n)) return false;
    modules.Reserve(uint32_t(size * size));
    modules.count = uint32_t(size * size);
    // The count check keeps samples taken for another symbol size from being used.
    if (samplesKept == QRSAMPLES_KEPT && sampledGrey.count == modules.count) {
        ThresholdKeptSamples(variant);
        return samplesComplete != 0;
    }
    // The blocks outside both outer grid lines at the top left, top right and bottom left are
    // reached by no strip, so they stay off.
    std::memset(modules.data, 0, modules.count);
    // Only the measured threshold is kept: the variants are taken from it.
    const bool keep = variant == 0;
    if (keep) {
        sampledGrey.Reserve(modules.count);
        sampledGrey.count = modules.count;
        for (uint32_t i = 0; i < modules.count; ++i) sampledGrey[i] = -1;  // not sampled: off
        sampledLevel.Reserve(modules.count);
        sampledLevel.count = modules.count;
        std::memset(sampledLevel.data, 0, modules.count);
        // This must be set before sampling, since SetSampledModule stores nothing in any other
        // state.
        samplesKept = QRSAMPLES_KEEPING;
    }
    const bool complete = SampleAllModules(variant);
    if (keep) {
        // Samples count as kept even when a cell failed; samplesComplete carries that result to
        // the later variants.
        samplesKept = QRSAMPLES_KEPT;
        samplesComplete = complete ? 1 : 0;
    }
    return complete;
}

bool CQRCodeDecoder::SampleAllModules(int variant) {
    // Each cell's module sizes are written before the cell is sampled.
    const int n = gridCount;

    for (int l = 1; l < n; ++l) {
        for (int k = 0; k + 1 < n; ++k) {
            QRCODE_AP_DESCR& tl = GridEntry(k, l - 1);
            QRCODE_AP_DESCR& tr = GridEntry(k + 1, l - 1);
            QRCODE_AP_DESCR& bl = GridEntry(k, l);
            QRCODE_AP_DESCR& br = GridEntry(k + 1, l);
            // Pixels per module along each side of the cell: grid points 100 pixels and 20 modules
            // apart give 5. Neighbouring grid points must differ in column and row for the
            // division to make sense.
            tr.moduleSizeH = PointDistance(tl.position, tr.position) / (tr.column - tl.column);
            bl.moduleSizeV = PointDistance(tl.position, bl.position) / (bl.row - tl.row);
            br.moduleSizeH = PointDistance(bl.position, br.position) / (br.column - bl.column);
            br.moduleSizeV = PointDistance(tr.position, br.position) / (br.row - tr.row);
            // A cell without a usable transform ends the pass, so the later cells and all four
            // borders stay off.
            if (!SampleGridCell(tl, bl, tr, br, variant)) return false;
        }
    }
    SampleLeftBorder(variant);
    SampleTopBorder(variant);
    SampleRightBorder(variant);
    SampleBottomBorder(variant);
    return true;
}

void CQRCodeDecoder::SampleBlockByTransform(int originColumn, int originRow, int rowFrom, int rowTo, int columnFrom,
                                            int columnTo) {
    for (int i = rowFrom; i < rowTo; ++i) {
        for (int j = columnFrom; j < columnTo; ++j) {
            // Whole numbers are module centres counted from the origin module. Negative values and
            // values past the cell extend its transform outward, which is how the strips of
            // versions 1-6 are read.
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetSampledModule(originColumn + j, originRow + i, SampleModuleGrey(x, y, meanModule));
        }
    }
}

bool CQRCodeDecoder::SampleGridCell(const QRCODE_AP_DESCR& tl, const QRCODE_AP_DESCR& bl, const QRCODE_AP_DESCR& tr,
                                    const QRCODE_AP_DESCR& br, int variant) {
    const int dc = tr.column - tl.column, dr = bl.row - tl.row;
    BD_RPOINT src[4], dst[4];
    // Both quads go round the cell in the same order, tl, tr, br, bl; changing only one of them
    // would twist the mapping.
    src[0].x = 0, src[0].y = 0;
    src[1].x = dc, src[1].y = 0;
    src[2].x = dc, src[2].y = dr;
    src[3].x = 0, src[3].y = dr;
    dst[0] = tl.position;
    dst[1] = tr.position;
    dst[2] = br.position;
    dst[3] = bl.position;
    if (!transform.QuadToQuad(src, dst)) return false;
    // One level serves the whole cell, the mean of its two left grid points: 90 and 110 give 100.
    sampleLevel = ThresholdVariant((tl.level + bl.level) / 2, variant);
    // The ends are exclusive, so modules on the right and lower grid lines fall to the next cell
    // or, at the edge, to the right and bottom strips.
    SampleBlockByTransform(tl.column, tl.row, 0, dr, 0, dc);
    return true;
}

// ---- Versions 1-6: the strips extrapolated from the one cell, (0, 0) at grid point (6, 6).

void CQRCodeDecoder::SampleLeftStripByTransform(int variant) {
    const int s = gridStep;
    if (s == 0) return;
    sampleLevel = ThresholdVariant((GridEntry(0, 0).level + GridEntry(0, 1).level) / 2, variant);
    // Columns -6 to -1 from column 6 are the symbol's columns 0 to 5.
    SampleBlockByTransform(6, 6, 0, s, -6, 0);
}

void CQRCodeDecoder::SampleTopStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(0, 0).level + GridEntry(1, 0).level) / 2, variant);
    SampleBlockByTransform(6, 6, -6, 0, 0, s);
}

void CQRCodeDecoder::SampleRightStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(1, 0).level + GridEntry(1, 1).level) / 2, variant);
    // The strip starts on the right grid line itself, which the cell leaves out. With s = 8 it
    // covers columns 14 to 20 of a symbol 21 modules wide.
    SampleBlockByTransform(6, 6, 0, s, s, s + 7);
}

void CQRCodeDecoder::SampleBottomStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(0, 1).level + GridEntry(1, 1).level) / 2, variant);
    // Running to s + 7 across as well covers the bottom right corner, where the right strip stops
    // short.
    SampleBlockByTransform(6, 6, s, s + 7, 0, s + 7);
    // The symbol's outer corner, refused when the mapping throws it far off.
    double x = s + 6.5, y = s + 6.5;
    transform.TransformPoint(&x, &y);
    const double w = image->width, h = image->height;
    // The extra half module leads from the last module's centre to its outer edge. A point more
    // than one image size outside is ignored, and fourthCorner keeps its value.
    if (std::isfinite(x) && std::isfinite(y) && x > -w && x < 2 * w && y > -h && y < 2 * h) {
        fourthCorner.x = x;
        fourthCorner.y = y;
    }
}

// ---- Versions 7-40: the strips stepped along the outermost grid lines.

void CQRCodeDecoder::SampleLeftBorder(int variant) {
    if (version < 7) {
        SampleLeftStripByTransform(variant);
        return;
    }
    for (int l = 0; l + 1 < gridCount; ++l) {
        const QRCODE_AP_DESCR &a = GridEntry(0, l), &b = GridEntry(0, l + 1);
        SampleBorderSegment(STRIP_LEFT, a, b, b.row - a.row, false, variant);
    }
}

void CQRCodeDecoder::SampleTopBorder(int variant) {
    if (version < 7) {
        SampleTopStripByTransform(variant);
        return;
    }
    for (int l = 0; l + 1 < gridCount; ++l) {
        const QRCODE_AP_DESCR &a = GridEntry(l, 0), &b = GridEntry(l + 1, 0);
        SampleBorderSegment(STRIP_TOP, a, b, b.column - a.column, false, variant);
    }
}

void CQRCodeDecoder::SampleRightBorder(int variant) {
    if (version < 7) {
        SampleRightStripByTransform(variant);
        return;
    }
    const int n = gridCount;
    for (int l = 0; l + 1 < n; ++l) {
        const QRCODE_AP_DESCR &a = GridEntry(n - 1, l), &b = GridEntry(n - 1, l + 1);
        // The last segment runs on to the bottom edge, so the bottom right corner is sampled here
        // and not by the bottom border. With a.row 22 and gridStep 16 it has 23 rows, 22 to 44.
        const bool last = l + 2 == n;
        SampleBorderSegment(STRIP_RIGHT, a, b, last ? gridStep + 7 : b.row - a.row, last, variant);
    }
}

void CQRCodeDecoder::SampleBottomBorder(int variant) {
    if (version < 7) {
        SampleBottomStripByTransform(variant);
        return;
    }
    const int n = gridCount;
    for (int l = 0; l + 1 < n; ++l) {
        const QRCODE_AP_DESCR &a = GridEntry(l, n - 1), &b = GridEntry(l + 1, n - 1);
        SampleBorderSegment(STRIP_BOTTOM, a, b, b.column - a.column, false, variant);
    }
}

void CQRCodeDecoder::PointsAlongSegment(bdvector<BD_RPOINT>& points, BD_RPOINT start, bool xPositive,
                                        bool yPositive, int count, const LINEGENERALDESCR& segment,
                                        double step) const {
    points.count = 0;
    for (int i = 0; i < count; ++i) {
        double p[2];
        // Each distance is measured from start, so rounding does not add up along the segment.
        OffsetPointFromLine(p, start, xPositive, yPositive, segment, i * step);
        BD_RPOINT q;
        q.x = p[0];
        q.y = p[1];
        points.Add(q);
    }
}

void CQRCodeDecoder::SampleBorderSegment(int strip, const QRCODE_AP_DESCR& a, const QRCODE_AP_DESCR& b, int count,
                                         bool lastSegment, int variant) {
    // A symbol is at most 177 modules wide, so a longer count cannot come from a sound grid.
    if (count <= 0 || count > 200) return;
    const bool vertical = strip == STRIP_LEFT || strip == STRIP_RIGHT;
    const double step = vertical ? b.moduleSizeV : b.moduleSizeH;
    // The left strip needs moduleSizeH in grid column 0 and the top strip moduleSizeV in grid row
    // 0. SampleAllModules writes neither, so both must be set before it runs.
    const double size = vertical ? b.moduleSizeH : b.moduleSizeV;
    if (!std::isfinite(step) || !std::isfinite(size)) return;

    LINEGENERALDESCR segment;
    segment.FromPoints(a.position, b.position);
    segment.sinAngle = std::sin(segment.angleRad);
    segment.cosAngle = std::cos(segment.angleRad);
    bool inX = false, inY = false;
    IsShiftedPointInRange(&inX, &inY, a.position, b.position, meanModule);
    bdvector<BD_RPOINT> points;
    points.Reserve(uint32_t(count));
    PointsAlongSegment(points, a.position, inX, inY, count, segment, step);

    // Which way is outside: the side of the segment away from the symbol, told by where
    // the moved segment meets the centre line across it.
    BD_RPOINT x;
    const LINEGENERALDESCR& across = vertical ? rowLine : columnLine;
    double sign = 1;
    if (IntersectGeneralLinesFinite(&x, ShiftedLine(segment, 10 * meanModule), across)) {
        BD_RPOINT direction, offset;
        direction.x = b.position.x - a.position.x;
        direction.y = b.position.y - a.position.y;
        offset.x = x.x - a.position.x;
        offset.y = x.y - a.position.y;
        // The sign tells the side; the part of the offset that lies along the segment adds nothing
        // to it. Left and right strips run the same way and so need opposite signs, as do top and
        // bottom. Without an intersection the sign stays 1.
        const double k = CrossProduct(direction, offset);
        const bool outer = (strip == STRIP_LEFT || strip == STRIP_BOTTOM) ? k > 0 : k < 0;
        sign = outer ? 1 : -1;
    }

    sampleLevel = ThresholdVariant((a.level + b.level) / 2, variant);
    // The cells have already sampled the left and top grid lines but not the right and bottom
    // ones, so those two strips begin on the line itself.
    const int firstOffset = (strip == STRIP_LEFT || strip == STRIP_TOP) ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        LINEGENERALDESCR perpendicular;
        // The segment's direction serves as the normal of this line, and c makes it pass through
        // point i.
        perpendicular.a = -segment.b;
        perpendicular.b = segment.a;
        perpendicular.c = -(perpendicular.a * points[uint32_t(i)].x + perpendicular.b * points[uint32_t(i)].y);
        for (int k = firstOffset; k <= 6; ++k) {
            BD_RPOINT p;
            const int grey = IntersectGeneralLinesFinite(&p, perpendicular, ShiftedLine(segment, sign * k * size))
                                 ? SampleModuleGrey(p.x, p.y, meanModule)
                                 : -1;
            switch (strip) {
                case STRIP_LEFT: SetSampledModule(6 - k, a.row + i, grey); break;
                case STRIP_TOP: SetSampledModule(a.column + i, 6 - k, grey); break;
                case STRIP_RIGHT: SetSampledModule(a.column + k, a.row + i, grey); break;
                default: SetSampledModule(a.column + i, a.row + k, grey); break;
            }
        }
    }

    if (strip == STRIP_RIGHT && lastSegment) {
        double p[2];
        // The corner lies 6.5 modules beyond the last grid lines both ways: first down along the
        // segment from a, then outward from that foot.
        OffsetPointFromLine(p, a.position, inX, inY, segment, (gridStep + 6.5) * b.moduleSizeV);
        BD_RPOINT foot;
        foot.x = p[0];
        foot.y = p[1];
        LINEGENERALDESCR perpendicular;
        perpendicular.a = -segment.b;
        perpendicular.b = segment.a;
        perpendicular.c = -(perpendicular.a * foot.x + perpendicular.b * foot.y);
        BD_RPOINT corner;
        const double w = image->width, h = image->height;
        // A NaN coordinate fails these comparisons too, and fourthCorner then stays as it was.
        if (IntersectGeneralLinesFinite(&corner, perpendicular, ShiftedLine(segment, sign * 6.5 * b.moduleSizeH)) &&
            corner.x > -w && corner.x < 2 * w && corner.y > -h && corner.y < 2 * h)
            fourthCorner = corner;
    }
}
