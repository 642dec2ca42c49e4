// Test helpers for the QR codeword stages: QR Code module matrices rendered by libzint,
// and a QR decoder loaded with such a matrix as the sampling stage would leave it.
#pragma once

#include <zint.h>

#include <cstring>
#include <string>
#include <vector>

#include "QRCodeDecoder.h"
#include "QRTables.h"
#include "FamilyRig.h"
#include "ZintModules.h"
#include "fuzz/QrStages.h"

namespace qrtest {

struct Matrix {
    int size = 0;
    std::vector<unsigned char> modules;  // row by row, 1 = dark
    int version = 0;
    int error = 0;                       // libzint's return value
    unsigned char at(int column, int row) const { return modules[static_cast<size_t>(row * size + column)]; }
};

struct RenderOptions {
    int symbology = BARCODE_QRCODE;
    int level = 0;        // 1-4 = L, M, Q, H; 0 = libzint's choice
    int version = 0;      // 0 = smallest that fits
    int mask = -1;        // 0-7; -1 = libzint's choice
    int inputMode = DATA_MODE;
    int eci = 0;
    int structIndex = 0;  // structured append position (1-based) and count
    int structCount = 0;
    bool fullMultibyte = false;
};

// Renders data with libzint and returns its module matrix (size 0 on failure).
inline Matrix Render(const std::string& data, const RenderOptions& o) {
    Matrix m;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = o.symbology;
    s->input_mode = o.inputMode;
    s->eci = o.eci;
    if (o.level > 0) s->option_1 = o.level;
    if (o.version > 0) s->option_2 = o.version;
    // libzint 2.11 takes the mask as (mask + 1) << 8 in option_3, beside the multibyte flag.
    s->option_3 = (o.fullMultibyte ? ZINT_FULL_MULTIBYTE : 0) | (o.mask >= 0 ? (o.mask + 1) << 8 : 0);
    if (o.structCount > 0) {
        s->structapp.index = o.structIndex;
        s->structapp.count = o.structCount;
    }
    m.error = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    if (m.error < ZINT_ERROR && s->rows == s->width) {
        m.size = s->width;
        m.modules = qvtest::ZintModules(s);
        m.version = o.symbology == BARCODE_QRCODE ? (m.size - 17) / 4 : 41 + (m.size - 11) / 2;
    }
    ZBarcode_Delete(s);
    return m;
}

// The version's parameters, as the driver loads them.
inline void CopyParams(CQRCodeDecoder& d, int version) {
    d.version = static_cast<unsigned char>(version);
    d.LoadVersionParameters();
}

// The sampling grid of a QR Code version as the grid stage leaves it for a symbol whose
// patterns were all found.
inline void SetGrid(CQRCodeDecoder& d, int version) { qrstages::LoadVersion(d, version); }

// The module coordinates of the grid lines of a version, as the grid stage sets them.
inline std::vector<int> GridCoordinates(CQRCodeDecoder& d, int version, int& step) {
    CopyParams(d, version);
    SetGrid(d, version);
    step = d.gridStep;
    std::vector<int> coords;
    for (int k = 0; k < d.gridCount; ++k) coords.push_back(d.GridEntry(k, 0).column);
    return coords;
}

// Loads the decoder as the sampling stage leaves it: parameters of the version, the grid
// coordinates and the module matrix.
inline void Load(CQRCodeDecoder& d, const Matrix& m) {
    CopyParams(d, m.version);
    if (m.version <= QR_MAX_VERSION) SetGrid(d, m.version);
    d.modules.Reserve(static_cast<uint32_t>(m.modules.size()));
    d.modules.count = static_cast<uint32_t>(m.modules.size());
    for (size_t i = 0; i < m.modules.size(); ++i) d.modules[static_cast<uint32_t>(i)] = m.modules[i];
}

inline std::string Message(const CQRCodeDecoder& d) {
    return std::string(reinterpret_cast<const char*>(d.message.begin()), d.message.count);
}

}  // namespace qrtest
