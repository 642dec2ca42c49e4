// CPDF417DecoderMicro: one symbol from a pair of RAPs: the variant (rows) from the RAP
// numbers of its lines, the row of every line, the codeword matrix, the error-correction
// count, and the decoding and result through the owner's codeword-stream stages.
#include "MicroPDF417Decoder.h"

#include "PDF417Tables.h"

#include <utility>

namespace {

// Variant tables by column count, rows of {rows, left RAP number of the top row, of the
// bottom row, right RAP number of the top row, of the bottom row}, ended by a zero row.
const unsigned char kVariants1[][5] = {{11, 1, 11, 9, 19},   {14, 8, 21, 8, 21},  {17, 36, 52, 36, 52},
                                       {20, 19, 38, 19, 38}, {24, 9, 32, 17, 40}, {28, 25, 52, 33, 8},
                                       {0, 0, 0, 0, 0}};
const unsigned char kVariants2[][5] = {{8, 1, 8, 1, 8},      {11, 1, 11, 9, 19},  {14, 8, 21, 8, 21},
                                       {17, 36, 52, 36, 52}, {20, 19, 38, 19, 38}, {23, 9, 31, 17, 39},
                                       {26, 27, 52, 35, 8},  {0, 0, 0, 0, 0}};
const unsigned char kVariants3[][5] = {{6, 1, 6, 1, 6},      {8, 7, 14, 7, 14},   {10, 15, 24, 15, 24},
                                       {12, 25, 36, 25, 36}, {15, 37, 51, 37, 51}, {20, 1, 20, 33, 52},
                                       {26, 1, 26, 17, 42},  {32, 21, 52, 37, 16}, {38, 15, 52, 47, 32},
                                       {44, 1, 44, 49, 40},  {0, 0, 0, 0, 0}};
const unsigned char kVariants4[][5] = {{6, 1, 6, 1, 6},      {8, 7, 14, 7, 14},   {10, 15, 24, 15, 24},
                                       {12, 25, 36, 25, 36}, {15, 37, 51, 37, 51}, {20, 1, 20, 33, 52},
                                       {26, 1, 26, 17, 42},  {32, 21, 52, 37, 16}, {38, 15, 52, 47, 32},
                                       {44, 1, 44, 49, 40},  {4, 47, 50, 43, 46},  {0, 0, 0, 0, 0}};

const unsigned char (*const kVariantTables[4])[5] = {kVariants1, kVariants2, kVariants3, kVariants4};

// The variant table of a column count 1..4 (any other count takes the 1-column table).
const unsigned char kVariantTableIndex[4] = {1, 2, 3, 4};

enum : int { VAR_ROWS, VAR_LEFT_TOP, VAR_LEFT_BOTTOM, VAR_RIGHT_TOP, VAR_RIGHT_BOTTOM };

const unsigned char (*VariantTable(int columns))[5] {
    const int index = columns >= 1 && columns <= 4 ? kVariantTableIndex[columns - 1] : 1;
    return kVariantTables[index - 1];
}

// Error-correction codewords by column count: {rows, count}, ended by a zero row.
const unsigned char kEcCounts1[][2] = {{11, 7}, {14, 7}, {17, 7}, {20, 8}, {24, 8}, {28, 8}, {0, 0}};
const unsigned char kEcCounts2[][2] = {{8, 8}, {11, 9}, {14, 9}, {17, 10}, {20, 11}, {23, 13}, {26, 15}, {0, 0}};
const unsigned char kEcCounts3[][2] = {{6, 12},  {8, 14},  {10, 16}, {12, 18}, {15, 21},
                                       {20, 26}, {26, 32}, {32, 38}, {38, 44}, {44, 50}, {0, 0}};
const unsigned char kEcCounts4[][2] = {{4, 8},   {6, 12},  {8, 14},  {10, 16}, {12, 18}, {15, 21},
                                       {20, 26}, {26, 32}, {32, 38}, {38, 44}, {44, 50}, {0, 0}};
const unsigned char (*const kEcCounts[4])[2] = {kEcCounts1, kEcCounts2, kEcCounts3, kEcCounts4};

int Mod52(int v) {
    const int r = v % MICROPDF417_RAP_COUNT;
    return r < 0 ? r + MICROPDF417_RAP_COUNT : r;
}

bool IsRapEntry(const CODEWORDDESCR& e) { return e.cluster == MICROPDF417_RAP_ENTRY; }

// The RAP number of a line's left RAP (its first entry) or right RAP (its last entry, on
// a line of columns + 2 entries); -1 when that entry is not a RAP.
int LeftRapOf(const CODEWORDLINEDESCR& line) {
    return line.codewords.count && IsRapEntry(line.codewords[0]) ? line.codewords[0].codeword : -1;
}
int RightRapOf(const CODEWORDLINEDESCR& line, int columns) {
    const uint32_t n = line.codewords.count;
    if (int(n) != columns + 2 || !IsRapEntry(line.codewords[n - 1])) return -1;
    return line.codewords[n - 1].codeword;
}

// Walks the RAP numbers of the lines (from the first line, or backward from the last) and
// takes the first number that the following lines continue by one row: the chain may
// repeat a number (two lines in one row) and skip one misread number.
template <typename RapOf>
bool FindChainStart(int* number, const bdvector<CODEWORDLINEDESCR>& lines, bool fromTop, RapOf rapOf) {
    const int n = int(lines.count);
    const int step = fromTop ? 1 : -1;
    const int dir = fromTop ? 1 : -1;     // the next row's number
    auto within = [&](int i) { return fromTop ? i <= 6 : i >= n - 7; };
    int candidate = -1, chain = 0;
    for (int i = fromTop ? 0 : n - 1; i >= 0 && i < n; i += step) {
        const int v = rapOf(lines[uint32_t(i)]);
        if (v < 0) continue;
        if (candidate < 0) {
            if (!within(i)) return false;
            candidate = chain = v;
            continue;
        }
        if (v == chain || v == chain + dir) {
            chain = v;
            if (v == candidate + dir) {
                *number = candidate;
                return true;
            }
            continue;
        }
        // A break is passed over when the next RAP line continues the chain.
        int next = -1;
        for (int k = i + step; k >= 0 && k < n && next < 0; k += step) next = rapOf(lines[uint32_t(k)]);
        if (next >= 0 && (next == chain || next == chain + dir)) continue;
        if (!within(i)) return false;
        candidate = chain = v;
    }
    return false;
}

// Reverses the order of the lines, exchanging their codeword storage.
void ReverseLines(bdvector<CODEWORDLINEDESCR>* lines) {
    for (uint32_t i = 0, j = lines->count; i + 1 < j; ++i, --j) {
        CODEWORDLINEDESCR& a = (*lines)[i];
        CODEWORDLINEDESCR& b = (*lines)[j - 1];
        std::swap(a.index, b.index);
        std::swap(a.fromStart, b.fromStart);
        std::swap(a.codewords.data, b.codewords.data);
        std::swap(a.codewords.capacity, b.codewords.capacity);
        std::swap(a.codewords.count, b.codewords.count);
    }
}

int MatchVariant(int top, int bottom, int columns, int topField, int bottomField) {
    for (const unsigned char(*v)[5] = VariantTable(columns); (*v)[VAR_ROWS]; ++v) {
        const int t = (*v)[topField], b = (*v)[bottomField];
        if (t <= top && top <= t + 2 && b - 2 <= bottom && bottom <= b) return (*v)[VAR_ROWS];
    }
    return 0;
}

}  // namespace

void CPDF417DecoderMicro::DecodeSymbol(const RAP_COMP_PAIR& pair) {
    currentPair = &pair;
    const RAP_DESCR a = raps[pair.first];
    const RAP_DESCR c = raps[pair.second];
    symbol = SYMBOLDESCR();
    symbol.columns = pair.columnCount;
    symbol.polarity = a.polarity;
    symbol.width = PDF417_CODEWORD_MODULES * a.module;
    votes.count = 0;
    votes.ReserveKeep(2);

    // The row from the left RAP's first edge along its reading direction to the right
    // RAP's last edge line.
    const BD_POINT start = {TruncToInt(a.edgeX), TruncToInt(a.edgeY)};
    LINEGENERALDESCR along;
    along.a = -a.lineB;
    along.b = a.lineA;
    along.c = a.lineB * a.edgeX - a.lineA * a.edgeY;
    LINEGENERALDESCR edge;
    edge.a = c.lineA;
    edge.b = c.lineB;
    edge.c = c.lineC;
    LINEGENERALDESCR atEnd;
    atEnd.ParallelThroughPoint(BD_RPOINT{c.endX, c.endY}, edge);
    BD_RPOINT crossing;
    IntersectGeneralLinesReal(&crossing, along, atEnd);
    const BD_POINT end = {TruncToInt(crossing.x), TruncToInt(crossing.y)};

    if (!BuildMatrix(&owner->codewords, start, end, &symbol)) return;
    const int status = owner->CorrectAndDecode(&owner->codewords, &symbol);
    if (status == PDF417_OK) {
        owner->AppendResult(TYPE_PDF417, symbol, true);
        if (owner->settings->maxPdf417Results >= 2) {
            BD_POINT quad[4];
            for (int i = 0; i < 4; ++i) quad[i] = BD_POINT{symbol.corners[i].x, symbol.corners[i].y};
            owner->EraseQuad(quad);
            DisableRapsInside(symbol.corners);
        }
    } else if (owner->settings->typeMask & TYPE_LOCATED_PDF417) {
        owner->AppendResult(TYPE_LOCATED_PDF417, symbol, false);
    }
}

bool CPDF417DecoderMicro::BuildMatrix(bdvector<int>* list, BD_POINT start, BD_POINT end, SYMBOLDESCR* d) {
    if (start.x == end.x && start.y == end.y) return false;
    if (!ReadLines(&owner->rowLines, start, end, d, -1)) return false;
    return MatrixFromLines(list, &owner->rowLines, d);
}

bool CPDF417DecoderMicro::MatrixFromLines(bdvector<int>* list, bdvector<CODEWORDLINEDESCR>* lines, SYMBOLDESCR* d) {
    if (!ChooseVariant(d, *lines)) return false;
    AssignRows(lines, *d);
    d->isMicro = 1;
    // The indicator checks walk the rows downward: lines ordered the other way (a symbol
    // turned by about a right angle) are reversed first.
    if (owner->LinesDescending(*lines, d)) ReverseLines(lines);
    owner->DropIndicatorOutliers(lines, d);
    owner->CleanClusterSequences(lines, d);
    PlaceCodewords(list, *lines, *d);
    SetEcCount(d);
    return true;
}

bool CPDF417DecoderMicro::ChooseVariant(SYMBOLDESCR* d, const bdvector<CODEWORDLINEDESCR>& lines) {
    if (d->rows != PDF417_UNKNOWN) return true;
    DecideRowsByVotes(d);
    if (d->rows != PDF417_UNKNOWN) return true;
    int top = 0, bottom = 0;
    if (FindTopLeftRap(&top, lines)) {
        // A top without a bottom on the left is not looked up from the right.
        if (!FindBottomLeftRap(&bottom, lines)) return false;
        const int rows = MatchVariantLeft(top, bottom, d->columns);
        if (rows) {
            d->rows = static_cast<unsigned char>(rows);
            return true;
        }
    }
    if (!FindTopRightRap(&top, lines, d->columns) || !FindBottomRightRap(&bottom, lines, d->columns)) return false;
    const int rows = MatchVariantRight(top, bottom, d->columns);
    if (!rows) return false;
    d->rows = static_cast<unsigned char>(rows);
    return true;
}

bool CPDF417DecoderMicro::FindTopLeftRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines) {
    return FindChainStart(number, lines, true, LeftRapOf);
}

bool CPDF417DecoderMicro::FindBottomLeftRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines) {
    return FindChainStart(number, lines, false, LeftRapOf);
}

bool CPDF417DecoderMicro::FindTopRightRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines, int columns) {
    return FindChainStart(number, lines, true, [columns](const CODEWORDLINEDESCR& l) { return RightRapOf(l, columns); });
}

bool CPDF417DecoderMicro::FindBottomRightRap(int* number, const bdvector<CODEWORDLINEDESCR>& lines, int columns) {
    return FindChainStart(number, lines, false, [columns](const CODEWORDLINEDESCR& l) { return RightRapOf(l, columns); });
}

int CPDF417DecoderMicro::MatchVariantLeft(int top, int bottom, int columns) {
    return MatchVariant(top, bottom, columns, VAR_LEFT_TOP, VAR_LEFT_BOTTOM);
}

int CPDF417DecoderMicro::MatchVariantRight(int top, int bottom, int columns) {
    return MatchVariant(top, bottom, columns, VAR_RIGHT_TOP, VAR_RIGHT_BOTTOM);
}

const unsigned char* CPDF417DecoderMicro::FindVariant(int rows, int columns) {
    for (const unsigned char(*v)[5] = VariantTable(columns); (*v)[VAR_ROWS]; ++v)
        if ((*v)[VAR_ROWS] == rows) return *v;
    return nullptr;
}

bool CPDF417DecoderMicro::IsLeftRapInVariant(int number, const unsigned char* variant) {
    return number >= 1 && number <= MICROPDF417_RAP_COUNT && RowFromLeftRap(number, variant) < variant[VAR_ROWS];
}

bool CPDF417DecoderMicro::IsRightRapInVariant(int number, const unsigned char* variant) {
    return number >= 1 && number <= MICROPDF417_RAP_COUNT && RowFromRightRap(number, variant) < variant[VAR_ROWS];
}

int CPDF417DecoderMicro::RowFromLeftRap(int number, const unsigned char* variant) {
    return Mod52(number - variant[VAR_LEFT_TOP]);
}

int CPDF417DecoderMicro::RowFromRightRap(int number, const unsigned char* variant) {
    return Mod52(number - variant[VAR_RIGHT_TOP]);
}

// The RAP entry of each line becomes its row (codeword) and the row's cluster; a RAP
// entry outside the variant is marked unread. The variant's own top-row numbers are used
// however the row count was found.
void CPDF417DecoderMicro::AssignRows(bdvector<CODEWORDLINEDESCR>* lines, const SYMBOLDESCR& d) const {
    const unsigned char* variant = FindVariant(d.rows, d.columns);
    for (CODEWORDLINEDESCR& line : *lines) {
        const uint32_t n = line.codewords.count;
        if (n == 0) continue;
        CODEWORDDESCR* entry = nullptr;
        bool inVariant = false;
        int row = 0;
        if (line.fromStart) {
            entry = &line.codewords[0];
            if (!IsRapEntry(*entry)) continue;
            inVariant = variant && IsLeftRapInVariant(entry->codeword, variant);
            if (inVariant) row = RowFromLeftRap(entry->codeword, variant);
        } else {
            entry = &line.codewords[n - 1];
            if (!IsRapEntry(*entry)) continue;
            inVariant = variant && int(n) == d.columns + 2 && IsRightRapInVariant(entry->codeword, variant);
            if (inVariant) row = RowFromRightRap(entry->codeword, variant);
        }
        if (!inVariant) {
            entry->cluster = PDF417_NO_CLUSTER;
            continue;
        }
        entry->codeword = static_cast<uint16_t>(row);
        entry->cluster = static_cast<unsigned char>((variant[VAR_LEFT_TOP] - 1 + row) % 3);
    }
}

// Every line with a placed RAP entry votes its codewords into the cells of its row,
// walking away from the RAP and following the row on each cluster change; the votes keep
// the line's position in the list.
void CPDF417DecoderMicro::PlaceCodewords(bdvector<int>* list, const bdvector<CODEWORDLINEDESCR>& lines,
                                         const SYMBOLDESCR& d) {
    const int rows = d.rows, columns = d.columns;
    const uint32_t cells = uint32_t(rows) * uint32_t(columns);
    list->count = 0;
    list->Reserve(cells);
    for (uint32_t i = 0; i < cells; ++i) list->Add(PDF417_ERASURE);
    if (cellVotes.count < cells) cellVotes.ReserveKeep(cells);
    for (uint32_t i = cellVotes.count; i < cells; ++i) cellVotes.Add(bdvector<CODEWORDINMATRIX>());
    for (uint32_t i = 0; i < cells; ++i) cellVotes[i].count = 0;

    for (uint32_t position = 0; position < lines.count; ++position) {
        const CODEWORDLINEDESCR& line = lines[position];
        const int n = int(line.codewords.count);
        int first, last, dir;
        const CODEWORDDESCR* rap;
        if (line.fromStart) {
            if (n == 0) continue;
            rap = &line.codewords[0];
            first = 1;
            last = n - 1 < columns ? n - 1 : columns;
            dir = 1;
        } else {
            if (n != columns + 2) continue;
            rap = &line.codewords[uint32_t(n - 1)];
            first = columns;
            last = 1;
            dir = -1;
        }
        if (rap->cluster > 2 || rap->codeword >= rows) continue;
        int row = rap->codeword;
        int cluster = rap->cluster;
        for (int j = first; dir > 0 ? j <= last : j >= last; j += dir) {
            const CODEWORDDESCR& e = line.codewords[uint32_t(j)];
            if (e.cluster > 2) continue;  // unread, or the other RAP
            if (e.cluster != cluster) {
                row += e.cluster == (cluster + 1) % 3 ? 1 : -1;
                cluster = e.cluster;
            }
            if (row < 0 || row >= rows) break;
            CODEWORDINMATRIX v;
            v.codeword = e.codeword;
            v.line = int(position);
            cellVotes[uint32_t(row * columns + j - 1)].Add(v);
        }
    }

    for (uint32_t i = 0; i < cells; ++i) {
        const bdvector<CODEWORDINMATRIX>& cell = cellVotes[i];
        if (cell.count == 0) continue;
        (*list)[i] = cell.count == 1 ? cell[0].codeword : owner->ResolveCell(int(i % uint32_t(columns)), cell, lines, &d);
    }
}

int CPDF417DecoderMicro::EcCount(int rows, int columns) {
    if (columns < 1 || columns > MICROPDF417_MAX_COLUMNS) return 0;
    for (const unsigned char(*e)[2] = kEcCounts[columns - 1]; (*e)[0]; ++e)
        if ((*e)[0] == rows) return (*e)[1];
    return 0;
}

void CPDF417DecoderMicro::SetEcCount(SYMBOLDESCR* d) const {
    d->ecLevel = static_cast<unsigned char>(EcCount(d->rows, d->columns));
}
