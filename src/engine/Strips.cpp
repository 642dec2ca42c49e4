// Profile edge finders for the strip builders, edges to bars and spaces with the
// polarity rule, paired dark-element widths, profile statistics, nibble keys and
// image gradients.
#include <cmath>

#include "DecoderBase.h"
#include "Edges.h"

namespace {

// Turns sampled profiles into edges, and edges into the widths of bars and spaces. The finders
// fill an edge list, by the extremum walk or by the image's threshold; the strip builders take
// that list, may promote weak edges in it to strong ones, and let ConvertEdges measure the gaps
// between strong edges. EdgesToStrips also leaves the polarity of the starting edge in
// firstEdgePolarity. Dark widths of two lines are matched on a separate path, PairWidthPoints
// first and SelectConsistentPairs on its result. The statistics, key and gradient helpers at the
// end stand on their own.
const uint32_t kEdgeRoom = 200;
const uint32_t kPairRoom = 30;
// A hard cap, unlike the room constants, which are only sizes to reserve: once it is reached
// PairWidthPoints returns and later pairs are left out.
const uint32_t kPairLimit = 150;
const uint32_t kBestRoom = 20;

// Setting count to 0 drops the results of an earlier call, so the list is refilled from index 0.
template <typename T>
void Prepare(bdvector<T>* list, uint32_t n) {
    list->Reserve(n);
    list->count = 0;
}

// Edges must come in order of position, or the width turns negative.
void AddStrip(bdvector<STRIPDESCR>* strips, double from, double to) {
    STRIPDESCR s;
    s.width = to - from;
    s.start = from;
    strips->Add(s);
}

// Converts the strong edges a..last into strips. Between two strong edges of the same
// polarity the strongest weak edge of the other polarity is promoted and splits the gap.
void ConvertEdges(bdvector<STRIPDESCR>* strips, unsigned int a, unsigned int last, bdvector<EDGEDESCR>* edges) {
    // Each strip ends on an edge of its own, so at most count - 1 strips come out and the reserved
    // room is enough.
    Prepare(strips, edges->count + 2);
    if (edges->count == 0) return;
    if (last >= edges->count) last = edges->count - 1;
    if (a > last) return;
    // Edge a opens the first strip whatever its strong flag says; only the edges after it are
    // tested.
    EDGEDESCR* e = edges->data;
    // The best candidate since edge a, -1 while there is none. The starting score is far below
    // zero, so a weak edge of contrast 0 can still be chosen.
    int weak = -1;
    double best = -1e10;
    for (unsigned int i = a + 1; i <= last; ++i) {
        if (!e[i].strong) {
            if (e[i].polarity != e[a].polarity && e[i].contrast > best) {
                best = e[i].contrast;
                weak = static_cast<int>(i);
            }
            continue;
        }
        // Example: strong falling edges at 10 and 25 with weak rising ones at 14 (contrast 0.3)
        // and 17 (0.5) between them give strips of 7 and 8, split at 17.
        if (e[i].polarity == e[a].polarity && weak >= 0) {
            // The promotion is written into the caller's list, so later passes over the same edges
            // see this one as strong.
            e[weak].strong = 1;
            AddStrip(strips, e[a].position, e[weak].position);
            AddStrip(strips, e[weak].position, e[i].position);
        } else {
            // Taken for opposite polarities, and also for equal ones with no weak edge of the
            // other kind between them; in that second case one strip covers the gap and bars and
            // spaces do not alternate there.
            AddStrip(strips, e[a].position, e[i].position);
        }
        a = i;
        weak = -1;
        best = -1e10;
    }
}

}  // namespace

// ---- Profile edge finders ------------------------------------------------------------

void CDecoderBase::FindEdgesRange(bdvector<EDGEDESCR>* edges, bdvector<unsigned int>* strongIndices,
                                  unsigned int* holdingIndex, const bdvector<SCANPOINT>& profile,
                                  const SEGMENTPARAMS* stats, int position, double noise,
                                  const BORDERENDS& border) {
    EDGEWALK w;
    w.values = ViewOfProfile(profile);
    // The walk starts at the first sample, as it ends on the last one: a change between
    // the first two samples (a bar one pixel from the line's start) is an edge too.
    w.first = 0;
    // An empty profile gives -1 here, below first, so the range handed to the walk is empty.
    w.last = static_cast<int>(profile.count) - 1;
    // Without statistics the band is the full grey range.
    w.bandMin = stats ? stats->min : 0;
    w.bandMax = stats ? stats->max : 255;
    w.noise = noise;
    w.singlePrecision = true;
    w.strongIndices = strongIndices;
    w.holdingIndex = holdingIndex;
    w.position = position;
    w.border = border;
    WalkExtremumEdges(w, edges);
}

// Splits the samples into light and dark at the image's threshold and puts a strong edge of fixed
// contrast at each change, in the form the strip builders take. Positions are whole sample
// indices. With fewer than two samples or no image the lists come back empty. holdingIndex is
// written only when position falls before some edge, so the caller must set it beforehand.
void CDecoderBase::FindEdgesAtImageThreshold(bdvector<EDGEDESCR>* edges, bdvector<unsigned int>* strongIndices,
                                             unsigned int* holdingIndex, const bdvector<SCANPOINT>& profile,
                                             int position, const BORDERENDS& border) {
    Prepare(edges, kEdgeRoom);
    if (strongIndices) Prepare(strongIndices, kEdgeRoom);
    const int n = static_cast<int>(profile.count);
    if (n < 2 || !image) return;
    const int threshold = image->threshold;
    // A sample equal to the threshold counts as dark.
    auto isLight = [&](int i) { return profile[static_cast<uint32_t>(i)].value > threshold; };
    int previous = 0;
    // An edge at index i, the first sample of the new kind (n: the virtual sample after
    // the last one).
    auto addEdge = [&](int i, bool rising) {
        EDGEDESCR e;
        e.position = i;
        e.contrast = 100;
        e.polarity = rising ? 1 : 0;
        e.strong = 1;
        unsigned int index = edges->count;
        edges->Add(e);
        if (strongIndices) strongIndices->Add(index);
        // The index kept is that of the edge closing the interval around position: with edges at 5
        // and 12, position 7 gives index 1 and position 4 gives 0. From 12 on nothing is written.
        if (holdingIndex && position >= previous && position < i) *holdingIndex = index;
        previous = i;
    };
    // A border end whose background is of the other kind has its edge at the end sample.
    bool light = isLight(0);
    // With a light background and a dark first sample this is a falling edge at 0, which gives a
    // bar touching the border its leading edge.
    if (border.first && BackgroundIsLight(light, border.polarityMode) != light) addEdge(0, light);
    // The last sample is examined only on a border end, where the virtual one follows it.
    const int lastExamined = border.last ? n - 1 : n - 2;
    for (int i = 1; i <= lastExamined; ++i) {
        bool l = isLight(i);
        if (l == light) continue;
        addEdge(i, l);
        light = l;
    }
    // On a border end light now describes the last sample. The edge at n keeps the element's full
    // width: a bar starting at 90 in a profile of 100 samples gets edges at 90 and 100, so width
    // 10.
    if (border.last && BackgroundIsLight(light, border.polarityMode) != light) addEdge(n, !light);
}

// Walks only the samples from + 1 to to, with to cut to the profile's end. Unlike FindEdgesRange
// it sets risingStart, passes an offset on and collects neither strong indices nor a holding
// index.
void CDecoderBase::FindEdgesProfile(bdvector<EDGEDESCR>* edges, const bdvector<SCANPOINT>& profile, int from, int to,
                                    const SEGMENTPARAMS* stats, int offset, double noise) {
    if (to >= static_cast<int>(profile.count)) to = static_cast<int>(profile.count) - 1;
    EDGEWALK w;
    w.values = ViewOfProfile(profile);
    w.first = from + 1;
    w.last = to;
    w.bandMin = stats ? stats->min : 0;
    w.bandMax = stats ? stats->max : 255;
    w.offset = offset;
    w.noise = noise;
    w.singlePrecision = true;
    w.risingStart = true;
    WalkExtremumEdges(w, edges);
}

// ---- Border ends -----------------------------------------------------------------------

namespace {
bool OnImageBorder(const GREYIMAGE* image, int x, int y) {
    return x == 0 || y == 0 || x == static_cast<int>(image->width) - 1 || y == static_cast<int>(image->height) - 1;
}
}  // namespace

// Compares the coordinates stored with the first and last samples with the image's four sides.
// Without an image or samples both flags stay off; without settings the polarity mode is 1.
BORDERENDS CDecoderBase::ProfileBorderEnds(const bdvector<SCANPOINT>& profile) const {
    BORDERENDS b;
    b.polarityMode = settings ? settings->polarityMode : 1;
    if (!image || profile.count == 0) return b;
    const SCANPOINT& s = profile[0];
    const SCANPOINT& e = profile[profile.count - 1];
    b.first = OnImageBorder(image, s.x, s.y);
    b.last = OnImageBorder(image, e.x, e.y);
    return b;
}

// Works from indices along the line, where from and to count from line->first. For a row line with
// first 4 in an image 640 wide, the last end is on the border when to is 635.
BORDERENDS CDecoderBase::LineBorderEnds(const SCANLINEDESCR* line, int from, int to) const {
    BORDERENDS b;
    b.polarityMode = settings ? settings->polarityMode : 1;
    if (!line || !line->image) return b;
    const int along = static_cast<int>(line->isRow ? line->image->width : line->image->height);
    b.first = line->first + from == 0;
    b.last = line->first + to == along - 1;
    return b;
}

// ---- Strips --------------------------------------------------------------------------

bool CDecoderBase::EdgesToStrips(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                                 bdvector<EDGEDESCR>* edges) {
    // Having nothing to convert counts as success: the strips are emptied, and firstEdgePolarity
    // keeps its earlier value.
    if (edges->count == 0 || first >= edges->count) {
        Prepare(strips, edges->count + 2);
        return true;
    }
    if (last >= edges->count) last = edges->count - 1;
    unsigned int start = first;
    // Without settings the mode is 0, which accepts an edge of either polarity as the start.
    const uint32_t mode = settings ? settings->polarityMode : 0;
    if (mode == 1 || mode == 2) {
        const unsigned char wanted = mode == 1 ? 0 : 1;  // 1: dark bar first, 2: light first
        // If no edge before last has the wanted polarity, the start stays at last and no strip
        // results. With polarities 1, 0, 1, 0 from first = 0, mode 1 starts at index 1 and mode 2
        // at index 0.
        start = last;
        for (unsigned int i = first; i < last; ++i) {
            if (edges->data[i].polarity == wanted) {
                start = i;
                break;
            }
        }
    }
    if (start > last) start = last;
    // Tells what strips[0] is: 0 means a falling edge opens it, so it is a bar; 1 means a space.
    firstEdgePolarity = edges->data[start].polarity;
    ConvertEdges(strips, start, last, edges);
    return true;
}

// Three edges are the least that bound two strips. When false is returned the strips list has not
// been touched and may still hold an earlier result.
bool CDecoderBase::BuildStrips(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                               bdvector<EDGEDESCR>* edges) {
    if (edges->count < 3) return false;
    return EdgesToStrips(strips, first, last, edges);
}

// Leaves out the polarity rule: the strips start at first whatever its polarity, and
// firstEdgePolarity is not updated.
bool CDecoderBase::BuildStripsWithPeaks(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                                        bdvector<EDGEDESCR>* edges) {
    if (edges->count < 3) return false;
    ConvertEdges(strips, first, last, edges);
    return true;
}

// Takes the strongest edge of each run of weak edges together with a partner of the other
// polarity, promotes the pair with the highest contrast sum over all runs, and rebuilds the strips
// from the changed list. When no pair is found it returns false and leaves the strips alone,
// though contrasts may have been set to 0 on the way.
bool CDecoderBase::MarkStrongestEdgePair(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                                         bdvector<EDGEDESCR>* edges) {
    if (edges->count <= 2 || first >= edges->count) return false;
    if (last >= edges->count) last = edges->count - 1;
    EDGEDESCR* e = edges->data;
    int bestA = -1, bestB = -1;
    double bestSum = 0;
    // Starting after first guarantees that every run has an edge before it, which the polarity
    // test at runStart - 1 reads.
    unsigned int i = first + 1;
    while (i <= last) {
        if (e[i].strong) {
            ++i;
            continue;
        }
        const unsigned int runStart = i;
        while (i <= last && !e[i].strong) ++i;
        const unsigned int runEnd = i - 1;

        int k = -1;
        for (unsigned int j = runStart; j <= runEnd; ++j)
            if (e[j].contrast > 0.2 && (k < 0 || e[j].contrast > e[k].contrast)) k = static_cast<int>(j);
        if (k < 0) continue;

        int partner = -1;
        auto consider = [&](int j) {
            if (e[j].polarity != e[k].polarity && e[j].contrast > 0.2 &&
                (partner < 0 || e[j].contrast > e[partner].contrast))
                partner = j;
        };
        // The pair must continue the alternation from the edge before the run. If that edge is
        // falling and so is k, a rising partner has to come before k; if k is rising, a falling
        // partner has to follow it. Steps of 2 visit the edges of other polarity where polarities
        // alternate, and consider checks each one again.
        if (e[k].polarity == e[runStart - 1].polarity) {
            for (int j = k - 1; j >= static_cast<int>(runStart); j -= 2) consider(j);
        } else {
            for (int j = k + 1; j <= static_cast<int>(runEnd); j += 2) consider(j);
        }
        if (partner < 0) {
            // With its contrast at 0 this edge fails the 0.2 test in a later call on the same
            // list, so a weaker edge of the run can be chosen then.
            e[k].contrast = 0;
            continue;
        }
        double sum = e[k].contrast + e[partner].contrast;
        if (bestA < 0 || sum > bestSum) {
            bestSum = sum;
            bestA = k;
            bestB = partner;
        }
    }
    if (bestA < 0) return false;
    e[bestA].strong = 1;
    e[bestB].strong = 1;
    return EdgesToStrips(strips, first, last, edges);
}

// Either uses the strong edges as they are or first promotes one more weak pair. The promotion
// stays in the list, so a further call without strongOnly starts from the changed edges.
bool CDecoderBase::BuildStripsSelectEdges(bdvector<STRIPDESCR>* strips, unsigned int first, unsigned int last,
                                          bdvector<EDGEDESCR>* edges, bool strongOnly) {
    if (strongOnly) return edges->count > 2 ? EdgesToStrips(strips, first, last, edges) : false;
    return MarkStrongestEdgePair(strips, first, last, edges);
}

// ---- Widths between neighbouring lines -----------------------------------------------

namespace {

// Equal positions count as ordered. The negated comparison also turns down a NaN, which sends such
// lists to the full search.
bool OrderedByPosition(const bdvector<WIDTHPOINT1>& list) {
    for (uint32_t i = 1; i < list.count; ++i)
        if (!(list[i - 1].position <= list[i].position)) return false;
    return true;
}

}  // namespace

// Pairs every element of a with every element of b of about the same width and position,
// in the order (index in a, index in b), stopping at kPairLimit pairs. The dark elements
// of a line come in order along it: then the partners of one element of a are a run of b
// that moves forward with a, and only that run is searched. Lists out of order are
// searched whole.
int CDecoderBase::PairWidthPoints(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b, int tolerance,
                                  bdvector<PAIRDESCR>* pairs) {
    Prepare(pairs, kPairRoom);
    const bool ordered = OrderedByPosition(a) && OrderedByPosition(b);
    // The comparisons with reach are strict: a tolerance of 3 accepts positions 3.9 apart but not
    // 4.0.
    const double reach = tolerance + 1;
    // Kept from one element of a to the next: what lies too far before a[i] also lies too far
    // before the elements after it.
    uint32_t runStart = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        uint32_t j = 0;
        if (ordered) {
            while (runStart < b.count && a[i].position - b[runStart].position >= reach) ++runStart;
            j = runStart;
        }
        for (; j < b.count; ++j) {
            if (ordered && b[j].position - a[i].position >= reach) break;
            if (std::fabs(a[i].width - b[j].width) <= 1.1 && std::fabs(a[i].position - b[j].position) < reach) {
                PAIRDESCR p;
                p.indexA = i;
                p.indexB = j;
                pairs->Add(p);
                if (pairs->count >= kPairLimit) return static_cast<int>(kPairLimit);
            }
        }
    }
    return static_cast<int>(pairs->count);
}

// Finds the largest group of pairs whose position offsets agree within 0.6 with the
// offset of the group's first pair; the first such group in pair order wins.
int CDecoderBase::SelectConsistentPairs(const bdvector<WIDTHPOINT1>& a, const bdvector<WIDTHPOINT1>& b,
                                        const bdvector<PAIRDESCR>& pairs, bdvector<PAIRDESCR>* best) {
    Prepare(best, kBestRoom);
    // A member serves as scratch space and is refilled by each call, so two calls on the same
    // object must not overlap.
    bdvector<double>& offsets = pairOffsets;
    Prepare(&offsets, pairs.count);
    for (uint32_t k = 0; k < pairs.count; ++k)
        offsets.Add(a[pairs[k].indexA].position - b[pairs[k].indexB].position);
    uint32_t bestSize = 0;
    // A group starting at pair i holds at most the pairs from i on.
    for (uint32_t i = 0; i < pairs.count && pairs.count - i > bestSize; ++i) {
        // Only the offset of the group's first pair is rounded to float; this can decide a
        // comparison that falls right at the 0.6 limit.
        const double di = static_cast<float>(offsets[i]);
        uint32_t size = 1;
        for (uint32_t j = i + 1; j < pairs.count; ++j)
            if (std::fabs(di - offsets[j]) <= 0.6) ++size;
        // Example: offsets 2.0, 2.5, 5.0, 2.9. The group from the first pair holds 2.0 and 2.5, as
        // 2.9 is too far from 2.0. The group 2.5 and 2.9 is no larger, so the first one stays.
        if (size <= bestSize) continue;
        bestSize = size;
        best->count = 0;
        best->Add(pairs[i]);
        for (uint32_t j = i + 1; j < pairs.count; ++j)
            if (std::fabs(di - offsets[j]) <= 0.6) best->Add(pairs[j]);
    }
    return static_cast<int>(bestSize);
}

// ---- Statistics ----------------------------------------------------------------------

namespace {
// An empty stretch keeps these values. The index field is left as it is.
void ResetStats(SEGMENTPARAMS* s) {
    s->min = 255;
    s->max = 0;
    s->activity = 0;
}
}  // namespace

// The sample at from serves only as predecessor for the first difference; minimum and maximum
// cover from + 1 to to. Values 10, 50, 20 with from 0 and to 2 give min 20, max 50 and activity 40
// + 30 = 70.
void CDecoderBase::ProfileStats(SEGMENTPARAMS* s, const bdvector<SCANPOINT>& profile, unsigned int from,
                                unsigned int to) {
    ResetStats(s);
    if (to < from + 1 || from + 1 >= profile.count) return;
    if (to >= profile.count) to = profile.count - 1;
    for (unsigned int i = from + 1; i <= to; ++i) {
        const unsigned char v = profile[i].value;
        if (v < s->min) s->min = v;
        if (v > s->max) s->max = v;
        s->activity += std::abs(static_cast<int>(v) - static_cast<int>(profile[i - 1].value));
    }
}

// Here the element at from is included, and activity stays 0.
void CDecoderBase::BytesMinMax(SEGMENTPARAMS* s, const bdvector<unsigned char>& bytes, unsigned int from,
                               unsigned int to) {
    ResetStats(s);
    if (bytes.count == 0 || from >= bytes.count) return;
    if (to >= bytes.count) to = bytes.count - 1;
    for (unsigned int i = from; i <= to; ++i) {
        if (bytes[i] < s->min) s->min = bytes[i];
        if (bytes[i] > s->max) s->max = bytes[i];
    }
}

// The range is inclusive and cut to the row. A missing image, a row below the image or a range
// wholly outside it leaves the empty statistics.
void CDecoderBase::RowMinMax(SEGMENTPARAMS* s, const GREYIMAGE* img, unsigned int row, int from, int to) {
    ResetStats(s);
    if (!img || !img->data || row >= img->height) return;
    if (from < 0) from = 0;
    if (to >= static_cast<int>(img->width)) to = static_cast<int>(img->width) - 1;
    if (to < from) return;
    const unsigned char* p = img->data + static_cast<size_t>(row) * img->width;
    for (int x = from; x <= to; ++x) {
        if (p[x] < s->min) s->min = p[x];
        if (p[x] > s->max) s->max = p[x];
    }
}

// ---- Keys and gradients --------------------------------------------------------------

unsigned int PackNibbles6(const unsigned char w[6]) {
    // Each element must lie in 0..15, or its upper bits run into the neighbouring nibble. {1, 2,
    // 3, 4, 5, 6} gives 0x123456.
    return (static_cast<unsigned int>(w[0]) << 20) | (static_cast<unsigned int>(w[1]) << 16) |
           (static_cast<unsigned int>(w[2]) << 12) | (static_cast<unsigned int>(w[3]) << 8) |
           (static_cast<unsigned int>(w[4]) << 4) | w[5];
}

// The first element again lands in the highest nibble: {1, 2, 3, 4, 5} gives 0x12345.
unsigned int PackNibbles5(const unsigned char w[5]) {
    return (static_cast<unsigned int>(w[0]) << 16) | (static_cast<unsigned int>(w[1]) << 12) |
           (static_cast<unsigned int>(w[2]) << 8) | (static_cast<unsigned int>(w[3]) << 4) | w[4];
}

// Scharr gradient, positive where the image gets lighter to the right, within -4080..4080 (16 *
// 255). It reads all around the pixel without a bounds check, so x and y must be at least 1 and at
// most the image's size less 2.
int GradientX(const GREYIMAGE* image, unsigned int x, unsigned int y) {
    const size_t w = image->width;
    const unsigned char* up = image->data + (y - 1) * w;
    const unsigned char* mid = up + w;
    const unsigned char* down = mid + w;
    return 3 * up[x + 1] + 10 * mid[x + 1] + 3 * down[x + 1] - 3 * up[x - 1] - 10 * mid[x - 1] - 3 * down[x - 1];
}

// The same weights turned by a quarter, positive where the image gets lighter downwards; the
// bounds on x and y are those of GradientX.
int GradientY(const GREYIMAGE* image, unsigned int x, unsigned int y) {
    const size_t w = image->width;
    const unsigned char* up = image->data + (y - 1) * w;
    const unsigned char* down = up + 2 * w;
    return 3 * down[x - 1] + 10 * down[x] + 3 * down[x + 1] - 3 * up[x - 1] - 10 * up[x] - 3 * up[x + 1];
}
