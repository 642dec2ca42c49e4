// The reference grid of full-range Aztec symbols above 4 layers: every crossing of the
// grid lines located from the centre outward, ring by ring, each from a located
// neighbour along the alternating modules of a grid line, then centred on its module.
#include <cmath>

#include "AztecCodeDecoder.h"
#include "Edges.h"

namespace {

// Slopes steeper than this stand for vertical lines, flatter than its inverse for
// horizontal ones: the offsets across a slope lose their precision beyond it.
const double kSteepSlope = 1e6;

// Slope dy/dx of the line from P to Q, within the sentinels.
double SlopeOf(double px, double py, double qx, double qy) {
    if (qx == px) return kSteepSlope;
    const double k = (qy - py) / (qx - px);
    if (std::fabs(k) > kSteepSlope) return k > 0 ? kSteepSlope : -kSteepSlope;
    return k;
}

// The slope perpendicular to k.
double PerpendicularSlope(double k) {
    // Near-horizontal lines get the vertical sentinel, which also avoids a division by zero. A
    // vertical line, k = 1e6, gives -1e-6, as good as horizontal.
    if (std::fabs(k) < 1 / kSteepSlope) return kSteepSlope;
    return -1.0 / k;
}

BD_RPOINT PositionOf(const AZTECCODE_ALIGN_POINT& p) {
    BD_RPOINT q;
    q.x = p.x;
    q.y = p.y;
    return q;
}

BD_RPOINT PointOfPixel(BD_POINT p) {
    BD_RPOINT q;
    q.x = p.x;
    q.y = p.y;
    return q;
}

// The corners of a grid cell in 16 x 16 cell coordinates.
const BD_RPOINT kCellSquare[4] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};

}  // namespace

// The central 3 x 3 points come first; after that the missing points of a ring are interpolated
// before the next ring is extended from it. For g = 5 that means: complete ring 0, extend it,
// complete ring 1, stop.
void CAztecCodeDecoder::FindReferenceGrid() {
    const int g = gridLines;
    const uint32_t n = uint32_t(g) * uint32_t(g);
    if (gridPoints.capacity < n) gridPoints.Allocate(n);
    gridPoints.count = n;
    // Every point starts at its place predicted by the core transform with the centre's
    // thresholds, so a point that is never located is still sampled sensibly.
    for (int r = 0; r < g; ++r)
        for (int c = 0; c < g; ++c) {
            AZTECCODE_ALIGN_POINT& p = GridPoint(r, c);
            // The core centre lies at 5.5 and grid lines are 16 modules apart: for g = 5, column 0
            // gets 5.5 - 32 = -26.5 and column 2 gets 5.5.
            double x = 5.5 + 16.0 * (c - g / 2), y = 5.5 + 16.0 * (r - g / 2);
            modeTransform.TransformPoint(&x, &y);
            p.found = 0;
            p.x = x;
            p.y = y;
            p.greyThreshold = centreLevel;
            // Has to be read before the searches start, since LocateGridPoint overwrites the
            // member contrastThreshold.
            p.contrastThreshold = contrastThreshold;
            p.moduleSize1 = moduleSize;
            p.moduleSize2 = moduleSize;
        }
    FindCentralGridPoints();
    for (int i = 0;; ++i) {
        CompleteGridRing(i);
        if (i >= g / 2 - 1) break;
        ExtendGridRing(i);
    }
}

void CAztecCodeDecoder::FindCentralGridPoints() {
    const int c = gridLines / 2;
    AZTECCODE_ALIGN_POINT& middle = GridPoint(c, c);
    middle.found = 1;
    middle.x = centre.x;
    middle.y = centre.y;
    middle.greyThreshold = centreLevel;
    middle.moduleSize1 = 0;
    middle.moduleSize2 = 0;
    const int grey = centreLevel, contrast = middle.contrastThreshold;
    const BD_RPOINT from = centre;
    LocateGridPoint(GridPoint(c - 1, c), from, grey, contrast, CorePoint(5.5, -10.5), moduleSize);
    LocateGridPoint(GridPoint(c, c + 1), from, grey, contrast, CorePoint(21.5, 5.5), moduleSize);
    LocateGridPoint(GridPoint(c + 1, c), from, grey, contrast, CorePoint(5.5, 21.5), moduleSize);
    LocateGridPoint(GridPoint(c, c - 1), from, grey, contrast, CorePoint(-10.5, 5.5), moduleSize);

    // Each diagonal from the point above or below the centre, then from the one beside it.
    struct DIAGONAL {
        int dr, dc;
        double x, y;
    };
    static const DIAGONAL kDiagonals[4] = {
        {-1, -1, -10.5, -10.5}, {-1, 1, 21.5, -10.5}, {1, 1, 21.5, 21.5}, {1, -1, -10.5, 21.5}};
    for (const DIAGONAL& d : kDiagonals) {
        AZTECCODE_ALIGN_POINT& target = GridPoint(c + d.dr, c + d.dc);
        const BD_RPOINT predicted = CorePoint(d.x, d.y);
        LocateFromRowOrColumn(target, predicted, GridPoint(c + d.dr, c), GridPoint(c, c + d.dc));
    }
}

void CAztecCodeDecoder::LocateFrom(AZTECCODE_ALIGN_POINT& target, const AZTECCODE_ALIGN_POINT& from,
                                   BD_RPOINT predicted, double module) {
    LocateGridPoint(target, PositionOf(from), from.greyThreshold, from.contrastThreshold, predicted, module);
}

// Neither neighbour has to be found: a search may start from a point that still sits at its
// predicted or placed position. The row neighbour is tried first, and the column neighbour only if
// that fails.
void CAztecCodeDecoder::LocateFromRowOrColumn(AZTECCODE_ALIGN_POINT& target, BD_RPOINT predicted,
                                              const AZTECCODE_ALIGN_POINT& inRow,
                                              const AZTECCODE_ALIGN_POINT& inColumn) {
    LocateFrom(target, inRow, predicted, inRow.moduleSize1);
    if (target.found) return;
    LocateFrom(target, inColumn, predicted, inColumn.moduleSize2);
}

// Maps cell coordinates to image positions. The corner order must match kCellSquare; callers pass
// coordinates outside 0 to 16 to reach the neighbouring cells.
void CAztecCodeDecoder::GridCellMap(CPerspectiveTransform& cellMap, int r, int c) const {
    BD_RPOINT quad[4];
    quad[0] = PositionOf(GridPoint(r, c));
    quad[1] = PositionOf(GridPoint(r, c + 1));
    quad[2] = PositionOf(GridPoint(r + 1, c + 1));
    quad[3] = PositionOf(GridPoint(r + 1, c));
    cellMap.QuadToQuad(kCellSquare, quad);
}

// Ring 0 is the border of the 3 x 3 square around the centre. A point filled in here counts as
// found at once, so points later in the scan can build on it.
void CAztecCodeDecoder::CompleteGridRing(int ring) {
    const int c = gridLines / 2;
    const int lo = c - ring - 1, hi = c + ring + 1;
    if (lo < 0 || hi >= gridLines) return;
    for (int r = lo; r <= hi; ++r)
        for (int k = lo; k <= hi; ++k) {
            if (r != lo && r != hi && k != lo && k != hi) continue;
            if (!GridPoint(r, k).found) InterpolateGridPoint(r, k);
        }
}

// Collects the two nearest found points in the row or column, walking outward one step at a time.
// On false, pair may hold one point or none.
bool CAztecCodeDecoder::FindGridPair(BD_RPOINT pair[2], int row, int column, bool alongRow) const {
    const int g = gridLines;
    int held = 0;
    int heldSide = 0;
    for (int d = 1; d < g && held < 2; ++d) {
        const int sides[2] = {-1, 1};
        bool found[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            const int r = alongRow ? row : row + sides[k] * d;
            const int c = alongRow ? column + sides[k] * d : column;
            if (r < 0 || c < 0 || r >= g || c >= g) continue;
            found[k] = GridPoint(r, c).found != 0;
        }
        for (int k = 0; k < 2 && held < 2; ++k) {
            if (!found[k]) continue;
            // With one point held and both sides found here, take the opposite side.
            if (held == 1 && found[0] && found[1] && sides[k] == heldSide) continue;
            const int r = alongRow ? row : row + sides[k] * d;
            const int c = alongRow ? column + sides[k] * d : column;
            pair[held] = PositionOf(GridPoint(r, c));
            heldSide = sides[k];
            ++held;
        }
    }
    return held == 2;
}

// Takes the crossing of the line through two points of the row with the line through two points of
// the column. Where a pair or a finite crossing is lacking, the point keeps its earlier position
// and stays unfound.
void CAztecCodeDecoder::InterpolateGridPoint(int row, int column) {
    BD_RPOINT inRow[2], inColumn[2];
    if (!FindGridPair(inRow, row, column, true)) return;
    if (!FindGridPair(inColumn, row, column, false)) return;
    LINEGENERALDESCR rowLine, columnLine;
    rowLine.FromPoints(inRow[0], inRow[1]);
    columnLine.FromPoints(inColumn[0], inColumn[1]);
    BD_RPOINT cross;
    if (!IntersectGeneralLinesFinite(&cross, rowLine, columnLine)) return;
    AZTECCODE_ALIGN_POINT& p = GridPoint(row, column);
    p.x = cross.x;
    p.y = cross.y;
    p.found = 1;
}

// Fills the ring outside the square lo to hi from that square's border cells. The corners go last,
// because they are searched from neighbours in the new ring and start at the positions
// PlaceGridPoint set.
void CAztecCodeDecoder::ExtendGridRing(int ring) {
    const int c = gridLines / 2;
    const int lo = c - ring - 1, hi = c + ring + 1;
    if (lo < 1 || hi + 1 >= gridLines) return;
    for (int r = lo; r < hi; ++r)
        for (int k = lo; k < hi; ++k) ExtendFromBorderCell(r, k, lo, hi);
    LocateRingCorners(lo - 1, hi + 1);
}

// Continues the cell's own perspective one cell outward. With lo = 1 and hi = 3, cell (1, 1) is
// top and left: (0, -16) predicts grid point (0, 1), (-16, 0) predicts (1, 0), and (-16, -16)
// places the corner (0, 0).
void CAztecCodeDecoder::ExtendFromBorderCell(int r, int k, int lo, int hi) {
    const bool top = r == lo, bottom = r == hi - 1, left = k == lo, right = k == hi - 1;
    if (!top && !bottom && !left && !right) return;
    CPerspectiveTransform cellMap;
    GridCellMap(cellMap, r, k);
    if (top) {
        ExtendGridPoint(cellMap, r - 1, k, 0, -16, r, k);
        ExtendGridPoint(cellMap, r - 1, k + 1, 16, -16, r, k + 1);
    }
    if (right) {
        ExtendGridPoint(cellMap, r, k + 2, 32, 0, r, k + 1);
        ExtendGridPoint(cellMap, r + 1, k + 2, 32, 16, r + 1, k + 1);
    }
    if (bottom) {
        ExtendGridPoint(cellMap, r + 2, k, 0, 32, r + 1, k);
        ExtendGridPoint(cellMap, r + 2, k + 1, 16, 32, r + 1, k + 1);
    }
    if (left) {
        ExtendGridPoint(cellMap, r, k - 1, -16, 0, r, k);
        ExtendGridPoint(cellMap, r + 1, k - 1, -16, 16, r + 1, k);
    }
    if (top && left) PlaceGridPoint(cellMap, r - 1, k - 1, -16, -16);
    if (top && right) PlaceGridPoint(cellMap, r - 1, k + 2, 32, -16);
    if (bottom && right) PlaceGridPoint(cellMap, r + 2, k + 2, 32, 32);
    if (bottom && left) PlaceGridPoint(cellMap, r + 2, k - 1, -16, 32);
}

void CAztecCodeDecoder::ExtendGridPoint(const CPerspectiveTransform& cellMap, int r, int k, double x, double y,
                                        int fr, int fc) {
    AZTECCODE_ALIGN_POINT& target = GridPoint(r, k);
    // Adjacent cells share the point between them; the second cell searches for it only if the
    // first one failed.
    if (target.found) return;
    const BD_RPOINT predicted = MapPoint(cellMap, x, y);
    const AZTECCODE_ALIGN_POINT& from = GridPoint(fr, fc);
    LocateFrom(target, from, predicted, fr == r ? from.moduleSize1 : from.moduleSize2);
}

// Sets only the position; the corner is not marked as found until LocateRingCorners has searched
// for it.
void CAztecCodeDecoder::PlaceGridPoint(const CPerspectiveTransform& cellMap, int r, int k, double x, double y) {
    const BD_RPOINT p = MapPoint(cellMap, x, y);
    GridPoint(r, k).x = p.x;
    GridPoint(r, k).y = p.y;
}

void CAztecCodeDecoder::LocateRingCorners(int lo, int hi) {
    const int corners[4][2] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
    for (const auto& rc : corners) {
        const int r = rc[0], k = rc[1];
        AZTECCODE_ALIGN_POINT& target = GridPoint(r, k);
        const int besideColumn = k == lo ? k + 1 : k - 1;
        const int besideRow = r == lo ? r + 1 : r - 1;
        LocateFromRowOrColumn(target, PositionOf(target), GridPoint(r, besideColumn), GridPoint(besideRow, k));
    }
}

// Searches along the grid line from a known point, then centres the result on its module. With the
// start outside the image the point is left as it was; after a later failure it holds a usable
// position and thresholds, but found stays 0.
void CAztecCodeDecoder::LocateGridPoint(AZTECCODE_ALIGN_POINT& point, BD_RPOINT from, int grey, int contrast,
                                        BD_RPOINT predicted, double u) {
    const BD_POINT a = PixelOf(from);
    if (!IsPixelInImage(&a)) return;
    point.found = 0;
    point.greyThreshold = grey;
    point.contrastThreshold = contrast;
    point.x = predicted.x;
    point.y = predicted.y;
    point.moduleSize1 = u;
    point.moduleSize2 = u;
    // FindGridTransitions reads these two members and adapts them, so they must be set from the
    // source point before the search.
    contrastThreshold = contrast;
    midLevel = grey;
    double widths[2] = {0, 0};
    if (!FindGridLineCandidate(point, widths, from, PixelOf(predicted), u)) return;
    const double k = SlopeOf(from.x, from.y, point.x, point.y);
    if (CentreGridPoint(point, point.greyThreshold, k, widths[0], widths[1])) point.found = 1;
}

// Tries up to nine end points fanned out across the line and keeps the run with the lowest score;
// on a tie the earlier one stays.
bool CAztecCodeDecoder::FindGridLineCandidate(AZTECCODE_ALIGN_POINT& point, double widths[2], BD_RPOINT from,
                                              BD_POINT end, double u) {
    const BD_POINT a = PixelOf(from);
    const double slope = SlopeOf(a.x, a.y, end.x, end.y);
    // The step is 0.4 of a module, two pixels at u = 5. A step under half a pixel becomes one
    // pixel: u = 1 gives 0.4 and so 1.
    double step = u / 2.5;
    if (step < 0.5) step = 1;
    bdvector<EDGEDESCR1> transitions;
    transitions.Reserve(20);
    double bestScore = 0;
    bool haveCandidate = false;
    for (int attempt = 0; attempt < 9; ++attempt) {
        if (attempt > 0) {
            // Ends at 0, -1, +1, -2, +2, ... steps across the line.
            const double dist = (attempt % 2 == 1 ? -1.0 : 1.0) * attempt * step;
            BD_POINT moved;
            // The end itself moves, so the offsets add up: with step 2 the moves -2, +4, -6 and +8
            // reach -2, +2, -4 and +4 from the predicted end. That is why end is updated before
            // the test for being inside.
            const bool inside = OffsetPixelByRealAcrossSlope(&moved, end, slope, dist);
            end = moved;
            if (!inside) continue;
        } else if (!IsPixelInImage(&end)) {
            continue;
        }
        AZTECCODE_GRID_RUN run;
        double angle = 0;
        if (!MeasureGridLine(run, angle, transitions, a, end, u)) continue;
        if (haveCandidate && !(run.score < bestScore)) continue;
        BD_RPOINT candidate;
        candidate.x = from.x + run.length * std::cos(angle);
        candidate.y = from.y + run.length * std::sin(angle);
        if (!IsPointInImageRounded(&candidate)) continue;
        point.x = candidate.x;
        point.y = candidate.y;
        // Saved with the candidate, because a later attempt can change both members again.
        point.greyThreshold = midLevel;
        point.contrastThreshold = contrastThreshold;
        point.moduleSize1 = (run.widths[0] + run.widths[1]) / 2;
        point.moduleSize2 = point.moduleSize1;
        widths[0] = run.widths[0];
        widths[1] = run.widths[1];
        bestScore = run.score;
        haveCandidate = true;
        if (run.score < 0.7 * u) break;
    }
    return haveCandidate;
}

bool CAztecCodeDecoder::MeasureGridLine(AZTECCODE_GRID_RUN& run, double& angle, bdvector<EDGEDESCR1>& transitions,
                                        BD_POINT a, BD_POINT end, double u) {
    // Modules under 5.5 pixels are sampled at half-pixel steps, so lengths in that profile count
    // double.
    const bool half = u < 5.5;
    if (half)
        SampleSegmentHalf(byteBuffer, a, end);
    else
        SampleSegment(byteBuffer, a, end);
    transitions.count = 0;
    FindGridTransitions(transitions, *byteBuffer);
    if (transitions.count < 12 || transitions.count > 20) return false;
    angle = DirectionAngle(PointOfPixel(a), PointOfPixel(end));
    if (angle >= 2 * M_PI) angle -= 2 * M_PI;
    return MeasureGridLineRun(run, transitions, half, u, angle);
}

// Turns a brightness profile into edges between successive extrema. The thresholds follow the last
// accepted edge, so they adapt to slow changes of lighting along the line, and are written back to
// the members at the end.
void CAztecCodeDecoder::FindGridTransitions(bdvector<EDGEDESCR1>& out, const bdvector<unsigned char>& profile) {
    out.count = 0;
    if (out.capacity < 20) out.Allocate(20);
    const int n = int(profile.count);
    if (n < 2) return;
    const unsigned char* v = profile.data;
    int t = contrastThreshold, mid = midLevel;
    // Extrema alternate: a turn of direction closes one; a plateau belongs to the run it
    // continues.
    int previous = 0;  // index of the last extremum
    int direction = 0;
    int lastPolarity = -1;
    auto consider = [&](int from, int to, bool atEnd) {
        const int a = v[from], b = v[to];
        const int diff = a > b ? a - b : b - a;
        const int high = a > b ? a : b, low = a > b ? b : a;
        const int polarity = b > a ? 1 : 0;
        if (diff < t) return;
        // The last run of the profile has no turn to close it, so it counts only when its polarity
        // differs from the last accepted edge. Elsewhere, with mid = 120 and t = 30, the brighter
        // end must reach 90.
        if (atEnd ? polarity == lastPolarity : high < mid - t) return;
        EDGEDESCR1 e;
        e.position = polarity ? InterpolateRisingEdge(v, from, to, -1) : InterpolateFallingEdge(v, from, to, -1);
        e.polarity = (unsigned char)polarity;
        e.high = (unsigned char)high;
        e.low = (unsigned char)low;
        out.Add(e);
        lastPolarity = polarity;
        // A step between 200 and 100 sets t to 20 and mid to 150; a step of 40 would give 8, which
        // is raised to 10.
        t = diff / 5 < 10 ? 10 : diff / 5;
        mid = (high + low) / 2;
    };
    for (int i = 1; i < n; ++i) {
        const int d = v[i] > v[i - 1] ? 1 : v[i] < v[i - 1] ? -1 : 0;
        if (d == 0) continue;
        if (direction == 0) {
            direction = d;
            continue;
        }
        if (d != direction) {
            // Sample i - 1 ends the run: an extremum.
            consider(previous, i - 1, false);
            // Moves on even when the edge was refused. In a profile 10, 50, 50, 20 the turn shows
            // at index 3 and the extremum is index 2, the last sample of the plateau.
            previous = i - 1;
            direction = d;
        }
    }
    if (direction != 0) consider(previous, n - 1, true);
    contrastThreshold = t;
    midLevel = mid;
}

// Finds a first pair of plausible modules, then follows the gaps, comparing them with the last
// accepted width of the same colour, until sixteen modules are counted or the edges run out.
bool CAztecCodeDecoder::MeasureGridLineRun(AZTECCODE_GRID_RUN& run, const bdvector<EDGEDESCR1>& transitions, bool half,
                                           double u, double angle) const {
    // Two modules in profile units: u = 4 sampled at half pixels and u = 8 at whole pixels both
    // give 16.
    const double h = half ? 4 * u : 2 * u;
    const uint32_t n = transitions.count;
    auto gap = [&](uint32_t i) {
        double length = transitions[i + 1].position - transitions[i].position;
        DivideByAxisCos(&length, angle);
        return length;
    };
    uint32_t s = 0;
    bool started = false;
    for (; s + 2 < n; ++s) {
        // The run starts at an edge of the polarity that FindModuleCentre accepts as the far edge
        // of a module, as the search sets out from the middle of such a module.
        if (transitions[s].polarity == darkPolarity) continue;
        const double e1 = gap(s), e2 = gap(s + 1);
        if (!(e2 > 0)) continue;
        const double pair = (e1 + e2) / h, ratio = e1 / e2;
        if (pair > 0.8 && pair < 1.2 && ratio > 0.6 && ratio < 1.4) {
            started = true;
            break;
        }
    }
    if (!started) return false;
    double remembered[2] = {0, 0};
    // Widths are kept by the polarity of the closing edge, so dark and light modules may differ in
    // width without counting as misfits.
    remembered[transitions[s + 1].polarity & 1] = gap(s);
    remembered[transitions[s + 2].polarity & 1] = gap(s + 1);
    int k = 2, misses = 0, missing = -1;
    double length = gap(s) + gap(s + 1), score = 0;
    for (uint32_t i = s + 2; i + 1 < n; ++i) {
        const double w = gap(i);
        const int colour = transitions[i + 1].polarity & 1;
        score += std::fabs(w - remembered[colour]);
        const double ratio = remembered[colour] > 0 ? w / remembered[colour] : 0;
        // With a remembered width of 10, gaps between 8.1 and 11.9 fit. A misfit adds to the score
        // but not to the length, and the sixth one ends the measurement.
        if (ratio > 0.81 && ratio < 1.19) {
            ++k;
            length += w;
            remembered[colour] = w;
        } else if (++misses > 5) {
            return false;
        }
        if (k == 16) {
            missing = 0;
            break;
        }
    }
    if (missing < 0) {
        // From 13 modules on, the rest are filled in at the mean width: k = 14 with widths 8 and
        // 10 adds 2 * 9 = 18.
        if (k < 13) return false;
        missing = 16 - k;
    }
    const double mean = (remembered[0] + remembered[1]) / 2;
    length += missing * mean;
    score /= k;
    if (k == 15) score /= 2;
    run.score = score;
    run.length = half ? length / 2 : length;
    run.widths[0] = remembered[transitions[s + 1].polarity & 1];
    run.widths[1] = remembered[transitions[s + 2].polarity & 1];
    if (half) {
        run.widths[0] /= 2;
        run.widths[1] /= 2;
    }
    return true;
}

// Centres twice: first with a profile along the grid line, then with one across it through the
// first result. Both reach 1.3 modules to either side, so the module's edges, half a module from
// its middle, lie well within them.
bool CAztecCodeDecoder::CentreGridPoint(AZTECCODE_ALIGN_POINT& point, int grey, double slope, double w1,
                                        double w2) {
    const double e = (w1 + w2) / 2;
    const double step = w2 < 5 ? 1 : w2 / 5;
    const BD_RPOINT start = PositionOf(point);
    const double across = PerpendicularSlope(slope);
    // The point, one step across the grid line, then one step on the other side.
    const double offsets[3] = {0, step, -step};
    for (double offset : offsets) {
        BD_RPOINT p = start;
        if (offset != 0 && !OffsetPointAcrossSlope(&p, start, slope, offset)) continue;
        BD_RPOINT p1, p2, centred;
        OffsetPointAcrossSlope(&p1, p, across, 1.3 * e);
        OffsetPointAcrossSlope(&p2, p, across, -1.3 * e);
        if (!CentreOnModule(centred, p1, p2, grey, e)) continue;
        OffsetPointAcrossSlope(&p1, centred, slope, 1.3 * e);
        OffsetPointAcrossSlope(&p2, centred, slope, -1.3 * e);
        BD_RPOINT final;
        if (!CentreOnModule(final, p1, p2, grey, e)) continue;
        point.x = final.x;
        point.y = final.y;
        return true;
    }
    point.x = start.x;
    point.y = start.y;
    return false;
}

// Puts out at the middle of the module crossed by the profile from p1 to p2; out is written only
// on success.
bool CAztecCodeDecoder::CentreOnModule(BD_RPOINT& out, BD_RPOINT p1, BD_RPOINT p2, int grey, double u) {
    const bool half = u < 5.5;
    const double expected = half ? 2 * u : u;
    if (!IsPointInImageRounded(&p1) || !IsPointInImageRounded(&p2)) return false;
    const BD_POINT a = PixelOf(p1), b = PixelOf(p2);
    if (half)
        SampleSegmentHalf(byteBuffer, a, b);
    else
        SampleSegment(byteBuffer, a, b);
    if (byteBuffer->count < 2) return false;
    bdvector<EDGEDESCR1> transitions;
    transitions.Reserve(20);
    FindTransitions(&transitions, byteBuffer->data, 0, int(byteBuffer->count) - 1, grey, 0);
    // Distances count from where the profile starts: its first pixel, which the half-pixel
    // walk takes one pixel in from the last column or row.
    BD_RPOINT start = PointOfPixel(a), end = PointOfPixel(b);
    if (half) {
        const int lastX = int(image->width) - 1, lastY = int(image->height) - 1;
        if (a.x == lastX) start.x = lastX - 1;
        if (a.y == lastY) start.y = lastY - 1;
        if (b.x == lastX) end.x = lastX - 1;
        if (b.y == lastY) end.y = lastY - 1;
    }
    const double angle = DirectionAngle(start, end);
    double distance = 0;
    if (!FindModuleCentre(distance, transitions, expected, angle, half ? 1 : 0)) return false;
    if (half) distance /= 2;
    out.x = start.x + distance * std::cos(angle);
    out.y = start.y + distance * std::sin(angle);
    return true;
}

// Takes the first module whose width is within 30 percent of the expected one. On an axis-parallel
// profile with edges at 8 and 18, expected 10 and firstSample 0, the centre is 8 + 5 = 13.
bool CAztecCodeDecoder::FindModuleCentre(double& distance, const bdvector<EDGEDESCR1>& transitions, double expected,
                                         double angle, int firstSample) const {
    for (uint32_t i = 1; i < transitions.count; ++i) {
        if (transitions[i].polarity == darkPolarity) continue;
        double w = transitions[i].position - transitions[i - 1].position;
        DivideByAxisCos(&w, angle);
        const double ratio = w / expected;
        if (ratio > 0.7 && ratio < 1.3) {
            // The shift by firstSample belongs to the position only; in the width it would cancel
            // out.
            double start = transitions[i - 1].position + firstSample;
            DivideByAxisCos(&start, angle);
            distance = start + w / 2;
            return true;
        }
    }
    return false;
}
