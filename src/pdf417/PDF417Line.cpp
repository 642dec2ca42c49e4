// Reading the codewords along one line across a located symbol, with the repairs of
// split, merged and unreadable codewords and the column votes a line gives.
#include <cmath>

#include "PDF417Decoder.h"

namespace {

// Widths in modules of the start pattern's eight elements, for the overlap score.
static const unsigned char kStartPatternWidths[8] = {8, 1, 1, 1, 1, 1, 1, 3};

// Band around the running codeword width within which eight elements are one codeword.
const double kWidthBandLow = 0.91, kWidthBandHigh = 1.09;
// Overlap score a repaired or recovered codeword must exceed.
const double kOverlapAccept = 0.85;
// Not found, for the pattern positions of a line.
const int kNotFound = 100000;
// Most column votes a symbol collects.
const unsigned kMaxColumnVotes = 20;
// A line to read needs more samples and strips than this.
const uint32_t kMinLineSamples = 64, kMinLineStrips = 23;
// The start pattern is looked for among the first strips, the stop among the last.
const int kStartSearchStrips = 12, kStopSearchStrips = 15;

double StripStart(const bdvector<STRIPDESCR>& strips, int i) { return strips.data[i].start; }

// Where the element after position end - 1 begins: the next strip's start, or the end of the
// last strip.
double SpanEnd(const bdvector<STRIPDESCR>& strips, int end) {
    if (end < int(strips.count)) return strips.data[end].start;
    return strips.data[end - 1].start + strips.data[end - 1].width;
}

}  // namespace

double CPDF417Decoder::OverlapScore(const unsigned char expected[8], const bdvector<STRIPDESCR>& list, int first,
                                    int end) {
    if (first < 0 || end > int(list.count) || end - first < 1) return 0;
    const double origin = list.data[first].start;
    const double span = SpanEnd(list, end) - origin;
    if (!(span > 0)) return 0;
    const double scale = 17.0 / span;
    double expStart[9];
    expStart[0] = 0;
    for (int i = 0; i < 8; ++i) expStart[i + 1] = expStart[i] + expected[i];
    double total = 0;
    for (int k = first; k < end; ++k) {
        const double a = (list.data[k].start - origin) * scale;
        const double b = (k + 1 < end ? list.data[k + 1].start - origin : span) * scale;
        const int kind = (k - first) & 1;
        for (int e = kind; e < 8; e += 2) {
            const double lo = std::max(a, expStart[e]), hi = std::min(b, expStart[e + 1]);
            if (hi > lo) total += hi - lo;
        }
        if (k - first >= 6 && total < 5) return 0;
    }
    return total / 17;
}

bool CPDF417Decoder::ResyncByWidth(int* element, int* slots, int limit, const bdvector<STRIPDESCR>& list,
                                   bool forward, int maxSlots, double h, double reference) {
    const double f = 0.09 * h;
    if (limit > int(list.count)) limit = int(list.count);
    if (forward) {
        for (int i = *element; i < limit; i += 2) {
            if (i < 0) continue;
            const double p = StripStart(list, i);
            for (int n = 1; n <= maxSlots; ++n) {
                if (std::fabs(p - (reference + n * h)) <= f) {
                    *element = i;
                    *slots = n;
                    return true;
                }
            }
            if (p > reference + (maxSlots + 0.09) * h) return false;
        }
        return false;
    }
    for (int i = *element; i >= 0; i -= 2) {
        if (i >= int(list.count)) continue;
        const double p = StripStart(list, i);
        for (int n = 1; n <= maxSlots + 1; ++n) {
            if (std::fabs(p - (reference - n * h)) <= f) {
                *element = i;
                *slots = n - 1;
                return true;
            }
        }
        if (p < reference - (maxSlots + 0.09) * h) return false;
    }
    return false;
}

void CPDF417Decoder::MergeElements(STRIPDESCR out[8], int* count, int first, int end,
                                   const bdvector<STRIPDESCR>& list, const int* merge, int mergeCount) {
    int n = 0, m = 0;
    for (int k = first; k < end && n < 8;) {
        if (m < mergeCount && k + 1 == merge[m]) {
            // Element k, the thin one after it and the one after that become one element.
            STRIPDESCR e;
            e.start = list.data[k].start;
            e.width = SpanEnd(list, k + 3) - e.start;
            out[n++] = e;
            k += 3;
            ++m;
        } else {
            out[n++] = list.data[k];
            ++k;
        }
    }
    *count = n;
}

bool CPDF417Decoder::RepairSplitCodeword(uint16_t* codeword, unsigned char* cluster, int first, int end,
                                         const bdvector<STRIPDESCR>& list, double h) {
    const int D = end - first;
    if (D < 10 || D > 13 || first < 0 || end > int(list.count)) return false;
    const int m = D / 2 - 4;
    const double thin = 0.6 * h / 17;
    // Interior elements only: each merged element keeps both its neighbours in the span.
    int thinList[16], t = 0;
    for (int k = first + 1; k < end - 1; ++k)
        if (list.data[k].width < thin) thinList[t++] = k;
    int choice[2];
    auto attempt = [&](const int* merge, int count) {
        STRIPDESCR merged[8];
        int n = 0;
        MergeElements(merged, &n, first, end, list, merge, count);
        if (n != 8) return false;
        uint16_t cw = 0;
        unsigned char c = 0;
        if (!ReadCodewordByWidths(&cw, &c, merged, true, false)) return false;
        unsigned char w[8];
        CodewordWidths(w, c, cw);
        if (OverlapScore(w, list, first, end) <= kOverlapAccept) return false;
        *codeword = cw;
        *cluster = c;
        return true;
    };
    if (m == 1) {
        for (int a = 0; a < t; ++a) {
            choice[0] = thinList[a];
            if (attempt(choice, 1)) return true;
        }
    } else if (m == 2) {
        for (int a = 0; a < t; ++a)
            for (int b = a + 1; b < t; ++b) {
                if (thinList[b] < thinList[a] + 3) continue;  // the two merges would overlap
                choice[0] = thinList[a];
                choice[1] = thinList[b];
                if (attempt(choice, 2)) return true;
            }
    }
    return false;
}

double CPDF417Decoder::ScoreCodewordSpan(uint16_t* codeword, unsigned char* cluster, int first, int end,
                                         const bdvector<STRIPDESCR>& list, int wanted) {
    const int D = end - first;
    if (first < 0 || end > int(list.count)) return 0;
    if (D == 8) {
        if (ReadCodewordByTValues(codeword, cluster, &list.data[first], true, true) ||
            ReadCodewordByWidths(codeword, cluster, &list.data[first], true, true))
            return 99999;
        return 0;
    }
    if (D < 5 || D > 16) return 0;
    double best = 0;
    uint16_t bestCw = 0;
    unsigned char bestCluster = 0;
    if (D == 10) {
        for (int k = 1; k <= 7; ++k) {
            const int merge = first + k + 1;  // elements k, k + 1, k + 2 of the span
            STRIPDESCR merged[8];
            int n = 0;
            MergeElements(merged, &n, first, end, list, &merge, 1);
            if (n != 8) continue;
            uint16_t cw = 0;
            unsigned char c = 0;
            if (!ReadCodewordByTValues(&cw, &c, merged, true, true)) continue;
            unsigned char w[8];
            CodewordWidths(w, c, cw);
            const double score = OverlapScore(w, list, first, end);
            if (score > best) {
                best = score;
                bestCw = cw;
                bestCluster = c;
            }
        }
    } else {
        const double origin = list.data[first].start;
        const double span = SpanEnd(list, end) - origin;
        if (!(span > 0)) return 0;
        double bars = 0;
        for (int k = first; k < end; k += 2) bars += list.data[k].width;
        bars *= 17 / span;
        bool done = false;
        for (int c = 0; c < 3 && !done; ++c) {
            if (wanted >= 0 && c != wanted) continue;
            for (int cw = 0; cw < 929; ++cw) {
                unsigned char w[8];
                CodewordWidths(w, c, cw);
                const int barSum = w[0] + w[2] + w[4] + w[6];
                if (std::fabs(barSum - bars) > 2) continue;
                const double score = OverlapScore(w, list, first, end);
                if (score > best) {
                    best = score;
                    bestCw = uint16_t(cw);
                    bestCluster = (unsigned char)c;
                }
                if (score > 0.92) {
                    done = true;
                    break;
                }
            }
        }
    }
    if (best <= 0) return 0;
    *codeword = bestCw;
    *cluster = bestCluster;
    return best;
}

bool CPDF417Decoder::FindStartByOverlap(int* start, int* startEnd, const bdvector<STRIPDESCR>& list, double h) {
    const int n = int(list.count);
    for (int i = 0; i <= 4 && i < n; ++i) {
        int element = i + 2, slots = 0;
        const int limit = std::min(n, i + 15);
        if (!ResyncByWidth(&element, &slots, limit, list, true, 1, h, StripStart(list, i))) continue;
        if (OverlapScore(kStartPatternWidths, list, i, element) > kOverlapAccept) {
            *start = i;
            *startEnd = element;
            return true;
        }
    }
    return false;
}

int CPDF417Decoder::ClusterFromNeighbours(int p, const bdvector<CODEWORDDESCR>& list) {
    const int n = int(list.count);
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < n; ++i) {
        if (i == p || list.data[i].cluster == PDF417_NO_CLUSTER) continue;
        for (int j = i + 1; j < n; ++j) {
            if (j == p || list.data[j].cluster != list.data[i].cluster) continue;
            const int distance = std::abs(i - p) + std::abs(j - p);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = list.data[i].cluster;
                if (distance <= 3) return best;
            }
        }
    }
    return bestDistance < 8 ? best : -1;
}

bool CPDF417Decoder::SampleRowLine(int* resolution, BD_POINT p1, BD_POINT p2, const SYMBOLDESCR* s) {
    *resolution = 1;
    if (!IsPixelInImage(&p1) || !IsPixelInImage(&p2)) return false;
    if (settings->pdf417Effort == 1) {
        SampleSegmentProfile(scanBuffer, p1, p2);
        return true;
    }
    const double u = s->width / 17;
    const double a = std::fabs(LineAngleDegPixels(p1, p2));
    if (a > 20 && a < 70) {
        if (u < 1.1) {
            SampleSegmentSubpixelProfile(scanBuffer, p1, p2, 4, 4);
            *resolution = 4;
        } else if (u < 2.5) {
            SampleSegmentHalfProfile(scanBuffer, p1, p2);
            *resolution = 2;
        } else {
            SampleSegmentProfile(scanBuffer, p1, p2);
        }
    } else if (u < 1.7) {
        SampleSegmentHalfProfile(scanBuffer, p1, p2);
        *resolution = 2;
    } else {
        SampleSegmentProfile(scanBuffer, p1, p2);
    }
    return true;
}

bool CPDF417Decoder::ReadRowLine(bdvector<CODEWORDLINEDESCR>* lines, bdvector<unsigned char>* columnVotes,
                                 BD_POINT p1, BD_POINT p2, int index, SYMBOLDESCR* s, double threshold) {
    int r = 1;
    if (!SampleRowLine(&r, p1, p2, s)) return false;
    if (scanBuffer->count <= kMinLineSamples) return false;
    FindEdges(&edges, *scanBuffer, 0, int(scanBuffer->count) - 1, threshold);
    if (edges.count == 0 || !BuildStrips(&strips, 0, edges.count - 1, &edges) || strips.count <= kMinLineStrips) return false;
    return ReadLineStrips(lines, columnVotes, index, s, r);
}

bool CPDF417Decoder::ReadLineStrips(bdvector<CODEWORDLINEDESCR>* lines, bdvector<unsigned char>* columnVotes,
                                    int index, SYMBOLDESCR* s, int r) {
    int start = kNotFound, stop = kNotFound;
    FindStartInFirstStrips(&start, strips, kStartSearchStrips);
    FindStopInLastStrips(&stop, strips, kStopSearchStrips);
    int readFrom = 0;  // first element after the start pattern
    if (start != kNotFound) {
        readFrom = start + 8;
    } else if (stop == kNotFound) {
        int found = 0, foundEnd = 0;
        if (!FindStartByOverlap(&found, &foundEnd, strips, s->width * r)) return false;
        start = found;
        readFrom = foundEnd;
    }

    lineEntries.count = 0;
    gaps.count = 0;
    int missing = 0;
    bool fromStart = start != kNotFound;
    double h = 0;
    if (fromStart) missing = ReadForward(&h, start, readFrom, stop, s);
    else missing = ReadBackward(&h, stop, s);

    if (start != kNotFound && stop != kNotFound) VoteLineColumns(columnVotes, s, readFrom, stop, missing, h, r);
    SettleGaps();

    if (lineEntries.count > 0) {
        CODEWORDLINEDESCR line;
        line.index = index;
        line.fromStart = fromStart ? 1 : 0;
        line.codewords = lineEntries;
        lines->Add(line);
    }
    return true;
}

void CPDF417Decoder::VoteLineColumns(bdvector<unsigned char>* columnVotes, SYMBOLDESCR* s, int readFrom, int stop,
                                     int missing, double h, int r) {
    const int entries = int(lineEntries.count);
    if (columnVotes->count < kMaxColumnVotes && s->columns == PDF417_UNKNOWN) {
        const BD_POINT a = PDF417ProfilePoint(*scanBuffer, StripStart(strips, readFrom));
        const BD_POINT b = PDF417ProfilePoint(*scanBuffer, StripStart(strips, stop));
        const double J = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        if (h > 0) {
            const int e = RoundToInt(J / h) - 2;
            if (e >= 1 && e <= 30 && entries == e && std::fmod(J, h) < 0.3 * h) {
                columnVotes->Add((unsigned char)e);
                s->columns = (unsigned char)e;
            }
            s->width = h / r;
        }
    }
    if (missing == 0 && columnVotes->count < kMaxColumnVotes) {
        const int e = entries - 2;
        if (e >= 1 && e <= 30) {
            s->columns = (unsigned char)e;
            columnVotes->Add((unsigned char)e);
            s->width = h / r;
        }
    }
}

void CPDF417Decoder::SettleGaps() {
    const int entries = int(lineEntries.count);
    for (uint32_t g = 0; g < gaps.count; ++g) {
        const PDF417GAP& gap = gaps.data[g];
        if (gap.position >= entries) continue;
        const int c = ClusterFromNeighbours(gap.position, lineEntries);
        if (c < 0) continue;
        uint16_t cw = 0;
        unsigned char cl = 0;
        if (ScoreCodewordSpan(&cw, &cl, gap.first, gap.end, strips, c) > kOverlapAccept && cl == c) {
            lineEntries.data[gap.position].codeword = cw;
            lineEntries.data[gap.position].cluster = cl;
        }
    }
}

void CPDF417Decoder::AppendEntries(int* pending, int* missing, uint16_t codeword, unsigned char cluster) {
    CODEWORDDESCR placeholder;
    placeholder.codeword = 0;
    placeholder.cluster = PDF417_NO_CLUSTER;
    for (; *pending > 0; --*pending) {
        lineEntries.Add(placeholder);
        ++*missing;
    }
    CODEWORDDESCR e;
    e.codeword = codeword;
    e.cluster = cluster;
    lineEntries.Add(e);
}

bool CPDF417Decoder::PreviousLineRead(int position) const {
    if (rowLines.count == 0) return false;
    const CODEWORDLINEDESCR& prev = rowLines.data[rowLines.count - 1];
    if (!prev.fromStart) return false;
    if (position < 0 || position >= int(prev.codewords.count)) return false;
    return prev.codewords.data[position].cluster != PDF417_NO_CLUSTER;
}

bool CPDF417Decoder::RecoverSkippedCodeword(uint16_t* codeword, unsigned char* cluster, int first, int end) {
    if (lineEntries.count == 0) {
        // The line's first codeword: kept for a second attempt once its neighbours are read.
        if (settings->pdf417Effort != 2) {
            PDF417GAP gap;
            gap.first = first;
            gap.end = end;
            gap.position = 0;
            gaps.Add(gap);
        }
        return false;
    }
    int lastRead = -1;
    for (int k = int(lineEntries.count) - 1; k >= 0; --k)
        if (lineEntries.data[k].cluster != PDF417_NO_CLUSTER) {
            lastRead = lineEntries.data[k].cluster;
            break;
        }
    if (lastRead < 0) return false;
    uint16_t cw = 0;
    unsigned char cl = 0;
    if (!(ScoreCodewordSpan(&cw, &cl, first, end, strips, lastRead) > kOverlapAccept) || cl != lastRead) return false;
    *codeword = cw;
    *cluster = cl;
    return true;
}

int CPDF417Decoder::ReadForward(double* width, int start, int readFrom, int stop, const SYMBOLDESCR* s) {
    const int n = int(strips.count);
    int o = readFrom;
    if (o >= n) return 1;
    double h = StripStart(strips, o) - StripStart(strips, start);
    double b = StripStart(strips, o);
    const int end = stop != kNotFound ? stop : n;
    const bool recovery = settings->pdf417CellRecovery && h > 33;
    int pending = 0, missing = 0;
    while (o + 7 < end) {
        const double I = StripStart(strips, o + 7) + strips.data[o + 7].width - StripStart(strips, o);
        uint16_t cw = 0;
        unsigned char cl = 0;
        int spanEnd = o + 8;
        double read = I;
        if (I > kWidthBandLow * h && I < kWidthBandHigh * h) {
            if (!ReadCodewordByTValues(&cw, &cl, &strips.data[o], true, true) &&
                !ReadCodewordByWidths(&cw, &cl, &strips.data[o], true, true)) {
                int element = o + 2, slots = 0;
                if (!ResyncByWidth(&element, &slots, n, strips, true, 4, h, b)) break;
                o = element;
                pending = slots;
                continue;
            }
        } else {
            int element = o + 2, slots = 0;
            if (!ResyncByWidth(&element, &slots, n, strips, true, 4, h, b)) break;
            pending = slots;
            if (RepairSplitCodeword(&cw, &cl, o, element, strips, h)) {
                read = StripStart(strips, element) - StripStart(strips, o);
                spanEnd = element;
                --pending;
            } else if (recovery && pending == 1 && !PreviousLineRead(int(lineEntries.count)) &&
                       RecoverSkippedCodeword(&cw, &cl, o, element)) {
                pending = 0;
                spanEnd = element;
                read = StripStart(strips, element) - StripStart(strips, o);
            } else {
                o = element;
                continue;
            }
        }
        // A codeword was read over elements o..spanEnd - 1.
        AppendEntries(&pending, &missing, cw, cl);
        o = spanEnd;
        if (o >= end) break;
        b = StripStart(strips, o);
        h = s->hasTransform ? read : (h + read) / 2;
    }
    if (o < end && stop != kNotFound) ++missing;
    *width = h;
    return missing;
}

int CPDF417Decoder::ReadBackward(double* width, int t, const SYMBOLDESCR* s) {
    const int n = int(strips.count);
    if (t + 8 >= n) {
        *width = 0;
        return 1;
    }
    double h = StripStart(strips, t + 8) - StripStart(strips, t);
    double b = StripStart(strips, t);
    int d = t - 8;
    int pending = 0, missing = 1;  // a line read from the stop side lacks at least one codeword
    while (d >= 0) {
        const double S = StripStart(strips, d + 8) - StripStart(strips, d);
        uint16_t cw = 0;
        unsigned char cl = 0;
        if (S > kWidthBandLow * h && S < kWidthBandHigh * h &&
            ReadCodewordByTValues(&cw, &cl, &strips.data[d], true, true)) {
            AppendEntries(&pending, &missing, cw, cl);
            b = StripStart(strips, d);
            d -= 8;
            h = s->hasTransform ? S : (h + S) / 2;
            continue;
        }
        if (d < 2) break;
        int element = d - 2, slots = 0;
        if (!ResyncByWidth(&element, &slots, n, strips, false, 4, h, b)) break;
        d = element;
        pending = slots;
    }
    *width = h;
    return missing;
}
