// QR Code module sampling: a perspective transform per cell of four neighbouring grid
// points, and the four border strips outside the outermost grid lines, extrapolated from
// the single cell (versions 1-6) or stepped along the border grid lines (versions 7-40).
#include <cmath>
#include <cstring>

#include "QRCodeDecoder.h"

namespace {

enum { STRIP_LEFT = 0, STRIP_TOP = 1, STRIP_RIGHT = 2, STRIP_BOTTOM = 3 };

double Distance(BD_RPOINT p, BD_RPOINT q) { return std::hypot(p.x - q.x, p.y - q.y); }
double Cross(BD_RPOINT u, BD_RPOINT v) { return u.x * v.y - u.y * v.x; }

LINEGENERALDESCR Moved(const LINEGENERALDESCR& line, double d) {
    LINEGENERALDESCR moved = line;
    moved.c += d;
    return moved;
}

bool Crossing(BD_RPOINT& out, const LINEGENERALDESCR& l1, const LINEGENERALDESCR& l2) {
    BD_RPOINT p;
    if (!IntersectGeneralLinesReal(&p, l1, l2)) return false;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = p;
    return true;
}

}  // namespace

bool CQRCodeDecoder::SampleModule(unsigned char level, double x, double y) const {
    return CDecoderBase::SampleModule(level, finderPolarity == 1, x, y, meanModule);
}

unsigned char CQRCodeDecoder::ThresholdVariant(int level, int variant) {
    if (variant == 1) {
        const int raised = int(level * 1.2);
        return (unsigned char)(raised > 255 ? 255 : raised);
    }
    if (variant == 2) return (unsigned char)int(level * 0.8);
    return (unsigned char)level;
}

void CQRCodeDecoder::SetModule(int column, int row, bool on) {
    if (column < 0 || row < 0 || column >= symbolSize || row >= symbolSize) return;
    modules[uint32_t(row * symbolSize + column)] = on ? 1 : 0;
}

bool CQRCodeDecoder::SampleModules(int variant) {
    const int size = symbolSize, n = gridCount;
    if (size <= 0 || n < 2 || grid.count < uint32_t(n * n)) return false;
    modules.Reserve(uint32_t(size * size));
    modules.count = uint32_t(size * size);
    std::memset(modules.data, 0, modules.count);

    for (int l = 1; l < n; ++l) {
        for (int k = 0; k + 1 < n; ++k) {
            QRCODE_AP_DESCR& tl = GridEntry(k, l - 1);
            QRCODE_AP_DESCR& tr = GridEntry(k + 1, l - 1);
            QRCODE_AP_DESCR& bl = GridEntry(k, l);
            QRCODE_AP_DESCR& br = GridEntry(k + 1, l);
            tr.moduleSizeH = Distance(tl.position, tr.position) / (tr.column - tl.column);
            bl.moduleSizeV = Distance(tl.position, bl.position) / (bl.row - tl.row);
            br.moduleSizeH = Distance(bl.position, br.position) / (br.column - bl.column);
            br.moduleSizeV = Distance(tr.position, br.position) / (br.row - tr.row);
            if (!SampleGridCell(tl, bl, tr, br, variant)) return false;
        }
    }
    SampleLeftBorder(variant);
    SampleTopBorder(variant);
    SampleRightBorder(variant);
    SampleBottomBorder(variant);
    return true;
}

bool CQRCodeDecoder::SampleGridCell(const QRCODE_AP_DESCR& tl, const QRCODE_AP_DESCR& bl, const QRCODE_AP_DESCR& tr,
                                    const QRCODE_AP_DESCR& br, int variant) {
    const int dc = tr.column - tl.column, dr = bl.row - tl.row;
    BD_RPOINT src[4], dst[4];
    src[0].x = 0, src[0].y = 0;
    src[1].x = dc, src[1].y = 0;
    src[2].x = dc, src[2].y = dr;
    src[3].x = 0, src[3].y = dr;
    dst[0] = tl.position;
    dst[1] = tr.position;
    dst[2] = br.position;
    dst[3] = bl.position;
    if (!transform.QuadToQuad(src, dst)) return false;
    sampleLevel = ThresholdVariant((tl.level + bl.level) / 2, variant);
    for (int i = 0; i < dr; ++i) {
        for (int j = 0; j < dc; ++j) {
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetModule(tl.column + j, tl.row + i, SampleModule(sampleLevel, x, y));
        }
    }
    return true;
}

// ---- Versions 1-6: the strips extrapolated from the one cell, (0, 0) at grid point (6, 6).

void CQRCodeDecoder::SampleLeftStripByTransform(int variant) {
    const int s = gridStep;
    if (s == 0) return;
    sampleLevel = ThresholdVariant((GridEntry(0, 0).level + GridEntry(0, 1).level) / 2, variant);
    for (int i = 0; i < s; ++i) {
        for (int j = -6; j <= -1; ++j) {
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetModule(6 + j, 6 + i, SampleModule(sampleLevel, x, y));
        }
    }
}

void CQRCodeDecoder::SampleTopStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(0, 0).level + GridEntry(1, 0).level) / 2, variant);
    for (int i = -6; i <= -1; ++i) {
        for (int j = 0; j < s; ++j) {
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetModule(6 + j, 6 + i, SampleModule(sampleLevel, x, y));
        }
    }
}

void CQRCodeDecoder::SampleRightStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(1, 0).level + GridEntry(1, 1).level) / 2, variant);
    for (int i = 0; i < s; ++i) {
        for (int j = s; j <= s + 6; ++j) {
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetModule(6 + j, 6 + i, SampleModule(sampleLevel, x, y));
        }
    }
}

void CQRCodeDecoder::SampleBottomStripByTransform(int variant) {
    const int s = gridStep;
    sampleLevel = ThresholdVariant((GridEntry(0, 1).level + GridEntry(1, 1).level) / 2, variant);
    for (int i = s; i <= s + 6; ++i) {
        for (int j = 0; j <= s + 6; ++j) {
            double x = j, y = i;
            transform.TransformPoint(&x, &y);
            SetModule(6 + j, 6 + i, SampleModule(sampleLevel, x, y));
        }
    }
    // The symbol's outer corner, refused when the mapping throws it far off.
    double x = s + 6.5, y = s + 6.5;
    transform.TransformPoint(&x, &y);
    const double w = image->width, h = image->height;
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
        OffsetPointFromLine(p, start, xPositive, yPositive, segment, i * step);
        BD_RPOINT q;
        q.x = p[0];
        q.y = p[1];
        points.Add(q);
    }
}

void CQRCodeDecoder::SampleBorderSegment(int strip, const QRCODE_AP_DESCR& a, const QRCODE_AP_DESCR& b, int count,
                                         bool lastSegment, int variant) {
    if (count <= 0 || count > 200) return;
    const bool vertical = strip == STRIP_LEFT || strip == STRIP_RIGHT;
    const double step = vertical ? b.moduleSizeV : b.moduleSizeH;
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
    if (Crossing(x, Moved(segment, 10 * meanModule), across)) {
        BD_RPOINT direction, offset;
        direction.x = b.position.x - a.position.x;
        direction.y = b.position.y - a.position.y;
        offset.x = x.x - a.position.x;
        offset.y = x.y - a.position.y;
        const double k = Cross(direction, offset);
        const bool outer = (strip == STRIP_LEFT || strip == STRIP_BOTTOM) ? k > 0 : k < 0;
        sign = outer ? 1 : -1;
    }

    sampleLevel = ThresholdVariant((a.level + b.level) / 2, variant);
    const int firstOffset = (strip == STRIP_LEFT || strip == STRIP_TOP) ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        LINEGENERALDESCR perpendicular;
        perpendicular.a = -segment.b;
        perpendicular.b = segment.a;
        perpendicular.c = -(perpendicular.a * points[uint32_t(i)].x + perpendicular.b * points[uint32_t(i)].y);
        for (int k = firstOffset; k <= 6; ++k) {
            BD_RPOINT p;
            const bool on = Crossing(p, perpendicular, Moved(segment, sign * k * size)) && SampleModule(sampleLevel, p.x, p.y);
            switch (strip) {
                case STRIP_LEFT: SetModule(6 - k, a.row + i, on); break;
                case STRIP_TOP: SetModule(a.column + i, 6 - k, on); break;
                case STRIP_RIGHT: SetModule(a.column + k, a.row + i, on); break;
                default: SetModule(a.column + i, a.row + k, on); break;
            }
        }
    }

    if (strip == STRIP_RIGHT && lastSegment) {
        double p[2];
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
        if (Crossing(corner, perpendicular, Moved(segment, sign * 6.5 * b.moduleSizeH)) && corner.x > -w &&
            corner.x < 2 * w && corner.y > -h && corner.y < 2 * h)
            fourthCorner = corner;
    }
}
