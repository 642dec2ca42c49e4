// Start and stop patterns on a scan line, the symbol's tilt and outline, and the
// recognition of one codeword from eight element widths.
#include <cmath>

#include "Edges.h"
#include "MicroPDF417Decoder.h"
#include "PDF417Decoder.h"

namespace {

// Quantised t-values of the start and stop patterns.
static const unsigned char kStartTValues[6] = {9, 2, 2, 2, 2, 2};
// Each entry is the sum of two adjacent element widths in modules. The stop pattern begins 7, 1,
// 1, 3, 1, 1, 1, which gives 8, 2, 4, 4, 2, 2.
static const unsigned char kStopTValues[6] = {8, 2, 4, 4, 2, 2};

// Distance of the two confirmation lines from the scan line, in pixels.
const int kConfirmDistance = 4;
// A finding line needs more bars and spaces than a pattern, and more again when its tilt
// is too small or too large to be measured (a straight row needs a whole symbol's worth).
const uint32_t kMinLineStrips = 7, kMinStraightStrips = 24;
// Slopes of about 2 and 87 degrees. Outside them the shift between two lines four pixels apart is
// too small, or the scan runs too nearly along the bars.
const double kMinSlope = 0.04, kMaxSlope = 22;
// Along the resampled row the opposite pattern lies beyond the first 25 strips (start,
// indicator and one codeword); a strip wider than 0.8 codeword is the quiet zone.
const int kFirstFarStrip = 25;
const double kQuietZoneWidth = 0.8;
// Contrast threshold of a two-level image.
const double kTwoLevelThreshold = 50;

}  // namespace

// Converts a position along a profile into the image pixel sampled there. Positions beyond the
// ends are clamped to the first or last sample, so callers may pass the end of the last strip.
BD_POINT PDF417ProfilePoint(const bdvector<SCANPOINT>& profile, double position) {
    BD_POINT p;
    if (profile.count == 0) return p;
    int i = RoundToInt(position);
    if (i < 0) i = 0;
    if (i >= int(profile.count)) i = int(profile.count) - 1;
    p.x = profile.data[i].x;
    p.y = profile.data[i].y;
    return p;
}

namespace {

double PixelDistance(BD_POINT a, BD_POINT b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// End of strip i: its start plus its width.
double StripEnd(const bdvector<STRIPDESCR>& strips, int i) { return strips.data[i].start + strips.data[i].width; }

// The eight elements from strip index first in reading order (backward: first, first - 1,
// ...); false when one lies outside the list.
bool CollectEight(STRIPDESCR out[8], const bdvector<STRIPDESCR>& strips, int first, bool forward) {
    const int n = int(strips.count);
    // Testing both ends is enough, since the other six lie between them.
    const int last = forward ? first + 7 : first - 7;
    if (first < 0 || first >= n || last < 0 || last >= n) return false;
    for (int k = 0; k < 8; ++k) out[k] = strips.data[forward ? first + k : first - k];
    return true;
}

// The contrast threshold of a line from its grey range, at least 10.
double LineThreshold(int range) {
    // A range of 200 gives (50 + 25) / 3 = 25. A range of 40 gives (10 + 16) / 3, rounded to 9 and
    // then lifted to 10, so noise on a flat line does not count as edges.
    double t = std::floor((2.0 * range * 0.125 + std::min(range / 2.5, 25.0)) / 3.0 + 0.5);
    return t < 10 ? 10 : t;
}

// Eight widths packed one nibble each, the first highest.
uint32_t PackWidths(const unsigned char w[8]) {
    // The layout matches the one CodewordWidths unpacks: 5, 1, 1, 1, 1, 1, 2, 5 becomes
    // 0x51111125. Quantised widths reach 9 at most and fit in a nibble.
    uint32_t key = 0;
    for (int i = 0; i < 8; ++i) key = (key << 4) | (w[i] & 0xF);
    return key;
}

}  // namespace

// ---- Quantisation ---------------------------------------------------------------------

void CPDF417Decoder::SetTValueBounds(double s) {
    // Puts the limits halfway between whole modules, from 1.5 to 9.5, where s is the width of 17
    // modules. SetWidthBounds fills the same array with other limits, so this must be called right
    // before QuantiseTValues.
    for (int k = 1; k <= 9; ++k) quantBounds[k - 1] = (k + 0.5) * s / 17.0;
}

bool CPDF417Decoder::QuantiseTValues(unsigned char out[6], const double sums[6]) const {
    for (int i = 0; i < 6; ++i) {
        const double v = sums[i];
        // A sum of two elements is at least 2 modules, so anything under 1.5 or from 9.5 up fails
        // the whole group. The negated form also refuses a value that is not a number, and a zero
        // total width fails because all limits are then 0.
        if (!(v >= quantBounds[0] && v < quantBounds[8])) return false;
        int q = 2;
        while (q < 9 && v >= quantBounds[q - 1]) ++q;
        out[i] = (unsigned char)q;
    }
    return true;
}

// The lowest limit is a tenth of a module instead of half, so a bar thinned by blur still counts
// as one module.
void CPDF417Decoder::SetWidthBounds(double s) {
    quantBounds[0] = 0.1 * s / 17.0;
    for (int k = 1; k <= 8; ++k) quantBounds[k] = (k + 0.5) * s / 17.0;
}

// Unlike the sums, widths have no upper limit: whatever exceeds 8.5 modules becomes 9 and is left
// for the table lookup to refuse. An element of 0.3 modules becomes 1 and one of 1.6 becomes 2.
bool CPDF417Decoder::QuantiseWidths(unsigned char out[8], const double widths[8]) const {
    for (int i = 0; i < 8; ++i) {
        const float v = float(widths[i]);
        if (v < float(quantBounds[0])) return false;
        int q = 1;
        while (q < 9 && v >= float(quantBounds[q])) ++q;
        out[i] = (unsigned char)q;
    }
    return true;
}

// ---- Pattern tests --------------------------------------------------------------------

bool CPDF417Decoder::MatchesGuard(const bdvector<STRIPDESCR>& strips, int first, bool forward,
                                  const unsigned char expected[6]) {
    // Compares sums of neighbouring elements rather than single widths. Ink spread widens bars and
    // narrows spaces by about the same amount, so it cancels in a bar plus a space. The total of
    // all eight elements sets the scale, so the test does not depend on size.
    STRIPDESCR e[8];
    if (!CollectEight(e, strips, first, forward)) return false;
    double s = 0;
    for (int k = 0; k < 8; ++k) s += e[k].width;
    double sums[6];
    for (int i = 0; i < 6; ++i) sums[i] = e[i].width + e[i + 1].width;
    SetTValueBounds(s);
    unsigned char t[6];
    if (!QuantiseTValues(t, sums)) return false;
    for (int i = 0; i < 6; ++i)
        if (t[i] != expected[i]) return false;
    return true;
}

bool CPDF417Decoder::IsStartPattern(const bdvector<STRIPDESCR>& strips, int first, bool forward) {
    return MatchesGuard(strips, first, forward, kStartTValues);
}

// The first eight elements of the stop pattern make up 17 modules, as the start pattern does, so
// the same scale fits. The ninth bar is not tested.
bool CPDF417Decoder::IsStopPattern(const bdvector<STRIPDESCR>& strips, int first, bool forward) {
    return MatchesGuard(strips, first, forward, kStopTValues);
}

// Returns the first match in the chosen direction and writes index only on success. Backwards, the
// search begins at the last strip, and index is then the pattern's first element in reading order,
// the highest of its strips.
bool CPDF417Decoder::FindPatternIndex(int* index, const bdvector<STRIPDESCR>& list, int from, bool forward,
                                      bool start) {
    const int n = int(list.count);
    const int span = start ? 7 : 8;  // the stop pattern has a ninth element
    if (forward) {
        for (int i = from; i < n - from - span; ++i) {
            if (start ? IsStartPattern(list, i, true) : IsStopPattern(list, i, true)) {
                *index = i;
                return true;
            }
        }
        return false;
    }
    for (int i = n - 1; i >= span; --i) {
        if (start ? IsStartPattern(list, i, false) : IsStopPattern(list, i, false)) {
            *index = i;
            return true;
        }
    }
    return false;
}

// Limits the search to the first n strips. Near the end of a short list CollectEight refuses the
// candidate, so no length check is needed.
bool CPDF417Decoder::FindStartInFirstStrips(int* index, const bdvector<STRIPDESCR>& list, int n) {
    for (int i = 0; i < n && i < int(list.count); ++i) {
        if (IsStartPattern(list, i, true)) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool CPDF417Decoder::FindStopInLastStrips(int* index, const bdvector<STRIPDESCR>& list, int n) {
    // The stop pattern has nine elements, so the last place it can begin is nine strips before the
    // end. A shorter list makes this negative and the loop ends at once.
    const int first = int(list.count) - 9;
    for (int k = 0; k < n; ++k) {
        const int i = first - k;
        if (i < 0) break;
        if (IsStopPattern(list, i, true)) {
            *index = i;
            return true;
        }
    }
    return false;
}

// ---- Edges of a line ------------------------------------------------------------------

void CPDF417Decoder::FindEdges(bdvector<EDGEDESCR>* out, const bdvector<SCANPOINT>& profile, int first, int last,
                               double threshold) {
    // Fills out with the edges between first and last. Fewer than three samples leave it empty.
    // The grey range is taken from the whole profile even when a part is examined, so the
    // threshold does not vary with the section.
    out->count = 0;
    if (out->capacity < 200) out->Allocate(200);
    if (profile.count < 3) return;
    if (last >= int(profile.count)) last = int(profile.count) - 1;
    SEGMENTPARAMS stats;
    ProfileStats(&stats, profile, 0, profile.count - 1);
    EDGEWALK w;
    w.values = ViewOfProfile(profile);
    // The walk begins one sample after first, so a caller that wants sample 0 examined passes -1.
    w.first = first + 1;
    w.last = last;
    w.bandMin = stats.min;
    w.bandMax = stats.max;
    w.offset = 0;
    w.noise = threshold > 0 ? threshold : LineThreshold(int(stats.max) - int(stats.min));
    w.strongFactor = 3.4;
    w.singlePrecision = false;
    w.risingStart = true;
    WalkExtremumEdges(w, out);
}

// ---- The finding line -----------------------------------------------------------------

bool CPDF417Decoder::FindStartStop(SYMBOLDESCR* s) {
    // Looks for a start or stop pattern on the current scan line, measures the tilt there, then
    // resamples along the row to find the opposite pattern. It reads scanBuffer and later
    // overwrites it. False means that this line gives no symbol.
    s->rows = s->columns = s->ecLevel = PDF417_UNKNOWN;
    s->quality = 0;
    s->width = 0;
    s->isMicro = s->startFound = s->stopFound = s->hasTransform = 0;
    if (scanBuffer->count < 3) return false;

    SEGMENTPARAMS stats;
    double threshold = kTwoLevelThreshold;
    if (image->kind == IMAGE_KIND_GREY) {
        ProfileStats(&stats, *scanBuffer, 0, scanBuffer->count - 1);
        threshold = LineThreshold(int(stats.max) - int(stats.min));
    } else {
        stats.min = 0;
        stats.max = 255;
    }
    FindEdgesProfile(&edges, *scanBuffer, 0, int(scanBuffer->count) - 1, &stats, 0, threshold);
    // A pattern has at least eight elements, so seven strips or fewer cannot contain one.
    if (edges.count == 0 || !BuildStrips(&strips, 0, edges.count - 1, &edges) || strips.count <= kMinLineStrips) return false;

    // The call stands before the pattern search, so it is made even on lines without a start or
    // stop pattern, and before ReadAlongRow refills scanBuffer, edges and strips.
    if (settings->microPdf417) GetMicroDecoder()->CollectRaps(&stats, threshold);

    STST_DESCR found;
    double rowSlope = 0, barSlope = 0;
    bool forward = true;
    // The four attempts are start and stop read forward, then both read backward for a symbol
    // turned round. The first one confirmed decides, and forward records its direction.
    if (LocatePattern(&found, &rowSlope, &barSlope, strips, true, firstEdgePolarity, threshold, true)) {
    } else if (LocatePattern(&found, &rowSlope, &barSlope, strips, true, firstEdgePolarity, threshold, false)) {
    } else if (LocatePattern(&found, &rowSlope, &barSlope, strips, false, firstEdgePolarity, threshold, true)) {
        forward = false;
    } else if (LocatePattern(&found, &rowSlope, &barSlope, strips, false, firstEdgePolarity, threshold, false)) {
        forward = false;
    } else {
        return false;
    }
    const double steep = std::fabs(rowSlope);
    if ((steep < kMinSlope || steep > kMaxSlope) && strips.count <= kMinStraightStrips) return false;

    // Direction in which the row is followed from the pattern found. A start read forward has the
    // symbol ahead of it, a stop read forward has it behind.
    bool d = forward;
    if (found.kind == PDF417_STOP_PATTERN) d = !d;
    // With a negative slope x and y run in opposite senses. If the row is steeper than 45 degrees
    // on a horizontal scan, going ahead in x means going back in y, so the direction flips. The
    // next line treats the vertical scan likewise.
    if (scanAngle == 0 && rowSlope < 0 && steep >= 1) d = !d;
    if (scanAngle == 90 && rowSlope < 0 && steep < 1) d = !d;

    s->width = found.width;
    s->rowSlope = rowSlope;
    if (!ReadAlongRow(s, found, rowSlope, barSlope, d, &stats, threshold)) return false;

    // Patterns two codeword widths apart or less leave no room for any data between them.
    if (RoundToInt(PixelDistance(s->startPoint, s->stopPoint) / s->width) <= 2) return false;
    s->polarity = found.side;
    // Its outcome is not checked: without a usable outline hasTransform stays 0 and the rows are
    // walked by slope.
    TraceSymbolEdges(s, rowSlope, barSlope);
    return true;
}

bool CPDF417Decoder::ReadAlongRow(SYMBOLDESCR* s, const STST_DESCR& found, double rowSlope, double barSlope,
                                  bool d, const SEGMENTPARAMS* stats, double threshold) {
    // Stores the pattern already found, samples the row from its outer edge and searches the far
    // end for its counterpart. Afterwards scanBuffer, edges and strips describe the tilted row,
    // not the original scan line.
    const bool startFirst = found.kind == PDF417_START_PATTERN;
    if (startFirst) {
        s->startWidth = found.width;
        s->startPoint = found.outer;
        s->startFound = 1;
    } else {
        s->stopWidth = found.width;
        s->stopPoint = found.outer;
        s->stopFound = 1;
    }
    SampleAlongSlope(scanBuffer, &found.outer, d, float(rowSlope), float(barSlope));
    // The first sample lies just outside the outer bar: it is examined too, so that the
    // strips begin with that bar.
    FindEdgesProfile(&edges, *scanBuffer, -1, int(scanBuffer->count) - 1, stats, 0, threshold);
    if (edges.count == 0 || !BuildStripsWithPeaks(&strips, 0, edges.count - 1, &edges) ||
        strips.count <= kMinStraightStrips)
        return false;
    STST_DESCR other;
    const bool ok = FindPatternAlongRow(&other, strips, s, startFirst);
    if (startFirst) {
        // The far point is stored even when the pattern was not recognised, because
        // FindPatternAlongRow then supplies the place where the row ended. The flag tells the two
        // cases apart, and the width is 0 in the second.
        s->stopFound = ok ? 1 : 0;
        s->stopPoint = other.outer;
        s->stopWidth = other.width;
    } else {
        s->startFound = ok ? 1 : 0;
        s->startPoint = other.outer;
        s->startWidth = other.width;
    }
    return true;
}

// Tests candidates from the outside inwards: a forward start from the first strip up, a forward
// stop from the ninth strip before the end down, and the reverse when reading backward. A match
// that ConfirmPattern refuses does not end the search. Lists of eight strips or fewer are refused.
bool CPDF417Decoder::LocatePattern(STST_DESCR* out, double* rowSlope, double* barSlope,
                                   const bdvector<STRIPDESCR>& list, bool forward, unsigned char side,
                                   double threshold, bool start) {
    const int n = int(list.count);
    if (n <= 8) return false;
    const int elements = start ? 8 : 9;
    // Candidates in the order each pattern is looked for.
    int k, kEnd, step;
    if (start) {
        k = forward ? 0 : n - 1;
        kEnd = forward ? n - 8 : 7;
        step = forward ? 1 : -1;
    } else {
        k = forward ? n - 9 : 8;
        kEnd = forward ? 0 : n - 1;
        step = forward ? -1 : 1;
    }
    for (;; k += step) {
        if ((step > 0 && k > kEnd) || (step < 0 && k < kEnd)) return false;
        if (!(start ? IsStartPattern(list, k, forward) : IsStopPattern(list, k, forward))) continue;
        // Read backward the pattern extends to lower indices, so k is then its highest strip. low
        // and high bound it in list order either way.
        const int low = forward ? k : k - (elements - 1);
        const int high = forward ? k + (elements - 1) : k;
        if (ConfirmPattern(out, rowSlope, barSlope, list, k, low, high, forward, side, threshold, start))
            return true;
    }
}

// Accepts a candidate only if the same pattern appears again on a parallel piece of line four
// pixels away, tried on one side and then the other. That second reading also supplies the tilt.
// The outputs are written only once it succeeds.
bool CPDF417Decoder::ConfirmPattern(STST_DESCR* out, double* rowSlope, double* barSlope,
                                    const bdvector<STRIPDESCR>& list, int k, int low, int high, bool forward,
                                    unsigned char side, double threshold, bool start) {
    // Five extra samples at each end leave room for the shift of a tilted pattern; the range is
    // then cut to the buffer.
    int from = RoundToInt(list.data[low].start - 5);
    int to = RoundToInt(StripEnd(list, high) + 5);
    if (from < 0) from = 0;
    if (to > int(scanBuffer->count) - 1) to = int(scanBuffer->count) - 1;
    if (to <= from) return false;
    for (int sideFlag = 1; sideFlag >= 0; --sideFlag) {
        if (!SampleOffsetScanLine(scanBuffer2, from, to, sideFlag == 1, kConfirmDistance)) continue;
        if (scanBuffer2->count < 3) continue;
        SEGMENTPARAMS stats;
        ProfileStats(&stats, *scanBuffer2, 0, scanBuffer2->count - 1);
        FindEdgesProfile(&confirmEdges, *scanBuffer2, 0, int(scanBuffer2->count) - 1, &stats, 0, threshold);
        if (confirmEdges.count == 0 || !BuildStripsWithPeaks(&confirmStrips, 0, confirmEdges.count - 1, &confirmEdges))
            continue;
        if (confirmStrips.count < 8) continue;
        int j = 0;
        if (!FindPatternIndex(&j, confirmStrips, 0, forward, start)) continue;

        // The outer bar is the first strip of the run for the start read forward and the
        // stop read backward, otherwise the last.
        const bool outerFirst = start == forward;
        // The sample on the quiet-zone side of the outer edge, so that the row resampled
        // from it begins with the pattern's outer bar.
        const double outerPos = outerFirst ? std::floor(list.data[low].start) : std::ceil(StripEnd(list, high));
        BD_POINT outer = PDF417ProfilePoint(*scanBuffer, outerPos);
        // The coordinate across the scan is constant along the line, so it is taken from the first
        // sample.
        if (scanAngle == 90) outer.x = scanBuffer->data[0].x;
        else outer.y = scanBuffer->data[0].y;
        out->outer = outer;
        // The pattern's first eight elements.
        const int lo8 = forward ? k : k - 7;
        const int hi8 = forward ? k + 7 : k;
        out->inner = PDF417ProfilePoint(*scanBuffer, outerFirst ? StripEnd(list, hi8) : list.data[lo8].start);
        // Both patterns have 17 modules in their first eight elements, so this equals one codeword
        // width. The ninth bar of the stop is left out on purpose of scale.
        out->width = list.data[hi8].start - list.data[lo8].start + list.data[hi8].width;
        MeasurePatternSlopes(rowSlope, barSlope, list, k, j, from, forward, sideFlag);
        out->kind = start ? PDF417_START_PATTERN : PDF417_STOP_PATTERN;
        // Bars and spaces alternate, so the polarity of strip k is that of the first strip,
        // inverted when k is odd.
        out->side = (unsigned char)(side ^ (k & 1));
        // A scan that crosses the bars obliquely measures them too wide, and the cosine of the
        // tilt corrects this. On a horizontal scan with slope 1, 48 pixels become about 34. On a
        // vertical scan the angle counts from the y axis.
        if (scanAngle == 90) out->width *= std::cos(M_PI / 2 - std::fabs(std::atan(*rowSlope)));
        else out->width *= std::cos(std::fabs(std::atan(*rowSlope)));
        return true;
    }
    return false;
}

// Averages over eight elements how far the pattern moved between the two lines, which evens out
// single edge errors. With a shift D of 1 over 4 pixels on side 1 of a horizontal scan, the row
// slope is 0.25 and the bar slope -4, at right angles to each other.
void CPDF417Decoder::MeasurePatternSlopes(double* rowSlope, double* barSlope, const bdvector<STRIPDESCR>& list,
                                          int k, int j, int from, bool forward, int side) {
    const int step = forward ? 1 : -1;
    double sum = 0;
    for (int i = 0; i < 8; ++i) {
        const double onLine = list.data[k + step * i].start;
        // The parallel profile starts at sample from of the main line, so that offset is added
        // before comparing.
        const double onParallel = from + confirmStrips.data[j + step * i].start;
        sum += onLine - onParallel;
    }
    double D = sum / 8;
    // Upright bars give no shift at all, and the tiny value keeps the divisions below finite.
    if (D == 0) D = 0.00001;
    const double e = kConfirmDistance;
    if (scanAngle == 90) {
        *rowSlope = side == 1 ? e / D : -e / D;
        *barSlope = side == 1 ? -D / e : D / e;
    } else {
        *rowSlope = side == 1 ? D / e : -D / e;
        *barSlope = side == 1 ? -e / D : e / D;
    }
}

// Searches the resampled row for the opposite pattern. The row leads away from the known pattern,
// so a stop is read forward, while a start is met from its inner side and read backward. On
// failure outer still receives the best guess for the symbol's end.
bool CPDF417Decoder::FindPatternAlongRow(STST_DESCR* out, const bdvector<STRIPDESCR>& list, const SYMBOLDESCR* s,
                                         bool wantStop) {
    const int n = int(list.count);
    out->width = 0;
    if (n <= kFirstFarStrip) {
        out->outer = PDF417ProfilePoint(*scanBuffer, list.data[n - 1].start);
        return false;
    }
    for (int i = kFirstFarStrip; i < n; ++i) {
        // This pass covers the rest of the row before any pattern is looked for. The first strip
        // too wide for a symbol ends the search, and its beginning is taken as the border.
        if (list.data[i].width > kQuietZoneWidth * s->width) {
            out->outer = PDF417ProfilePoint(*scanBuffer, list.data[i].start);
            return false;
        }
    }
    int first = -1, last = -1;  // the pattern's strips in list order
    if (wantStop) {
        if (n >= kFirstFarStrip + 9) {
            for (int i = kFirstFarStrip; i + 8 < n; ++i) {
                if (IsStopPattern(list, i, true)) {
                    first = i;
                    last = i + 8;
                    break;
                }
            }
        }
    } else {
        for (int i = kFirstFarStrip; i < n; ++i) {
            if (IsStartPattern(list, i, false)) {
                // Read backward, the match begins at its outermost bar i, so the pattern occupies
                // strips i - 7 to i.
                first = i - 7;
                last = i;
                break;
            }
        }
    }
    if (first < 0) {
        out->outer = PDF417ProfilePoint(*scanBuffer, list.data[n - 1].start);
        return false;
    }
    double outerPos;
    if (last + 1 < n) outerPos = list.data[last + 1].start;
    else outerPos = wantStop ? list.data[last].start : StripEnd(list, last);
    out->outer = PDF417ProfilePoint(*scanBuffer, outerPos);
    out->inner = PDF417ProfilePoint(*scanBuffer, list.data[first].start);
    // The larger of the two axis distances is the less affected by rounding; dividing by the
    // matching cosine turns it into a length along the row. For the stop it spans all nine
    // elements.
    double w = std::max(std::fabs(double(out->outer.x) - out->inner.x), std::fabs(double(out->outer.y) - out->inner.y));
    DivideByAxisCos(&w, std::atan(s->rowSlope));
    out->width = w;
    out->kind = wantStop ? PDF417_STOP_PATTERN : PDF417_START_PATTERN;
    return true;
}

// ---- The outline ----------------------------------------------------------------------

void CPDF417Decoder::TraceSymbolEdges(SYMBOLDESCR* s, double rowSlope, double barSlope) {
    // Traces the outer edges of both patterns to get the four corners and, if the outline is
    // distorted, a transform for it. Any early return leaves hasTransform at 0, and the row walk
    // then works by slope.
    if (!s->startFound || !s->stopFound) return;
    EDGEPOINT seeds[2];
    seeds[0].point = s->startPoint;
    seeds[1].point = s->stopPoint;
    EDGEDESCR2D traced[2];
    const bool byRows = std::fabs(rowSlope) < 1;
    for (int i = 0; i < 2; ++i) {
        seeds[i].polarity = s->polarity;
        seeds[i].line.FromPixelSlope(seeds[i].point, barSlope);
        const bool ok = byRows ? TraceEdgeAndFit(&traced[i], &seeds[i], false)
                               : TraceEdgeAndFitBy(&traced[i], &seeds[i], nullptr, nullptr, false);
        if (!ok) return;
    }
    const double a = traced[0].length, b = traced[1].length;
    if (a < 10 || b < 10) return;
    const double ratio = a / b;
    // Edges of very different length mean that one trace broke off or ran on, so the corners would
    // be wrong.
    if (!(ratio > 0.7 && ratio < 1.4)) return;
    double angle = std::fabs(traced[0].line.angleDeg - traced[1].line.angleDeg);
    const bool parallel = angle < 7 || std::fabs(angle - 180) < 7;
    // Nearly parallel edges of nearly equal length need no perspective correction. Lengths 200 and
    // 190 with a difference of 3 degrees return here, and WalkRows finds the corners itself.
    if (parallel && ratio > 0.9 && ratio < 1.1) return;

    // Decides which end of each traced edge belongs to the first row side, so that corners 0 and 1
    // share one border and 2 and 3 the other.
    const bool startEndsFirst = byRows ? s->startPoint.x < s->stopPoint.x : s->startPoint.y > s->stopPoint.y;
    auto pixel = [](BD_RPOINT p) { return ResultPoint(BD_POINT{TruncToInt(p.x), TruncToInt(p.y)}); };
    s->corners[0] = pixel(startEndsFirst ? traced[0].start : traced[0].end);
    s->corners[2] = pixel(startEndsFirst ? traced[0].end : traced[0].start);
    s->corners[1] = pixel(startEndsFirst ? traced[1].start : traced[1].end);
    s->corners[3] = pixel(startEndsFirst ? traced[1].end : traced[1].start);

    const int B = RoundToInt(PixelDistance(s->startPoint, s->stopPoint) / s->width) + 1;
    s->columnEstimate = B;
    // With so few codewords across, the transform is not attempted; the corners and the estimate
    // stay set.
    if (B <= 4) return;
    BD_RPOINT quad[4], rect[4];
    // The corners are stored pairwise, and taken as 0, 1, 2, 3 their outline would cross itself.
    // This order goes round the quadrilateral and matches the order of rect.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = s->corners[order[i]].x;
        quad[i].y = s->corners[order[i]].y;
    }
    rect[0] = {0, 0};
    // One horizontal unit is one codeword width, which lets RowLineEndpoints extend a row by 0.3
    // units. The height of 100 is a free choice, since MeasureTransformStep expresses the row step
    // in the same units.
    rect[1] = {double(B), 0};
    rect[2] = {double(B), 100};
    rect[3] = {0, 100};
    // The transform is set up twice. First from image to rectangle, as MeasureTransformStep needs
    // it, and then from rectangle to image, as RowLineEndpoints uses it. The measurement must stay
    // between the two.
    s->hasTransform = outlineTransform.QuadToQuad(quad, rect) ? 1 : 0;
    if (!s->hasTransform) return;
    MeasureTransformStep(s);
    s->hasTransform = outlineTransform.QuadToQuad(rect, quad) ? 1 : 0;
}

// Takes the point one row step from corner 0 at right angles to the border through corners 0 and
// 1, maps it into the rectangle and keeps its height. If 200 pixels span the 100 units, a step of
// 2 pixels comes out as about 1.
void CPDF417Decoder::MeasureTransformStep(SYMBOLDESCR* s) {
    // One row step measured in the units of the normalised rectangle.
    const double m = RowStep(s);
    const double x0 = s->corners[0].x, y0 = s->corners[0].y;
    double k;
    // A vertical border gets a very large slope and a level one a very small slope, since both k
    // and 1 / k are used below.
    if (s->corners[1].x == s->corners[0].x) k = 1000000;
    else k = (double(s->corners[1].y) - y0) / (double(s->corners[1].x) - x0);
    if (k == 0) k = 0.000001;
    const double intercept = y0 - k * x0;
    // Moving a line by m at right angles raises its intercept by m times the root of 1 + k * k.
    const double shifted = intercept + m * std::sqrt(1 + k * k);
    // y = k x + shifted crossed with y = -x / k + (y0 + x0 / k).
    const double c2 = y0 + x0 / k;
    double px = (c2 - shifted) / (k + 1 / k);
    double py = k * px + shifted;
    outlineTransform.TransformPoint(&px, &py);
    s->transformStep = std::fabs(py);
}

// ---- Codeword recognition -------------------------------------------------------------

void CPDF417Decoder::CodewordWidths(unsigned char w[8], int cluster, int codeword) {
    // Unpacks the eight element widths from one nibble each, the first in the highest, the same
    // order in which PackWidths builds its keys.
    const uint32_t packed = PDF417_CLUSTER_WIDTHS[cluster][codeword];
    for (int i = 0; i < 8; ++i) w[i] = (unsigned char)((packed >> (28 - 4 * i)) & 0xF);
}

int CPDF417Decoder::SearchCodewordIndex(const PDF417_KEYENTRY* index, uint32_t key) {
    // Binary search, so the table must be sorted by ascending key. A key that is absent gives -1,
    // which callers take as no codeword.
    int lo = 0, hi = PDF417_CODEWORD_COUNT - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (index[mid].key == key) return index[mid].codeword;
        if (index[mid].key < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int CPDF417Decoder::LookupByTValues(int cluster, uint32_t key) {
    return SearchCodewordIndex(PDF417_TVALUE_KEYS[cluster], key);
}

int CPDF417Decoder::LookupByWidths(int cluster, uint32_t key) {
    return SearchCodewordIndex(PDF417_WIDTH_KEYS[cluster], key);
}

namespace {

// The cluster index of d = (x1 - x2 + x5 - x6 + 9) mod 9 by the nearest valid value, or -1.
int NearestCluster(int d) {
    // The valid values are 0, 3 and 6, so 2 and 4 both go to 3, which is index 1. A value of 8
    // lies next to 0 only across the wrap and is refused.
    switch (d) {
    case 1: return 0;
    case 2: case 4: return 1;
    case 5: case 7: return 2;
    default: return -1;
    }
}

}  // namespace

// Sums the distances between the ideal widths and the measured ones, in pixels. One element off by
// more than 0.6 modules makes the score 1000 modules, far above the limit PickNearest sets.
double CPDF417Decoder::ScoreCandidateWidths(int cluster, int codeword, const double measured[8], double m) {
    unsigned char w[8];
    CodewordWidths(w, cluster, codeword);
    double score = 0;
    for (int i = 0; i < 8; ++i) {
        const double diff = std::fabs(w[i] * m - measured[i]);
        if (diff > 0.6 * m) return 1000 * m;
        score += diff;
    }
    return score;
}

// Tries all 929 codewords of the cluster and keeps those that differ from the quantised reading by
// exactly one unit in total. True widths add up to 17, so in width mode such a reading adds up to
// 16 or 18. In sum mode the last two entries of q are not looked at.
bool CPDF417Decoder::PickNearest(uint16_t* codeword, int cluster, const double measured[8], double s,
                                 bool byTValues, const unsigned char q[8]) const {
    const double m = s / 17;
    int candidates = 0, best = -1;
    double bestScore = 0;
    int only = -1;
    for (int cw = 0; cw < 929; ++cw) {
        unsigned char w[8];
        CodewordWidths(w, cluster, cw);
        int diff = 0;
        if (byTValues) {
            for (int i = 0; i < 6; ++i) diff += std::abs(int(w[i]) + int(w[i + 1]) - int(q[i]));
        } else {
            for (int i = 0; i < 8; ++i) diff += std::abs(int(w[i]) - int(q[i]));
        }
        if (diff != 1) continue;
        ++candidates;
        only = cw;
        const double score = ScoreCandidateWidths(cluster, cw, measured, m);
        if (best < 0 || score < bestScore) {
            best = cw;
            bestScore = score;
        }
    }
    if (candidates == 0) return false;
    // A single candidate is accepted without looking at its score; the limit below applies when
    // several compete.
    if (candidates == 1) {
        *codeword = uint16_t(only);
        return true;
    }
    // Two modules over the eight elements together: for s = 34 a module is 2 pixels and the limit
    // is 4.
    if (bestScore > 2 * m) return false;
    *codeword = uint16_t(best);
    return true;
}

bool CPDF417Decoder::SettleCodeword(uint16_t* codeword, unsigned char* cluster, int d, const unsigned char q[8],
                                    const double widths[8], double s, bool byTValues, bool allowNearest) const {
    // Turns the cluster value d into a codeword. Multiples of 3 name a cluster directly and need
    // an exact table match. Other values go to the nearest cluster if the caller and the effort
    // setting allow it. Both outputs are written only on success.
    int c;
    if (d % 3 == 0) {
        c = d / 3;
        const int cw = byTValues ? LookupByTValues(c, PackNibbles6(q)) : LookupByWidths(c, PackWidths(q));
        if (cw < 0) return false;
        *codeword = uint16_t(cw);
    } else {
        if (!allowNearest || d == 8 || settings->pdf417Effort == 1) return false;
        c = NearestCluster(d);
        if (c < 0 || !PickNearest(codeword, c, widths, s, byTValues, q)) return false;
    }
    *cluster = (unsigned char)c;
    return true;
}

// Reads a codeword from sums of neighbouring elements, which tolerates ink spread. The pointer is
// followed for eight strips in the given direction without a bounds check, so the caller must make
// sure that they exist.
bool CPDF417Decoder::ReadCodewordByTValues(uint16_t* codeword, unsigned char* cluster, const STRIPDESCR* first,
                                           bool forward, bool allowNearest) {
    double widths[8];
    for (int k = 0; k < 8; ++k) widths[k] = (forward ? first + k : first - k)->width;
    double s = 0;
    for (int k = 0; k < 8; ++k) s += widths[k];
    double sums[6];
    for (int i = 0; i < 6; ++i) sums[i] = widths[i] + widths[i + 1];
    SetTValueBounds(s);
    unsigned char t[8] = {};
    if (!QuantiseTValues(t, sums)) return false;
    // In t[0] - t[1] the shared space cancels and leaves the first bar minus the second; t[4] -
    // t[5] does the same for the third and fourth. Widths 5, 1, 1, 1, 1, 1, 2, 5 give sums 6, 2,
    // 2, 2, 2, 3, so d is 3 and the cluster index 1.
    const int d = ((int(t[0]) - t[1] + t[4] - t[5]) % 9 + 9 + 9) % 9;
    return SettleCodeword(codeword, cluster, d, t, widths, s, true, allowNearest);
}

// Reads a codeword from the single widths and has the same need for eight existing strips. It
// shares quantBounds with the reading by sums, so the limits are set anew on each call.
bool CPDF417Decoder::ReadCodewordByWidths(uint16_t* codeword, unsigned char* cluster, const STRIPDESCR* first,
                                          bool forward, bool allowNearest) {
    double widths[8];
    for (int k = 0; k < 8; ++k) widths[k] = (forward ? first + k : first - k)->width;
    const STRIPDESCR* eighth = forward ? first + 7 : first - 7;
    // The scale is the distance between the outer ends of the group, not the sum of the widths.
    // Backward, first is the rightmost strip, so its width is the one added.
    const double s = forward ? eighth->start - first->start + eighth->width : first->start - eighth->start + first->width;
    SetWidthBounds(s);
    unsigned char w[8];
    if (!QuantiseWidths(w, widths)) return false;
    // The first remainder can be negative, and adding 9 before the second brings it into 0 to 8.
    // Bars 1, 2, 1, 5 give -5 and so 4, which is not a valid cluster and goes to the nearest one,
    // index 1.
    const int d = ((int(w[0]) - w[2] + w[4] - w[6]) % 9 + 9 + 9) % 9;
    return SettleCodeword(codeword, cluster, d, w, widths, s, false, allowNearest);
}
