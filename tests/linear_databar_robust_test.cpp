// The DataBar decoders and the row combination on arbitrary input: random width lists
// (some cut from real symbols), malformed row records and degenerate row outlines never
// crash, hang or read outside their buffers (run under the sanitizers).
#include <gtest/gtest.h>
#include <zint.h>

#include <cstdint>
#include <random>
#include <vector>

#include "DataBarExpanded.h"
#include "DataBarLimited.h"
#include "Settings.h"
#include "WidthList.h"

using namespace qvtest;

// Runs the DataBar decoders and the stacked row code on thousands of generated inputs and checks
// only that results stay within bounds, never what was read. The first test passes each width list
// to five decoder objects that live through all trials, so state left by one input meets the next.
// The second fills row records with random bytes and corners, then combines them and compares them
// in pairs. Fixed seeds make a failing trial repeatable.
TEST(DataBarRobust, RandomAndCutWidthListsNeverCrash) {
    DECODESETTINGS settings;
    CDecodeDataBarOmni omni;
    CDecodeDataBarStacked stacked;
    CDecodeDataBarLim lim;
    CDecodeDataBarExp exp;
    CDecodeDataBarExpStacked expStacked;
    CSymbologyDecoderBase* decoders[] = {&omni, &stacked, &lim, &exp, &expStacked};
    for (CSymbologyDecoderBase* d : decoders) d->settings = &settings;

    std::vector<std::vector<int>> sources;
    sources.push_back(RunLengths(EncodeRow(BARCODE_DBAR_OMN, "0001234567890").modules));
    sources.push_back(RunLengths(EncodeRow(BARCODE_DBAR_LTD, "0001234567890").modules));
    sources.push_back(
        RunLengths(EncodeRow(BARCODE_DBAR_EXP, "[01]00012345678905[10]ABC123[21]XYZ", -1, 0, 0, GS1_MODE).modules));

    std::mt19937 rng(7);
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<int> runs;
        // Kinds 0 to 2 pick the source of that index, and kind 3 builds a list of pure noise.
        const int kind = trial % 4;
        if (kind < 3) {
            // A piece of a real symbol, with some widths changed.
            const std::vector<int>& src = sources[size_t(kind)];
            // The end may equal the start or the size, so a piece can be empty or reach the
            // symbol's end. With 46 widths and a = 40, b lies between 40 and 46.
            const size_t a = rng() % src.size(), b = a + rng() % (src.size() - a + 1);
            runs.assign(src.begin() + long(a), src.begin() + long(b));
            for (int& r : runs)
                if (rng() % 8 == 0) r = 1 + int(rng() % 9);
        } else {
            const size_t n = rng() % 120;
            for (size_t k = 0; k < n; ++k) runs.push_back(1 + int(rng() % 9));
        }
        WidthOptions o;
        o.moduleWidth = 0.5 + (rng() % 50) / 10.0;
        o.jitter = (rng() % 10) / 10.0;
        o.seed = unsigned(trial);
        bdvector<STRIPDESCR> strips = ToStrips(runs, o);
        // Widths become -1, 0, 0 and so on. As 97 and 4 share no factor, all four kinds get such
        // lists.
        if (trial % 97 == 0)
            for (uint32_t k = 0; k < strips.count; ++k) strips[k].width = (k % 3) ? 0 : -1;
        for (CSymbologyDecoderBase* d : decoders) {
            uint32_t first = 0, last = 0;
            const int rc = d->Decode(strips, first, last, trial % 2 == 0, 0, 0);
            if (rc == 0) {
                // Both ends are inclusive indexes, so a success on an empty list fails the check
                // against the count.
                EXPECT_LE(first, last);
                EXPECT_LT(last, strips.count);
            }
        }
    }
}

TEST(DataBarRobust, MalformedRowRecordsAndOutlines) {
    DECODESETTINGS settings;
    CDecodeDataBarExpStacked d;
    d.settings = &settings;
    std::mt19937 rng(3);
    for (int trial = 0; trial < 3000; ++trial) {
        bdvector<DECODERESULT> rows;
        const int count = 1 + int(rng() % 6);
        for (int r = 0; r < count; ++r) {
            DECODERESULT row;
            row.type = 0x8000;
            const uint32_t bytes = rng() % 60;
            for (uint32_t k = 0; k < bytes; ++k) row.data.Add(static_cast<unsigned char>(rng() % (k < 8 ? 12 : 256)));
            if (bytes >= 4 && trial % 2) row.data[0] = static_cast<unsigned char>(1 + rng() % 3);
            for (int c = 0; c < 4; ++c) {
                // Degenerate outlines too: repeated corners, far coordinates.
                const int spread = trial % 5 == 0 ? 0 : 400;
                // A spread of 0 puts all corners at (100, 100) and must skip the modulo, which
                // would divide by zero.
                row.points[c].x = spread ? int(rng() % unsigned(spread)) : 100;
                row.points[c].y = spread ? int(rng() % unsigned(spread)) : 100;
                // Two such coordinates add up to 4000000000, beyond a 32-bit int, so sums formed
                // in int would overflow.
                if (trial % 13 == 0) row.points[c].x = 2000000000;
            }
            d.AddRow(&rows, row);
        }
        bdvector<DECODERESULT> results;
        d.CombineRows(&results, &rows);
        EXPECT_LE(results.count, 1u);
        // Ordered pairs matter because RowsAdjoin depends on which row comes first; a row is also
        // compared with itself.
        for (uint32_t a = 0; a < rows.count; ++a)
            for (uint32_t b = 0; b < rows.count; ++b) {
                double dist;
                CDecodeDataBar::RowsAdjoin(&dist, rows[a], rows[b], trial % 2 == 0);
            }
    }
}
