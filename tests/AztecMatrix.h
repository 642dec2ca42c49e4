// Test helpers for the Aztec stages after sampling: Aztec module matrices rendered by
// libzint, an Aztec decoder loaded with such a matrix as the sampling stage leaves it,
// and the layer and mode-message bits read from a matrix by the symbol's geometry.
#pragma once

#include <zint.h>

#include <string>
#include <vector>

#include "AztecCodeDecoder.h"
#include "FamilyRig.h"
#include "ZintModules.h"

namespace aztest {

struct Matrix {
    int size = 0;
    std::vector<unsigned char> modules;  // row by row, 1 = dark
    bool compact = false;
    int layers = 0;
    int error = 0;                       // libzint's return value
    unsigned char at(int column, int row) const { return modules[static_cast<size_t>(row * size + column)]; }
};

struct RenderOptions {
    int version = 0;      // libzint's size: 1-4 compact 1-4 layers, 5-36 full-range 1-32 layers;
                          // 0 = the smallest that fits at the level
    int level = 0;        // 1-4 = 10%, 23%, 36%, 50% check words at least; 0 = libzint's
                          // choice (ignored with a version)
    int inputMode = DATA_MODE;
    int eci = 0;
    int structIndex = 0;  // structured append position (1-based) and count
    int structCount = 0;
};

// True when the ring 5 modules around the centre is all light: the bullseye of a
// full-range symbol (a compact one has its orientation marks there).
inline bool HasFullRangeBullseye(const Matrix& m) {
    const int k = m.size / 2;
    for (int t = -5; t <= 5; ++t)
        if (m.at(k + t, k - 5) || m.at(k + t, k + 5) || m.at(k - 5, k + t) || m.at(k + 5, k + t)) return false;
    return true;
}

// The layer count of a full-range symbol of the given size, by the decoder's own matrix
// geometry; 0 when no layer count has that size.
inline int FullRangeLayersOfSize(int size) {
    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    for (int l = 1; l <= 32; ++l) {
        rig.dec.layers = static_cast<unsigned char>(l);
        rig.dec.SetMatrixGeometry();
        if (rig.dec.matrixSize == size) return l;
    }
    return 0;
}

// Renders data with libzint (size 0 on failure).
inline Matrix Render(const std::string& data, const RenderOptions& o) {
    Matrix m;
    if (o.version < 0 || o.version > 36) return m;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_AZTEC;
    s->input_mode = o.inputMode;
    s->eci = o.eci;
    if (o.level > 0) s->option_1 = o.level;
    if (o.version > 0) s->option_2 = o.version;
    if (o.structCount > 0) {
        s->structapp.index = o.structIndex;
        s->structapp.count = o.structCount;
    }
    m.error = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    if (m.error < ZINT_ERROR && s->rows == s->width) {
        m.size = s->width;
        m.modules = qvtest::ZintModules(s);
        if (o.version > 0) {
            m.compact = o.version <= 4;
            m.layers = m.compact ? o.version : o.version - 4;
        } else {
            m.compact = !HasFullRangeBullseye(m);
            m.layers = m.compact ? (m.size - 11) / 4 : FullRangeLayersOfSize(m.size);
        }
    }
    ZBarcode_Delete(s);
    return m;
}

// The module of an upright matrix under core-square coordinates (x, y): 1 = dark.
inline int CoreModule(const Matrix& m, double x, double y) {
    const int offset = m.size / 2 - (m.compact ? 3 : 5);
    const int column = static_cast<int>(x + 100) - 100 + offset;
    const int row = static_cast<int>(y + 100) - 100 + offset;
    if (column < 0 || row < 0 || column >= m.size || row >= m.size) return 0;
    return m.at(column, row);
}

// The mode message read clockwise from the matrix: 28 bits compact, 40 full-range.
inline void ReadModeBits(const Matrix& m, CBitArray& bits) {
    const double near = -1.5;
    const double far = m.compact ? 8.5 : 12.5;
    const int side = m.compact ? 7 : 11;
    auto take = [&](int t) { return m.compact || t != 5; };  // full-range skips the centre line
    for (int t = 0; t < side; ++t)
        if (take(t)) bits.AppendBits(static_cast<unsigned char>(CoreModule(m, t + 0.5, near)), 1);
    for (int t = 0; t < side; ++t)
        if (take(t)) bits.AppendBits(static_cast<unsigned char>(CoreModule(m, far, t + 0.5)), 1);
    for (int t = side - 1; t >= 0; --t)
        if (take(t)) bits.AppendBits(static_cast<unsigned char>(CoreModule(m, t + 0.5, far)), 1);
    for (int t = side - 1; t >= 0; --t)
        if (take(t)) bits.AppendBits(static_cast<unsigned char>(CoreModule(m, near, t + 0.5)), 1);
}

// The data layers read by the symbol geometry (innermost layer first, arms clockwise,
// inner module first), for compact symbols and full-range ones up to 4 layers.
inline void ReadLayerBits(const Matrix& m, CBitArray& bits) {
    for (int i = 0; i < m.layers; ++i) {
        const double x0 = -2.0 * (i + 1), y0 = x0;
        const int a = 4 * i + (m.compact ? 11 : 15);
        const int h = a / 2;
        for (int arm = 0; arm < 4; ++arm) {
            for (int t = 0; t <= a + 1; ++t) {
                if (!m.compact && t == h) continue;
                double xi, yi, xo, yo;
                switch (arm) {
                    case 0: xi = xo = x0 + 0.5 + t; yi = y0 - 0.5; yo = y0 - 1.5; break;
                    case 1: yi = yo = y0 + 0.5 + t; xi = x0 + a + 0.5; xo = x0 + a + 1.5; break;
                    case 2: xi = xo = x0 + a - 0.5 - t; yi = y0 + a + 0.5; yo = y0 + a + 1.5; break;
                    default: yi = yo = y0 + a - 0.5 - t; xi = x0 - 0.5; xo = x0 - 1.5; break;
                }
                bits.AppendBits(static_cast<unsigned char>(CoreModule(m, xi, yi)), 1);
                bits.AppendBits(static_cast<unsigned char>(CoreModule(m, xo, yo)), 1);
            }
        }
    }
}

// Puts the matrix into the decoder's module matrix with its non-data modules marked, as
// the sampling of a full-range symbol leaves it, and sets the matrix geometry.
inline void LoadModuleMatrix(CAztecCodeDecoder& d, const Matrix& m) {
    d.compact = 0;
    d.layers = static_cast<unsigned char>(m.layers);
    d.SetMatrixGeometry();
    const uint32_t n = static_cast<uint32_t>(m.size * m.size);
    d.moduleMatrix->Reserve(n);
    d.moduleMatrix->count = n;
    for (uint32_t i = 0; i < n; ++i) d.moduleMatrix->data[i] = m.modules[i];
    d.MarkNonDataModules();
}

// The mode message and the layer bits of a rendered symbol in reading order, read as the
// decoder would: compact symbols by their geometry, full-range ones through the module
// matrix. False when the mode message or the matrix walk fails.
inline bool ReadSymbol(CAztecCodeDecoder& d, const Matrix& m, CBitArray& layerBits) {
    d.compact = m.compact ? 1 : 0;
    CBitArray mode;
    ReadModeBits(m, mode);
    if (!d.DecodeModeMessage(mode)) return false;
    if (m.compact) {
        ReadLayerBits(m, layerBits);
        return true;
    }
    LoadModuleMatrix(d, m);
    return d.ReadMatrixLayers(layerBits);
}

// Decodes a rendered symbol through the stages after sampling into data and text.
inline bool DecodeSymbol(CAztecCodeDecoder& d, const Matrix& m, std::string& data, std::string& text) {
    CBitArray layerBits;
    if (!ReadSymbol(d, m, layerBits)) return false;
    bdvector<unsigned char> bytes;
    if (!d.DecodeLayerBits(layerBits, bytes)) return false;
    data.assign(reinterpret_cast<const char*>(bytes.data), bytes.count);
    bdstring t;
    d.BuildText(t, bytes);
    text.assign(t.data ? t.data : "", t.count);
    return true;
}

// The layer bits with codeword j (of w bits, counted in reading order from the outermost
// layer) changed by XOR with value.
inline void FlipWord(CBitArray& layerBits, int w, uint32_t j, unsigned value) {
    const uint32_t n = layerBits.size / static_cast<uint32_t>(w);
    std::vector<unsigned char> v(layerBits.size);
    for (uint32_t i = 0; i < layerBits.size; ++i) v[i] = static_cast<unsigned char>(layerBits.GetBit(i));
    for (int b = 0; b < w; ++b) {
        if (!((value >> (w - 1 - b)) & 1)) continue;
        const uint32_t reversed = j * static_cast<uint32_t>(w) + static_cast<uint32_t>(b);
        v[n * static_cast<uint32_t>(w) - 1 - reversed] ^= 1;
    }
    layerBits.Clear();
    for (unsigned char bit : v) layerBits.AppendBits(bit, 1);
}

}  // namespace aztest

namespace aztest {

// Systematic Reed-Solomon encoding over GF(2^w) with the roots alpha^1 .. alpha^k, as the
// symbology uses them: the data words followed by their k check words.
inline std::vector<unsigned> EncodeWords(const std::vector<unsigned>& dataWords, int w, int polynomial, int k) {
    const int n = (1 << w) - 1;
    std::vector<int> alog(static_cast<size_t>(n) + 1), log(static_cast<size_t>(n) + 1);
    for (int i = 0, s = 1; i < n; ++i) {
        alog[static_cast<size_t>(i)] = s;
        log[static_cast<size_t>(s)] = i;
        s <<= 1;
        if (s & (1 << w)) s ^= polynomial;
    }
    auto mul = [&](int a, int b) {
        return a == 0 || b == 0 ? 0 : alog[static_cast<size_t>((log[static_cast<size_t>(a)] + log[static_cast<size_t>(b)]) % n)];
    };
    // Generator, highest degree first: g[0] = 1.
    std::vector<int> g(1, 1);
    for (int i = 1; i <= k; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= mul(g[j], alog[static_cast<size_t>(i % n)]);
        }
        g = next;
    }
    std::vector<int> rem(static_cast<size_t>(k), 0);
    for (unsigned d : dataWords) {
        const int factor = static_cast<int>(d) ^ rem[0];
        for (int j = 0; j + 1 < k; ++j) rem[static_cast<size_t>(j)] = rem[static_cast<size_t>(j) + 1] ^ mul(factor, g[static_cast<size_t>(j) + 1]);
        rem[static_cast<size_t>(k) - 1] = mul(factor, g[static_cast<size_t>(k)]);
    }
    std::vector<unsigned> out(dataWords);
    for (int r : rem) out.push_back(static_cast<unsigned>(r));
    return out;
}

// Layer bits that carry the words (reading order: first word at the end of the outermost
// layer), followed by `spare` bits that fill no codeword.
inline void WordsToLayerBits(const std::vector<unsigned>& words, int w, CBitArray& layerBits, int spare = 0) {
    std::vector<unsigned char> stream;
    for (unsigned v : words)
        for (int b = w - 1; b >= 0; --b) stream.push_back(static_cast<unsigned char>((v >> b) & 1));
    layerBits.Clear();
    for (size_t i = stream.size(); i > 0; --i) layerBits.AppendBits(stream[i - 1], 1);
    for (int i = 0; i < spare; ++i) layerBits.AppendBits(static_cast<unsigned char>(i & 1), 1);
}

}  // namespace aztest
