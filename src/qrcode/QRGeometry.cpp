// QR Code symbol geometry: the order of the three finders and of their corners, the lines
// through their centres, the fourth corner, per-finder module sizes, the grid points the
// finders stand for, the version estimate and the version information blocks.
#include <cmath>

#include "QRCodeDecoder.h"

namespace {

// Version information of versions 7-40: 6 version bits, then the 12 BCH(18,6) check bits.
static const uint32_t kVersionCodes[34] = {
    0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847, 0x0E60D, 0x0F928, 0x10B78, 0x1145D, 0x12A17,
    0x13532, 0x149A6, 0x15683, 0x168C9, 0x177EC, 0x18EC4, 0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75,
    0x1F250, 0x209D5, 0x216F0, 0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69};

double Cross(BD_RPOINT u, BD_RPOINT v) { return u.x * v.y - u.y * v.x; }
BD_RPOINT Minus(BD_RPOINT p, BD_RPOINT q) {
    BD_RPOINT r;
    r.x = p.x - q.x;
    r.y = p.y - q.y;
    return r;
}
double Distance(BD_RPOINT p, BD_RPOINT q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Changing only c keeps the direction. The shift equals d pixels when (a, b) has unit length,
// which the callers count on, and the sign of d picks the side.
LINEGENERALDESCR Moved(const LINEGENERALDESCR& line, double d) {
    LINEGENERALDESCR moved = line;
    moved.c += d;
    return moved;
}

// The crossing of two lines in general form, unrounded; false when they do not meet in
// a finite point.
bool Crossing(BD_RPOINT& out, const LINEGENERALDESCR& l1, const LINEGENERALDESCR& l2) {
    BD_RPOINT p;
    if (!IntersectGeneralLinesReal(&p, l1, l2)) return false;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = p;
    return true;
}

// x lies within the box spanned by p and q, widened by half a pixel.
bool IsPointBetween(BD_RPOINT p, BD_RPOINT q, BD_RPOINT x) {
    // On a level or upright line the box has no height or width, so without the margin a rounding
    // error would push a point on the line outside.
    return x.x >= std::fmin(p.x, q.x) - 0.5 && x.x <= std::fmax(p.x, q.x) + 0.5 &&
           x.y >= std::fmin(p.y, q.y) - 0.5 && x.y <= std::fmax(p.y, q.y) + 0.5;
}

void SwapFinders(QRCODE_FP_DESCR& a, QRCODE_FP_DESCR& b) {
    QRCODE_FP_DESCR t;
    t.Assign(a);
    a.Assign(b);
    b.Assign(t);
}

}  // namespace

bool CQRCodeDecoder::SetupSymbolGeometry(unsigned char cornerIndication) {
    // The later steps read corners 0 to 3 of each finder without checking the count again.
    if (finder1.corners.count < 4 || finder2.corners.count < 4 || finder3.corners.count < 4) return false;
    meanModule = (finder1.moduleSize + finder2.moduleSize + finder3.moduleSize) / 3;
    // Has to come before the rest: from here on finder1 is the shared corner, finder2 ends the
    // column line and finder3 ends the row line. The corner order, the lines and the inward flags
    // all build on that.
    OrderFinders(cornerIndication);
    OrderFinderCorners();
    rowLine.FromPoints(finder1.centre, finder3.centre);
    columnLine.FromPoints(finder1.centre, finder2.centre);
    if (!ComputeFourthCorner()) return false;
    ComputeInwardSides();
    columnDistance = Distance(finder1.centre, finder2.centre);
    rowDistance = Distance(finder1.centre, finder3.centre);
    ComputeFinderModuleSizes(finder1.moduleSizeH, finder1.moduleSizeV, 1);
    ComputeFinderModuleSizes(finder2.moduleSizeH, finder2.moduleSizeV, 2);
    ComputeFinderModuleSizes(finder3.moduleSizeH, finder3.moduleSizeV, 3);
    ComputeFinderGridPoints();
    // Distances of 130 and 100 pass with 1.3; 100 and 200 fail with 0.5. A rowDistance of 0 gives
    // infinity or NaN, and both fail the comparison.
    const double ratio = columnDistance / rowDistance;
    return ratio > 0.6 && ratio < 1.4;
}

// Leaves the cross product of finder1 to finder2 and finder1 to finder3 negative or zero, which
// with y pointing down puts finder2 below and finder3 to the right in an upright symbol.
// Indication 1 keeps finder1 as the corner, 2 makes finder2 the corner, and other values change
// nothing. Rotating all three keeps the sign, while a single swap turns it round.
void CQRCodeDecoder::OrderFinders(unsigned char cornerIndication) {
    const double k = Cross(Minus(finder2.centre, finder1.centre), Minus(finder3.centre, finder1.centre));
    if (cornerIndication == 1) {
        if (k >= 0) SwapFinders(finder2, finder3);
    } else if (cornerIndication == 2) {
        if (k < 0) {
            // (1, 2, 3) := (2, 3, 1)
            SwapFinders(finder1, finder2);
            SwapFinders(finder2, finder3);
        } else {
            SwapFinders(finder1, finder2);
        }
    }
}

void CQRCodeDecoder::FindFarthestCorners(int& first, int& second, BD_RPOINT point, const QRCODE_FP_DESCR& finder) {
    first = 0;
    for (int i = 1; i < 4; ++i)
        if (Distance(finder.corners[uint32_t(i)], point) > Distance(finder.corners[uint32_t(first)], point)) first = i;
    second = -1;
    for (int i = 0; i < 4; ++i) {
        if (i == first) continue;
        if (second < 0 || Distance(finder.corners[uint32_t(i)], point) > Distance(finder.corners[uint32_t(second)], point))
            second = i;
    }
}

// Splits the corners into the two far from the reference finder and the two near it, then tells
// each pair apart by its side of the line to that finder. In an upright symbol, corners 0 to 3 end
// up as top-left, top-right, bottom-left, bottom-right for finder1; bottom-left, top-left,
// bottom-right, top-right for finder2; and top-right, bottom-right, top-left, bottom-left for
// finder3.
void CQRCodeDecoder::OrderFinderCorners() {
    QRCODE_FP_DESCR* finders[3] = {&finder1, &finder2, &finder3};
    for (int f = 0; f < 3; ++f) {
        QRCODE_FP_DESCR& finder = *finders[f];
        const BD_RPOINT reference = f == 0 ? finder3.centre : finder1.centre;
        int far1 = 0, far2 = 0;
        FindFarthestCorners(far1, far2, reference, finder);
        int near[2], n = 0;
        for (int i = 0; i < 4; ++i)
            if (i != far1 && i != far2) near[n++] = i;
        const BD_RPOINT c = finder.centre, r = Minus(reference, c);
        auto negative = [&](int i) { return Cross(r, Minus(finder.corners[uint32_t(i)], c)) < 0; };
        // Even if both corners of a pair fall on the same side, the two names get different
        // indexes, so no corner is lost or doubled.
        const int farNeg = negative(far1) ? far1 : far2, farOther = farNeg == far1 ? far2 : far1;
        const int nearNeg = negative(near[0]) ? near[0] : near[1], nearOther = nearNeg == near[0] ? near[1] : near[0];
        BD_RPOINT old[4];
        for (uint32_t i = 0; i < 4; ++i) old[i] = finder.corners[i];
        if (f < 2) {
            finder.corners[0] = old[farNeg];
            finder.corners[2] = old[farOther];
            finder.corners[1] = old[nearNeg];
            finder.corners[3] = old[nearOther];
        } else {
            finder.corners[1] = old[farNeg];
            finder.corners[0] = old[farOther];
            finder.corners[3] = old[nearNeg];
            finder.corners[2] = old[nearOther];
        }
    }
}

bool CQRCodeDecoder::ComputeFourthCorner() {
    double p[2];
    // Extends the right side of the top-right finder and the bottom side of the bottom-left one;
    // they meet at the symbol's outer bottom-right corner.
    if (!IntersectPointLines(p, finder3.corners[0], finder3.corners[1], finder2.corners[0], finder2.corners[2]))
        return false;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return false;
    fourthCorner.x = p[0];
    fourthCorner.y = p[1];
    ClampPointToImage(&fourthCorner);
    return true;
}

// Finds out whether adding to c moves each centre line into the symbol (1) or out of it (0). A
// trial shift of five modules is crossed with the other line, and the side on which the crossing
// falls decides. Later code turns the flags into the signs of its shifts.
void CQRCodeDecoder::ComputeInwardSides() {
    const double m = meanModule;
    const BD_RPOINT c1 = finder1.centre, c2 = finder2.centre, c3 = finder3.centre;
    BD_RPOINT x1, x2;
    // Parallel lines leave the point at the origin; the sign then decides as it falls.
    if (!Crossing(x1, rowLine, Moved(columnLine, 5 * m))) x1 = BD_RPOINT();
    if (!Crossing(x2, Moved(rowLine, 5 * m), columnLine)) x2 = BD_RPOINT();
    columnLineInward = Cross(Minus(c1, c2), Minus(x1, c2)) >= 0 ? 1 : 0;
    rowLineInward = Cross(Minus(c1, c3), Minus(x2, c3)) < 0 ? 1 : 0;
}

void CQRCodeDecoder::ComputeFinderModuleSizes(double& sizeH, double& sizeV, int finderNumber) const {
    const QRCODE_FP_DESCR& f = finderNumber == 1 ? finder1 : finderNumber == 2 ? finder2 : finder3;
    const BD_RPOINT* q = f.corners.data;
    const double d01 = Distance(q[0], q[1]), d23 = Distance(q[2], q[3]);
    const double d02 = Distance(q[0], q[2]), d13 = Distance(q[1], q[3]);
    // Each size averages two opposite sides of seven modules, hence 14: sides of 69 and 71 pixels
    // give 10. Finder1 numbers its corners along the top side first, the other two along an
    // upright side, so the pairs change roles.
    if (finderNumber == 1) {
        sizeH = (d01 + d23) / 14;
        sizeV = (d02 + d13) / 14;
    } else {
        sizeH = (d02 + d13) / 14;
        sizeV = (d01 + d23) / 14;
    }
}

void CQRCodeDecoder::ComputeFinderGridPoints() {
    const double sH = columnLineInward ? 1 : -1, sV = rowLineInward ? 1 : -1;
    // The centre lies in module 3, so three modules inward on both axes reach the middle of module
    // (6, 6), the place SetFinderGridEntries gives it.
    if (!Crossing(finder1.gridPoint, Moved(rowLine, 3 * sV * finder1.moduleSizeV),
                  Moved(columnLine, 3 * sH * finder1.moduleSizeH)))
        finder1.gridPoint = finder1.centre;

    // Bottom-left finder: half a module inside its top side, three modules in from the column line.
    {
        LINEGENERALDESCR top;
        top.FromPoints(finder2.corners[1], finder2.corners[3]);
        const LINEGENERALDESCR column = Moved(columnLine, 3 * sH * finder2.moduleSizeH);
        BD_RPOINT p, q;
        // Which way the new line's c moves it is not known here, so both shifts are tried and the
        // crossing nearer the centre, the one inside the finder, is taken.
        const bool hasP = Crossing(p, column, Moved(top, 0.5 * finder2.moduleSizeV));
        const bool hasQ = Crossing(q, column, Moved(top, -0.5 * finder2.moduleSizeV));
        if (hasP && hasQ)
            finder2.gridPoint = Distance(p, finder2.centre) < Distance(q, finder2.centre) ? p : q;
        else
            finder2.gridPoint = hasP ? p : hasQ ? q : finder2.centre;
    }
    // Top-right finder: half a module inside its left side, three modules down from the row line.
    {
        LINEGENERALDESCR left;
        left.FromPoints(finder3.corners[2], finder3.corners[3]);
        const LINEGENERALDESCR row = Moved(rowLine, 3 * sV * finder3.moduleSizeV);
        BD_RPOINT p, q;
        const bool hasP = Crossing(p, row, Moved(left, 0.5 * finder3.moduleSizeH));
        const bool hasQ = Crossing(q, row, Moved(left, -0.5 * finder3.moduleSizeH));
        if (hasP && hasQ)
            finder3.gridPoint = Distance(p, finder3.centre) < Distance(q, finder3.centre) ? p : q;
        else
            finder3.gridPoint = hasP ? p : hasQ ? q : finder3.centre;
    }
}

bool CQRCodeDecoder::DetermineVersion() {
    const double module = (finder1.moduleSizeH + finder3.moduleSizeH) / 2;
    // Finder centres lie 4 * version + 10 modules apart. A distance of 180 pixels at 10 per module
    // gives (18 - 10) / 4, version 2.
    const double estimate = (rowDistance / module - 10) * 0.25;
    // Refused before rounding: no finite estimate, or one far outside the versions.
    if (!std::isfinite(estimate) || estimate < 0 || estimate > 100) return false;
    const int v = RoundToInt(estimate);
    // An estimate of 41 may be a rounded-up 40. It is never stored, since from 7 on the version
    // comes from the blocks, which name 7 to 40.
    if (v < 1 || v > 41) return false;
    if (v <= 6) {
        version = (unsigned char)v;
        return true;
    }
    return ReadVersionInformation(v);
}

bool CQRCodeDecoder::ReadVersionInformation(int estimate) {
    int v = 0;
    if (ReadVersionBlockTopRight(v)) {
        // The estimate guards against a block misread as another valid code: with an estimate of
        // 10, versions 7 to 14 pass.
        const double ratio = double(v) / estimate;
        if (ratio > 0.5 && ratio < 1.5) {
            version = (unsigned char)v;
            return true;
        }
    }
    if (ReadVersionBlockBottomLeft(v)) {
        const double ratio = double(v) / estimate;
        if (ratio > 0.5 && ratio < 1.5) {
            version = (unsigned char)v;
            return true;
        }
    }
    return false;
}

namespace {

// Reads one 6 x 3 version block beside finder f: `along` is the centre line the block's
// six lines run parallel to, the block's three lines are perpendicular to it through f's
// centre. sizeAcross steps the three lines, sizeAlong the six. Bits most significant first.
struct VersionBlockReader {
    const CQRCodeDecoder* decoder;
    bool Read(unsigned& bits, const QRCODE_FP_DESCR& corner, const QRCODE_FP_DESCR& f, const LINEGENERALDESCR& along,
              bool inward, double sizeAcross, double sizeAlong) const {
        LINEGENERALDESCR perpendicular;
        perpendicular.PerpendicularThroughPoint(f.centre, along);
        BD_RPOINT probe;
        // Selects the shift sign that leads from f towards the corner finder, as the block lies on
        // that side, 5 to 7 modules from f's centre.
        const double s =
            Crossing(probe, along, Moved(perpendicular, 5 * f.moduleSize)) && IsPointBetween(corner.centre, f.centre, probe)
                ? 1
                : -1;
        // With this sign, i = -2 is two modules into the symbol and i = 3 three modules out, so
        // the lines run from module 5 to module 0.
        const double t = inward ? -1 : 1;
        bits = 0;
        for (int i = -2; i <= 3; ++i) {
            const LINEGENERALDESCR lineI = Moved(along, t * i * sizeAlong);
            for (int k = 5; k <= 7; ++k) {
                // A point without a crossing counts as a 0 bit; MatchVersionCode can absorb up to
                // three wrong bits.
                BD_RPOINT p;
                bool bit = false;
                if (Crossing(p, lineI, Moved(perpendicular, s * k * sizeAcross)))
                    bit = decoder->SampleModule(f.midLevel, p.x, p.y);
                bits = (bits << 1) | (bit ? 1u : 0u);
            }
        }
        return true;
    }
};

}  // namespace

bool CQRCodeDecoder::ReadVersionBlockTopRight(int& versionOut) {
    unsigned bits = 0;
    VersionBlockReader reader{this};
    reader.Read(bits, finder1, finder3, rowLine, rowLineInward != 0, finder3.moduleSizeH, finder3.moduleSizeV);
    return MatchVersionCode(versionOut, bits);
}

bool CQRCodeDecoder::ReadVersionBlockBottomLeft(int& versionOut) {
    unsigned bits = 0;
    VersionBlockReader reader{this};
    // This block is the top-right one transposed, so the vertical and horizontal sizes change
    // places.
    reader.Read(bits, finder1, finder2, columnLine, columnLineInward != 0, finder2.moduleSizeV, finder2.moduleSizeH);
    return MatchVersionCode(versionOut, bits);
}

bool CQRCodeDecoder::MatchVersionCode(int& versionOut, unsigned bits) {
    int best = -1, bestDistance = 99;
    for (int i = 0; i < 34; ++i) {
        unsigned diff = (kVersionCodes[i] ^ bits) & 0x3FFFFu;
        int distance = 0;
        while (diff && distance < 4) {
            // Clears the lowest set bit, so the loop runs once per differing bit: 101000 takes two
            // rounds. It stops at 4, which is already too many.
            diff &= diff - 1;
            ++distance;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < 0 || bestDistance > 3) return false;
    versionOut = best + 7;
    return true;
}
