// Module rows from libzint and their bar and space widths.
#include "WidthList.h"

#include <zint.h>

#include <algorithm>

namespace qvtest {

// Reads row 0 of the matrix only, so a stacked symbol loses its other rows. An empty error marks
// success; after a failure modules stays empty.
ZintSymbol EncodeRow(int zintSymbology, const std::string& data, int option1, int option2, int option3,
                     int inputMode) {
    ZintSymbol out;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        out.error = "ZBarcode_Create failed";
        return out;
    }
    symbol->symbology = zintSymbology;
    symbol->option_1 = option1;
    symbol->option_2 = option2;
    symbol->option_3 = option3;
    symbol->input_mode = inputMode;
    int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    // Warnings lie below ZINT_ERROR and still come with a usable row.
    if (rc >= ZINT_ERROR) {
        out.error = symbol->errtxt;
    } else {
        // zint keeps the module matrix bit-packed, least significant bit first.
        for (int x = 0; x < symbol->width; ++x)
            out.modules.push_back((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1);
    }
    ZBarcode_Delete(symbol);
    return out;
}

// Light modules at both ends are trimmed, so a list that is not empty starts and ends with a bar
// and has an odd length: 0 0 1 1 0 1 0 gives 2, 1, 1. An all-light row gives an empty list.
std::vector<int> RunLengths(const std::vector<uint8_t>& modules) {
    std::vector<int> runs;
    size_t begin = 0, end = modules.size();
    while (begin < end && !modules[begin]) ++begin;
    while (end > begin && !modules[end - 1]) --end;
    for (size_t i = begin; i < end;) {
        size_t j = i;
        while (j < end && modules[j] == modules[i]) ++j;
        runs.push_back(int(j - i));
        i = j;
    }
    return runs;
}

// Other characters, 0 among them, are skipped, so digits can be grouped with spaces and no run has
// width zero.
std::vector<int> RunsFromDigits(const std::string& digits) {
    std::vector<int> runs;
    for (char c : digits)
        if (c >= '1' && c <= '9') runs.push_back(c - '0');
    return runs;
}

namespace {

// A small deterministic generator so that jittered lists repeat from run to run.
struct Lcg {
    uint32_t state;
    explicit Lcg(unsigned seed) : state(seed * 2654435761u + 12345u) {}
    double Next() {  // uniform in [-1, 1)
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones of such a generator, and scales the other 24
        // to [0, 1) before stretching the range.
        return (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
    }
};

}  // namespace

bdvector<STRIPDESCR> ToStrips(const std::vector<int>& runs, const WidthOptions& options) {
    std::vector<int> all(options.before);
    size_t symbolBegin = all.size();
    if (options.reversed)
        all.insert(all.end(), runs.rbegin(), runs.rend());
    else
        all.insert(all.end(), runs.begin(), runs.end());
    all.insert(all.end(), options.after.begin(), options.after.end());

    // Edge positions in pixels; the symbol's first bar keeps the even/odd role that its
    // place in the list gives it, and growth widens the symbol's bars.
    std::vector<double> edges(all.size() + 1);
    edges[0] = 10.0;
    for (size_t i = 0; i < all.size(); ++i) edges[i + 1] = edges[i] + all[i] * options.moduleWidth;
    for (size_t i = 0; i < all.size(); ++i) {
        // Ahead of the symbol the unsigned difference wraps around, but its parity stays right: i
        // = 0 with symbolBegin = 3 counts as a space. The extra strips therefore take part in bar
        // growth too.
        bool bar = ((i - symbolBegin) % 2) == 0;
        if (bar && options.barGrowth != 0) {
            // Neighbours share an edge, so the spaces shrink by what the bars gain: at 3 pixels
            // per module, a growth of 1 makes single bars 4 and inner single spaces 2 pixels wide.
            edges[i] -= options.barGrowth / 2;
            edges[i + 1] += options.barGrowth / 2;
        }
    }
    if (options.jitter > 0) {
        Lcg random(options.seed);
        // Each shared edge moves once, so errors do not add up along the row.
        for (double& e : edges) e += random.Next() * options.jitter;
    }
    bdvector<STRIPDESCR> strips;
    for (size_t i = 0; i < all.size(); ++i) {
        STRIPDESCR s;
        s.start = edges[i];
        // Growth or jitter can push edges past each other; the floor keeps every width positive.
        s.width = std::max(0.25, edges[i + 1] - edges[i]);
        strips.Add(s);
    }
    return strips;
}

bdvector<STRIPDESCR> SymbolStrips(int zintSymbology, const std::string& data, const WidthOptions& options,
                                  int option1, int option2) {
    ZintSymbol symbol = EncodeRow(zintSymbology, data, option1, option2);
    if (!symbol.error.empty()) return bdvector<STRIPDESCR>();
    return ToStrips(RunLengths(symbol.modules), options);
}

}  // namespace qvtest
