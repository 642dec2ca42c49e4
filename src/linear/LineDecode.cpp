// Decoding along one line: the image-crossing line through a point on the symbol is
// sampled, its edges found, the symbol cut out between quiet zones and offered to the
// dispatch; other edge thresholds and edge selections are tried on failure, and a run
// that still does not decode is kept for the post-pass.
#include <cmath>
#include <cstdint>

#include "LinearDecoder.h"

namespace {

// Edge thresholds tried on a grey image after the caller's one, in this order.
const double kRetryThresholds[4] = {10, 15, 40, 8};

// Stands for "no edge found yet". As the largest unsigned value it lies above ordinary edge
// indices, so FindSymbolExtent finds no valid edge at or after it and returns false.
const unsigned kNoEdge = 0xFFFFFFFFu;

}  // namespace

// Fills out with one averaged grey value per pixel step, from the border where the line enters to
// where it leaves the image. m is the row change per column and n the column change per row. The
// line is stepped along its longer axis, so probeIndex is simply the distance from the entry pixel
// to P on that axis. A line that misses the image leaves out empty and probeIndex 0.
void CLinearDecoder::SampleLine(const BD_POINT* P, bdvector<SCANPOINT>* out, int* probeIndex, double m, double n) {
    out->count = 0;
    *probeIndex = 0;
    const int W = static_cast<int>(image->width);
    const int H = static_cast<int>(image->height);
    const double x0 = P->x, y0 = P->y;

    // Where the line enters the image: left, top, bottom or right border, the first that
    // holds.
    int ex = 0, ey = 0;
    enum { NONE, LEFT, TOP, BOTTOM, RIGHT } side = NONE;
    double y = y0 - m * x0;
    if (y >= 0 && y < H) {
        side = LEFT;
        ex = 0;
        ey = RoundToInt(y);
    } else {
        double x = x0 - n * y0;
        if (x >= 0 && x < W) {
            side = TOP;
            ex = RoundToInt(x);
            ey = 0;
        } else {
            x = x0 + n * (H - y0);
            if (x >= 0 && x < W) {
                side = BOTTOM;
                ex = RoundToInt(x);
                ey = H - 1;
            } else {
                y = y0 + m * (W - x0);
                if (y >= 0 && y < H) {
                    side = RIGHT;
                    ex = W - 1;
                    ey = RoundToInt(y);
                }
            }
        }
    }
    if (side == NONE) return;
    // Rounding can land one past the last pixel: in an image 100 columns wide, 99.7 passes the
    // range test and rounds to 100, which is brought back to 99.
    if (ex > W - 1) ex = W - 1;
    if (ey > H - 1) ey = H - 1;

    // A run has at most W samples when stepping by column and H when stepping by row, so this
    // capacity suffices and the capacity tests in the loops are a backstop.
    out->Reserve(static_cast<uint32_t>(W + H));
    ACROSSPLAN across;
    // The plan depends on the slopes and not on the position, so one plan serves the whole line.
    PlanPixelAcross(&across, 4, m, n);
    SCANPOINT sample;
    if (std::fabs(m) < 1) {
        // One column per sample, the row following the slope.
        int dx;
        // Step from the entry point towards P. When P lies in the entry column that gives no
        // direction, so the border and the sign of the slope decide: entering at the top with m >=
        // 0, rows grow with columns, hence dx = 1.
        if (ex != P->x) dx = P->x > ex ? 1 : -1;
        else if (side == TOP) dx = m >= 0 ? 1 : -1;
        else if (side == BOTTOM) dx = m >= 0 ? -1 : 1;
        else dx = side == RIGHT ? -1 : 1;
        // The half makes the cast below round to the nearest row instead of cutting down.
        double running = ey + 0.5;
        for (int x = ex;; x += dx) {
            if (x < 0 || x >= W) break;
            int row = static_cast<int>(running);
            // running is tested itself because the cast cuts towards zero: -0.3 would become row 0
            // and look valid.
            if (running < 0 || row >= H) break;
            if (out->count >= out->capacity) break;
            sample.value = static_cast<unsigned char>(AveragePixelAcrossPlanned(across, x, row));
            sample.x = x;
            sample.y = row;
            out->Add(sample);
            running += m * dx;
        }
        *probeIndex = std::abs(ex - P->x);
    } else {
        // One row per sample, the column following the inverse slope.
        int dy;
        if (ey != P->y) dy = P->y > ey ? 1 : -1;
        else if (side == LEFT) dy = n >= 0 ? 1 : -1;
        else if (side == RIGHT) dy = n >= 0 ? -1 : 1;
        else dy = side == BOTTOM ? -1 : 1;
        // Same scheme with the axes exchanged: the column is the running value and changes by n
        // for a step of one row.
        double running = ex + 0.5;
        for (int yy = ey;; yy += dy) {
            if (yy < 0 || yy >= H) break;
            int col = static_cast<int>(running);
            if (running < 0 || col >= W) break;
            if (out->count >= out->capacity) break;
            sample.value = static_cast<unsigned char>(AveragePixelAcrossPlanned(across, col, yy));
            sample.x = col;
            sample.y = yy;
            out->Add(sample);
            running += n * dy;
        }
        *probeIndex = std::abs(ey - P->y);
    }
}

// Walks outwards from the probe over the valid edges until a gap on either side looks like a quiet
// zone. The results are indices into edges, not into validEdges. The walk starts at the first
// valid edge at or after probeEdge; the gaps directly on both sides of that edge are not tested,
// so a wide element under the probe does not cut the symbol. Without a quiet zone the outermost
// valid edge is used. False when no such edge exists or the extent has no width.
bool CLinearDecoder::FindSymbolExtent(unsigned* firstEdge, unsigned* lastEdge, const bdvector<EDGEDESCR>* edges,
                                      const bdvector<unsigned int>* validEdges, unsigned probeEdge,
                                      double M) const {
    const bdvector<unsigned int>& V = *validEdges;
    const int n = static_cast<int>(V.count);
    if (n == 0) return false;
    auto pos = [&](int i) { return (*edges)[V[static_cast<uint32_t>(i)]].position; };

    // A gap over Q ends the symbol at once; one over G but not over Q must also pass the density
    // test. For positive M that range exists only with the DataBar bit set: with M = 2, Q is 19
    // and G is 18. Without the bit Q is 16 and decides alone.
    const double Q = ((settings->typeMask & TYPE_MASK_DATABAR) ? 9.5 : 8.0) * M;
    const double G = 9 * M;
    const int k = M < 2 ? 17 : 14;
    const double Lw = k * M;
    // r is how many times wider the elements beyond a gap must be, on average, than those inside
    // the symbol: about 2.73 for k = 14 and 3.23 for k = 17.
    const double r = k / 6.0 + 0.4;

    int b = -1;
    for (int i = 0; i < n; ++i) {
        if (V[static_cast<uint32_t>(i)] >= probeEdge) {
            b = i;
            break;
        }
    }
    if (b < 0) return false;

    unsigned endEdge = V[static_cast<uint32_t>(n - 1)];
    for (int j = b + 1;; ++j) {
        if (j >= n - 1) {
            endEdge = V[static_cast<uint32_t>(n - 1)];
            break;
        }
        const double g = pos(j + 1) - pos(j);
        if (g > Q) {
            endEdge = V[static_cast<uint32_t>(j)];
            break;
        }
        if (g > G) {
            // Density test: the mean element width from b to j is compared with the mean over
            // roughly the next Lw beyond j. With M = 2, a span of 60 over 15 elements gives w = 4
            // and a limit of about 10.9. A gap of 18.5 with the following edge at 30 gives 30 / 2
            // = 15, so the symbol ends here.
            const double span = pos(j) - pos(b);
            double w = span / (j - b);
            // A short span says little about the mean width, so the limit is raised by half and a
            // cut becomes harder.
            if (span < Lw) w *= 1.5;
            int j2 = n - 1;
            for (int t = j + 1; t < n; ++t) {
                if (pos(t) - pos(j) > Lw) {
                    j2 = t;
                    break;
                }
            }
            const double s = pos(j2) - pos(j);
            if (s / (j2 - j) > r * w) {
                // Unlike the cut at Q, this one keeps the doubtful gap inside the extent by ending
                // at the edge behind it.
                endEdge = V[static_cast<uint32_t>(j + 1)];
                break;
            }
        }
    }

    unsigned startEdge = V[0];
    // Mirror image of the search above, towards lower positions. Stopping at i = 1 keeps i - 1
    // valid and the divisor i - i2 at least 1.
    for (int i = b - 1; i >= 1; --i) {
        const double g = pos(i) - pos(i - 1);
        if (g > Q) {
            startEdge = V[static_cast<uint32_t>(i)];
            break;
        }
        if (g > G) {
            const double span = pos(b) - pos(i);
            double w = span / (b - i);
            if (span < Lw) w *= 1.5;
            int i2 = 0;
            for (int t = i - 1; t >= 0; --t) {
                if (pos(i) - pos(t) > Lw) {
                    i2 = t;
                    break;
                }
            }
            const double s = pos(i) - pos(i2);
            if (s / (i - i2) > r * w) {
                startEdge = V[static_cast<uint32_t>(i - 1)];
                break;
            }
        }
    }

    *firstEdge = startEdge;
    *lastEdge = endEdge;
    return startEdge < endEdge;
}

// Maps the start or end of strip k to the pixel of a sample. With no samples or k out of range the
// point is (0, 0), which callers cannot tell from a real corner pixel.
void CLinearDecoder::StripEndPoint(BD_POINT* out, const bdvector<STRIPDESCR>* strips, unsigned k,
                                   const bdvector<SCANPOINT>* samples, bool atStart) const {
    out->x = 0;
    out->y = 0;
    if (samples->count == 0 || k >= strips->count) return;
    const int last = static_cast<int>(samples->count) - 1;
    int index;
    if (atStart) {
        index = static_cast<int>((*strips)[k].start);
    } else if (k + 1 < strips->count) {
        index = static_cast<int>((*strips)[k + 1].start) + 1;
    } else {
        index = static_cast<int>((*strips)[k].start + (*strips)[k].width);
        // The last strip has no successor to mark its end. If start plus width leaves the samples,
        // its own start is used.
        if (index < 0 || index > last) index = static_cast<int>((*strips)[k].start);
    }
    if (index < 0) index = 0;
    if (index > last) index = last;
    out->x = (*samples)[static_cast<uint32_t>(index)].x;
    out->y = (*samples)[static_cast<uint32_t>(index)].y;
}

// Averages the smallest width of several groups of strips, so one very thin noise strip spoils a
// single group rather than the whole estimate. With 35 strips the groups hold 10, three minima are
// averaged and the remaining 5 strips are ignored; with 38 the remaining 8 count as a fourth
// group. Fewer than three strips give 0.
double CLinearDecoder::NarrowWidthEstimate(const bdvector<STRIPDESCR>* strips) const {
    const uint32_t N = strips->count;
    const uint32_t g = N > 29 ? 10 : N / 3;
    if (g == 0) return 0;
    double sum = 0;
    int added = 0;
    double groupMin = 0;
    uint32_t inGroup = 0;
    for (uint32_t i = 0; i < N; ++i) {
        if (i > 0 && i % g == 0) {
            sum += groupMin;
            ++added;
            inGroup = 0;
        }
        const double w = (*strips)[i].width;
        if (inGroup == 0 || w < groupMin) groupMin = w;
        ++inGroup;
    }
    if (N > 29 && inGroup > 7) {
        sum += groupMin;
        ++added;
    }
    return added ? sum / added : 0;
}

// Samples the line once, then loops over edge search, extent, decoding and the probe check,
// changing the threshold or the edge source between passes. The steps share lineEdges,
// lineValidEdges and lineStrips, and samples is a reference to scanBuffer2, so none of these may
// be refilled for another line meanwhile.
bool CLinearDecoder::DecodeAlongLine(const BD_POINT* P, const SEGMENTPARAMS* segment, DECODERESULT* result,
                                     bool paint, double slope, double inverseSlope, double module, double threshold) {
    bdvector<SCANPOINT>& samples = *scanBuffer2;
    int probeIndex = 0;
    SampleLine(P, &samples, &probeIndex, slope, inverseSlope);
    if (samples.count < 39) return false;
    // The line runs from border to border: a bar on the border still has its outer edge.
    const BORDERENDS border = ProfileBorderEnds(samples);

    const bool twoLevel = image->kind == IMAGE_KIND_TWOLEVEL;
    const bool fast = settings->linearEffort == 1;
    LINERETRIES retries;
    retries.threshold = threshold;
    bool edgesReady = false;
    // Strips left from an earlier line must not pass the count test that guards RecordFailedLine.
    lineStrips.count = 0;
    unsigned probeEdge = kNoEdge;

    for (;;) {
        if (!edgesReady) {
            probeEdge = kNoEdge;
            FindEdgesRange(&lineEdges, &lineValidEdges, &probeEdge, samples, segment, probeIndex, retries.threshold,
                           border);
            if (lineValidEdges.count < LINEAR_MIN_STRIPS) return false;
        }
        edgesReady = false;

        unsigned firstEdge = 0, lastEdge = 0;
        // Without an extent around the probe the line is abandoned at once, with no further
        // threshold and no record.
        if (!FindSymbolExtent(&firstEdge, &lastEdge, &lineEdges, &lineValidEdges, probeEdge, module)) return false;

        unsigned first = 0, last = 0;
        BD_POINT startPoint, endPoint;
        if (DecodeExtent(result, &first, &last, firstEdge, lastEdge, module, twoLevel || fast) &&
            SymbolCoversProbe(P, &startPoint, &endPoint, first, last, samples))
            return FinishLineResult(result, startPoint, endPoint, first, last, segment, paint, slope,
                                    retries.threshold);

        // The continue statements start the next pass of the outer loop, while break leaves just
        // the switch and reaches the recording below.
        switch (NextLineRetry(&retries, twoLevel, fast)) {
        case LINE_RETRY_THRESHOLD:
            continue;
        case LINE_RETRY_IMAGE_THRESHOLD:
            probeEdge = kNoEdge;
            FindEdgesAtImageThreshold(&lineEdges, &lineValidEdges, &probeEdge, samples, probeIndex, border);
            if (lineValidEdges.count < LINEAR_MIN_STRIPS) return false;
            // Straight on to the extent with these edges.
            edgesReady = true;
            continue;
        case LINE_RETRY_GIVE_UP:
            return false;
        case LINE_RETRY_NONE:
            break;
        }
        if (lineStrips.count >= LINEAR_MIN_STRIPS && !fast) RecordFailedLine(P, samples, retries.threshold, segment);
        return false;
    }
}

// On success lineStrips holds the selection that decoded, and first and last index into it.
// SymbolCoversProbe and FinishLineResult rely on that, so lineStrips must not be rebuilt in
// between.
bool CLinearDecoder::DecodeExtent(DECODERESULT* result, unsigned* first, unsigned* last, unsigned firstEdge,
                                  unsigned lastEdge, double module, bool strongestOnly) {
    if (BuildStripsSelectEdges(&lineStrips, firstEdge, lastEdge, &lineEdges, true) &&
        lineStrips.count >= LINEAR_MIN_STRIPS && DecodeStrips(result, first, last, &lineStrips, module))
        return true;
    if (strongestOnly) return false;
    // Other selections of weak edges, strongest pair first. Each round turns a pair of weak
    // edges strong, so the rounds are bounded by the edge count; the time budget is tested
    // too.
    while (!TimeBudgetExceeded()) {
        if (!BuildStripsSelectEdges(&lineStrips, firstEdge, lastEdge, &lineEdges, false)) break;
        if (lineStrips.count < LINEAR_MIN_STRIPS) break;
        if (DecodeStrips(result, first, last, &lineStrips, module)) return true;
    }
    return false;
}

// Tests P against the box spanned by the two end points, borders included. first may be the higher
// strip index, so the coordinates are ordered before comparing. The end points are filled in even
// when the test fails.
bool CLinearDecoder::SymbolCoversProbe(const BD_POINT* P, BD_POINT* startPoint, BD_POINT* endPoint, unsigned first,
                                       unsigned last, const bdvector<SCANPOINT>& samples) {
    StripEndPoint(startPoint, &lineStrips, first, &samples, true);
    StripEndPoint(endPoint, &lineStrips, last, &samples, false);
    const int minX = startPoint->x < endPoint->x ? startPoint->x : endPoint->x;
    const int maxX = startPoint->x < endPoint->x ? endPoint->x : startPoint->x;
    const int minY = startPoint->y < endPoint->y ? startPoint->y : endPoint->y;
    const int maxY = startPoint->y < endPoint->y ? endPoint->y : startPoint->y;
    // A neighbouring symbol on the same line is not this one.
    return !(P->x < minX || P->x > maxX || P->y < minY || P->y > maxY);
}

bool CLinearDecoder::FinishLineResult(DECODERESULT* result, BD_POINT startPoint, BD_POINT endPoint, unsigned first,
                                      unsigned last, const SEGMENTPARAMS* segment, bool paint, double slope,
                                      double threshold) {
    // The strips alternate and the symbol starts and ends with a bar, so 59 strips (span 58) give
    // (59 >> 1) + 1 = 30 bars. The larger index comes first in the subtraction because the values
    // are unsigned.
    const unsigned span = last > first ? last - first : first - last;
    result->barCount = static_cast<int>(((span + 1) >> 1) + 1);
    // Corners 0 and 2 share the start and 1 and 3 the end, so the symbol is a line without height
    // until one of the grow methods below extends it.
    SetResultCorner(result, 0, startPoint);
    SetResultCorner(result, 2, startPoint);
    SetResultCorner(result, 1, endPoint);
    SetResultCorner(result, 3, endPoint);
    if (image->kind == IMAGE_KIND_TWOLEVEL || result->type == TYPE_DATABAR_STACKED ||
        result->type == TYPE_DATABAR_EXPANDED_STACKED)
        return GrowSymbolByWidths(result, &startPoint, &endPoint, paint, threshold);
    return GrowSymbolByEdges(result, &startPoint, &endPoint, segment, paint, slope, NarrowWidthEstimate(&lineStrips),
                             threshold);
}

// Picks the next attempt and notes it in retries, so no attempt is handed out twice for a line.
// Grey images go through the four retry thresholds; two-level images get half the image threshold,
// if that is not 0, and then the image threshold itself. In fast mode neither kind gets another
// pass.
CLinearDecoder::LineRetry CLinearDecoder::NextLineRetry(LINERETRIES* retries, bool twoLevel, bool fast) {
    // Other thresholds, then the image's own threshold on two-level images. Once the time
    // budget is spent no further pass is made; the run is kept as it is.
    if (TimeBudgetExceeded()) return LINE_RETRY_NONE;
    // The bound must match the length of kRetryThresholds.
    if (!twoLevel && !fast && retries->thresholdsTried < 4) {
        retries->threshold = kRetryThresholds[retries->thresholdsTried++];
        return LINE_RETRY_THRESHOLD;
    }
    if (twoLevel && image->threshold != 0 && !retries->halvedTried) {
        retries->halvedTried = true;
        if (fast) return LINE_RETRY_GIVE_UP;
        retries->threshold = image->threshold / 2;
        return LINE_RETRY_THRESHOLD;
    }
    if (twoLevel && !retries->imageThresholdTried) {
        retries->imageThresholdTried = true;
        if (fast) return LINE_RETRY_GIVE_UP;
        return LINE_RETRY_IMAGE_THRESHOLD;
    }
    return LINE_RETRY_NONE;
}

// Keeps the end points, threshold and narrow width of the strips built last, which need not be
// those of the first attempt. lineStrips must not be empty, or count - 1 wraps; the caller's
// minimum count sees to that.
void CLinearDecoder::RecordFailedLine(const BD_POINT* P, const bdvector<SCANPOINT>& samples, double threshold,
                                      const SEGMENTPARAMS* segment) {
    FAILEDPOINT failed;
    failed.probe = *P;
    StripEndPoint(&failed.start, &lineStrips, 0, &samples, true);
    StripEndPoint(&failed.end, &lineStrips, lineStrips.count - 1, &samples, false);
    failed.edgeThreshold = threshold;
    failed.narrowWidth = NarrowWidthEstimate(&lineStrips);
    failed.segment = *segment;
    failedPoints.Add(failed);
}
