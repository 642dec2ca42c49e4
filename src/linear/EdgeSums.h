// Edge-sum recognition of symbologies whose symbols are six elements wide (Code 128,
// Code 93): the rows derived at compile time from a pattern table, the reading of six
// widths, their quantised edge sums, the exact and the nearest row, and the bar test.
#pragma once

#include <cstdint>

#include "Containers.h"
#include "ScanRecords.h"

// One pattern's six element widths in modules (bar first), its edge sums e1..e4 (the sums
// of adjacent elements) and its bar module count.
struct EdgeSumRow {
    int e[4];
    int bars;
    int widths[6];
};

template <int N>
struct EdgeSumTable {
    EdgeSumRow rows[N];
};

// Rows of a table of six-digit width patterns, computed at compile time.
template <int N>
constexpr EdgeSumTable<N> MakeEdgeSumTable(const char (&patterns)[N][7]) {
    EdgeSumTable<N> table{};
    for (int v = 0; v < N; ++v) {
        EdgeSumRow& row = table.rows[v];
        for (int k = 0; k < 6; ++k) row.widths[k] = patterns[v][k] - '0';
        for (int k = 0; k < 4; ++k) row.e[k] = row.widths[k] + row.widths[k + 1];
        row.bars = row.widths[0] + row.widths[2] + row.widths[4];
    }
    return table;
}

// The six strip widths from pos, in strip order (forward) or from the strip of highest
// index; total gets their sum. False when fewer than six strips remain or the sum is not
// positive.
bool ReadSixWidths(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, double* w, double& total);

// Quantises the four edge sums of w into 2..7 modules against limits[k] = (k + 1.5) x unit
// (filled here). False when a sum lies below 1.5 or at or above 7.5 modules.
bool QuantiseEdgeSums(const double* w, double unit, double* limits, int* sums);

// The first of n rows whose edge sums equal sums, or -1.
int FindEdgeSumRow(const EdgeSumRow* rows, int n, const int* sums);

// The row nearest to the widths among those whose edge sums differ from sums by at most
// maxOffset modules in all: the only such row, else the one of least width error when that
// error is within 2.3 units, else -1. With barFilter, rows that fail BarTest are counted
// as candidates but never chosen as the least-error row.
int NearestEdgeSumRow(const EdgeSumRow* rows, int n, const double* w, double unit, const int* sums, int maxOffset,
                      bool barFilter, double bars);

// The bar widths' sum lies within 1.75 units of the row's bar module count.
inline bool BarTest(double bars, int modules, double unit) {
    return bars > (modules - 1.75) * unit && bars < (modules + 1.75) * unit;
}
