// Test helpers for the PDF417 codeword stages: a GF(929) Reed-Solomon encoder and checker
// of their own (plain modular arithmetic, independent of CRS), codeword lists laid out as a
// symbol holds them, and the codeword stream of a libzint PDF417 symbol, read back from its
// module rows through the cluster tables.
#pragma once

#include <zint.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PDF417Decoder.h"
#include "PDF417Tables.h"

namespace pdf417test {

inline int Mod(long long v) { return int(((v % 929) + 929) % 929); }

inline int Power3(int e) {
    long long r = 1;
    for (int i = 0; i < e; ++i) r = r * 3 % 929;
    return int(r);
}

// The K error-correction codewords of the data: the negated remainder of data(x) x^K by
// the generator with the roots 3^1..3^K, highest degree first.
inline std::vector<int> EcCodewords(const std::vector<int>& data, int k) {
    std::vector<int> g = {1};  // monic, highest degree first
    for (int i = 1; i <= k; ++i) {
        const int root = Power3(i);
        std::vector<int> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] = Mod(next[j] + g[j]);
            next[j + 1] = Mod(next[j + 1] - (long long)g[j] * root);
        }
        g = next;
    }
    std::vector<int> work(data);
    work.resize(data.size() + size_t(k), 0);
    for (size_t i = 0; i < data.size(); ++i) {
        const int coef = work[i];
        if (!coef) continue;
        for (int j = 1; j <= k; ++j) work[i + size_t(j)] = Mod(work[i + size_t(j)] - (long long)coef * g[size_t(j)]);
    }
    std::vector<int> ec;
    for (int j = 0; j < k; ++j) ec.push_back(Mod(-work[data.size() + size_t(j)]));
    return ec;
}

// The data followed by its K error-correction codewords.
inline std::vector<int> Block(std::vector<int> data, int k) {
    const std::vector<int> ec = EcCodewords(data, k);
    data.insert(data.end(), ec.begin(), ec.end());
    return data;
}

// True when the block is a codeword: its usual polynomial vanishes at 3^1..3^K.
inline bool IsCodeword(const std::vector<int>& block, int k) {
    for (int i = 1; i <= k; ++i) {
        const int x = Power3(i);
        long long v = 0;
        for (int c : block) v = (v * x + c) % 929;
        if (v) return false;
    }
    return true;
}

// A symbol's codeword list and the descriptor fields the stream stages read.
struct SymbolList {
    std::vector<int> codewords;
    SYMBOLDESCR descr;
    std::string error;   // libzint's complaint, empty on success
};

// A PDF417 list: length descriptor, data, 900 padding to fill rows x columns, EC codewords.
// At least minRows rows.
inline SymbolList Pdf417List(const std::vector<int>& data, int level, int columns = 5, int minRows = 3) {
    SymbolList s;
    const int k = 2 << level;
    int rows = int((1 + data.size() + size_t(k) + size_t(columns) - 1) / size_t(columns));
    rows = std::max(rows, minRows);
    std::vector<int> body = {rows * columns - k};
    body.insert(body.end(), data.begin(), data.end());
    body.resize(size_t(rows * columns - k), 900);
    s.codewords = Block(body, k);
    s.descr.rows = (unsigned char)rows;
    s.descr.columns = (unsigned char)columns;
    s.descr.ecLevel = (unsigned char)level;
    return s;
}

// A MicroPDF417 list of rows x columns: data, 900 padding, K EC codewords.
inline SymbolList MicroList(const std::vector<int>& data, int rows, int columns, int k) {
    SymbolList s;
    std::vector<int> body = data;
    body.resize(size_t(rows * columns - k), 900);
    s.codewords = Block(body, k);
    s.descr.rows = (unsigned char)rows;
    s.descr.columns = (unsigned char)columns;
    s.descr.ecLevel = (unsigned char)k;
    s.descr.isMicro = 1;
    return s;
}

inline bdvector<int> ToList(const std::vector<int>& v) {
    bdvector<int> list;
    list.Allocate(uint32_t(v.size()) + 1);
    for (int c : v) list.Add(c);
    return list;
}

inline std::vector<int> FromList(const bdvector<int>& list) { return std::vector<int>(list.begin(), list.end()); }

// The codeword of cluster (0, 1, 2) whose eight widths are packed in key; -1 when none.
inline int CodewordOfWidths(int cluster, uint32_t key) {
    const PDF417_KEYENTRY* index = PDF417_WIDTH_KEYS[cluster];
    const PDF417_KEYENTRY* end = index + PDF417_CODEWORD_COUNT;
    const PDF417_KEYENTRY* e =
        std::lower_bound(index, end, key, [](const PDF417_KEYENTRY& a, uint32_t k) { return a.key < k; });
    return e != end && e->key == key ? e->codeword : -1;
}

// Renders data as a PDF417 symbol with libzint (level 0..8, columns 0 for libzint's
// choice) and reads its codewords back from the module rows: the data columns of every
// row, row by row; the level from the row indicators.
inline SymbolList ZintPdf417(const std::string& data, int level, int columns, int inputMode = DATA_MODE) {
    SymbolList s;
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_PDF417;
    z->input_mode = inputMode;
    z->option_1 = level;
    z->option_2 = columns;
    const int rc = ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    if (rc >= ZINT_ERROR) {
        s.error = z->errtxt;
        ZBarcode_Delete(z);
        return s;
    }
    const int rows = z->rows;
    const int cols = (z->width - 69) / 17;  // start, two row indicators, stop: 69 modules
    int readLevel = -1;
    for (int r = 0; r < rows && s.error.empty(); ++r) {
        for (int col = 1; col <= cols + 1; ++col) {
            // Run lengths of the 17 modules from the codeword's first bar.
            uint32_t key = 0;
            int run = 0;
            int prev = 1;
            for (int m = 0; m < 17; ++m) {
                const int x = 17 * col + m;
                const int bit = (z->encoded_data[r][x >> 3] >> (x & 7)) & 1;
                if (bit != prev && run) {
                    key = (key << 4) | uint32_t(run);
                    run = 0;
                }
                prev = bit;
                ++run;
            }
            key = (key << 4) | uint32_t(run);
            const int cw = CodewordOfWidths(r % 3, key);
            if (cw < 0) {
                s.error = "unreadable codeword at row " + std::to_string(r) + " column " + std::to_string(col);
                break;
            }
            if (col == 1 && r % 3 == 1) readLevel = (cw % 30 - (rows - 1) % 3) / 3;
            if (col > 1) s.codewords.push_back(cw);
        }
    }
    ZBarcode_Delete(z);
    s.descr.rows = (unsigned char)rows;
    s.descr.columns = (unsigned char)cols;
    s.descr.ecLevel = (unsigned char)readLevel;
    return s;
}

}  // namespace pdf417test
