// The line scan of the 1D family: rows and columns from the image centre outward, the
// cutting of each line into segments with the activity tests that reject quiet lines,
// and the trial of the busiest segments of an accepted line.
#include <cmath>
#include <cstdint>

#include "LinearDecoder.h"

bool CLinearDecoder::LinearGateOpen() const {
    if (!results || !settings) return false;
    return !FamilyLimitReached(CountLinearResults(results), settings->maxLinearResults);
}

void CLinearDecoder::ScanDirections() {
    failedPoints.count = 0;
    if (!LinearGateOpen()) return;
    if (settings->scanDirections & 1) ScanLines(0);
    if ((settings->scanDirections & 2) && LinearGateOpen()) ScanLines(90);
}

void CLinearDecoder::ScanLines(float angle) {
    scanAngle = angle;
    const bool rows = (angle == 0);
    const int lineCount = static_cast<int>(rows ? image->height : image->width);
    const int lineLength = static_cast<int>(rows ? image->width : image->height);
    // All lines of a pass have the same length; a short one ends the pass.
    if (lineLength < 39) return;

    SCANLINEDESCR reference;
    reference.image = image;
    reference.isRow = rows ? 1 : 0;
    reference.first = 0;
    reference.last = lineLength - 1;

    const int centre = lineCount / 2;
    // Lines c + 12 h for h = 0, 1, -1, 2, -2, ...
    for (int step = 0;; ++step) {
        int h = (step + 1) / 2;
        if (step % 2 == 0) h = -h;
        int64_t index = static_cast<int64_t>(centre) + 12 * static_cast<int64_t>(h);
        if (index < 1 || index > lineCount - 1) return;
        if (TimeBudgetExceeded()) return;

        reference.line = static_cast<int>(index);
        if (!SetupScanLine(&scanLineDescr, -1, -1, true, 0, &reference)) return;

        int segmentLength = 0;
        double noise = 0;
        if (SplitSegments(&segments, &segmentLength, &noise, &scanLineDescr)) {
            DecodeLine(&segments, segmentLength, &scanLineDescr, noise);
            if (!LinearGateOpen()) return;
        }
    }
}

bool CLinearDecoder::SplitSegments(bdvector<SEGMENTPARAMS>* list, int* segmentLength, double* noise,
                                   const SCANLINEDESCR* line) {
    const int L = line->last - line->first + 1;
    if (L < 2 || !line->pixels) return false;
    int s0 = L > 1500 ? 100 : 60;
    int k = L / s0;
    if (k < 4) {
        s0 = 30;
        k = L / 30;
        if (k == 0) return false;
    }
    int S = RoundToInt(std::floor(static_cast<double>(L - k * s0) / k + 0.5) + s0);
    if (static_cast<int64_t>(k) * S < L) S += 1;
    // On long lines S may come out so large that the trailing segments hold no pixel;
    // such segments would carry min 255 and max 0 into the statistics, so they are not
    // made.
    const int filled = (L + S - 1) / S;
    if (filled < k) k = filled;

    list->count = 0;
    for (int i = 0; i < k; ++i) {
        SEGMENTPARAMS s;
        s.index = i;
        s.min = 255;
        s.max = 0;
        s.activity = 0;
        list->Add(s);
    }

    const unsigned char* px = line->pixels;
    int64_t total = 0;
    int lineMin = 255, lineMax = 0;
    // Pixel p belongs to segment p / S; k S >= L, so the k segments take every pixel.
    for (int i = 0, p = 1; i < k && p < L; ++i) {
        SEGMENTPARAMS& s = (*list)[static_cast<uint32_t>(i)];
        const int segmentEnd = (i + 1) * S < L ? (i + 1) * S : L;
        for (; p < segmentEnd; ++p) {
            int v = px[p];
            int d = v - px[p - 1];
            if (d < 0) d = -d;
            s.activity += d;
            if (v < s.min) s.min = static_cast<unsigned char>(v);
            if (v > s.max) s.max = static_cast<unsigned char>(v);
            total += d;
            if (v < lineMin) lineMin = v;
            if (v > lineMax) lineMax = v;
        }
    }

    const double mean = std::floor(static_cast<double>(total) / k + 0.5);
    int busiest = -1, quietest = 0;
    for (int i = 0; i < k; ++i) {
        const SEGMENTPARAMS& s = (*list)[static_cast<uint32_t>(i)];
        if (s.activity > 0 && (busiest < 0 || s.activity > (*list)[static_cast<uint32_t>(busiest)].activity))
            busiest = i;
        if (s.activity < (*list)[static_cast<uint32_t>(quietest)].activity) quietest = i;
    }
    if (busiest < 0) return false;

    const SEGMENTPARAMS& busy = (*list)[static_cast<uint32_t>(busiest)];
    if (k > 1 && busy.activity < 910 && settings->linearEffort != 2) {
        // The squared deviations add up past 32 bits on long stripy lines.
        double sum = 0;
        for (int i = 0; i < k; ++i) {
            double dev = (*list)[static_cast<uint32_t>(i)].activity - mean;
            sum += dev * dev;
        }
        double sd = std::floor(std::sqrt(std::floor(sum / (k - 1))) + 0.5);
        int busyContrast = static_cast<int>(busy.max) - static_cast<int>(busy.min);
        if (sd < 40) return false;
        if (busyContrast < 25) return false;
        if (sd < 150 && (mean < 3.0 * (lineMax - lineMin) || busy.activity < 250)) return false;
    }

    const SEGMENTPARAMS& quiet = (*list)[static_cast<uint32_t>(quietest)];
    double n = (static_cast<int>(quiet.max) - static_cast<int>(quiet.min)) / 2.5;
    if (n > 25) n = 25;
    if (n < 0) n = 0;
    *noise = n;
    *segmentLength = S;
    return true;
}

bool CLinearDecoder::ConfirmedBySecondLine(const DECODERESULT& first, const SEGMENTPARAMS* segment, double slope,
                                           double inverseSlope, double module, double threshold) {
    // The read counts only when a second line through the symbol's centre gives the same
    // bytes.
    BD_POINT quad[4];
    ResultQuad(first, quad);
    BD_POINT centre = QuadCentre(quad);
    if (!DecodeAlongLine(&centre, segment, &checkResult, false, slope, inverseSlope, module, threshold)) return false;
    const bdvector<unsigned char>& a = first.data;
    const bdvector<unsigned char>& b = checkResult.data;
    bool same = a.count == b.count;
    for (uint32_t c = 0; same && c < a.count; ++c) same = a[c] == b[c];
    return same;
}

void CLinearDecoder::DecodeLine(bdvector<SEGMENTPARAMS>* list, int S, const SCANLINEDESCR* line, double noise) {
    const uint32_t k = list->count;
    if (k == 0) return;
    // Busiest first; equal activities keep their order.
    for (uint32_t i = 1; i < k; ++i) {
        SEGMENTPARAMS moving = (*list)[i];
        uint32_t j = i;
        while (j > 0 && CompareSegmentActivity(moving, (*list)[j - 1])) {
            (*list)[j] = (*list)[j - 1];
            --j;
        }
        (*list)[j] = moving;
    }

    const bool twoLevel = image->kind == IMAGE_KIND_TWOLEVEL;
    const double f = twoLevel ? 0.25 : (settings->linearEffort == 2 ? 0.5 : 0.75);
    const double A = (*list)[0].activity;
    const int L = line->last - line->first + 1;
    const bool doubleRead = settings->linearDoubleRead != 0;
    // Each decode samples the whole crossing line, so on a long line with many busy
    // segments (thorough effort) the budget is asked again before each further decode.
    bool decodeTried = false;

    for (uint32_t i = 0; i < k; ++i) {
        const SEGMENTPARAMS segment = (*list)[i];
        if (!(segment.activity > f * A)) return;

        int start = S * segment.index - S / 2;
        if (start < 0) start = 0;
        int end = start + 2 * S;
        if (end > L - 1) end = L - 1;
        if (start >= end) continue;

        const int mid = static_cast<int>(std::floor((segment.min + segment.max) / 2.0 + 0.5));
        const int threshold = static_cast<int>(std::floor((noise + (segment.max - segment.min) / 4.0) / 3.0 + 0.5));

        BD_POINT P;
        double slope = 0, inverse = 0, module = 0;
        if (!ProbeSegment(&P, &slope, &inverse, &module, start, end, threshold, mid, true, line)) {
            if (settings->linearEffort == 1) continue;
            // The scan line's own dark elements are those the first probe found.
            if (!ProbeSegment(&P, &slope, &inverse, &module, start, end, threshold, mid, false, line, true)) continue;
        }

        if (decodeTried && TimeBudgetExceeded()) return;
        decodeTried = true;
        const bool paint = !doubleRead;
        bool decoded = DecodeAlongLine(&P, &segment, &lineResult, paint, slope, inverse, module, threshold);
        if (!decoded) {
            BD_POINT moved;
            if (OffsetPixelAcrossSlope(&moved, P, 10, slope)) {
                decoded = DecodeAlongLine(&moved, &segment, &lineResult, paint, slope, inverse, module, threshold);
                if (!decoded && OffsetPixelAcrossSlope(&moved, P, -10, slope))
                    decoded = DecodeAlongLine(&moved, &segment, &lineResult, paint, slope, inverse, module, threshold);
            }
        }
        if (!decoded) {
            if (settings->linearEffort == 2) continue;
            return;
        }

        if (RouteStackedRow(&lineResult) == 0) {
            if (doubleRead && !ConfirmedBySecondLine(lineResult, &segment, slope, inverse, module, threshold))
                continue;
            if (doubleRead) PaintSymbol(&lineResult, slope, true);
            results->Add(lineResult);
        }

        CombineStackedRows();
        CombineExpandedStackedRows();
        if (!LinearGateOpen()) return;
        if (settings->linearEffort != 2) return;
    }
}
