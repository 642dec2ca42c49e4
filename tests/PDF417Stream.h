// Test helpers for the PDF417 codeword stages: codeword lists laid out as a symbol holds
// them (error correction from PDF417Field.h), and the codeword stream of a libzint PDF417
// symbol, read back from its module rows through the cluster tables.
#pragma once

#include <zint.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PDF417Decoder.h"
#include "PDF417Field.h"
#include "PDF417Tables.h"

namespace pdf417test {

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
