// CPDF417DecoderMicro: filtering the collected RAPs, pairing them into symbol rows and
// finding two rows of one symbol, which the symbol stage then reads.
#include "MicroPDF417Decoder.h"

#include "PDF417Tables.h"

#include <cmath>
#include <cstdlib>

namespace {

const double kTenDegrees = 0.17453292519943295;  // in radians
const uint32_t kDenseRunMinimum = 9;             // fewer candidates are never thinned

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// The RAP number test rows: left numbers lo..hi, right number at least minRight (0: any).
struct RAPNUMBERROW {
    int lo, hi, minRight;
};

// Accepted left and right RAP numbers of a row, by column count.
const RAPNUMBERROW kOneColumnRows[] = {{1, 11, 9}, {8, 21, 8}, {36, 52, 36}, {19, 38, 19}, {9, 32, 17}, {25, 52, 33}};
const RAPNUMBERROW kTwoColumnRows[] = {{1, 8, 0},    {8, 21, 8},  {36, 52, 36}, {19, 38, 19},
                                       {1, 11, 9},   {9, 31, 17}, {27, 52, 35}};
const RAPNUMBERROW kManyColumnRows[] = {{1, 6, 0},   {7, 14, 7},  {15, 24, 15}, {25, 36, 25},
                                        {37, 51, 37}, {1, 26, 17}, {15, 32, 47}, {1, 40, 49}};

template <size_t N>
bool FitsRows(const RAPNUMBERROW (&rows)[N], int l, int r) {
    // A number pair may fit several rows, so a row that fails on the right number does not end the
    // search. With one column, left 10 and right 8 fail {1, 11, 9} because 8 is below 9, then pass
    // {8, 21, 8}.
    for (const RAPNUMBERROW& row : rows)
        if (l >= row.lo && l <= row.hi && r >= row.minRight) return true;
    return false;
}

// Angles are in radians and modules must agree within 30 percent of b's. A zero module in b gives
// an infinite ratio or NaN, and both fail the range test.
bool SameRowDirection(const RAP_DESCR& a, const RAP_DESCR& b) {
    if (a.polarity != b.polarity) return false;
    if (std::fabs(a.angle - b.angle) > kTenDegrees) return false;  // no wrap-around at 0 and 2 pi
    const double ratio = a.module / b.module;
    return ratio > 0.7 && ratio < 1.3;
}

// The result is a distance in pixels only while lineA and lineB form a unit normal; the callers
// rely on this when they compare it with multiples of a module.
double EdgeLineDistance(const RAP_DESCR& line, double x, double y) {
    return std::fabs(line.lineA * x + line.lineB * y + line.lineC);
}

}  // namespace

void CPDF417DecoderMicro::FindSymbols() {
    // This has to come first: it sorts and compacts raps, while the pairs collected below keep
    // indexes into that array. From here on candidates may be changed in place but not moved.
    SuppressDenseRuns();
    pairs.count = 0;
    pairs.ReserveKeep(1);
    // Effort 1 tests only the candidates at even indexes, which cuts the quadratic pairing to
    // about a quarter: ten candidates give 10 tests instead of 45.
    const uint32_t step = owner->settings && owner->settings->pdf417Effort == 1 ? 2 : 1;
    for (uint32_t e = 0; e < raps.count; e += step)
        for (uint32_t j = e + step; j < raps.count; j += step) {
            // Running out of time here leaves before any pair is read, because decoding starts
            // only once the pair list is complete.
            if (owner->TimeBudgetExceeded()) return;
            unsigned char columns = 0;
            if (!IsRapPair(&columns, raps[e], raps[j])) continue;
            RAP_COMP_PAIR pair;
            OrderRapPair(&pair.first, &pair.second, e, j);
            pair.columnCount = columns;
            pairs.Add(pair);
        }
    for (uint32_t i = 0; i < pairs.count; ++i) {
        const RAP_COMP_PAIR p = pairs[i];
        // The search covers the whole list, not just later pairs, so each row of a symbol gets its
        // own turn as p. If reading from one row fails, the other row can still succeed.
        for (uint32_t k = 0; k < pairs.count; ++k) {
            if (k == i) continue;
            if (owner->TimeBudgetExceeded()) return;
            const RAP_COMP_PAIR& q = pairs[k];
            // Two rows of a symbol need four different RAPs, so a pair sharing one with p in
            // either role is no evidence for a second row.
            if (q.first == p.first || q.second == p.second || q.second == p.first || q.first == p.second) continue;
            if (!PairsFormSymbol(p, q)) continue;
            DecodeSymbol(p);
            // One partner is enough to confirm p. Without the break the same row would be read
            // again for every further partner.
            break;
        }
        const uint32_t maxResults = owner->settings ? owner->settings->maxPdf417Results : 0;
        if (CountPDF417Results(owner->results) >= maxResults || owner->MaxResultsReached(owner->results)) return;
    }
}

void CPDF417DecoderMicro::SuppressDenseRuns() {
    // Runs and marks are only valid for the candidate order they were built from. RemoveRuns
    // shifts the indexes and the column pass sorts anew, so each pass must find, mark and remove
    // before the next one begins.
    if (raps.count <= kDenseRunMinimum) return;
    bdvector<RAP_LINKED_PAIR> runs;
    runs.Reserve(10);
    bdvector<unsigned char> marks;
    FindRowRuns(&runs);
    MarkOverlappingRowRuns(runs, &marks);
    RemoveRuns(runs, marks);
    if (raps.count <= kDenseRunMinimum) return;
    FindColumnRuns(&runs);
    MarkOverlappingColumnRuns(runs, &marks);
    RemoveRuns(runs, marks);
}

// Groups of candidates within 5 pixels across the axis, each (when it has 5 or more, and
// always the last one) sorted along the axis and cut into runs.
static void GroupAndSplit(CPDF417DecoderMicro* self, bdvector<RAP_LINKED_PAIR>* runs, bool alongX) {
    bdvector<RAP_DESCR>& raps = self->raps;
    runs->count = 0;
    // Sorting across the axis makes the members of a group consecutive, which the scan below
    // depends on.
    InsertionSort(raps.data, raps.count, alongX ? CompareRapY : CompareRapX);
    const uint32_t n = raps.count;
    uint32_t g = 0;
    while (g < n) {
        // The group is measured from its first member, so it cannot drift along a slanted chain:
        // positions 10, 13, 15, 16 split before 16, although neighbours are at most 3 apart.
        const int across = TruncToInt(alongX ? raps[g].edgeY : raps[g].edgeX);
        uint32_t end = g + 1;
        while (end < n && TruncToInt(alongX ? raps[end].edgeY : raps[end].edgeX) - across <= 5) ++end;
        if (end - g >= 5 || end == n) {
            // Only this group's slice is reordered, so the index ranges of runs already stored for
            // earlier groups stay valid.
            InsertionSort(raps.data + g, end - g, alongX ? CompareRapX : CompareRapY);
            self->SplitIntoRuns(runs, g, end, alongX);
        }
        g = end;
    }
}

void CPDF417DecoderMicro::FindRowRuns(bdvector<RAP_LINKED_PAIR>* runs) { GroupAndSplit(this, runs, true); }

void CPDF417DecoderMicro::FindColumnRuns(bdvector<RAP_LINKED_PAIR>* runs) { GroupAndSplit(this, runs, false); }

void CPDF417DecoderMicro::SplitIntoRuns(bdvector<RAP_LINKED_PAIR>* runs, uint32_t first, uint32_t end, bool alongX) {
    uint32_t start = first;
    // The extra step at i == end has no candidate to compare and serves to close the last piece.
    for (uint32_t i = first + 1; i <= end; ++i) {
        if (i < end) {
            const RAP_DESCR& a = raps[i - 1];
            const RAP_DESCR& b = raps[i];
            const double gap = alongX ? b.edgeX - a.edgeX : b.edgeY - a.edgeY;
            // The larger module sets the allowed gap: with modules 2 and 3 a gap of 59 pixels
            // continues the run and 60 cuts it.
            if (gap < 20 * std::fmax(a.module, b.module)) continue;
        }
        RAP_LINKED_PAIR piece;
        piece.first = start;
        piece.last = i - 1;
        // Runs shorter than 5, and runs whose angles mostly point across the axis, are not
        // recorded, so their candidates cannot be removed by this pass.
        if (i - start >= 5 && !(alongX ? IsMostlyVertical(piece) : IsMostlyHorizontal(piece))) runs->Add(piece);
        start = i;
    }
}

void CPDF417DecoderMicro::MarkOverlappingRowRuns(const bdvector<RAP_LINKED_PAIR>& runs,
                                                 bdvector<unsigned char>* marks) const {
    MarkOverlappingRuns(runs, marks, true);
}

void CPDF417DecoderMicro::MarkOverlappingColumnRuns(const bdvector<RAP_LINKED_PAIR>& runs,
                                                    bdvector<unsigned char>* marks) const {
    MarkOverlappingRuns(runs, marks, false);
}

// A run is marked when runs beside it (within 10.5 pixels across the axis, nearest first,
// those at exactly its own place skipped) cover more than 0.8 of its extent together.
void CPDF417DecoderMicro::MarkOverlappingRuns(const bdvector<RAP_LINKED_PAIR>& runs, bdvector<unsigned char>* marks,
                                              bool alongX) const {
    marks->count = 0;
    for (uint32_t r = 0; r < runs.count; ++r) marks->Add(0);
    auto across = [&](uint32_t run) {
        const RAP_DESCR& c = raps[runs[run].first];
        return TruncToInt(alongX ? c.edgeY : c.edgeX);
    };
    // Runs are stored in group order, so walking outward from r meets the nearest ones first and
    // can stop at the first that is too far away. Shares from both sides add up: neighbours
    // covering 0.5 and 0.4 give 0.9 and mark r. A marked run still counts as cover for others, so
    // runs that cover each other can all be marked.
    for (uint32_t r = 0; r < runs.count; ++r) {
        const int at = across(r);
        double sum = 0;
        for (uint32_t k = r; k-- > 0;) {
            const int other = across(k);
            if (std::abs(at - other) > 10.5 || sum >= 0.8) break;
            if (other != at) sum += RunOverlap(runs[r], runs[k], alongX);
        }
        for (uint32_t k = r + 1; k < runs.count; ++k) {
            const int other = across(k);
            if (std::abs(at - other) > 10.5 || sum >= 0.8) break;
            if (other != at) sum += RunOverlap(runs[r], runs[k], alongX);
        }
        if (sum > 0.8) (*marks)[r] = 1;
    }
}

// The share is relative to r and therefore not symmetric: r from 100 to 200 and k from 150 to 400
// give 50 / 100 = 0.5, but with the roles exchanged 50 / 250 = 0.2.
double CPDF417DecoderMicro::RunOverlap(const RAP_LINKED_PAIR& r, const RAP_LINKED_PAIR& k, bool alongX) const {
    double r0, r1, k0, k1;
    OrderMinMax(&r0, &r1, alongX ? raps[r.first].edgeX : raps[r.first].edgeY,
                alongX ? raps[r.last].edgeX : raps[r.last].edgeY);
    OrderMinMax(&k0, &k1, alongX ? raps[k.first].edgeX : raps[k.first].edgeY,
                alongX ? raps[k.last].edgeX : raps[k.last].edgeY);
    const double length = r1 - r0;
    if (!(length > 0)) return 0;  // a run without extent is covered by nothing
    const double covered = std::fmin(r1, k1) - std::fmax(r0, k0);
    return covered > 0 ? covered / length : 0;
}

void CPDF417DecoderMicro::RemoveRuns(const bdvector<RAP_LINKED_PAIR>& runs, const bdvector<unsigned char>& marks) {
    bdvector<unsigned char> drop;
    drop.Reserve(raps.count);
    // Candidates are flagged first and moved afterwards, because moving them while walking the
    // runs would make the remaining index ranges point at the wrong entries.
    for (uint32_t i = 0; i < raps.count; ++i) drop.Add(0);
    for (uint32_t r = 0; r < runs.count && r < marks.count; ++r)
        if (marks[r])
            for (uint32_t i = runs[r].first; i <= runs[r].last && i < raps.count; ++i) drop[i] = 1;
    // Survivors keep their order; kept never passes i, so no entry is overwritten before it has
    // been read.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < raps.count; ++i)
        if (!drop[i]) raps[kept++] = raps[i];
    raps.count = kept;
}

// At least half of the run's angles (rounded up) lie near the given directions.
static bool MostAnglesNear(const bdvector<RAP_DESCR>& raps, const RAP_LINKED_PAIR& run, bool vertical) {
    const uint32_t n = run.last - run.first + 1;
    uint32_t near = 0;
    for (uint32_t i = run.first; i <= run.last; ++i) {
        const double a = Degrees(raps[i].angle);
        if (vertical ? ((a > 85 && a < 95) || (a > 265 && a < 275))
                     : (a < 5 || (a > 175 && a < 185) || (a > 355 && a < 365)))
            ++near;
    }
    return near >= (n + 1) / 2;
}

bool CPDF417DecoderMicro::IsMostlyHorizontal(const RAP_LINKED_PAIR& run) const { return MostAnglesNear(raps, run, false); }

bool CPDF417DecoderMicro::IsMostlyVertical(const RAP_LINKED_PAIR& run) const { return MostAnglesNear(raps, run, true); }

bool CPDF417DecoderMicro::IsRapPair(unsigned char* columnCount, const RAP_DESCR& a, const RAP_DESCR& b) {
    if (!SameRowDirection(a, b)) return false;
    // Everything is measured with a's module and edge line, so exchanging a and b can change the
    // outcome near a limit.
    const int k = CountColumnsBetween(a, b);
    if (k < 1) return false;
    // The column count only checks the distance across a's edge line; this bound also limits how
    // far b may be shifted along it. With a module of 2 the limit on each axis is 116 pixels for
    // one or two columns, 180 for three and 200 for four.
    const double reach = a.module * (k <= 2 ? 58 : k == 3 ? 90 : 100);
    if (std::fmax(std::fabs(a.edgeX - b.edgeX), std::fabs(a.edgeY - b.edgeY)) > reach) return false;
    *columnCount = static_cast<unsigned char>(k);
    return true;
}

// Data columns between two RAPs from the distance of b's first edge to a's edge line:
// a RAP and 17 modules per column, and a centre RAP of 10 more from 3 columns on.
int CPDF417DecoderMicro::CountColumnsBetween(const RAP_DESCR& a, const RAP_DESCR& b) {
    const double m = a.module;
    // Written as a negation so that NaN is refused too. The module of -1 set by DisableRapsInside
    // also stops here.
    if (!(m > 0)) return 0;
    // With m = 2, a distance of 54 leaves 34 after the RAP, and 34 / 34 is 1 column. A distance of
    // 142 leaves 122, where r is about 3.6 and fits nothing; taking off the centre RAP gives 102 /
    // 34 = 3. The distance has no sign, so it cannot tell which RAP is on the left.
    const double d = EdgeLineDistance(a, b.edgeX, b.edgeY) - MICROPDF417_RAP_MODULES * m;
    const double r = d / (PDF417_CODEWORD_MODULES * m);
    if (r > 0.65 && r < 1.35) return 1;
    if (r > 1.65 && r < 2.35) return 2;
    const double withCentre = (d - MICROPDF417_RAP_MODULES * m) / (PDF417_CODEWORD_MODULES * m);
    if (withCentre > 2.65 && withCentre < 3.35) return 3;
    if (withCentre > 3.65 && withCentre < 4.35) return 4;
    return 0;
}

// The left RAP is the one whose last edge, carried parallel to its edge line, meets the
// line through both first edges between them.
void CPDF417DecoderMicro::OrderRapPair(uint32_t* first, uint32_t* second, uint32_t i, uint32_t j) const {
    const RAP_DESCR& a = raps[i];
    const RAP_DESCR& b = raps[j];
    LINEGENERALDESCR through;
    through.FromPoints(BD_RPOINT{a.edgeX, a.edgeY}, BD_RPOINT{b.edgeX, b.edgeY});
    LINEGENERALDESCR edge;
    edge.a = a.lineA;
    edge.b = a.lineB;
    edge.c = a.lineC;
    LINEGENERALDESCR atEnd;
    atEnd.ParallelThroughPoint(BD_RPOINT{a.endX, a.endY}, edge);
    BD_RPOINT x;
    const bool crossed = IntersectGeneralLinesReal(&x, through, atEnd);
    double x0, x1, y0, y1;
    OrderMinMax(&x0, &x1, a.edgeX, b.edgeX);
    OrderMinMax(&y0, &y1, a.edgeY, b.edgeY);
    // Half a pixel of slack is needed because on a level row y0 equals y1 and rounding alone would
    // fail the test. With a's edges at 100 and 120 and b starting at 154, the crossing at 120 lies
    // between them and i comes first. Without a crossing j does.
    const bool between = crossed && x.x >= x0 - 0.5 && x.x <= x1 + 0.5 && x.y >= y0 - 0.5 && x.y <= y1 + 0.5;
    *first = between ? i : j;
    *second = between ? j : i;
}

bool CPDF417DecoderMicro::PairsFormSymbol(const RAP_COMP_PAIR& p, const RAP_COMP_PAIR& q) const {
    if (p.columnCount != q.columnCount) return false;
    const RAP_DESCR& a = raps[p.first];
    const RAP_DESCR& b = raps[q.first];
    const RAP_DESCR& c = raps[p.second];
    const RAP_DESCR& d = raps[q.second];
    if (!SameRowDirection(a, b)) return false;
    // Equal numbers on either side would mean the same row seen twice, not two rows.
    if (a.rapNumber == b.rapNumber || c.rapNumber == d.rapNumber) return false;
    bool (*fits)(int, int) = p.columnCount == 1   ? RapsFitOneColumn
                             : p.columnCount == 2 ? RapsFitTwoColumns
                                                  : RapsFitManyColumns;
    if (!fits(a.rapNumber, c.rapNumber) || !fits(b.rapNumber, d.rapNumber)) return false;
    // Both rows must start on the same edge line within two modules, and the right RAPs are held
    // to their own line in the same way. How far apart the rows lie along that line is not
    // limited.
    if (EdgeLineDistance(a, b.edgeX, b.edgeY) > 2 * a.module) return false;
    if (EdgeLineDistance(c, d.edgeX, d.edgeY) > 2 * c.module) return false;
    // RAP numbers grow down the symbol: the side of b from a's pattern tells which way.
    const double s = CrossProduct(BD_RPOINT{a.endX - a.edgeX, a.endY - a.edgeY},
                                  BD_RPOINT{b.edgeX - a.edgeX, b.edgeY - a.edgeY});
    return s < 0 ? b.rapNumber < a.rapNumber : a.rapNumber < b.rapNumber;
}

bool CPDF417DecoderMicro::RapsFitOneColumn(int l, int r) { return FitsRows(kOneColumnRows, l, r); }

bool CPDF417DecoderMicro::RapsFitTwoColumns(int l, int r) { return FitsRows(kTwoColumnRows, l, r); }

bool CPDF417DecoderMicro::RapsFitManyColumns(int l, int r) { return FitsRows(kManyColumnRows, l, r); }

void CPDF417DecoderMicro::DisableRapsInside(const DW_POINT points[4]) {
    // A list with one made-up result lets the decoder's point-in-result test be used for this
    // quad.
    bdvector<DECODERESULT> quad;
    DECODERESULT r;
    r.type = TYPE_PDF417;
    for (int i = 0; i < 4; ++i) r.points[i] = points[i];
    quad.Add(r);
    for (RAP_DESCR& c : raps)
        if (CDecoderBase::IsPointInResultOfType(&quad, BD_RPOINT{c.edgeX, c.edgeY}, TYPE_PDF417)) {
            // Candidates are spoiled in place because the pairs still hold their indexes. Both
            // values matter: two disabled candidates agree in angle and have a module ratio of 1,
            // so it is the negative module that makes the column count 0 and the edge distance
            // limit negative.
            c.angle = 3.4e38;  // no pair test accepts it any more
            c.module = -1;
        }
}
