// CPDF417DecoderMicro: reading lines across a symbol from its left or right RAP, with
// recovery over unreadable codewords, and the row-count votes of the lines.
#include "MicroPDF417Decoder.h"

#include <cmath>
#include <cstdlib>

namespace {

// One vote rule: a line whose right number is d after its left number (modulo 52) and
// whose left number lies in lo..hi votes for rows.
struct ROWVOTE {
    unsigned char columnsFrom, columnsTo;
    // Distances and left numbers are inclusive ranges. In a one-column symbol, left 10 and right
    // 11 give d = 1, which the rule 0..1 with 8..18 turns into a vote for 14 rows.
    unsigned char dFrom, dTo;
    unsigned char lo, hi;
    unsigned char rows;
};

// The row-count votes by column count and RAP number distance; of several rules that
// hold, the later one wins.
const ROWVOTE kRowVotes[] = {
    {1, 1, 0, 1, 8, 18, 14},   {1, 1, 0, 1, 22, 35, 20},  {1, 1, 0, 1, 39, 52, 17},
    {1, 1, 7, 9, 1, 8, 11},    {1, 1, 7, 9, 12, 24, 24},  {1, 1, 7, 9, 33, 52, 28},
    {2, 2, 0, 1, 1, 7, 8},     {2, 2, 0, 1, 9, 18, 14},   {2, 2, 0, 1, 22, 35, 20},  {2, 2, 0, 1, 39, 52, 17},
    {2, 2, 7, 9, 1, 8, 11},    {2, 2, 7, 9, 12, 26, 23},  {2, 2, 7, 9, 32, 52, 26},
    {3, 4, 0, 1, 1, 6, 6},     {3, 4, 0, 1, 7, 14, 8},    {3, 4, 0, 1, 15, 24, 10},  {3, 4, 0, 1, 25, 36, 12},
    {3, 4, 0, 1, 37, 51, 15},
    {3, 4, 15, 17, 1, 20, 26}, {3, 4, 15, 17, 27, 52, 32},
    {3, 4, 31, 33, 1, 14, 20}, {3, 4, 31, 33, 21, 52, 38},
    {3, 4, 47, 49, 1, 44, 44}, {4, 4, 47, 49, 47, 50, 4},
};

// Largest row count in kRowVotes. It sizes the counters in DecideRowsByVotes, which skips larger
// votes, so a rule for more rows needs this raised too.
const int kMaxRowVote = 44;

// Line reading: room for lines, shortest profile and strip list, RAP starts tried on each
// side, consecutive missed lines tolerated on a side, the distance of a RAP found on a line
// from the pair's RAP edge line (modules), the codeword span band, items given up per gap
// and the window around the expected start of the item after a gap (codeword widths).
const uint32_t kMinLineRecords = 15;
const uint32_t kMinProfileSamples = 36;
const uint32_t kMinLineStrips = 20;
const int kRapStarts = 10;
// Three misses in a row are passed over; the fourth ends the side.
const int kMaxMissedLines = 3;
const double kRapLineModules = 3;
const double kWidthBandLow = 0.91, kWidthBandHigh = 1.09;
const int kMaxSkippedItems = 2;
const double kResumeWindow = 0.09;

// Items of a line after its left RAP: the codewords, the centre RAP of 3- and 4-column
// symbols (item 2 and 3), and the right RAP last.
int ItemCount(int columns) { return columns <= 2 ? columns + 1 : columns + 2; }
// Items are numbered from 1 after the left RAP. With four columns, 1 and 2 are codewords, 3 is the
// centre RAP, 4 and 5 are codewords and 6 is the right RAP. The -1 for other column counts matches
// no item.
int CentreItem(int columns) { return columns == 3 ? 2 : columns == 4 ? 3 : -1; }

double RapSpan(const bdvector<STRIPDESCR>& list, int first) {
    const STRIPDESCR& last = list[uint32_t(first + 5)];
    return last.start + last.width - list[uint32_t(first)].start;
}
double RapModule(const bdvector<STRIPDESCR>& list, int first) { return RapSpan(list, first) / MICROPDF417_RAP_MODULES; }

CODEWORDDESCR CodewordEntry(int codeword, int cluster) {
    CODEWORDDESCR e;
    e.codeword = static_cast<uint16_t>(codeword);
    e.cluster = static_cast<unsigned char>(cluster);
    return e;
}
CODEWORDDESCR RapEntry(int number) { return CodewordEntry(number, MICROPDF417_RAP_ENTRY); }

}  // namespace

// ReadSide runs twice with the same d, so a row count settled by votes on the first side already
// holds on the second, which then casts no votes.
bool CPDF417DecoderMicro::ReadLines(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT start, BD_POINT end, SYMBOLDESCR* d,
                                    double threshold) {
    lines->count = 0;
    lines->ReserveKeep(kMinLineRecords);
    // The row's ends, which also give the order of the lines.
    d->startPoint = start;
    d->stopPoint = end;
    ReadSide(lines, start, end, d, threshold, true);
    ReadSide(lines, start, end, d, threshold, false);
    if (lines->count == 0) return false;
    AlignLines(lines, d);
    return true;
}

void CPDF417DecoderMicro::AlignLines(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR* d) {
    owner->OrderLines(lines, d);
    for (CODEWORDLINEDESCR& line : *lines)
        if (!line.fromStart) owner->AlignLine(&line, d->columns);
}

void CPDF417DecoderMicro::ReadSide(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT start, BD_POINT end, SYMBOLDESCR* d,
                                   double threshold, bool up) {
    const double f = owner->RowStep(d);
    const int margin = RoundToInt(d->width / 3);
    const int step = up ? 1 : -1;
    int h = up ? 0 : -1, misses = 0;
    BD_POINT p, q;
    for (;; h += step) {
        if (owner->TimeBudgetExceeded()) break;
        if (!owner->RowLineEndpoints(&p, &q, margin, up, &start, &end, d, f * std::abs(h))) break;
        if (ReadLine(lines, p, q, h, d, threshold)) {
            misses = 0;
        } else if (misses == kMaxMissedLines) {
            break;
        } else {
            ++misses;
        }
    }
    // The line where the side ended, taken back by the lines missed before it.
    const double distance = f * (std::abs(h) - misses);
    // With lines up to 10 read and 11 to 14 missed, h is 14 and misses 3, so distance is 11 f, one
    // step past the last line read. The margin is 0 here, unlike in the reading loop, and the
    // row's own ends stand in when no endpoints are found.
    if (!owner->RowLineEndpoints(&p, &q, 0, up, &start, &end, d, distance < 0 ? 0 : distance)) {
        p = start;
        q = end;
    }
    DW_POINT* corners = d->corners + (up ? 0 : 2);
    corners[0].x = p.x;
    corners[0].y = p.y;
    corners[1].x = q.x;
    corners[1].y = q.y;
}

// A false return counts as a missed line in ReadSide. BuildStrips also sets the owner's first edge
// polarity, which the RAP searches in ReadLineStrips depend on, so no other strips may be built
// between the two.
bool CPDF417DecoderMicro::ReadLine(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT p, BD_POINT q, int index,
                                   SYMBOLDESCR* d, double threshold) {
    int factor = 1;
    if (!owner->SampleRowLine(&factor, p, q, d)) return false;
    const bdvector<SCANPOINT>& line = *owner->scanBuffer;
    if (line.count <= kMinProfileSamples) return false;
    owner->FindEdges(&lineEdges, line, 0, int(line.count) - 1, threshold);
    if (lineEdges.count == 0 || !owner->BuildStrips(&strips, 0, lineEdges.count - 1, &lineEdges)) return false;
    if (strips.count <= kMinLineStrips) return false;
    return ReadLineStrips(lines, index, d, factor);
}

// One RAP is enough to read a line. With a left RAP the codewords are read from it towards the
// right, and a right RAP just marks where to stop; without one they are read from the right RAP
// back.
bool CPDF417DecoderMicro::ReadLineStrips(bdvector<CODEWORDLINEDESCR>* lines, int index, SYMBOLDESCR* d, int factor) {
    const RAP_DESCR* pairRaps[2] = {nullptr, nullptr};
    if (currentPair && currentPair->first < raps.count && currentPair->second < raps.count) {
        pairRaps[0] = &raps[currentPair->first];
        pairRaps[1] = &raps[currentPair->second];
    }
    int left = -1, right = -1;
    unsigned char leftNumber = PDF417_NO_CLUSTER, rightNumber = PDF417_NO_CLUSTER;
    if (!FindRapForward(&left, &leftNumber, strips, 0, kRapStarts, MICROPDF417_SIDE_RAPS, d->polarity) ||
        (pairRaps[0] && !CheckRapOnLine(left, *pairRaps[0], factor))) {
        // The search may have written a RAP that the position check then refused, so both values
        // are put back to not found.
        left = -1;
        leftNumber = PDF417_NO_CLUSTER;
    }
    if (!FindRapBackward(&right, &rightNumber, strips, kRapStarts, d->polarity) ||
        (pairRaps[1] && !CheckRapOnLine(right, *pairRaps[1], factor))) {
        right = -1;
        rightNumber = PDF417_NO_CLUSTER;
    }
    if (left < 0 && right < 0) return false;

    entries.count = 0;
    if (left >= 0) {
        entries.Add(RapEntry(leftNumber));
        // A right RAP that starts before the left RAP's end leaves nothing to read.
        ReadCodewordsForward(left + 6, right >= 0 ? right : int(strips.count), RapModule(strips, left), *d);
    } else {
        // The list starts with the right RAP and goes on right to left; fromStart = 0 marks the
        // line for AlignLines to put in order.
        entries.Add(RapEntry(rightNumber));
        ReadCodewordsBackward(right - 1, RapModule(strips, right), *d);
    }
    // The centre RAP gets no entry, so a four-column line has at most five: its RAP and four
    // codewords.
    if (entries.count >= 1 && entries.count <= uint32_t(d->columns) + 2) {
        CODEWORDLINEDESCR stored;
        stored.index = index;
        stored.fromStart = left >= 0 ? 1 : 0;
        stored.codewords = entries;
        lines->Add(stored);
    }

    if (d->rows == PDF417_UNKNOWN) {
        unsigned char vote = 0;
        if (VoteRows(&vote, leftNumber, rightNumber, d->columns)) {
            votes.Add(vote);
            // Only the eighth and ninth votes trigger a decision; once it sets rows, the test
            // above stops further votes.
            if (votes.count == 8 || votes.count == 9) DecideRowsByVotes(d);
        }
    }
    // True even when no codeword was read: finding a RAP is enough for ReadSide to reset its count
    // of misses.
    return true;
}

bool CPDF417DecoderMicro::FindRapForward(int* found, unsigned char* number, const bdvector<STRIPDESCR>& list, int from,
                                         int starts, const uint32_t* table, int polarity) {
    for (int i = from < 0 ? 0 : from; i < from + starts && i + 5 < int(list.count); ++i) {
        // Strip colours alternate, so about half of the starts are tried; the centre RAP searches
        // pass two starts, of which one has the right colour.
        if ((owner->firstEdgePolarity ^ (i & 1)) != polarity) continue;
        if (!MatchRap(number, list, i, true, table)) continue;
        *found = i;
        return true;
    }
    return false;
}

bool CPDF417DecoderMicro::FindRapBackward(int* found, unsigned char* number, const bdvector<STRIPDESCR>& list,
                                          int starts, int polarity) {
    // The last start that MatchRap accepts, since it needs a strip after the six. With 40 strips
    // and 10 starts the search runs from 33 down to 24. The pattern itself is still read forward,
    // so found is its leftmost strip.
    const int first = int(list.count) - 7;
    for (int i = first; i > first - starts && i >= 0; --i) {
        if ((owner->firstEdgePolarity ^ (i & 1)) != polarity) continue;
        if (!MatchRap(number, list, i, true, MICROPDF417_SIDE_RAPS)) continue;
        *found = i;
        return true;
    }
    return false;
}

bool CPDF417DecoderMicro::CheckRapOnLine(int found, const RAP_DESCR& rap, int factor) const {
    if (found < 0 || found >= int(strips.count) || factor < 1) return false;
    const BD_POINT p = PDF417ProfilePoint(*owner->scanBuffer, strips[uint32_t(found)].start);
    const double x = double(p.x) / factor, y = double(p.y) / factor;
    // lineA and lineB form a unit normal, so the sum is a distance in image pixels; with a module
    // of 2, up to 6 are allowed.
    return std::fabs(rap.lineA * x + rap.lineB * y + rap.lineC) <= kRapLineModules * rap.module;
}

// o is the next strip and item the next item to read; g is the expected codeword width. Each
// codeword read averages its span into g, so the estimate follows a change of scale along the
// line: 34 and a span of 36 give 35.
void CPDF417DecoderMicro::ReadCodewordsForward(int from, int end, double module, const SYMBOLDESCR& d) {
    const int columns = d.columns;
    const int items = ItemCount(columns), centre = CentreItem(columns);
    double g = PDF417_CODEWORD_MODULES * module;
    int item = 1, o = from;
    if (end > int(strips.count)) end = int(strips.count);
    // Eight strips must be left before end, so a codeword is not read into the right RAP.
    while (o + 8 <= end && item < items) {
        const double itemStart = strips[uint32_t(o)].start;
        if (item == centre) {
            int found = 0;
            unsigned char number = 0;
            if (FindRapForward(&found, &number, strips, o, 2, MICROPDF417_CENTRE_RAPS, d.polarity)) {
                // The factor 1.7 scales the ten-module RAP to the 17 modules of a codeword: a span
                // of 20 counts as 34.
                g = (1.7 * RapSpan(strips, found) + g) / 2;
                o = found + 6;
                ++item;
                continue;
            }
        } else {
            const double s = strips[uint32_t(o + 7)].start + strips[uint32_t(o + 7)].width - itemStart;
            uint16_t cw = 0;
            unsigned char cl = 0;
            if (s > kWidthBandLow * g && s < kWidthBandHigh * g &&
                (owner->ReadCodewordByTValues(&cw, &cl, &strips[uint32_t(o)], true, true) ||
                 owner->ReadCodewordByWidths(&cw, &cl, &strips[uint32_t(o)], true, true))) {
                entries.Add(CodewordEntry(cw, cl));
                o += 8;
                g = (g + s) / 2;
                ++item;
                continue;
            }
        }
        // Two strips on, the start again has the colour of an item's first strip.
        o += 2;
        if (!SkipMissingForward(&item, &o, itemStart, end, g, columns)) break;
    }
}

// Mirror of ReadCodewordsForward: o is the last strip of the item and item counts down. The
// patterns are still matched left to right, from strip o - 7 for a codeword and from o - 5 for the
// centre RAP.
void CPDF417DecoderMicro::ReadCodewordsBackward(int from, double module, const SYMBOLDESCR& d) {
    const int columns = d.columns;
    const int centre = CentreItem(columns);
    double g = PDF417_CODEWORD_MODULES * module;
    int item = ItemCount(columns) - 1, o = from;
    if (o >= int(strips.count)) return;
    while (o - 7 >= 0 && item >= 1) {
        const double itemEnd = strips[uint32_t(o)].start + strips[uint32_t(o)].width;
        if (item == centre) {
            int found = 0;
            unsigned char number = 0;
            if (FindRapForward(&found, &number, strips, o - 5, 2, MICROPDF417_CENTRE_RAPS, d.polarity) &&
                found + 5 <= o) {
                g = (1.7 * RapSpan(strips, found) + g) / 2;
                o = found - 1;
                --item;
                continue;
            }
        } else {
            const double s = itemEnd - strips[uint32_t(o - 7)].start;
            uint16_t cw = 0;
            unsigned char cl = 0;
            if (s > kWidthBandLow * g && s < kWidthBandHigh * g &&
                (owner->ReadCodewordByTValues(&cw, &cl, &strips[uint32_t(o - 7)], true, true) ||
                 owner->ReadCodewordByWidths(&cw, &cl, &strips[uint32_t(o - 7)], true, true))) {
                entries.Add(CodewordEntry(cw, cl));
                o -= 8;
                g = (g + s) / 2;
                --item;
                continue;
            }
        }
        o -= 2;
        if (!SkipMissingBackward(&item, &o, itemEnd, g, columns)) break;
    }
}

// From where the unreadable item began, works out where the next one should start and looks for a
// strip start there. From 100 with g = 34 it accepts 130.94 to 137.06; if none fits, it gives up
// another item and, when both are codewords, looks around 168.
bool CPDF417DecoderMicro::SkipMissingForward(int* item, int* strip, double itemStart, int end, double g,
                                             int columns) {
    if (columns == 1) return false;
    const int items = ItemCount(columns), centre = CentreItem(columns);
    double expected = itemStart;
    for (int k = 0; k < kMaxSkippedItems; ++k) {
        // The last item before the right RAP is not given up: the line ends there.
        if (*item >= items - 1) return false;
        if (*item == centre) {
            expected += g * MICROPDF417_RAP_MODULES / PDF417_CODEWORD_MODULES;
        } else {
            expected += g;
            // The placeholder keeps the codewords after the gap in their own columns.
            entries.Add(CodewordEntry(0, PDF417_NO_CLUSTER));
        }
        ++*item;
        for (int j = *strip; j < end; j += 2) {
            const double at = strips[uint32_t(j)].start;
            if (at > expected + kResumeWindow * g) break;
            if (at >= expected - kResumeWindow * g) {
                *strip = j;
                return true;
            }
        }
    }
    return false;
}

// Same recovery towards the left, matching strip ends in place of starts: after giving up a
// codeword that ended at 300 with g = 34, the next end is sought between 262.94 and 269.06.
bool CPDF417DecoderMicro::SkipMissingBackward(int* item, int* strip, double itemEnd, double g, int columns) {
    if (columns == 1) return false;
    const int centre = CentreItem(columns);
    double expected = itemEnd;
    for (int k = 0; k < kMaxSkippedItems; ++k) {
        // The first item, next to the left RAP, is not given up.
        if (*item <= 1) return false;
        if (*item == centre) {
            expected -= g * MICROPDF417_RAP_MODULES / PDF417_CODEWORD_MODULES;
        } else {
            expected -= g;
            entries.Add(CodewordEntry(0, PDF417_NO_CLUSTER));
        }
        --*item;
        for (int j = *strip; j >= 0 && j < int(strips.count); j -= 2) {
            const double at = strips[uint32_t(j)].start + strips[uint32_t(j)].width;
            if (at < expected - kResumeWindow * g) break;
            if (at <= expected + kResumeWindow * g) {
                *strip = j;
                return true;
            }
        }
    }
    return false;
}

bool CPDF417DecoderMicro::VoteRows(unsigned char* vote, int left, int right, int columns) {
    if (left < 1 || left > MICROPDF417_RAP_COUNT || right < 1 || right > MICROPDF417_RAP_COUNT) return false;
    // The distance runs on across the wrap from 52 to 1; one below (51) counts as 1.
    int d = (right - left) % MICROPDF417_RAP_COUNT;
    // C++ remainders take the sign of the dividend: left 50 and right 6 give -44, raised to 8, and
    // with one column the vote is 28 rows.
    if (d < 0) d += MICROPDF417_RAP_COUNT;
    if (d == MICROPDF417_RAP_COUNT - 1) d = 1;
    bool found = false;
    for (const ROWVOTE& v : kRowVotes) {
        if (columns < v.columnsFrom || columns > v.columnsTo) continue;
        if (d < v.dFrom || d > v.dTo || left < v.lo || left > v.hi) continue;
        *vote = v.rows;
        found = true;
    }
    return found;
}

void CPDF417DecoderMicro::DecideRowsByVotes(SYMBOLDESCR* d) {
    unsigned counts[kMaxRowVote + 1] = {0};
    unsigned total = 0;
    for (unsigned char v : votes) {
        if (v > kMaxRowVote) continue;
        ++counts[v];
        ++total;
    }
    int best = 0;
    for (int v = 1; v <= kMaxRowVote; ++v)
        if (counts[v] > counts[best]) best = v;
    // At least five votes and more than half of them are needed: 5 of 8 or 5 of 9 decide, 4 of 8
    // leave rows as it was.
    if (counts[best] > 4 && 2 * counts[best] > total) d->rows = static_cast<unsigned char>(best);
}
