// Shared setup of the 1D symbology decoder tests: one Decode call and what it gave, the
// runs of a libzint symbol, wide elements of three modules and pseudo-random run lists.
// Header only: it reports through GoogleTest, which the test programs link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Settings.h"
#include "SymbologyDecoder.h"
#include "WidthList.h"

namespace qvtest {

// What one Decode call of a symbology decoder gave; text, message and direction are set
// only when it read a symbol (rc 0).
struct SymbolRead {
    int rc = -1;
    std::string text;
    std::string message;
    uint32_t first = 0, last = 0;
    int direction = -1;
};

// Runs the decoder on the strips with the settings and the caller's thresholds.
inline SymbolRead ReadStrips(CSymbologyDecoderBase& decoder, const bdvector<STRIPDESCR>& strips,
                             DECODESETTINGS settings = DECODESETTINGS(), bool everyOffset = false,
                             double barThreshold = 0, double spaceThreshold = 0) {
    decoder.settings = &settings;
    SymbolRead r;
    r.rc = decoder.Decode(strips, r.first, r.last, everyOffset, barThreshold, spaceThreshold);
    if (r.rc == 0) {
        r.text.assign(decoder.text.begin(), decoder.text.end());
        r.message.assign(decoder.message.begin(), decoder.message.end());
        r.direction = decoder.direction;
    }
    decoder.settings = nullptr;  // the settings live only for this call
    return r;
}

// Run lengths of the libzint symbol (BARCODE_* constant); an encoding error fails the test.
inline std::vector<int> ZintRuns(int zintType, const std::string& data, int option2 = 0) {
    ZintSymbol s = EncodeRow(zintType, data, -1, option2);
    EXPECT_TRUE(s.error.empty()) << data << ": " << s.error;
    return RunLengths(s.modules);
}

// The same symbol with wide elements of three modules (libzint draws two).
inline std::vector<int> WideToThree(std::vector<int> runs) {
    for (int& r : runs)
        if (r == 2) r = 3;
    return runs;
}

// count runs width(r) of the pseudo-random values r drawn from the seed.
template <typename Width>
std::vector<int> RandomRunsBy(unsigned seed, int count, Width width) {
    std::vector<int> runs;
    unsigned x = seed;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        runs.push_back(width(x >> 16));
    }
    return runs;
}

// count pseudo-random runs from the seed: 1 to maxWidth modules each.
inline std::vector<int> RandomRuns(unsigned seed, int count, int maxWidth) {
    return RandomRunsBy(seed, count, [maxWidth](unsigned r) { return 1 + int(r % unsigned(maxWidth)); });
}

// count pseudo-random runs from the seed of two widths: wide about one in three, else 1.
inline std::vector<int> RandomTwoWidthRuns(unsigned seed, int count, int wide) {
    return RandomRunsBy(seed, count, [wide](unsigned r) { return r % 3 == 0 ? wide : 1; });
}

}  // namespace qvtest
