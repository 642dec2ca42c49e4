// Clock sides: the two timing borders opposite the solid sides are traced across their
// alternating modules, giving the fourth corner, the module size and the module counts,
// from which the symbol sizes worth trying are listed, nearest first.
#include <cmath>
#include <cstdlib>

#include "DataMatrixDecoder.h"
#include "Edges.h"

// The best score before any trace succeeded: the largest single-precision value.
static const double kNoScore = 3.3999999521443642e38;
// Bins of the gap histogram (two pixels each).
static const int kGapBins = 30;

// Traces both clock sides unaided first. If just one is found, its end point serves as the hint
// for the other; if both are found, a first estimate is made and a doubtful side is traced again
// with the other's end point as hint. After such a second pass, out can hold two regions, the
// first estimate before the second. The status does not tell whether out has entries: a failed
// second pass leaves the first region in place, and the early OK returns do not look at whether
// the estimate added one.
int CDataMatrixDecoder::RefineRegion(bdvector<BD_DM_REGION>& out, const BD_DM_REGION& candidate) {
    out.count = 0;
    BD_DM_REGION R = candidate;
    BD_DM_CLOCKSIDE C2, C1;
    const bool ok2 = FindClockSide2(C2, R, nullptr);
    const bool ok1 = FindClockSide1(C1, R, nullptr);
    if (!ok2 && !ok1) return DM_STATUS_NO_CLOCK;
    if (ok2 && !ok1) {
        if (!FindClockSide1(C1, R, &C2.endPoint)) return DM_STATUS_NO_CLOCK;
    } else if (ok1 && !ok2) {
        if (!FindClockSide2(C2, R, &C1.endPoint)) return DM_STATUS_NO_CLOCK;
    } else {
        if (EstimateSymbolSize(R, C2, C1)) out.Add(R);
        bool retrace2 = false, retrace1 = false;
        if (R.square) {
            // Both sides of a square should show about the same number of modules, so the side
            // with under 60% of the other's count is taken as badly traced. Counts of 5 and 10
            // give 0.5 and a second trace of the first; 7 and 10 give 0.7 and end here.
            const double m2 = C2.moduleCount, m1 = C1.moduleCount;
            if (m2 < m1 && m2 / m1 < 0.6)
                retrace2 = true;
            else if (m1 < m2 && m1 / m2 < 0.6)
                retrace1 = true;
            else
                return DM_STATUS_OK;
        } else {
            // For a rectangle the counts may differ, so each trace is judged by its reach instead:
            // its end point may lie at most 1.3 times as far from the solid side's end as the
            // intersection of the two clock lines does.
            const bool good2 = PointDistance(R.end2, C2.endPoint) / R.clockLength2 <= 1.3;
            const bool good1 = PointDistance(R.end1, C1.endPoint) / R.clockLength1 <= 1.3;
            if (good2 && good1) return DM_STATUS_OK;
            if (good1) {
                retrace1 = true;
            } else if (good2) {
                retrace2 = true;
            } else {
                retrace2 = true;
                retrace1 = true;
            }
        }
        // EstimateSymbolSize has written lengths, far corner and shape into R, so the second pass
        // starts again from the untouched candidate.
        R = candidate;
        if (retrace2) {
            const BD_RPOINT hint = C1.endPoint;
            if (!FindClockSide2(C2, R, &hint)) return DM_STATUS_NO_CLOCK;
        }
        if (retrace1) {
            // When both sides are traced again, this hint is the end point just found for side 2,
            // not the one from the first pass.
            const BD_RPOINT hint = C2.endPoint;
            if (!FindClockSide1(C1, R, &hint)) return DM_STATUS_NO_CLOCK;
        }
    }
    // The region is estimated anew from whichever traces are now current; unlike the first
    // estimate, a failure here decides the status.
    if (!EstimateSymbolSize(R, C2, C1)) return DM_STATUS_NO_CLOCK;
    out.Add(R);
    return DM_STATUS_OK;
}

// Without a hint the trace starts near end2 and runs perpendicular to the solid side from corner
// to end2. With a hint it starts near the hinted far corner and runs back towards end2,
// perpendicular to the line from end1. The side to scan then lies on the other hand of that line,
// hence the opposite flag. FindClockSide1 mirrors this with the ends and flags exchanged.
bool CDataMatrixDecoder::FindClockSide2(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& R, const BD_RPOINT* hint) {
    if (hint) return SearchClockSide(out, R, R.end1, *hint, false);
    return SearchClockSide(out, R, R.corner, R.end2, true);
}

bool CDataMatrixDecoder::FindClockSide1(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& R, const BD_RPOINT* hint) {
    if (hint) return SearchClockSide(out, R, R.end2, *hint, true);
    return SearchClockSide(out, R, R.corner, R.end1, false);
}

// Traces the clock side at offsets alternating inward and outward around 2 pixels inside
// the end Q, keeping the trace with the lowest score.
bool CDataMatrixDecoder::SearchClockSide(BD_DM_CLOCKSIDE& out, const BD_DM_REGION& R, BD_RPOINT P, BD_RPOINT Q,
                                         bool flag) {
    // The longer solid side sets the scale for the range of offsets here and for the length of the
    // walk in WalkClockSide.
    const int L = TruncToInt(R.side1.length > R.side2.length ? R.side1.length : R.side2.length);
    int maxMisses = 35;
    // The offsets run on while their size stays below (1 - fraction) of L. With L = 200 and 0.85
    // that is about 30 pixels to either side; tolerance 1 narrows it to 5% of L, tolerance 2
    // widens it to 20% and allows more misses.
    double fraction = 0.85;
    if (settings->dataMatrixTolerance == 1) {
        fraction = 0.95;
    } else if (settings->dataMatrixTolerance == 2) {
        maxMisses = 49;
        fraction = 0.8;
    }
    out.score = kNoScore;
    int s = 1;
    int misses[2] = {0, 0};  // even, odd attempts
    for (int k = 1;; ++k) {
        const bool odd = (k & 1) != 0;
        // With s = 1 the offsets run -2, -1, -3, 0, -4, 1 and so on: odd attempts move inward from
        // Q, even ones outward.
        const int offset = odd ? -(k / 2) * s - 2 : (k / 2) * s - 2;
        // Once either direction has missed too often the outward attempts are dropped, while the
        // inward ones go on.
        const bool skip = !odd && (misses[0] > maxMisses || misses[1] > maxMisses);
        if (!skip) {
            BD_DM_CLOCKSIDE trial;
            if (!TraceClockSide(trial, P, Q, offset, L, R.threshold, flag, R.darkOnLight)) {
                ++misses[odd ? 1 : 0];
                if (misses[0] > maxMisses && misses[1] > maxMisses) return false;
            } else {
                // Wide modules leave room for a coarser search, so the stride grows with the
                // measured width. It multiplies k / 2, so a change also shifts the next offsets:
                // at k = 9 a stride of 3 gives -14 instead of -6.
                if (trial.foregroundWidth > 7)
                    s = 3;
                else if (trial.foregroundWidth > 5)
                    s = 2;
                if (trial.score < out.score) out = trial;
                // A trace this regular over more than 8 modules ends the search. The comparison
                // above has already run, so out holds the lowest score met so far, be it this
                // trial's or an earlier one's.
                if (trial.score < 0.7 && trial.moduleCount > 8) return true;
            }
        }
        if (!(L * fraction < L - std::abs(offset))) break;
    }
    return out.score < kNoScore;
}

namespace {

// Does no bounds check, so callers test the coordinates first. The row offset is computed in
// size_t, which keeps it out of int overflow.
int PixelOf(const GREYIMAGE* image, int x, int y) { return image->data[size_t(y) * image->width + size_t(x)]; }

// The sub-pixel index where the profile crosses level after sample from, falling or
// rising; the last index when it never does.
double CrossingAfter(const bdvector<unsigned char>& samples, int from, double level, bool rising) {
    const int n = int(samples.count);
    for (int j = from + 1; j < n; ++j) {
        const int g = samples[uint32_t(j)];
        if (rising ? g > level : g < level) {
            const int h = samples[uint32_t(j - 1)];
            // Equal neighbours would make the divisor below zero. Otherwise the crossing is
            // interpolated: values 80 and 120 around level 90 give j - 1 + 0.25.
            if (h == g) return j;
            return (j - 1) + (h - level) / double(h - g);
        }
    }
    return n - 1;
}

}  // namespace

// Makes one attempt with a fresh trace. The order is fixed: the walk needs the ray, the
// measurement needs the collected transitions and border points, and the line fit needs the
// foreground width from the measurement to choose the end point.
bool CDataMatrixDecoder::TraceClockSide(BD_DM_CLOCKSIDE& out, BD_RPOINT P, BD_RPOINT Q, int offset, int L,
                                        unsigned char threshold, bool flag, unsigned char darkOnLight) {
    DM_CLOCKTRACE trace;
    if (!StartClockRay(trace.ray, P, Q, offset, flag)) return false;
    // This is just the starting value; EmitClockTransition moves it to the middle of each new pair
    // of extrema, so the walk follows changes of brightness along the side.
    trace.threshold = threshold;
    trace.flag = flag;
    trace.darkOnLight = darkOnLight;
    if (!WalkClockSide(trace, L)) return false;
    if (!MeasureClockSide(out, trace)) return false;
    FitClockSideLine(out, trace);
    return true;
}

bool CDataMatrixDecoder::StartClockRay(DM_CLOCKRAY& ray, BD_RPOINT P, BD_RPOINT Q, int offset, bool flag) const {
    // Start point: offset beyond Q along PQ.
    const double pq = PointDistance(P, Q);
    double ux, uy;
    // The vertical case also takes in P equal to Q, where pq is 0 and the division would fail.
    // Otherwise P (0, 0), Q (30, 40) and offset -2 give 48 pixels along (0.6, 0.8), so the start
    // is (28.8, 38.4) and its pixel (29, 38).
    if (P.x == Q.x) {
        ux = 0;
        uy = P.y < Q.y ? 1 : -1;
    } else {
        ux = (Q.x - P.x) / pq;
        uy = (Q.y - P.y) / pq;
    }
    BD_RPOINT& E = ray.start;
    E.x = P.x + ux * (pq + offset);
    E.y = P.y + uy * (pq + offset);
    BD_POINT& e = ray.startPixel;
    e.x = RoundToInt(E.x);
    e.y = RoundToInt(E.y);
    if (!IsPixelInImage(&e)) return false;

    // Scan direction: perpendicular to PQ through Q, walked pixel by pixel on the major axis.
    BD_POINT F;
    if (flag)
        PerpendicularPixelNeg(&F.x, &F.y, P, Q, 10000);
    else
        PerpendicularPixelPos(&F.x, &F.y, P, Q, 10000);
    // In doubles: an end point far outside the image leaves the int range.
    const double dx = double(F.x) - e.x, dy = double(F.y) - e.y;
    ray.xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major = ray.xMajor ? dx : dy, minor = ray.xMajor ? dy : dx;
    // No extent on the major axis means no direction at all, and the divisions below rely on a
    // non-zero value.
    if (major == 0) return false;
    ray.majorStep = major > 0 ? 1 : -1;
    ray.minorStep = minor / std::fabs(major);
    // The cosine of the angle between ray and major axis, from about 0.707 to 1. Dividing a count
    // of pixel steps by it gives the distance along the ray: for dx = 3, dy = 4 it is 0.8, so 8
    // steps cover 10 pixels.
    ray.f = std::fabs(std::cos(std::atan(minor / major)));
    const double vl = std::hypot(dx, dy);
    ray.direction.x = dx / vl;
    ray.direction.y = dy / vl;
    return true;
}

// Splits the samples into dark and light runs. An extremum becomes pending only when its run ends:
// with threshold 100 and samples 200, 210, 60, 40, the maximum 210 is handed over at the 60, while
// the minimum stays open until the next light sample. The running extremum is then reset for the
// next run of that kind.
void CDataMatrixDecoder::ClassifyClockSample(DM_CLOCKRUNS& w, int threshold, int g, int index) {
    if (g <= threshold) {
        if (w.haveRun && !w.runDark) {
            w.pendingMax = true;
            w.maxValue = w.runMax;
            w.maxIndex = w.runMaxIndex;
            w.runMax = 0;
        }
        w.runDark = true;
        if (g < w.runMin) {
            w.runMin = g;
            w.runMinIndex = index;
        }
    } else {
        if (w.haveRun && w.runDark) {
            w.pendingMin = true;
            w.minValue = w.runMin;
            w.minIndex = w.runMinIndex;
            w.runMin = 255;
        }
        w.runDark = false;
        if (g > w.runMax) {
            w.runMax = g;
            w.runMaxIndex = index;
        }
    }
    w.haveRun = true;
}

// Hands over the extremum of the run still open at the end of the ray, but leaves alone one of the
// same kind that is already pending.
void CDataMatrixDecoder::CloseClockRun(DM_CLOCKRUNS& w) {
    if (!w.haveRun) return;
    if (w.runDark && !w.pendingMin) {
        w.pendingMin = true;
        w.minValue = w.runMin;
        w.minIndex = w.runMinIndex;
    } else if (!w.runDark && !w.pendingMax) {
        w.pendingMax = true;
        w.maxValue = w.runMax;
        w.maxIndex = w.runMaxIndex;
    }
}

// Turns a pending minimum and maximum into one transition, placed where the samples cross their
// middle value. A pair differing by 10 or less stays pending, so a later run can replace either
// value and weak ripples make no transition.
void CDataMatrixDecoder::EmitClockTransition(DM_CLOCKTRACE& T, const bdvector<unsigned char>& samples) {
    DM_CLOCKRUNS& w = T.runs;
    if (!(w.pendingMax && w.pendingMin && std::abs(w.maxValue - w.minValue) > 10)) return;
    const double level = w.minValue + (w.maxValue - w.minValue) * 0.5;
    const bool rising = w.minIndex < w.maxIndex;
    double index;
    if (rising) {
        index = CrossingAfter(samples, w.minIndex, level, true);
        // Only the earlier extremum is used up. The later one stays pending, as it is also the
        // start of the next transition.
        w.pendingMin = false;
    } else {
        index = CrossingAfter(samples, w.maxIndex, level, false);
        w.pendingMax = false;
    }
    T.threshold = (w.maxValue + w.minValue) / 2;
    DM_CLOCKTRANSITION tr;
    // The index counts steps on the major axis; dividing by f makes it a distance along the ray,
    // the unit of every gap and width measured later.
    tr.position = index / T.ray.f;
    tr.rising = rising ? 1 : 0;
    T.transitions.Add(tr);
    const int n = int(T.transitions.count);
    // For dark modules on light ground, a rising transition ends a dark module, so the gap before
    // it is a foreground width. With the colours reversed, falling transitions play that part. The
    // others are recorded but give no border point.
    const bool measuringRising = T.darkOnLight == 1;
    if (n < 2 || rising != measuringRising) return;
    const double previous = T.transitions[uint32_t(n - 2)].position;
    const double gap = tr.position - previous;
    bool kept = false;
    if (gap >= 0.5) {
        const BD_RPOINT& E = T.ray.start;
        const BD_RPOINT& v = T.ray.direction;
        BD_RPOINT M;
        // The probe for the outer border starts from the middle of the module, halfway between its
        // two transitions.
        M.x = E.x + v.x * (tr.position + previous) / 2;
        M.y = E.y + v.y * (tr.position + previous) / 2;
        BD_POINT border;
        if (FindModuleOuterEdge(&border, E, M, !T.flag, static_cast<unsigned char>(T.threshold), T.darkOnLight,
                                gap)) {
            T.points.Add(border);
            T.thresholdSum += T.threshold;
            T.lastGood = n - 1;
            kept = true;
        }
    }
    // Gives up early on a ray that does not follow modules. With 12 transitions, about 6 modules,
    // the limit is 4.2, so a module without a border point ends the trace if 4 or fewer points
    // were kept.
    if (!kept && n > 10 && T.points.count < 0.7 * (n / 2)) T.failed = true;
}

bool CDataMatrixDecoder::WalkClockSide(DM_CLOCKTRACE& T, int L) {
    const DM_CLOCKRAY& ray = T.ray;
    // The samples live in the shared byteBuffer for the whole walk, so nothing called from the
    // loop may use that buffer. FindModuleOuterEdge works in scanBuffer and edgeBuffer instead.
    // One sample is added per step, which keeps the sample index equal to the step number.
    bdvector<unsigned char>& samples = *byteBuffer;
    samples.count = 0;
    T.points.Allocate(20);
    T.points.count = 0;
    T.transitions.Allocate(20);
    T.transitions.count = 0;

    int mx = ray.xMajor ? ray.startPixel.x : ray.startPixel.y;
    const int mn = ray.xMajor ? ray.startPixel.y : ray.startPixel.x;
    samples.Add(static_cast<unsigned char>(PixelOf(image, ray.startPixel.x, ray.startPixel.y)));
    ClassifyClockSample(T.runs, T.threshold, samples[0], 0);
    for (int step = 1;; ++step) {
        const int dist = TruncToInt(step / ray.f);
        // A clock side alternates from its start, so fewer than three transitions in half the side
        // length rule the ray out.
        if (dist > 0.5 * L && T.transitions.count < 3) return false;
        mx += ray.majorStep;
        const int other = TruncToInt(mn + step * ray.minorStep);
        const int x = ray.xMajor ? mx : other, y = ray.xMajor ? other : mx;
        // The walk may run past the expected length by a fifth, since L comes from the solid sides
        // and perspective can make the clock side longer.
        if (!IsXYInImage(x, y) || dist > 1.2 * L) {
            // The open run's extremum waits for its partner, and the last value is
            // repeated so that the crossing can be found beyond it.
            CloseClockRun(T.runs);
            samples.Add(samples[samples.count - 1]);
            EmitClockTransition(T, samples);
            break;
        }
        const int g = PixelOf(image, x, y);
        samples.Add(static_cast<unsigned char>(g));
        ClassifyClockSample(T.runs, T.threshold, g, int(samples.count) - 1);
        EmitClockTransition(T, samples);
        if (T.failed) return false;
    }
    return !T.failed;
}

bool CDataMatrixDecoder::MeasureClockSide(BD_DM_CLOCKSIDE& out, const DM_CLOCKTRACE& T) {
    const bdvector<DM_CLOCKTRANSITION>& transitions = T.transitions;
    const int n = int(transitions.count);
    // Six transitions require at least two border points (0.6 * 3 = 1.8), so the division below
    // has a non-zero divisor.
    if (n < 6 || T.points.count < 0.6 * (n / 2)) return false;
    out.threshold = static_cast<unsigned char>(T.thresholdSum / long(T.points.count));

    bdvector<uint16_t> histogram;
    if (BuildGapHistogram(histogram, transitions) == 0) return false;
    uint16_t peakCount = 0;
    double width = 0;
    // The peak must gather at least 40% as many gaps as there are transitions; otherwise no common
    // module width stands out.
    if (!HistogramPeak(&peakCount, &width, histogram, 0.5) || peakCount < 0.4 * n) return false;
    MeasureModuleWidths(out, transitions, T.darkOnLight, width, width * 0.1 > 3 ? width * 0.1 : 3);
    if (out.moduleCount < 2) return false;

    const bool measuringRising = T.darkOnLight == 1;
    double sum = 0;
    // The score is the mean deviation in pixels of the gaps from the width of their kind. Gaps
    // over 11 modules add nothing to the sum but still count in the divisor.
    for (int i = 1; i < n; ++i) {
        const double gap = transitions[uint32_t(i)].position - transitions[uint32_t(i - 1)].position;
        if (gap > 11 * out.moduleSize) continue;
        const bool measuring = (transitions[uint32_t(i)].rising == 1) == measuringRising;
        sum += std::fabs(gap - (measuring ? out.foregroundWidth : out.backgroundWidth));
    }
    out.score = sum / (n - 1);
    // A gap pattern without any deviation is not a printed clock side.
    return out.score != 0;
}

// The line is fitted through the outer border points rather than along the ray, which may run some
// pixels inside the symbol.
void CDataMatrixDecoder::FitClockSideLine(BD_DM_CLOCKSIDE& out, const DM_CLOCKTRACE& T) {
    const bdvector<DM_CLOCKTRANSITION>& transitions = T.transitions;
    double m = 0, k = 0;
    FitLineToPixels(&m, &k, T.points, !T.ray.xMajor);
    EdgeLineFromSlope(&out.line, m, k);

    // The end point: the last kept transition, stepped back to one that ends a module of
    // the measured width.
    int j = T.lastGood;
    if (j >= 3) {
        while (j > 2) {
            const double gap = transitions[uint32_t(j)].position - transitions[uint32_t(j - 1)].position;
            if (gap > 0.75 * out.foregroundWidth && gap < 1.25 * out.foregroundWidth) break;
            // Two transitions back is the end of the previous module of the same kind where the
            // directions alternate. For a width of 8 the search stops at a gap between 6 and 10.
            j -= 2;
        }
    }
    const double along = transitions[uint32_t(j > 0 ? j : 0)].position;
    const BD_RPOINT& E = T.ray.start;
    const BD_RPOINT& v = T.ray.direction;
    BD_RPOINT end;
    end.x = E.x + v.x * along;
    end.y = E.y + v.y * along;
    double foot[2];
    // The transition lies on the ray, so its foot on the fitted line is taken to put the end point
    // on the border.
    FootOfPerpendicular(foot, out.line, end);
    out.endPoint.x = foot[0];
    out.endPoint.y = foot[1];
}

// Probes from M at right angles to the ray, over 1.4 times the module width, and returns the
// profile pixel at the first listed edge of the wanted polarity. On failure out is left unwritten.
bool CDataMatrixDecoder::FindModuleOuterEdge(BD_POINT* out, BD_RPOINT E, BD_RPOINT M, bool negativeSide,
                                             unsigned char threshold, unsigned char polarity, double width) {
    BD_POINT m;
    m.x = RoundToInt(M.x);
    m.y = RoundToInt(M.y);
    if (!IsPixelInImage(&m)) return false;
    const double d = 1.4 * (width < 1 ? 2 : width);
    BD_RPOINT P;
    if (negativeSide) {
        PerpendicularPointNeg(&P.x, &P.y, E, M, d);
    } else {
        PerpendicularPoint(&P.x, &P.y, E, M, d);
        // The cross product tells on which hand of the ray P came out; a negative one flips the
        // distance, so the probe goes to the positive side whatever the ray's direction.
        if (CrossProduct(BD_RPOINT{M.x - E.x, M.y - E.y}, BD_RPOINT{P.x - E.x, P.y - E.y}) < 0)
            PerpendicularPoint(&P.x, &P.y, E, M, -d);
    }
    BD_POINT p;
    p.x = RoundToInt(P.x);
    p.y = RoundToInt(P.y);
    // Clamped first, so the end always lies inside.
    ClampPixelToImage(&p);
    if (!IsPixelInImage(&p)) return false;
    SampleSegmentProfile(scanBuffer, m, p);
    if (scanBuffer->count <= 2) return false;
    FindTransitionsProfile(edgeBuffer, *scanBuffer, 0, int(scanBuffer->count) - 1, threshold, 0);
    for (const EDGEDESCR1& tr : *edgeBuffer) {
        if (tr.polarity != polarity) continue;
        const int i = RoundToInt(tr.position);
        if (i < 0 || i >= int(scanBuffer->count)) continue;
        out->x = (*scanBuffer)[uint32_t(i)].x;
        out->y = (*scanBuffer)[uint32_t(i)].y;
        return true;
    }
    return false;
}

// Returns the scale in bins per pixel, or 0 if no gap could be counted. Foreground and background
// gaps go into the same bins: a gap of 7.4 falls in bin 3, which spans 6 to 8 pixels, and gaps of
// 60 or more are left out.
double CDataMatrixDecoder::BuildGapHistogram(bdvector<uint16_t>& histogram,
                                             const bdvector<DM_CLOCKTRANSITION>& transitions) {
    histogram.Reserve(kGapBins);
    histogram.count = kGapBins;
    for (int i = 0; i < kGapBins; ++i) histogram[uint32_t(i)] = 0;
    bool counted = false;
    for (uint32_t i = 1; i < transitions.count; ++i) {
        const double bin = std::trunc((transitions[i].position - transitions[i - 1].position) * 0.5);
        // A gap that does not run forward has no bin.
        if (!(bin >= 0 && bin < kGapBins)) continue;
        ++histogram[uint32_t(bin)];
        counted = true;
    }
    return counted ? 0.5 : 0;
}

// On equal counts the lowest bin is the peak. The centre is weighted over the neighbours too, as a
// width near a bin's edge spreads over two bins: counts 1, 6, 3 in bins 2 to 4 at scale 0.5 have
// centres 5, 7, 9 and give 7.4, with a count of 10.
bool CDataMatrixDecoder::HistogramPeak(uint16_t* count, double* centre, const bdvector<uint16_t>& histogram,
                                       double scale) {
    const int n = int(histogram.count);
    int peak = -1;
    for (int i = 0; i < n; ++i)
        if (histogram[uint32_t(i)] > 0 && (peak < 0 || histogram[uint32_t(i)] > histogram[uint32_t(peak)])) peak = i;
    if (peak < 0) return false;
    int total = 0;
    double weighted = 0;
    // The peak and its non-empty neighbours inside the histogram.
    for (int i = peak - 1; i <= peak + 1; ++i) {
        if (i < 0 || i >= n || histogram[uint32_t(i)] == 0) continue;
        const int c = histogram[uint32_t(i)];
        total += c;
        weighted += c * (i / scale + 0.5 / scale);
    }
    *count = static_cast<uint16_t>(total);
    *centre = weighted / total;
    return true;
}

// Averages the foreground gaps that lie within the tolerance of the histogram width. The widths
// are preset to that estimate, so they hold usable values even when no gap is accepted and
// moduleCount stays 0.
void CDataMatrixDecoder::MeasureModuleWidths(BD_DM_CLOCKSIDE& C, const bdvector<DM_CLOCKTRANSITION>& transitions,
                                             unsigned char darkOnLight, double width, double tolerance) {
    C.moduleCount = 0;
    C.foregroundWidth = C.backgroundWidth = C.moduleSize = width;
    if (transitions.count < 2) return;
    const unsigned char measuring = darkOnLight == 1 ? 1 : 0;
    double sum = 0, periodSum = 0;
    int periods = 0;
    int lastAccepted = -10;
    for (int i = 1; i < int(transitions.count); ++i) {
        if (transitions[uint32_t(i)].rising != measuring) continue;
        const double g = transitions[uint32_t(i)].position - transitions[uint32_t(i - 1)].position;
        if (!(g > width - tolerance && g < width + tolerance)) continue;
        ++C.moduleCount;
        sum += g;
        // A period needs two accepted modules in succession, with a gap of less than two widths
        // between them.
        if (lastAccepted == i - 2) {
            const double p = transitions[uint32_t(i)].position - transitions[uint32_t(i - 2)].position;
            if (p - g < 2 * width) {
                periodSum += p;
                ++periods;
            }
        }
        lastAccepted = i;
    }
    if (C.moduleCount == 0) return;
    C.foregroundWidth = sum / C.moduleCount;
    if (periods > 2) {
        const double period = periodSum / periods;
        // Spreading ink widens dark modules at the cost of light ones but leaves the period alone,
        // so half a period is the better module size. A foreground of 6 and a period of 10 give a
        // background of 4 and a size of 5.
        C.backgroundWidth = period - C.foregroundWidth;
        C.moduleSize = period / 2;
    } else {
        C.backgroundWidth = C.foregroundWidth;
        C.moduleSize = C.foregroundWidth;
    }
}

// Fills in R as it goes, so a false return can leave it partly updated. The two clock lines must
// meet within 14 degrees of a right angle before their intersection is used as the far corner.
bool CDataMatrixDecoder::EstimateSymbolSize(BD_DM_REGION& R, const BD_DM_CLOCKSIDE& C2, const BD_DM_CLOCKSIDE& C1) {
    const double a2 = std::fabs(R.side2.line.angleDeg - C2.line.angleDeg);
    if (a2 > 76 && a2 < 104) IntersectFinderLines(&R, C2.line, C1.line);
    const double a = std::fabs(C2.line.angleDeg - C1.line.angleDeg);
    if (!(a > 76 && a < 104)) return false;
    IntersectGeneralLinesReal(&R.farCorner, C2.line, C1.line);
    R.clockLength1 = PointDistance(R.end1, R.farCorner);
    R.clockLength2 = PointDistance(R.end2, R.farCorner);
    const double longer = R.clockLength1 > R.clockLength2 ? R.clockLength1 : R.clockLength2;
    const double shorter = R.clockLength1 > R.clockLength2 ? R.clockLength2 : R.clockLength1;
    // A length ratio of 1.5 still counts as square, leaving room for perspective; from 1.58 on the
    // symbol is a rectangle. It is transposed when clock side 2 is the longer one, and the size
    // lookups then exchange rows and columns.
    R.square = longer / shorter < 1.58 ? 1 : 0;
    R.transposed = !R.square && R.clockLength2 > R.clockLength1 ? 1 : 0;
    const double widths = C2.foregroundWidth / C1.foregroundWidth;
    const double lengths = R.clockLength1 / R.clockLength2;
    if (!(widths > 0.5 && widths < 1.65 && lengths > 0.22 && lengths < 4.2)) return false;
    R.clockThreshold1 = C1.threshold;
    R.clockThreshold2 = C2.threshold;
    R.moduleSize = (C2.moduleSize + C1.moduleSize) / 2;
    return ListSymbolSizes(R.formats, R, C2, C1);
}

// Each side's length is divided by its own module size to get the counts. An exact match gives a
// single entry; otherwise the nearest size comes first, then its table neighbours of the same
// shape, then the first sizes matching the row or the column count alone.
bool CDataMatrixDecoder::ListSymbolSizes(bdvector<BD_DM_FORMAT>& out, const BD_DM_REGION& R,
                                         const BD_DM_CLOCKSIDE& C2, const BD_DM_CLOCKSIDE& C1) {
    out.count = 0;
    const int count2 = RoundToInt(R.clockLength2 / C2.moduleSize);
    const int count1 = RoundToInt(R.clockLength1 / C1.moduleSize);
    if (!(count2 >= 5 && count2 <= 154 && count1 >= 7 && count1 <= 154)) return false;
    if (R.square && std::abs(count2 - count1) > 7) return false;
    int distance = 0, index = 0;
    if (!NearestSymbolSize(&distance, &index, count2, count1, R)) return false;
    out.Add(index);
    if (distance == 0) return true;
    const int first = R.square ? DM_FIRST_SQUARE : DM_FIRST_RECTANGLE;
    const int last = R.square ? DM_LAST_SQUARE : DM_LAST_RECTANGLE;
    const int rows = R.transposed ? count1 : count2;
    const int cols = R.transposed ? count2 : count1;
    // Keeps a size that is already a neighbour or the nearest one from being listed, and so tried,
    // twice.
    auto listed = [&](int i) {
        for (BD_DM_FORMAT f : out)
            if (f == i) return true;
        return false;
    };
    if (index != first) out.Add(index - 1);
    if (index != last) out.Add(index + 1);
    for (int i = first; i <= last; ++i)
        if (DM_SIZE_TABLE[i].rows == rows) {
            if (!listed(i)) out.Add(i);
            break;
        }
    for (int i = first; i <= last; ++i)
        if (DM_SIZE_TABLE[i].cols == cols) {
            if (!listed(i)) out.Add(i);
            break;
        }
    return true;
}

// The distance is the sum of the row and column differences: counts of 23 and 24 are 1 away from a
// 24 by 24 entry. Ties go to the earlier entry, and a distance of 22 or more is refused, though
// both outputs are written even then.
bool CDataMatrixDecoder::NearestSymbolSize(int* distance, int* index, int count2, int count1, const BD_DM_REGION& R) {
    const int first = R.square ? DM_FIRST_SQUARE : DM_FIRST_RECTANGLE;
    const int last = R.square ? DM_LAST_SQUARE : DM_LAST_RECTANGLE;
    const int rows = R.transposed ? count1 : count2;
    const int cols = R.transposed ? count2 : count1;
    int best = 1000000, bestIndex = first;
    for (int i = first; i <= last; ++i) {
        const int d = std::abs(rows - DM_SIZE_TABLE[i].rows) + std::abs(cols - DM_SIZE_TABLE[i].cols);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    *distance = best;
    *index = bestIndex;
    return best < 22;
}
