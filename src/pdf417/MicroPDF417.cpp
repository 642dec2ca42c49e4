// CPDF417DecoderMicro: construction, the hooks of the PDF417 pass, and row address
// patterns: recognition on a scan line and confirmation on lines beside it.
#include "MicroPDF417Decoder.h"

#include <cmath>
#include <cstdlib>

#include "Edges.h"

// Left and right RAPs by RAP number - 1: five t-values, the first highest.
const uint32_t MICROPDF417_SIDE_RAPS[MICROPDF417_RAP_COUNT] = {
    0x43442, 0x42442, 0x43432, 0x44432, 0x34532, 0x35522, 0x45422, 0x44422, 0x54322,
    0x53322, 0x63222, 0x64222, 0x65222, 0x55322, 0x54332, 0x53332, 0x52332, 0x52233,
    0x52223, 0x53223, 0x43323, 0x42333, 0x42343, 0x42244, 0x42234, 0x42224, 0x43224,
    0x43234, 0x43244, 0x43343, 0x44333, 0x43333, 0x53233, 0x54233, 0x54223, 0x44323,
    0x34423, 0x33433, 0x33443, 0x33344, 0x33334, 0x33324, 0x32334, 0x32235, 0x32245,
    0x32255, 0x32354, 0x32344, 0x32443, 0x32453, 0x32552, 0x33542,
};

// Centre RAPs of 3- and 4-column symbols by RAP number - 1.
const uint32_t MICROPDF417_CENTRE_RAPS[MICROPDF417_RAP_COUNT] = {
    0x23454, 0x33354, 0x34344, 0x44244, 0x44343, 0x45333, 0x55233, 0x55332, 0x56322,
    0x46422, 0x45432, 0x44442, 0x34542, 0x35532, 0x36522, 0x26622, 0x25632, 0x25533,
    0x35433, 0x35423, 0x34433, 0x34443, 0x33453, 0x33552, 0x23652, 0x24642, 0x24543,
    0x24533, 0x24434, 0x34334, 0x44234, 0x44224, 0x34324, 0x24424, 0x23434, 0x23444,
    0x23543, 0x23553, 0x22563, 0x22464, 0x22454, 0x22355, 0x22345, 0x22246, 0x22236,
    0x22335, 0x23325, 0x33225, 0x33235, 0x33245, 0x23345, 0x23355,
};

CPDF417DecoderMicro::CPDF417DecoderMicro(CPDF417Decoder* ownerDecoder) : owner(ownerDecoder) {}

void CPDF417DecoderMicro::Reset() {
    raps.count = 0;
    raps.ReserveKeep(2);
}

void CPDF417DecoderMicro::Decode() { FindSymbols(); }

// Tries each even strip as the first element of a side RAP, once read up the strip list and once
// down it. lineStats keeps the caller's pointer, not a copy, so the statistics must stay alive
// while ConfirmRap searches edges with them.
void CPDF417DecoderMicro::CollectRaps(SEGMENTPARAMS* stats, double threshold) {
    lineStats = stats;
    edgeThreshold = threshold;
    const uint32_t count = owner->strips.count;
    if (count < 9) return;
    // A confirmation builds strips of its own line, which sets the owner's first edge
    // polarity; the scan line's own is put back for the next candidate and for the caller.
    const unsigned char linePolarity = owner->firstEdgePolarity;
    // Strip colours alternate, so a step of two keeps to candidates whose first element has the
    // colour of strip 0.
    for (uint32_t s = 0; s < count; s += 2) {
        AddRap(int(s), true);
        owner->firstEdgePolarity = linePolarity;
        AddRap(int(s), false);
        owner->firstEdgePolarity = linePolarity;
    }
}

// The six widths are reduced to five sums of neighbouring strips, each rounded to whole modules,
// and the packed sums are looked up in the table. Widths 3, 1, 3, 1, 1, 1 total 10, so the module
// is 1, the sums are 4, 4, 4, 2, 2 and the key 0x44422 is side RAP 8.
bool CPDF417DecoderMicro::MatchRap(unsigned char* number, const bdvector<STRIPDESCR>& list, int index, bool forward,
                                   const uint32_t* table) {
    const int count = int(list.count);
    // One strip beyond the pattern's last element must exist. With 20 strips, forward starts run
    // from 0 to 13 and backward ones from 6 to 19.
    if (forward ? (index < 0 || index + 6 >= count) : (index < 6 || index >= count)) return false;
    double w[6];
    double total = 0;
    for (int i = 0; i < 6; ++i) {
        w[i] = list[uint32_t(forward ? index + i : index - i)].width;
        total += w[i];
    }
    const double module = total / MICROPDF417_RAP_MODULES;
    if (!(module > 0)) return false;
    double* bounds = owner->quantBounds;
    for (int k = 0; k < 6; ++k) bounds[k] = (1.5 + k) * module;  // classes 2..6 lie between them
    unsigned char classes[5];
    for (int i = 0; i < 5; ++i) {
        const double t = w[i] + w[i + 1];
        // The upper limit also ends the search below: t is under bounds[5], so k stops at 5 at the
        // latest and the class stays in 2..6.
        if (!(t >= bounds[0] && t < bounds[5])) return false;
        int k = 1;
        while (t >= bounds[k]) ++k;
        classes[i] = static_cast<unsigned char>(k + 1);
    }
    const uint32_t key = PackNibbles5(classes);
    for (int j = 0; j < MICROPDF417_RAP_COUNT; ++j)
        if (table[j] == key) {
            *number = static_cast<unsigned char>(j + 1);
            return true;
        }
    return false;
}

BD_RPOINT CPDF417DecoderMicro::PointOnScanLine(const bdvector<SCANPOINT>& line, double position) const {
    BD_RPOINT p;
    if (line.count == 0) return p;
    const bool rows = owner->scanAngle == 0 || owner->scanAngle == 180;
    p.x = rows ? position : line[0].x;
    p.y = rows ? line[0].y : position;
    return p;
}

void CPDF417DecoderMicro::AddRap(int s, bool forward) {
    const bdvector<STRIPDESCR>& list = owner->strips;
    unsigned char number = 0;
    if (!MatchRap(&number, list, s, forward, MICROPDF417_SIDE_RAPS)) return;
    const STRIPDESCR& first = list[uint32_t(forward ? s : s - 5)];
    const STRIPDESCR& last = list[uint32_t(forward ? s + 5 : s)];
    RAP_DESCR c;
    // Must be taken before ConfirmRap, whose BuildStrips call overwrites the owner's first edge
    // polarity.
    c.polarity = static_cast<unsigned char>(owner->firstEdgePolarity ^ (s & 1));
    c.rapNumber = number;
    c.module = (last.start + last.width - first.start) / MICROPDF417_RAP_MODULES;
    BD_RPOINT q;
    if (!ConfirmRap(&q, s, forward, c)) return;

    // The pattern's first and last edge in pattern order on the scan line.
    const bdvector<SCANPOINT>& line = *owner->scanBuffer;
    if (line.count == 0) return;
    const STRIPDESCR& own = list[uint32_t(s)];
    const double firstEdge = forward ? own.start : own.start + own.width;
    const double lastEdge = forward ? last.start + last.width : first.start;
    const BD_RPOINT p1 = PointOnScanLine(line, firstEdge);
    int at = RoundToInt(lastEdge);
    if (at < 0) at = 0;
    if (at >= int(line.count)) at = int(line.count) - 1;
    const BD_RPOINT p2 = {double(line[uint32_t(at)].x), double(line[uint32_t(at)].y)};
    const double extent = std::fmax(std::fabs(p1.x - p2.x), std::fabs(p1.y - p2.y));
    // A pattern longer than a third of the larger image side is dropped: in a 900 x 600 image, one
    // spanning more than 300 pixels.
    if (3 * extent > std::fmax(double(owner->image->width), double(owner->image->height))) return;

    // The reading direction: perpendicular to the edge line, toward the pattern's end.
    BD_RPOINT w;
    PerpendicularPoint(&w.x, &w.y, q, p1, 100);
    const BD_RPOINT edge = {p1.x - q.x, p1.y - q.y};
    const double sideW = CrossProduct(edge, BD_RPOINT{w.x - q.x, w.y - q.y});
    const double sideEnd = CrossProduct(edge, BD_RPOINT{p2.x - q.x, p2.y - q.y});
    // Cross products of equal sign put w and the pattern's end on the same side of the edge line;
    // with different signs the perpendicular is taken the other way.
    if ((sideW < 0) != (sideEnd < 0)) PerpendicularPoint(&w.x, &w.y, q, p1, -100);
    c.angle = DirectionAngle(q, w);

    LINEGENERALDESCR edgeLine;
    edgeLine.FromPoints(p1, q);
    c.lineA = edgeLine.a;
    c.lineB = edgeLine.b;
    c.lineC = edgeLine.c;
    const bool rows = owner->scanAngle == 0 || owner->scanAngle == 180;
    // Until here the module was measured along the scan line; the factor projects it onto the
    // reading direction. On a row scan, 4 pixels at an angle of 60 degrees become 4 x 0.5 = 2.
    c.module *= rows ? std::fabs(std::cos(c.angle)) : std::fabs(std::sin(c.angle));
    c.edgeX = p1.x;
    c.edgeY = p1.y;
    c.endX = p2.x;
    c.endY = p2.y;
    raps.Add(c);
}

// Accepts the candidate when the first RAP on a neighbouring line has a number within 2 of its own
// and the same polarity; q is written only then. The work goes into the members profile,
// confirmEdges and strips, because AddRap goes on reading the owner's strips and scan buffer
// afterwards.
bool CPDF417DecoderMicro::ConfirmRap(BD_RPOINT* q, int s, bool forward, const RAP_DESCR& candidate) {
    const bdvector<STRIPDESCR>& list = owner->strips;
    const bdvector<SCANPOINT>& line = *owner->scanBuffer;
    if (line.count == 0) return false;
    int d = RoundToInt(1.7 * candidate.module);
    if (d < 4) d = 4;
    const STRIPDESCR& first = list[uint32_t(forward ? s : s - 5)];
    const STRIPDESCR& last = list[uint32_t(forward ? s + 5 : s)];
    // The window reaches d + 2 positions past both ends of the pattern, since a slanted edge is
    // shifted along the neighbouring line; at distance d, a slant of 45 degrees shifts it by d.
    int from = RoundToInt(first.start - d - 2);
    if (from < 0) from = 0;
    int to = RoundToInt(last.start + last.width + d + 2);
    if (to > int(line.count) - 1) to = int(line.count) - 1;
    if (from >= to) return false;

    // Sides 0, 1, 0, 1; the fourth line a module further out, when the third was sampled.
    bool thirdSampled = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt == 3 && !thirdSampled) break;
        const unsigned distance = unsigned(attempt < 3 ? d : RoundToInt(d + candidate.module));
        if (!owner->SampleOffsetScanLine(&profile, from, to, (attempt & 1) == 1, distance)) continue;
        if (attempt == 2) thirdSampled = true;
        if (profile.count < 2) continue;
        owner->FindEdgesProfile(&confirmEdges, profile, 0, int(profile.count) - 1, lineStats, from, edgeThreshold);
        if (!owner->BuildStrips(&strips, 0, confirmEdges.count ? confirmEdges.count - 1 : 0, &confirmEdges)) continue;
        if (strips.count < 6) continue;
        for (uint32_t i = 0; i < strips.count; i += 2) {
            unsigned char number = 0;
            if (!MatchRap(&number, strips, int(i), forward, MICROPDF417_SIDE_RAPS)) continue;
            // The first match decides this line.
            if (std::abs(int(number) - int(candidate.rapNumber)) > 2) break;
            // BuildStrips has set firstEdgePolarity for this line, and i is even, so strip i has
            // that same colour and the two can be compared directly.
            if (owner->firstEdgePolarity != candidate.polarity) break;
            *q = PointOnScanLine(profile, forward ? strips[i].start : strips[i].start + strips[i].width);
            return true;
        }
    }
    return false;
}
