// The row walk across a located symbol, the symbol's size and level from its row
// indicators, and the codeword matrix settled by votes.
#include <algorithm>
#include <cmath>

#include "PDF417Decoder.h"

namespace {

// Consecutive failed lines after which a walk ends.
const int kMaxFailedLines = 4;

// The cluster doubles as the read flag. Later stages reject a codeword by setting its cluster to
// PDF417_NO_CLUSTER and leave its value in place, so test this before using either field.
bool IsRead(const CODEWORDDESCR& e) { return e.cluster != PDF417_NO_CLUSTER; }

// The row change between two cluster indices: 2 to 0 is the next row, 0 to 2 the previous.
int ClusterStep(int p, int q) {
    // Clusters repeat every three rows, so the plain difference is wrong at the wrap: 2 to 0 would
    // give -2 instead of +1. For indices 0 to 2 the result stays within -1 to +1. Callers test
    // IsRead first, because the no-cluster value has no meaning here.
    if (p == 2 && q == 0) return 1;
    if (p == 0 && q == 2) return -1;
    return q - p;
}

// Exchanges two lines, their codeword storage included.
void SwapLines(CODEWORDLINEDESCR* a, CODEWORDLINEDESCR* b) {
    std::swap(a->index, b->index);
    std::swap(a->fromStart, b->fromStart);
    // Pointer, capacity and count move together, so each buffer keeps a single owner and no
    // codewords are copied.
    std::swap(a->codewords.data, b->codewords.data);
    std::swap(a->codewords.capacity, b->codewords.capacity);
    std::swap(a->codewords.count, b->codewords.count);
}

// The steps the cluster sequence takes from a to b: +1 forward, -1 backward, 0 none.
int ClusterDirection(int a, int b) {
    if (a == b) return 0;
    // The sequence runs 0, 1, 2, 0, so 2 to 0 counts as forward because (2 + 1) % 3 is 0. Two rows
    // forward look like one row back; LinesDescending copes by summing over many lines.
    return ((a + 1) % 3 == b) ? 1 : -1;
}

}  // namespace

// ---- Row numbers and scores -----------------------------------------------------------

unsigned char CPDF417Decoder::RowFromLeftIndicator(int cluster, int v, const SYMBOLDESCR* s) {
    // Inverts the left row indicator, which holds 30 * (row / 3) plus a term that depends on the
    // cluster. Rows, columns and level must therefore be settled before the call. A micro symbol's
    // value is already the row number.
    if (s->isMicro) return (unsigned char)v;
    const int R = s->rows, C = s->columns, L = s->ecLevel;
    switch (cluster) {
    case 0: return (unsigned char)(3 * ((v - (R - 1) / 3) / 30));
    // The term removed is 3 * L + (R - 1) % 3, with the remainder written out by integer division.
    // With R = 12, L = 2 and v = 38: 38 + 9 - 6 - 12 + 1 = 30, 30 / 30 = 1, and 3 * 1 + 1 gives
    // row 4.
    case 1: return (unsigned char)(3 * ((v + 3 * ((R - 1) / 3) - 3 * L - R + 1) / 30) + 1);
    case 2: return (unsigned char)(3 * ((v - C + 1) / 30) + 2);
    default: return PDF417_UNKNOWN;
    }
}

// The right indicator carries the same three terms one cluster later: columns in cluster 0, row
// count in 1, level in 2. A misread value can yield a row beyond the symbol, so callers compare
// the result with s->rows.
unsigned char CPDF417Decoder::RowFromIndicator(int cluster, int v, bool left, const SYMBOLDESCR* s) {
    if (left) return RowFromLeftIndicator(cluster, v, s);
    if (s->isMicro) return (unsigned char)v;
    const int R = s->rows, C = s->columns, L = s->ecLevel;
    switch (cluster) {
    case 0: return (unsigned char)(3 * ((v - C + 1) / 30));
    case 1: return (unsigned char)(3 * ((v - (R - 1) / 3) / 30) + 1);
    case 2: return (unsigned char)(3 * ((v + 3 * ((R - 1) / 3) - 3 * L - R + 1) / 30) + 2);
    default: return PDF417_UNKNOWN;
    }
}

// Rates how well the surroundings of position p were read, walking outwards on both sides; p
// itself is not scored. Neighbours in an unbroken run earn 1.5, an unread one costs 1, and those
// read after the first gap earn 0.5. Read, read, unread, read, read to the right of p = 0 gives
// 1.5 + 1.5 - 1 + 0.5 + 0.5 = 3.
double CPDF417Decoder::LineScore(int p, const CODEWORDLINEDESCR& line, const SYMBOLDESCR* s) {
    const int n = int(line.codewords.count);
    double score = 0;
    for (int dir = -1; dir <= 1; dir += 2) {
        bool gap = false;
        for (int i = p + dir; i >= 0 && i < n; i += dir) {
            const bool read = IsRead(line.codewords.data[i]);
            if (!gap) {
                score += read ? 1.5 : -1;
                if (!read) gap = true;
            } else {
                score += read ? 0.5 : -1;
            }
        }
    }
    // The column count is still unknown while ColumnsFromIndicators votes on it, so length counts
    // for nothing in that vote. Afterwards a line loses one point for each slot it lacks, and a
    // full line with both indicators unread loses three.
    if (s->columns != PDF417_UNKNOWN) {
        const int full = s->columns + 2;
        if (n < full) score -= full - n;
        else if (n == full && !IsRead(line.codewords.data[0]) && !IsRead(line.codewords.data[n - 1])) score -= 3;
    }
    return score;
}

// Picks the value whose votes have the largest total, each vote weighing 1 plus its line score.
// Votes for 5 with scores 3 and 1 total 6 and beat a single 7 with score 4.5, which totals 5.5.
// The list is sorted in place, and an empty list returns false with the outputs untouched.
bool CPDF417Decoder::VoteByScore(unsigned char* value, uint16_t* codeword, bdvector<LRMEASURE>* votes) {
    if (votes->count == 0) return false;
    // Descending by value; votes of equal value keep their order (a few dozen votes).
    for (uint32_t i = 1; i < votes->count; ++i) {
        const LRMEASURE v = votes->data[i];
        uint32_t j = i;
        for (; j > 0 && votes->data[j - 1].value < v.value; --j) votes->data[j] = votes->data[j - 1];
        votes->data[j] = v;
    }
    // Line scores can be negative, so the start lies far below any total and a lone poor vote
    // still wins.
    double bestTotal = -1e300;
    uint32_t i = 0;
    while (i < votes->count) {
        uint32_t j = i;
        double total = 0;
        while (j < votes->count && votes->data[j].value == votes->data[i].value) {
            total += 1 + votes->data[j].score;
            ++j;
        }
        // The strict comparison gives a tie to the larger value, which comes first in the
        // descending order. The codeword returned is the first one of the winning group.
        if (total > bestTotal) {
            bestTotal = total;
            *value = votes->data[i].value;
            *codeword = votes->data[i].codeword;
        }
        i = j;
    }
    return true;
}

// ---- The row walk ---------------------------------------------------------------------

double CPDF417Decoder::RowStep(const SYMBOLDESCR* s) const {
    // A codeword is 17 modules wide, so width / 17 is one module. Lines are normally 1.1 modules
    // apart and half a module at effort 2: a width of 34 gives 2.2 pixels or 1. The result is kept
    // at one pixel or more so that the walk moves on.
    double f = s->width / 17 * (settings->pdf417Effort == 2 ? 0.5 : 1.1);
    return f < 1 ? 1 : f;
}

// Gives the two ends of the line lying offset away from the starting row, or false once either end
// leaves the image, which is how WalkRows notices the border. With a transform the offset is in
// units of the normalised rectangle, otherwise in pixels across the row.
bool CPDF417Decoder::RowLineEndpoints(BD_POINT* p1, BD_POINT* p2, int extension, bool up, const BD_POINT* start,
                                      const BD_POINT* stop, const SYMBOLDESCR* s, double offset) {
    bool inside = true;
    if (s->hasTransform) {
        // With a transform, offset 0 is already one edge of the outline, so the upward walk covers
        // the symbol alone and the other walk ends at once.
        if (!up) return false;
        double x1 = -0.3, y1 = offset, x2 = s->columnEstimate + 0.3, y2 = offset;
        outlineTransform.TransformPoint(&x1, &y1);
        outlineTransform.TransformPoint(&x2, &y2);
        p1->x = RoundToInt(x1);
        p1->y = RoundToInt(y1);
        p2->x = RoundToInt(x2);
        p2->y = RoundToInt(y2);
        inside = IsPixelInImage(p1) && IsPixelInImage(p2);
    } else if (offset != 0) {
        int d = RoundToInt(offset);
        if (!up) d = -d;
        const float dx = float(start->x) - float(stop->x);
        // A vertical row has no finite slope, so a large number stands in and avoids the division
        // by zero.
        const float g = dx == 0 ? 10000.0f : (float(start->y) - float(stop->y)) / dx;
        const bool a = OffsetPixelAcrossSlope(p1, *start, d, g);
        const bool b = OffsetPixelAcrossSlope(p2, *stop, d, g);
        inside = a && b;
    } else {
        *p1 = *start;
        *p2 = *stop;
    }
    if (!inside) return false;
    if (extension > 0) {
        // Both ends are copied first, so that the second move is aimed from the original first end
        // and not from the one just moved.
        const BD_POINT a = *p1, b = *p2;
        MovePixelBeyond(p1, b, extension);
        MovePixelBeyond(p2, a, extension);
    }
    return true;
}

// Reads lines outwards from the starting row in one direction until four in a row fail or the
// image ends; both count as success. False means that the time budget ran out, and the caller then
// gives up the symbol.
bool CPDF417Decoder::WalkRows(bdvector<unsigned char>* votes, SYMBOLDESCR* s, double threshold, bool up) {
    const double f = s->hasTransform ? s->transformStep : RowStep(s);
    const int e = RoundToInt(s->width / 3);
    const int step = up ? 1 : -1;
    int m = up ? 0 : -1, failures = 0;
    BD_POINT p1, p2;
    for (;;) {
        if (TimeBudgetExceeded()) return false;
        if (!RowLineEndpoints(&p1, &p2, e, up, &s->startPoint, &s->stopPoint, s, std::fabs(f * m))) break;
        const bool ok = ReadRowLine(&rowLines, votes, p1, p2, m, s, threshold);
        m += step;
        if (ok) failures = 0;
        else if (++failures == kMaxFailedLines) break;
    }
    if (!s->hasTransform) {
        // One step beyond the last line that read.
        const double beyond = up ? f * (m - failures) : f * (-failures - m);
        RowLineEndpoints(&p1, &p2, 0, up, &s->startPoint, &s->stopPoint, s, beyond);
        // Corners 0 and 1 are the start and stop ends of the upper border, 2 and 3 those of the
        // lower. With a transform, TraceSymbolEdges has set them already and they stay.
        s->corners[up ? 0 : 2] = ResultPoint(p1);
        s->corners[up ? 1 : 3] = ResultPoint(p2);
    }
    return true;
}

bool CPDF417Decoder::ReadRows(bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* s, double threshold) {
    // Both walks vote into the same list, so the column count rests on the whole symbol. They hand
    // rowLines to ReadRowLine, and BuildMatrix passes that same list in as lines, so the two must
    // stay one object.
    columnVotes.count = 0;
    if (columnVotes.capacity < 20) columnVotes.Allocate(20);
    if (!WalkRows(&columnVotes, s, threshold, true)) return false;
    if (!WalkRows(&columnVotes, s, threshold, false)) return false;
    return SettleLines(lines, s);
}

// Puts the lines in order, settles the column count and brings the lines to a common layout with
// the left indicator in slot 0. The order matters: ColumnsFromIndicators expects lines read from
// the stop still in reading order, so AlignLine comes last.
bool CPDF417Decoder::SettleLines(bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* s) {
    if (lines->count < 3) return false;
    if (!s->hasTransform) OrderLines(lines, s);
    unsigned char columns = VoteColumns(columnVotes);
    if (columns == PDF417_UNKNOWN) columns = ColumnsFromIndicators(*lines, s);
    s->columns = columns;
    if (columns < 1 || columns > 30) return false;
    for (CODEWORDLINEDESCR& line : *lines) {
        // A line longer than the columns plus two indicators cannot be right. It is emptied rather
        // than removed, so the positions of the others stay valid, and later loops skip a count of
        // zero.
        if (line.codewords.count > uint32_t(columns) + 2) line.codewords.count = 0;
        else if (line.codewords.count > 0 && !line.fromStart) AlignLine(&line, columns);
    }
    return true;
}

// The upward walk's lines come first and the downward walk's after them, as in 0, 1, 2, -1, -2.
// Sorting gives -2 to 2 when the start lies left of the stop and 2 to -2 otherwise. Without
// negative numbers one walk supplied everything and the order already holds.
void CPDF417Decoder::OrderLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s) {
    bool anyNegative = false;
    for (const CODEWORDLINEDESCR& line : *lines)
        if (line.index < 0) anyNegative = true;
    if (!anyNegative) return;
    const bool ascending = s->startPoint.x < s->stopPoint.x;
    // Insertion sort by index, exchanging lines without copying their codewords.
    for (uint32_t i = 1; i < lines->count; ++i)
        for (uint32_t j = i; j > 0; --j) {
            const int a = lines->data[j - 1].index, b = lines->data[j].index;
            // Equal numbers also stop the shifting, so such lines keep their order.
            if (ascending ? a <= b : a >= b) break;
            SwapLines(&lines->data[j - 1], &lines->data[j]);
        }
}

// Adds a vote to measures, the list shared by the votes on columns, level and rows. Each of them
// empties it first, so one vote must be finished before the next begins.
void CPDF417Decoder::AddIndicatorMeasure(const CODEWORDLINEDESCR& line, uint32_t position, unsigned char value,
                                         const SYMBOLDESCR* s) {
    LRMEASURE m;
    m.value = value;
    m.score = LineScore(int(position), line, s);
    m.codeword = line.codewords.data[position].codeword;
    measures.Add(m);
}

unsigned char CPDF417Decoder::VoteColumns(const bdvector<unsigned char>& votes) {
    int counts[256] = {};
    for (unsigned char v : votes) ++counts[v];
    int best = -1, bestCount = 0;
    // Counting down with a strict comparison gives a tie to the larger number: 5, 5, 7, 7 yields
    // 7. With no votes best stays -1 and the result is unknown.
    for (int v = 255; v >= 0; --v)
        if (counts[v] > bestCount) {
            bestCount = counts[v];
            best = v;
        }
    return best < 0 ? (unsigned char)PDF417_UNKNOWN : (unsigned char)best;
}

// Fallback when the walks produced no column votes. It reads the count from the indicators and
// accepts it only if it fits the measured distance between the patterns.
unsigned char CPDF417Decoder::ColumnsFromIndicators(const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s) {
    measures.count = 0;
    for (const CODEWORDLINEDESCR& line : lines) {
        if (line.codewords.count == 0) continue;
        const CODEWORDDESCR& first = line.codewords.data[0];
        // The left indicator of a line read from the start carries the columns in cluster
        // 6, the right one of a line read from the stop in cluster 0.
        const bool usable = (line.fromStart && first.cluster == 2) || (!line.fromStart && first.cluster == 0);
        // The indicator holds a multiple of 30 plus columns - 1, so codeword 67 leaves 7 and votes
        // for 8 columns.
        if (usable) AddIndicatorMeasure(line, 0, (unsigned char)(first.codeword % 30 + 1), s);
    }
    unsigned char a = 0;
    uint16_t cw = 0;
    if (!VoteByScore(&a, &cw, &measures)) return PDF417_UNKNOWN;
    const double distance = std::hypot(double(s->startPoint.x) - s->stopPoint.x, double(s->startPoint.y) - s->stopPoint.y);
    const int d = RoundToInt(distance / s->width);
    // The distance in codeword widths includes the patterns and indicators, so it normally exceeds
    // the column count; a pattern that was not found lowers the difference by one more. With 8
    // columns, d = 12 and both patterns found it is -4 and passes, while 20 columns would give 8
    // and be refused.
    const int diff = int(a) - d - (s->startFound ? 0 : 1) - (s->stopFound ? 0 : 1);
    return diff >= -8 && diff <= 0 ? a : (unsigned char)PDF417_UNKNOWN;
}

// Turns a line read from the stop into start-to-stop order and pads its front with unread slots.
// With 4 columns there are 6 slots, so a list of 4 ends up in slots 2 to 5. Afterwards a slot
// index is the column plus one, and the right indicator sits in the last slot.
void CPDF417Decoder::AlignLine(CODEWORDLINEDESCR* line, int columns) {
    bdvector<CODEWORDDESCR>& list = line->codewords;
    std::reverse(list.begin(), list.end());
    const int missing = columns + 2 - int(list.count);
    if (missing <= 0) return;
    alignScratch.count = 0;
    CODEWORDDESCR placeholder;
    placeholder.codeword = 0;
    placeholder.cluster = PDF417_NO_CLUSTER;
    for (int i = 0; i < missing; ++i) alignScratch.Add(placeholder);
    for (const CODEWORDDESCR& e : list) alignScratch.Add(e);
    list = alignScratch;
}

// ---- Indicators -----------------------------------------------------------------------

bool CPDF417Decoder::LinesDescending(const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s) {
    // Sums the cluster direction between successive read indicators on both sides. Left clusters
    // 0, 2, 1, 0 give -3, so the rows run backwards. Repeated clusters add nothing, as several
    // lines usually cross one row.
    const uint32_t full = uint32_t(s->columns) + 2;
    int sum = 0, lastLeft = -1, lastRight = -1;
    for (const CODEWORDLINEDESCR& line : lines) {
        if (line.codewords.count == 0) continue;
        const CODEWORDDESCR& left = line.codewords.data[0];
        if (IsRead(left)) {
            if (lastLeft >= 0) sum += ClusterDirection(lastLeft, left.cluster);
            lastLeft = left.cluster;
        }
        // A shorter line ends before the right indicator, and its last slot would be mistaken for
        // one.
        if (line.codewords.count == full) {
            const CODEWORDDESCR& right = line.codewords.data[full - 1];
            if (IsRead(right)) {
                if (lastRight >= 0) sum += ClusterDirection(lastRight, right.cluster);
                lastRight = right.cluster;
            }
        }
    }
    return sum < 0;
}

bool CPDF417Decoder::VoteLevel(uint16_t* firstCodeword, const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s) {
    // The level is carried by left indicators of cluster 1 and right ones of cluster 2, as 3 *
    // level + (rows - 1) % 3 above a multiple of 30. The winning codeword is handed back as well,
    // because VoteRows needs its remainder.
    measures.count = 0;
    const uint32_t full = uint32_t(s->columns) + 2;
    auto add = [&](const CODEWORDLINEDESCR& line, uint32_t pos) {
        const int level = (line.codewords.data[pos].codeword % 30) / 3;
        // The quotient runs from 0 to 9 but levels end at 8, so 9 marks a misread and gets no
        // vote. Codeword 38 leaves 8 and votes for level 2.
        if (level != 9) AddIndicatorMeasure(line, pos, (unsigned char)level, s);
    };
    for (const CODEWORDLINEDESCR& line : lines) {
        if (line.codewords.count == 0) continue;
        if (line.codewords.data[0].cluster == 1) add(line, 0);
        if (line.codewords.count == full && line.codewords.data[full - 1].cluster == 2) add(line, full - 1);
    }
    unsigned char level = 0;
    if (!VoteByScore(&level, firstCodeword, &measures)) return false;
    s->ecLevel = level;
    return true;
}

// Combines q, the remainder of rows - 1 by 3, with the quotient held by left indicators of cluster
// 0 and right ones of cluster 1. For q = 2 and codeword 33, c is 2 + 3 * 3 = 11, a vote for 12
// rows. The limits on c admit 3 to 90 rows.
bool CPDF417Decoder::VoteRows(int q, const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s) {
    measures.count = 0;
    const uint32_t full = uint32_t(s->columns) + 2;
    auto add = [&](const CODEWORDLINEDESCR& line, uint32_t pos) {
        const int c = (unsigned char)(q + 3 * (line.codewords.data[pos].codeword % 30));
        if (c >= 2 && c <= 89) AddIndicatorMeasure(line, pos, (unsigned char)(c + 1), s);
    };
    for (const CODEWORDLINEDESCR& line : lines) {
        if (line.codewords.count == 0) continue;
        if (line.codewords.data[0].cluster == 0) add(line, 0);
        if (line.codewords.count == full && line.codewords.data[full - 1].cluster == 1) add(line, full - 1);
    }
    unsigned char rows = 0;
    uint16_t cw = 0;
    if (!VoteByScore(&rows, &cw, &measures)) return false;
    s->rows = rows;
    return true;
}

// The level vote must come first: its winning codeword supplies the remainder without which the
// row count is known only to within three. For 38 the remainder is 38 % 30 % 3 = 2.
bool CPDF417Decoder::GetRowsAndLevel(const bdvector<CODEWORDLINEDESCR>& lines, SYMBOLDESCR* s) {
    s->rows = s->ecLevel = PDF417_UNKNOWN;
    uint16_t first = 0;
    if (!VoteLevel(&first, lines, s)) return false;
    const int q = first % 30 % 3;
    return VoteRows(q, lines, s);
}

void CPDF417Decoder::CheckIndicatorSequence(bdvector<CODEWORDLINEDESCR>* lines, const bdvector<ROWSEQUENCE>& seq,
                                            bool left, const SYMBOLDESCR* s) {
    if (seq.count == 0) return;
    int a = seq.data[0].row, b = 0;
    for (const ROWSEQUENCE& r : seq) {
        const int c = r.row, l = r.line;
        const bool invalid = c < a || c >= s->rows || (c - a >= 2 && c - a > l - b);
        if (invalid) {
            bdvector<CODEWORDDESCR>& list = lines->data[l].codewords;
            list.data[left ? 0 : list.count - 1].cluster = PDF417_NO_CLUSTER;
        } else {
            a = c;
            b = l;
        }
    }
}

// Checks each side as a sequence of its own, so a bad left indicator cannot discredit the right
// ones. An indicator found out of order becomes unread, and its line can then be placed by the
// other side or by PlaceUnindexedLines.
void CPDF417Decoder::DropIndicatorOutliers(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s) {
    const uint32_t full = uint32_t(s->columns) + 2;
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        sequence.count = 0;
        for (uint32_t i = 0; i < lines->count; ++i) {
            const bdvector<CODEWORDDESCR>& list = lines->data[i].codewords;
            if (list.count == 0 || (!left && list.count != full)) continue;
            const CODEWORDDESCR& e = list.data[left ? 0 : full - 1];
            if (!IsRead(e)) continue;
            ROWSEQUENCE r;
            r.line = int(i);
            r.row = RowFromIndicator(e.cluster, e.codeword, left, s);
            sequence.Add(r);
        }
        CheckIndicatorSequence(lines, sequence, left, s);
    }
}

// Tells whether cluster g at pos would run against the order of the line before or after.
// Following cluster 1, a 0 would be one row back; following cluster 2 it is the next row and fits.
// The lines must already be in ascending row order.
bool CPDF417Decoder::ContradictsNeighbour(const bdvector<CODEWORDLINEDESCR>& lines, int lineIndex, int pos,
                                          int g) {
    for (int side = -1; side <= 1; side += 2) {
        const int k = lineIndex + side;
        if (k < 0 || k >= int(lines.count)) continue;
        const bdvector<CODEWORDDESCR>& n = lines.data[k].codewords;
        if (int(n.count) <= pos + 1) continue;
        const int t = n.data[pos].cluster;
        if (t == PDF417_NO_CLUSTER) continue;
        // A neighbour counts as evidence only if the slot beside it shows the same cluster, so one
        // misread codeword cannot condemn another.
        const bool reliable = (pos > 0 && n.data[pos - 1].cluster == t) || n.data[pos + 1].cluster == t;
        if (!reliable) continue;
        if (side < 0) {
            const bool backward = (g == 2 && t == 0) || (g < t && !(g == 0 && t == 2));
            if (backward) return true;
        } else {
            const bool backward = (g == 0 && t == 2) || (t < g && !(t == 0 && g == 2));
            if (backward) return true;
        }
    }
    return false;
}

// Follows each line from an indicator and treats a change of cluster as the line crossing into an
// adjacent row. Changes that leave the symbol or contradict a neighbouring line are marked unread.
// Earlier lines have been cleaned by the time they serve as neighbours, later ones have not.
void CPDF417Decoder::CleanClusterSequences(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s) {
    const int C = s->columns;
    const uint32_t full = uint32_t(C) + 2;
    for (uint32_t li = 0; li < lines->count; ++li) {
        bdvector<CODEWORDDESCR>& list = lines->data[li].codewords;
        if (list.count == 0) continue;
        const bool isFull = list.count == full;
        int from, to, dir, row, cluster;
        if (IsRead(list.data[0])) {
            row = RowFromIndicator(list.data[0].cluster, list.data[0].codeword, true, s);
            cluster = list.data[0].cluster;
            from = 1;
            // A full line ends in the right indicator, which is left out here; a short one ends in
            // a data codeword.
            to = isFull ? C : int(list.count) - 1;
            dir = 1;
        } else if (isFull && IsRead(list.data[full - 1])) {
            row = RowFromIndicator(list.data[full - 1].cluster, list.data[full - 1].codeword, false, s);
            cluster = list.data[full - 1].cluster;
            from = C;
            to = 1;
            dir = -1;
        } else {
            continue;
        }
        if (row >= s->rows) continue;
        for (int p = from; dir > 0 ? p <= to : p >= to; p += dir) {
            CODEWORDDESCR& e = list.data[p];
            if (!IsRead(e) || e.cluster == cluster) continue;
            const int next = row + ClusterStep(cluster, e.cluster);
            if (next < 0 || next >= s->rows || ContradictsNeighbour(*lines, int(li), p, e.cluster)) {
                e.cluster = PDF417_NO_CLUSTER;
                continue;
            }
            // Row and cluster advance on accepted changes alone, so a rejected codeword does not
            // disturb the rest of the line.
            row = next;
            cluster = e.cluster;
        }
    }
}

// ---- Votes and the matrix -------------------------------------------------------------

void CPDF417Decoder::AddVote(int row, int column, uint16_t codeword, int line, const SYMBOLDESCR* s) {
    // The check on the column is needed as much as the one on the row: a column too large would
    // land in a cell of the next row.
    if (row < 0 || row >= s->rows || column < 0 || column >= s->columns) return;
    CODEWORDINMATRIX v;
    v.codeword = codeword;
    v.line = line;
    voteMatrix.data[uint32_t(row) * s->columns + uint32_t(column)].Add(v);
}

// Casts one vote per read codeword, moving to the next or previous row when the cluster changes.
// From row 4 in cluster 1, a codeword of cluster 2 votes for row 5. Slot p belongs to column p - 1
// because slot 0 is the left indicator.
void CPDF417Decoder::VoteLine(bdvector<CODEWORDLINEDESCR>* lines, int li, int row, int cluster, int from, int to,
                              int dir, const SYMBOLDESCR* s) {
    bdvector<CODEWORDDESCR>& list = lines->data[li].codewords;
    for (int p = from; dir > 0 ? p <= to : p >= to; p += dir) {
        CODEWORDDESCR& e = list.data[p];
        if (!IsRead(e)) continue;
        if (e.cluster != cluster) {
            const int change = ClusterStep(cluster, e.cluster);
            if (change > 1 || change < -1) {
                e.cluster = PDF417_NO_CLUSTER;
                continue;
            }
            row += change;
            cluster = e.cluster;
            // Once the row leaves the symbol the count is lost, so the rest of the line casts no
            // votes.
            if (row < 0 || row >= s->rows) return;
        }
        AddVote(row, p - 1, e.codeword, li, s);
    }
}

// Places lines without a usable indicator by comparing each codeword with the votes already in its
// column. These votes join the matrix at once and can guide the lines that follow, so the order of
// unindexed matters.
void CPDF417Decoder::PlaceUnindexedLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* s) {
    BD_POINT c[4];
    for (int i = 0; i < 4; ++i) c[i] = CornerPoint(s->corners[i]);
    const double H = PerpendicularCrossingDistance(c[0], c[1], c[1], c[2]);
    // The reach of a reference, as the number of lines that fit in two rows. With H = 120, 12 rows
    // and a step of 2.5 it is 8, so a reference 8 or more lines away is ignored.
    const int a = RoundToInt(2 * H / s->rows / RowStep(s));
    const int C = s->columns;
    for (uint32_t u = 0; u < unindexed.count; ++u) {
        const int li = unindexed.data[u];
        const CODEWORDLINEDESCR& line = lines->data[li];
        if (line.codewords.count <= 1) continue;
        for (int j = 1; j < int(line.codewords.count) && j <= C; ++j) {
            const CODEWORDDESCR& e = line.codewords.data[j];
            if (!IsRead(e)) continue;
            // The cell of this column whose first vote came from the nearest line.
            int bestRow = -1, bestDistance = 1 << 30, refLine = -1;
            for (int r = 0; r < s->rows; ++r) {
                const bdvector<CODEWORDINMATRIX>& cell = voteMatrix.data[uint32_t(r) * C + uint32_t(j - 1)];
                if (cell.count == 0) continue;
                const int ref = cell.data[0].line;
                const int distance = std::abs(lines->data[ref].index - line.index);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    bestRow = r;
                    refLine = ref;
                    if (distance < 2) break;
                }
            }
            if (bestRow < 0 || bestDistance >= a) continue;
            const bdvector<CODEWORDDESCR>& refList = lines->data[refLine].codewords;
            if (j >= int(refList.count)) continue;
            const int t = refList.data[j].cluster;
            if (t == PDF417_NO_CLUSTER) continue;
            int sdiff = std::abs(int(e.cluster) - t);
            // Clusters 0 and 2 are neighbours in the cycle, so a difference of 2 also means one
            // row.
            if (sdiff == 2) sdiff = 1;
            const int target = lines->data[refLine].index < line.index ? bestRow + sdiff : bestRow - sdiff;
            if (target >= 0 && target < s->rows) AddVote(target, j - 1, e.codeword, li, s);
        }
    }
}

// Settles a cell by majority and, if the top count is shared, by the best read line. Votes 7, 7, 9
// give 7 at once, while 7, 9 go to the line scores. There must be at least one vote.
uint16_t CPDF417Decoder::ResolveCell(int column, const bdvector<CODEWORDINMATRIX>& votes,
                                     const bdvector<CODEWORDLINEDESCR>& lines, const SYMBOLDESCR* s) {
    const uint32_t n = votes.count;
    bool allEqual = true;
    for (uint32_t i = 1; i < n; ++i)
        if (votes.data[i].codeword != votes.data[0].codeword) allEqual = false;
    if ((n == 2 || n == 3) && allEqual) return votes.data[0].codeword;
    int bestCount = 0, second = 0;
    uint16_t best = votes.data[0].codeword;
    for (uint32_t i = 0; i < n; ++i) {
        int count = 0;
        bool seen = false;
        for (uint32_t k = 0; k < n; ++k) {
            if (votes.data[k].codeword == votes.data[i].codeword) {
                if (k < i) seen = true;
                ++count;
            }
        }
        // A value already counted is skipped; otherwise its second occurrence would raise second
        // to its own count and look like a tie.
        if (seen) continue;
        if (count > bestCount) {
            second = bestCount;
            bestCount = count;
            best = votes.data[i].codeword;
        } else if (count > second) {
            second = count;
        }
    }
    if (bestCount > second) return best;
    double bestScore = -1e300;
    for (uint32_t i = 0; i < n; ++i) {
        const double score = LineScore(column + 1, lines.data[votes.data[i].line], s);
        if (score > bestScore) {
            bestScore = score;
            best = votes.data[i].codeword;
        }
    }
    return best;
}

// Reads the lines of a located symbol and turns them into the matrix. The columns are reset first
// because LineScore takes a known count as fact, and one left from an earlier attempt would
// distort the votes.
bool CPDF417Decoder::BuildMatrix(bdvector<int>* out, SYMBOLDESCR* s, double threshold) {
    s->rows = s->columns = PDF417_UNKNOWN;
    rowLines.count = 0;
    if (!ReadRows(&rowLines, s, threshold)) return false;
    return MatrixFromLines(out, s);
}

// Turns rowLines into rows * columns codewords in row order, with PDF417_ERASURE where no vote
// fell. It needs s->columns settled and runs in stages that depend on each other: line order, row
// count and level, removal of outliers, votes, then resolution.
bool CPDF417Decoder::MatrixFromLines(bdvector<int>* out, SYMBOLDESCR* s) {
    if (s->columns < 1 || s->columns > 30) return false;
    // Reversing here gives the ascending rows that the indicator and neighbour checks assume;
    // without it CheckIndicatorSequence would reject nearly every change of row.
    if (LinesDescending(rowLines, s))
        for (uint32_t i = 0, j = rowLines.count; i + 1 < j; ++i, --j) SwapLines(&rowLines.data[i], &rowLines.data[j - 1]);
    if (!GetRowsAndLevel(rowLines, s)) return false;
    DropIndicatorOutliers(&rowLines, s);
    CleanClusterSequences(&rowLines, s);

    const int R = s->rows, C = s->columns;
    const uint32_t cells = uint32_t(R) * uint32_t(C);
    out->count = 0;
    for (uint32_t i = 0; i < cells; ++i) out->Add(PDF417_ERASURE);
    while (voteMatrix.count < cells) voteMatrix.Add(bdvector<CODEWORDINMATRIX>());
    // The cells are emptied but not released, so their storage serves the next symbol. Old votes
    // left here would mix with the new ones.
    for (uint32_t i = 0; i < cells; ++i) voteMatrix.data[i].count = 0;

    const uint32_t full = uint32_t(C) + 2;
    unindexed.count = 0;
    for (uint32_t li = 0; li < rowLines.count; ++li) {
        bdvector<CODEWORDDESCR>& list = rowLines.data[li].codewords;
        if (list.count == 0) {
            unindexed.Add(int(li));
            continue;
        }
        if (IsRead(list.data[0])) {
            const int row = RowFromLeftIndicator(list.data[0].cluster, list.data[0].codeword, s);
            // A line whose indicator points beyond the symbol casts no votes and is not handed to
            // PlaceUnindexedLines either.
            if (row < R) {
                const int last = list.count == full ? C : int(list.count) - 1;
                VoteLine(&rowLines, int(li), row, list.data[0].cluster, 1, std::min(last, C), 1, s);
            }
        } else if (list.count == full && IsRead(list.data[full - 1])) {
            const CODEWORDDESCR& right = list.data[full - 1];
            const int row = RowFromIndicator(right.cluster, right.codeword, false, s);
            if (row < R) VoteLine(&rowLines, int(li), row, right.cluster, C, 1, -1, s);
        } else {
            unindexed.Add(int(li));
        }
    }
    // This must follow the loop, since it looks for its references among the votes of the lines
    // with indicators.
    PlaceUnindexedLines(&rowLines, s);

    for (uint32_t i = 0; i < cells; ++i) {
        const bdvector<CODEWORDINMATRIX>& votes = voteMatrix.data[i];
        if (votes.count == 0) continue;
        out->data[i] = votes.count == 1 ? votes.data[0].codeword : ResolveCell(int(i % C), votes, rowLines, s);
    }
    return true;
}
