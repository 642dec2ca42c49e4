// Width-list test support for the 1D symbology decoders: a symbol's module row as libzint
// encodes it, turned into the bar and space widths a scan line would give (forward,
// reversed, scaled, with ink spread and jitter, with extra strips around it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Containers.h"
#include "ScanRecords.h"

namespace qvtest {

struct ZintSymbol {
    std::vector<uint8_t> modules;  // first row of the symbol, 1 = dark
    std::string error;             // empty on success
};

// Encodes data with a zint symbology (BARCODE_* constant) and returns its first module row.
ZintSymbol EncodeRow(int zintSymbology, const std::string& data, int option1 = -1, int option2 = 0,
                     int option3 = 0, int inputMode = 0);

// Run lengths of a module row, from its first dark module to its last (bar first).
std::vector<int> RunLengths(const std::vector<uint8_t>& modules);

struct WidthOptions {
    double moduleWidth = 3.0;  // pixels per module
    double barGrowth = 0.0;    // pixels added to every bar and taken from every space
    double jitter = 0.0;       // each edge moves by up to this many pixels, uniformly
    unsigned seed = 1;         // jitter sequence
    bool reversed = false;     // the runs in reverse order (the symbol scanned from its end)
    // Extra strips ahead of and after the symbol, in modules. A leading list of odd length
    // puts the symbol's bars at odd indexes.
    std::vector<int> before;
    std::vector<int> after;
};

// Bar and space widths of the runs as a scan line would give them.
bdvector<STRIPDESCR> ToStrips(const std::vector<int>& runs, const WidthOptions& options = WidthOptions());

// Shortcut: encode, take the runs, make the strips. An encoding error leaves the list empty.
bdvector<STRIPDESCR> SymbolStrips(int zintSymbology, const std::string& data,
                                  const WidthOptions& options = WidthOptions(), int option1 = -1, int option2 = 0);

// Runs given as a string of digits, e.g. "211214" (widths 1-9 in modules).
std::vector<int> RunsFromDigits(const std::string& digits);

}  // namespace qvtest
