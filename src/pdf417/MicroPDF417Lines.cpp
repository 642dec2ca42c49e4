// CPDF417DecoderMicro: reading lines across a symbol (not built yet: reads no line) and
// the row-count votes of the lines.
#include "MicroPDF417Decoder.h"

namespace {

// One vote rule: a line whose right number is d after its left number (modulo 52) and
// whose left number lies in lo..hi votes for rows.
struct ROWVOTE {
    unsigned char columnsFrom, columnsTo;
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

const int kMaxRowVote = 44;

}  // namespace

bool CPDF417DecoderMicro::ReadLines(bdvector<CODEWORDLINEDESCR>* lines, BD_POINT, BD_POINT, SYMBOLDESCR*, double) {
    lines->count = 0;
    return false;
}

bool CPDF417DecoderMicro::VoteRows(unsigned char* vote, int left, int right, int columns) {
    if (left < 1 || left > MICROPDF417_RAP_COUNT || right < 1 || right > MICROPDF417_RAP_COUNT) return false;
    // The distance runs on across the wrap from 52 to 1; one below (51) counts as 1.
    int d = (right - left) % MICROPDF417_RAP_COUNT;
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
    if (counts[best] > 4 && 2 * counts[best] > total) d->rows = static_cast<unsigned char>(best);
}
