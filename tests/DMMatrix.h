// Test helpers for the Data Matrix codeword stages: symbols rendered by libzint as module
// matrices, their mapping matrices (finder, clock and region borders stripped), and a
// decoder on the family rig loaded with such a matrix as the sampling stage would leave it.
#pragma once

#include <zint.h>

#include <string>
#include <vector>

#include "DataMatrixDecoder.h"
#include "FamilyRig.h"
#include "ZintModules.h"

namespace dmtest {

struct Symbol {
    int format = -1;                     // size-table index; -1 when libzint failed
    int rows = 0;
    int cols = 0;
    std::vector<unsigned char> modules;  // whole symbol row by row, 1 = dark
    int error = 0;                       // libzint's return value
    unsigned char at(int row, int col) const { return modules[size_t(row * cols + col)]; }
};

struct RenderOptions {
    int format = -1;       // size-table index; -1 = libzint's choice (square or rectangle)
    int inputMode = DATA_MODE;
    int eci = 0;
    int structIndex = 0;   // structured append position (1-based) and count
    int structCount = 0;
    int readerInit = 0;
};

// The size-table row of a symbol's dimensions; -1 when none has them.
inline int FormatOf(int rows, int cols) {
    for (int i = 0; i < DM_SIZE_COUNT; ++i)
        if (DM_SIZE_TABLE[i].rows == rows && DM_SIZE_TABLE[i].cols == cols) return i;
    return -1;
}

// Renders data with libzint (sizes 1-30 of option_2 are the table's rows 0-29).
inline Symbol Render(const std::string& data, const RenderOptions& o = RenderOptions()) {
    Symbol m;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_DATAMATRIX;
    s->input_mode = o.inputMode;
    s->eci = o.eci;
    if (o.readerInit) s->output_options |= READER_INIT;
    if (o.format >= 0) s->option_2 = o.format + 1;
    if (o.structCount > 0) {
        s->structapp.index = o.structIndex;
        s->structapp.count = o.structCount;
    }
    m.error = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    if (m.error < ZINT_ERROR) {
        m.rows = s->rows;
        m.cols = s->width;
        m.format = FormatOf(m.rows, m.cols);
        m.modules = qvtest::ZintModules(s);
    }
    ZBarcode_Delete(s);
    return m;
}

// The symbol reflected about its anti-diagonal (lower-left to upper-right), as a
// mirror-imaged symbol looks once its finder is turned to the left and the bottom.
inline Symbol Reflect(const Symbol& in) {
    Symbol m = in;
    m.rows = in.cols;
    m.cols = in.rows;
    for (int i = 0; i < in.rows; ++i)
        for (int j = 0; j < in.cols; ++j) m.modules[size_t((in.cols - 1 - j) * m.cols + (in.rows - 1 - i))] = in.at(i, j);
    return m;
}

// The mapping matrix of a symbol with data regions of h x w modules, each bordered by
// one module of finder and clock.
inline std::vector<unsigned char> Mapping(const Symbol& m, int h, int w) {
    const int mapRows = (m.rows / (h + 2)) * h, mapCols = (m.cols / (w + 2)) * w;
    std::vector<unsigned char> out(size_t(mapRows * mapCols));
    for (int i = 0; i < mapRows; ++i)
        for (int j = 0; j < mapCols; ++j)
            out[size_t(i * mapCols + j)] = m.at((i / h) * (h + 2) + 1 + i % h, (j / w) * (w + 2) + 1 + j % w);
    return out;
}

inline std::vector<unsigned char> Mapping(const Symbol& m) {
    const BD_DM_SIZE& s = DM_SIZE_TABLE[m.format];
    return Mapping(m, s.regionHeight, s.regionWidth);
}

// A Data Matrix decoder on the family rig: its own buffers, settings, image and results.
using Fixture = qvtest::FamilyRig<CDataMatrixDecoder>;

inline void LoadModules(CDataMatrixDecoder& d, const std::vector<unsigned char>& mapping) {
    d.modules.Reserve(uint32_t(mapping.size()));
    d.modules.count = uint32_t(mapping.size());
    for (size_t i = 0; i < mapping.size(); ++i) d.modules[uint32_t(i)] = mapping[i];
}

inline void LoadCodewords(CDataMatrixDecoder& d, const std::vector<unsigned char>& cw) {
    d.codewords.Reserve(uint32_t(cw.size()));
    d.codewords.count = uint32_t(cw.size());
    for (size_t i = 0; i < cw.size(); ++i) d.codewords[uint32_t(i)] = cw[i];
}

inline std::vector<unsigned char> Codewords(const CDataMatrixDecoder& d) {
    return std::vector<unsigned char>(d.codewords.begin(), d.codewords.end());
}

inline std::string Message(const CDataMatrixDecoder& d) {
    return std::string(reinterpret_cast<const char*>(d.message.begin()), d.message.count);
}

inline std::string Text(const CDataMatrixDecoder& d) {
    bdstring text;
    d.BuildText(text);
    return std::string(text.begin(), text.count);
}

// The stages after sampling on a loaded matrix: codewords, correction, data.
inline bool ReadMatrix(CDataMatrixDecoder& d, int format) {
    const BD_DM_SIZE& s = DM_SIZE_TABLE[format];
    d.ModulesToCodewords(d.codewords, s);
    return d.CorrectErrors(d.codewords, s) && d.DecodeData(d.codewords);
}

}  // namespace dmtest
