// Interpolation, level and contrast transitions, the extremum-pair edge walk and
// dark-element widths.
#include "Edges.h"

#include "DecoderBase.h"

#include <cmath>
#include <cstdlib>

namespace {

const uint32_t kTransitionRoom = 20;
const uint32_t kEdgeRoom = 200;
const uint32_t kWidthRoom = 30;

// Empties a list and makes sure it has room for n entries (contents are not kept).
template <typename T>
void Prepare(bdvector<T>* list, uint32_t n) {
    list->Reserve(n);
    list->count = 0;
}

// A view of samples with no bounds of its own, for ranges that need no virtual samples:
// one sample every Stride bytes. It reads what an unbounded SAMPLEVIEW reads.
template <size_t Stride>
struct FLATVIEW {
    const unsigned char* base;
    int operator[](int i) const { return base[static_cast<size_t>(i) * Stride]; }
};
using BytesView = FLATVIEW<1>;
using ProfileView = FLATVIEW<sizeof(SCANPOINT)>;

template <typename View>
bool IsLocalMax(const View& v, int i, int from, int to) {
    return i - 1 >= from && i + 1 <= to && v[i - 1] < v[i] && v[i] >= v[i + 1];
}

template <typename View>
bool IsLocalMin(const View& v, int i, int from, int to) {
    return i - 1 >= from && i + 1 <= to && v[i - 1] > v[i] && v[i] <= v[i + 1];
}

// Follows the running maximum (a later equal sample replaces it) from index start until
// a local minimum is met. Returns that minimum's index, or -1 when the range ends first.
template <typename View>
int FollowMax(const View& v, int from, int to, int start, int* cand) {
    for (int i = start; i <= to; ++i) {
        if (v[i] >= v[*cand])
            *cand = i;
        else if (IsLocalMin(v, i, from, to))
            return i;
    }
    return -1;
}

// The same for the running minimum, stopping at a local maximum.
template <typename View>
int FollowMin(const View& v, int from, int to, int start, int* cand) {
    for (int i = start; i <= to; ++i) {
        if (v[i] <= v[*cand])
            *cand = i;
        else if (IsLocalMax(v, i, from, to))
            return i;
    }
    return -1;
}

void AddTransition(bdvector<EDGEDESCR1>* out, double position, bool rising, int high, int low) {
    EDGEDESCR1 e;
    e.position = position;
    e.polarity = rising ? 1 : 0;
    e.high = static_cast<unsigned char>(high);
    e.low = static_cast<unsigned char>(low);
    out->Add(e);
}

void FindTransitionsView(bdvector<EDGEDESCR1>* out, SAMPLEVIEW v, int from, int to, int level, int offset) {
    Prepare(out, kTransitionRoom);
    if (from < 0) from = 0;
    if (!v.base || to < from) return;
    int maxIdx = -1, minIdx = -1;  // extrema of the runs completed so far
    bool above = v[from] >= level;
    int ext = from;
    for (int i = from + 1; i <= to + 1; ++i) {
        if (i <= to) {
            bool a = v[i] >= level;
            if (a == above) {
                if (above ? v[i] > v[ext] : v[i] < v[ext]) ext = i;
                continue;
            }
        }
        if (above)
            maxIdx = ext;
        else
            minIdx = ext;
        if (maxIdx >= 0 && minIdx >= 0) {
            EDGEDESCR1 e;
            if (maxIdx < minIdx) {
                e.position = offset + InterpolateFallingEdgeView(v, maxIdx, minIdx, -1);
                e.polarity = 0;
                maxIdx = -1;
            } else {
                e.position = offset + InterpolateRisingEdgeView(v, minIdx, maxIdx, -1);
                e.polarity = 1;
                minIdx = -1;
            }
            out->Add(e);
        }
        if (i <= to) {
            above = !above;
            ext = i;
        }
    }
}

// The interpolations of InterpolateFallingEdgeView and InterpolateRisingEdgeView.
template <typename View>
double FallingCrossing(const View& v, int from, int to, double level) {
    if (from >= to) return to;
    if (level < 0) level = v[to] + (v[from] - v[to]) / 2.0;
    int i = from + 1;
    while (i < to && !(v[i] < level)) ++i;
    int d = v[i - 1] - v[i];
    if (d == 0) return i;
    return i - (level - v[i]) / d;
}

template <typename View>
double RisingCrossing(const View& v, int from, int to, double level) {
    if (from >= to) return to;
    if (level < 0) level = v[to] + (v[from] - v[to]) / 2.0;
    int i = from + 1;
    while (i < to && !(v[i] > level)) ++i;
    int d = v[i] - v[i - 1];
    if (d == 0) return i;
    return i - (v[i] - level) / d;
}

// Sub-pixel crossing of level rising from index b, over v[b + 1 .. end] followed, when
// virtualValue >= 0, by one virtual sample of that value at end + 1.
template <typename View>
double RisingCrossingWithVirtual(const View& v, int b, int end, int virtualValue, double level) {
    int last = virtualValue >= 0 ? end + 1 : end;
    auto value = [&](int k) { return k > end ? virtualValue : v[k]; };
    int k = b + 1;
    while (k < last && !(value(k) > level)) ++k;
    int d = value(k) - value(k - 1);
    if (d == 0) return k;
    return k - (value(k) - level) / d;
}

// Appends one dark element (maximum a, minimum b, closing maximum c); c beyond `to` is
// the virtual sample of value cValue.
template <typename View>
void AddDarkElement(bdvector<WIDTHPOINT1>* out, const View& v, int to, int a, int b, int c, int cValue,
                    double positionBase) {
    double falling = FallingCrossing(v, a, b, v[b] + (v[a] - v[b]) / 2.0);
    double riseLevel = v[b] + (cValue - v[b]) / 2.0;
    double rising = c > to ? RisingCrossingWithVirtual(v, b, to, cValue, riseLevel)
                           : RisingCrossing(v, b, c, riseLevel);
    WIDTHPOINT1 w;
    w.width = rising - falling;
    w.position = positionBase + rising;
    out->Add(w);
}

}  // namespace

// ---- Profile ends on the image border ------------------------------------------------

bool BackgroundIsLight(bool endLight, uint32_t polarityMode) {
    if (polarityMode == 1) return true;
    if (polarityMode == 2) return false;
    return !endLight;
}

int BorderSampleValue(int endValue, int threshold, int light, int dark, uint32_t polarityMode) {
    const bool endLight = endValue > threshold;
    const bool wantLight = BackgroundIsLight(endLight, polarityMode);
    if (wantLight == endLight) return -1;
    // A light value may be 256 (one above white), which the views hold as an int.
    const int value = wantLight ? (light > endValue ? light : endValue + 1) : (dark < endValue ? dark : endValue - 1);
    return value < 0 ? -1 : value;
}

SAMPLEVIEW ExtendAtBorder(SAMPLEVIEW v, const BORDERENDS& border, int threshold, int light, int dark, int* first,
                          int* last, bool* addedFirst, bool* addedLast) {
    *addedFirst = false;
    *addedLast = false;
    if (!v.base || *last < *first) return v;
    const int beforeValue = border.first ? BorderSampleValue(v[*first], threshold, light, dark, border.polarityMode) : -1;
    const int afterValue = border.last ? BorderSampleValue(v[*last], threshold, light, dark, border.polarityMode) : -1;
    if (beforeValue >= 0) {
        v.low = *first;
        v.before = beforeValue;
        --*first;
        *addedFirst = true;
    }
    if (afterValue >= 0) {
        v.high = *last;
        v.after = afterValue;
        ++*last;
        *addedLast = true;
    }
    return v;
}

// ---- Interpolation -------------------------------------------------------------------

double InterpolateFallingEdgeView(SAMPLEVIEW v, int from, int to, double level) {
    return FallingCrossing(v, from, to, level);
}

double InterpolateRisingEdgeView(SAMPLEVIEW v, int from, int to, double level) {
    return RisingCrossing(v, from, to, level);
}

double InterpolateFallingEdge(const unsigned char* data, int from, int to, double level) {
    return InterpolateFallingEdgeView(ViewOfBytes(data), from, to, level);
}

double InterpolateRisingEdge(const unsigned char* data, int from, int to, double level) {
    return InterpolateRisingEdgeView(ViewOfBytes(data), from, to, level);
}

double InterpolateFallingEdgeProfile(const bdvector<SCANPOINT>& profile, int from, int to, double level) {
    return InterpolateFallingEdgeView(ViewOfProfile(profile), from, to, level);
}

double InterpolateRisingEdgeProfile(const bdvector<SCANPOINT>& profile, int from, int to, double level) {
    return InterpolateRisingEdgeView(ViewOfProfile(profile), from, to, level);
}

// ---- Transitions ---------------------------------------------------------------------

void FindTransitions(bdvector<EDGEDESCR1>* out, const unsigned char* data, int from, int to, int level, int offset) {
    FindTransitionsView(out, ViewOfBytes(data), from, to, level, offset);
}

void FindTransitionsProfile(bdvector<EDGEDESCR1>* out, const bdvector<SCANPOINT>& profile, int from, int to,
                            int level, int offset) {
    if (to >= static_cast<int>(profile.count)) to = static_cast<int>(profile.count) - 1;
    FindTransitionsView(out, ViewOfProfile(profile), from, to, level, offset);
}

void FindContrastTransitions(bdvector<EDGEDESCR1>* out, const unsigned char* data, int from, int to,
                             int minContrast, int offset, int level) {
    Prepare(out, kTransitionRoom);
    if (from < 0) from = 0;
    if (!data || from >= to) return;
    const BytesView v{data};
    int t = std::abs(minContrast);

    // The pending pair: first extremum a, running extremum b of the other kind after it.
    int a, b;
    bool seekMax;  // true: a is a minimum and b the running maximum
    int i;
    if (t == 0) {
        a = b = from;
        seekMax = v[from + 1] >= v[from];
        i = from + 1;
    } else {
        int hi = from, lo = from;
        bool found = false;
        for (i = from; i <= to; ++i) {
            if (v[i] >= v[hi]) hi = i;
            if (v[i] <= v[lo]) lo = i;
            if (v[hi] - v[lo] >= t) {
                found = true;
                break;
            }
        }
        if (!found) return;
        seekMax = hi > lo;
        a = seekMax ? lo : hi;
        b = seekMax ? hi : lo;
        ++i;
    }

    int lastFirst = -1;  // first extremum of the last transition appended
    for (;;) {
        int stop = seekMax ? FollowMax(v, from, to, i, &b) : FollowMin(v, from, to, i, &b);
        // A profile that ends while moving away from the candidate stops at its last
        // sample, so that an edge just before the end (a ray ending inside a dark ring)
        // is still found.
        if (stop < 0 && i <= to && b < to && (seekMax ? v[to] < v[b] : v[to] > v[b])) stop = to;
        if (stop < 0) break;
        bool accept;
        if (seekMax)
            accept = v[b] - v[a] >= t && v[b] >= level - t && v[b] - v[stop] >= t;
        else
            accept = v[a] - v[b] >= t && v[stop] >= level - t && v[stop] - v[b] >= t;
        if (accept) {
            int high = seekMax ? v[b] : v[a];
            int low = seekMax ? v[a] : v[b];
            double pos = seekMax ? RisingCrossing(v, a, b, -1) : FallingCrossing(v, a, b, -1);
            AddTransition(out, offset + pos, seekMax, high, low);
            lastFirst = a;
            if (minContrast > 0) {
                t = (high - low) / 5;
                if (t < 10) t = 10;
            }
            a = b;
            b = stop;
            seekMax = !seekMax;
        } else if (seekMax ? v[stop] < v[a] : v[stop] > v[a]) {
            a = b = stop;  // the more extreme following extremum replaces the first one
        }
        i = stop + 1;
    }

    // End of the profile: close with the pending pair when it still has the contrast,
    // otherwise move the last transition onto a deeper (higher) far extremum.
    if (b != a && std::abs(v[b] - v[a]) >= t) {
        int high = seekMax ? v[b] : v[a];
        int low = seekMax ? v[a] : v[b];
        double pos = seekMax ? RisingCrossing(v, a, b, -1) : FallingCrossing(v, a, b, -1);
        AddTransition(out, offset + pos, seekMax, high, low);
    } else if (out->count > 0 && lastFirst >= 0) {
        int far = a;
        for (int k = a; k <= to; ++k)
            if (seekMax ? v[k] <= v[far] : v[k] >= v[far]) far = k;
        EDGEDESCR1& last = out->data[out->count - 1];
        if (seekMax ? v[far] < last.low : v[far] > last.high) {
            double pos = seekMax ? FallingCrossing(v, lastFirst, far, -1)
                                 : RisingCrossing(v, lastFirst, far, -1);
            last.position = offset + pos;
        }
    }
}

void FindContrastTransitionsRow(bdvector<EDGEDESCR1>* out, const GREYIMAGE* image, int row, int from, int to,
                                int minContrast, int offset, int level) {
    if (!image || !image->data || row < 0 || row >= static_cast<int>(image->height)) {
        Prepare(out, kTransitionRoom);
        return;
    }
    if (from < 0) from = 0;
    if (to >= static_cast<int>(image->width)) to = static_cast<int>(image->width) - 1;
    FindContrastTransitions(out, image->data + static_cast<size_t>(row) * image->width, from, to, minContrast, offset,
                            level);
}

// ---- Extremum-pair edges -------------------------------------------------------------

namespace {

// The walk of WalkExtremumEdges over first..last of v (virtual samples already in place).
template <typename View>
void WalkEdgesIn(const View& v, const EDGEWALK& w, int first, int last, bool virtualFirst, bool virtualLast,
                 bdvector<EDGEDESCR>* out) {
    auto isVirtual = [&](int i) { return (virtualFirst && i == first) || (virtualLast && i == last); };

    const double statMin = w.bandMin, statMax = w.bandMax;
    const double span = statMax - statMin;
    double hi = statMax - span / 3.5;
    double lo = statMin + span / 3.5;
    if (w.singlePrecision) {
        hi = static_cast<float>(hi);
        lo = static_cast<float>(lo);
    }

    auto emit = [&](int maxI, int minI) {
        const int M = v[maxI], m = v[minI];
        double mid = (M + m) / 2.0;
        double centre = (lo + hi) / 2;
        if (w.singlePrecision) {
            mid = static_cast<float>(mid);
            centre = static_cast<float>(static_cast<float>(lo + hi) / 2.0f);
        }
        EDGEDESCR e;
        bool falling = maxI < minI;
        e.position = w.offset + (falling ? FallingCrossing(v, maxI, minI, mid)
                                         : RisingCrossing(v, minI, maxI, mid));
        e.polarity = falling ? 0 : 1;
        double off = std::fabs(centre - mid);
        e.contrast = (M - m) / (off > 1 ? off : 1.0);
        const double range = M - m;
        bool strong = isVirtual(maxI) || isVirtual(minI) ||
                      (range > 1.2 * w.noise && ((m < hi && M > lo) || range > w.strongFactor * w.noise));
        e.strong = strong ? 1 : 0;
        if (strong) {
            if (std::fabs(statMax - M) > w.noise) {
                double d = (M - statMin) / 3.5;
                hi = M - d;
                lo = statMin + d;
            } else if (std::fabs(statMin - m) > w.noise) {
                double d = (statMax - m) / 3.5;
                hi = statMax - d;
                lo = m + d;
            }
            if (w.singlePrecision) {
                hi = static_cast<float>(hi);
                lo = static_cast<float>(lo);
            }
        }
        unsigned int index = out->count;
        out->Add(e);
        if (strong && w.strongIndices) w.strongIndices->Add(index);
        int lowEnd = falling ? maxI : minI, highEnd = falling ? minI : maxI;
        if (w.holdingIndex && w.position >= lowEnd && w.position <= highEnd) *w.holdingIndex = index;
    };

    // A maximum: walk while the profile does not fall; the last strictly rising step.
    auto seekMax = [&](int* pos) {
        int cand = *pos, i = *pos;
        while (i < last && v[i + 1] >= v[i]) {
            if (v[i + 1] > v[i]) cand = i + 1;
            ++i;
        }
        *pos = i;
        return cand;
    };
    // A minimum: walk while the profile does not rise, small bumps counting as flat.
    auto seekMin = [&](int* pos) {
        int cand = *pos, i = *pos;
        while (i < last) {
            int d = v[i + 1] - v[i];
            if (d < 0) {
                cand = i + 1;
            } else if (d > 0) {
                bool bump = d < 8 && i - 1 >= first && v[i + 1] - v[i - 1] < 4 && !isVirtual(i + 1);
                if (!bump) break;
            }
            ++i;
        }
        *pos = i;
        return cand;
    };

    int pos = first;
    int maxI = seekMax(&pos);
    if ((w.risingStart || virtualFirst) && maxI != first) emit(maxI, first);
    while (pos < last) {
        int minI = seekMin(&pos);
        emit(maxI, minI);
        if (pos >= last) break;
        maxI = seekMax(&pos);
        emit(maxI, minI);
    }
}

}  // namespace

void WalkExtremumEdges(const EDGEWALK& w, bdvector<EDGEDESCR>* out) {
    Prepare(out, kEdgeRoom);
    if (w.strongIndices) Prepare(w.strongIndices, kEdgeRoom);
    int first = w.first, last = w.last;
    if (!w.values.base || last <= first || first < 0) return;
    // Border ends that need it get their virtual sample; its edge is always strong.
    bool virtualFirst = false, virtualLast = false;
    const SAMPLEVIEW v = ExtendAtBorder(w.values, w.border, (w.bandMin + w.bandMax) / 2, w.bandMax, w.bandMin, &first,
                                        &last, &virtualFirst, &virtualLast);
    // Without virtual samples or bounds the view is plain memory, read without the checks.
    const bool plain = !virtualFirst && !virtualLast && v.low == INT_MIN && v.high == INT_MAX;
    if (plain && v.stride == 1)
        WalkEdgesIn(BytesView{v.base}, w, first, last, false, false, out);
    else if (plain && v.stride == sizeof(SCANPOINT))
        WalkEdgesIn(ProfileView{v.base}, w, first, last, false, false, out);
    else
        WalkEdgesIn(v, w, first, last, virtualFirst, virtualLast, out);
}

void FindEdgesBytes(bdvector<EDGEDESCR>* out, const unsigned char* data, int from, int to,
                    const SEGMENTPARAMS* stats, int offset, double noise) {
    EDGEWALK w;
    w.values = ViewOfBytes(data);
    w.first = from;
    w.last = to;
    w.bandMin = stats ? stats->min : 0;
    w.bandMax = stats ? stats->max : 255;
    w.offset = offset;
    w.noise = noise;
    WalkExtremumEdges(w, out);
}

// ---- Dark elements -------------------------------------------------------------------

namespace {

// The walk of CollectDarkElements over from..to of v (virtual samples already in place).
template <typename View>
void WalkDarkElements(const View& v, int from, int to, bool virtualFrom, bool virtualTo, double positionBase,
                      bdvector<WIDTHPOINT1>* out, int mc, int level) {
    // Closes the element (a, b) at the end of the range: with the highest sample after b
    // when that rise has the contrast, otherwise with a virtual sample one grey level
    // above a, right after the last sample.
    auto closeAtEnd = [&](int a, int b) {
        int c = b;
        for (int k = b + 1; k <= to; ++k)
            if (v[k] >= v[c]) c = k;
        if (c > b && ((v[c] - v[b] >= mc && v[c] >= level - mc) || (virtualTo && c == to))) {
            AddDarkElement(out, v, to, a, b, c, v[c], positionBase);
            return;
        }
        int virtualValue = v[a] + 1;
        if (virtualValue - v[b] >= mc && virtualValue >= level - mc)
            AddDarkElement(out, v, to, a, b, to + 1, virtualValue, positionBase);
    };

    // Opening: the first maximum whose drop to the following local minimum has the contrast.
    int a = -1, s = -1;
    for (int i = from;;) {
        int cand = i;
        s = FollowMax(v, from, to, i + 1, &cand);
        if (s < 0) {
            int low = cand;
            for (int k = cand; k <= to; ++k)
                if (v[k] <= v[low]) low = k;
            if (low > cand && (v[cand] - v[low] >= mc || (virtualFrom && cand == from))) closeAtEnd(cand, low);
            return;
        }
        if (v[cand] - v[s] >= mc || (virtualFrom && cand == from)) {
            a = cand;
            break;
        }
        i = s;
    }

    int b = s;
    int u = FollowMin(v, from, to, s + 1, &b);
    if (u < 0) {
        closeAtEnd(a, b);
        return;
    }
    int c = u, j = u + 1;
    for (;;) {
        int d = FollowMax(v, from, to, j, &c);
        // A profile that ends falling away from the maximum candidate ends on its last
        // sample as the following minimum, so that a bar cut by the end is still closed.
        if (d < 0 && j <= to && c < to && v[to] < v[c]) d = to;
        if (d < 0) {
            closeAtEnd(a, b);
            break;
        }
        if (v[c] - v[b] >= mc && v[c] >= level - mc && v[c] - v[d] >= mc) {
            AddDarkElement(out, v, to, a, b, c, v[c], positionBase);
            a = c;
            b = d;
        } else if (v[d] < v[b]) {
            b = d;  // the lower minimum stays
        } else {
            j = d + 1;  // the bump is merged; the running maximum goes on
            continue;
        }
        u = FollowMin(v, from, to, b + 1, &b);
        if (u < 0) {
            closeAtEnd(a, b);
            break;
        }
        c = u;
        j = u + 1;
    }
}

}  // namespace

int CollectDarkElements(SAMPLEVIEW values, int from, int to, double positionBase, bdvector<WIDTHPOINT1>* out,
                        int minContrast, int level, const BORDERENDS& border) {
    const uint32_t before = out->count;
    if (!values.base || from < 0 || to <= from) return 0;
    const int mc = minContrast;

    // Only a dark border end takes a (light) virtual sample: a dark one beyond a light end
    // would add no element.
    BORDERENDS darkEnds = border;
    darkEnds.first = border.first && values[from] <= level;
    darkEnds.last = border.last && values[to] <= level;
    int highest = 0;
    if (darkEnds.first || darkEnds.last)
        for (int k = from; k <= to; ++k)
            if (values[k] > highest) highest = values[k];
    bool virtualFrom = false, virtualTo = false;
    const SAMPLEVIEW v = ExtendAtBorder(values, darkEnds, level, highest + 1, 0, &from, &to, &virtualFrom, &virtualTo);
    // Without virtual samples or bounds the view is plain memory, read without the checks.
    const bool plain = !virtualFrom && !virtualTo && v.low == INT_MIN && v.high == INT_MAX;
    if (plain && v.stride == 1)
        WalkDarkElements(BytesView{v.base}, from, to, false, false, positionBase, out, mc, level);
    else if (plain && v.stride == sizeof(SCANPOINT))
        WalkDarkElements(ProfileView{v.base}, from, to, false, false, positionBase, out, mc, level);
    else
        WalkDarkElements(v, from, to, virtualFrom, virtualTo, positionBase, out, mc, level);
    return static_cast<int>(out->count - before);
}

int FindWidthPointsProfile(int from, int to, const bdvector<SCANPOINT>& profile, bdvector<WIDTHPOINT1>* out,
                           int minContrast, int level, const BORDERENDS& border) {
    Prepare(out, kWidthRoom);
    if (from < 0) from = 0;
    if (to >= static_cast<int>(profile.count)) to = static_cast<int>(profile.count) - 1;
    return CollectDarkElements(ViewOfProfile(profile), from, to, 0.0, out, minContrast, level, border);
}

// ---- Decoder members -----------------------------------------------------------------

void CDecoderBase::EdgesToTransitions(bdvector<EDGEDESCR1>* out, bdvector<EDGEDESCR>* edges) {
    if (edges->count < 2) {
        out->count = 0;
        return;
    }
    Prepare(out, edges->count + 2);
    EDGEDESCR* e = edges->data;
    const uint32_t n = edges->count;
    uint32_t s = 0;
    if (!e[0].strong) {
        s = n;
        for (uint32_t i = 1; i + 1 < n; ++i) {
            if (e[i].strong) {
                s = i;
                break;
            }
        }
        if (s == n) return;
    }
    auto append = [&](uint32_t k) {
        EDGEDESCR1 t;
        t.position = e[k].position;
        t.polarity = e[k].polarity;
        out->Add(t);
    };
    append(s);
    unsigned char lastPolarity = e[s].polarity;
    int candidate = -1;
    for (uint32_t i = s + 1; i < n; ++i) {
        if (!e[i].strong) {
            if (e[i].polarity != lastPolarity && (candidate < 0 || e[i].contrast > e[candidate].contrast))
                candidate = static_cast<int>(i);
            continue;
        }
        if (e[i].polarity == lastPolarity && candidate >= 0) {
            e[candidate].strong = 1;
            append(static_cast<uint32_t>(candidate));
        }
        append(i);
        lastPolarity = e[i].polarity;
        candidate = -1;
    }
}

int CDecoderBase::FindWidthPoints(bdvector<WIDTHPOINT1>* out, const SCANLINEDESCR* line, int from, int to,
                                  int minContrast, int level, const BORDERENDS& border) {
    Prepare(out, kWidthRoom);
    CollectWidthPoints(from, to, line, out, minContrast, scanAngle == 0, level, border);
    return static_cast<int>(out->count);
}

// from and to count from the line's first position, for rows (pixels into the image)
// and columns (pixels into the copy) alike, so positions are first + index either way.
void CDecoderBase::CollectWidthPoints(int from, int to, const SCANLINEDESCR* line, bdvector<WIDTHPOINT1>* out,
                                      int minContrast, bool horizontal, int level, const BORDERENDS& border) {
    (void)horizontal;
    if (!line || !line->pixels) return;
    const int length = line->last - line->first + 1;
    if (from < 0) from = 0;
    if (to > length - 1) to = length - 1;
    CollectDarkElements(ViewOfBytes(line->pixels), from, to, line->first, out, minContrast, level, border);
}
