// Test helpers for the MicroPDF417 stages: a decoder rig with image, settings, results and
// test clock; libzint MicroPDF417 symbols read back from their module rows (RAP patterns
// and codewords through the cluster tables); codeword lines as the line reader hands them
// over; RAP candidates made by hand.
#pragma once

#include <zint.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Harness.h"
#include "MicroPDF417Decoder.h"
#include "PDF417Stream.h"
#include "TestDecoder.h"

namespace microtest {

// A PDF417 decoder with its MicroPDF417 decoder, an image and the pointers of a call.
struct Rig : qvtest::DecoderBuffers {
    DECODESETTINGS settings;
    GREYIMAGE image;
    std::vector<uint8_t> pixels;
    bdvector<DECODERESULT> results;
    QV_CLOCKSEAM clock;
    DECODECONTEXT context;
    CPDF417Decoder decoder;
    CPDF417DecoderMicro* micro;

    Rig() : decoder(&scan, &scan2, &edges, &bytes, &bytes2), micro(decoder.GetMicroDecoder()) {
        settings.typeMask = TYPE_PDF417;
        settings.microPdf417 = 1;
        SetImage(std::vector<uint8_t>(100 * 100, 255), 100, 100);
    }
    void SetImage(std::vector<uint8_t> grey, int width, int height) {
        pixels = std::move(grey);
        image.borrowed = true;
        image.data = pixels.data();
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.maxValue = 255;
        image.kind = 3;
        Start();
    }
    // Hands the decoder the pointers of a call (as the family's Decode does first).
    void Start() {
        context.results = &results;
        context.image = &image;
        context.settings = &settings;
        context.clock = &clock;
        decoder.CDecoderBase::Decode(&context);
    }
};

// Row layouts by column count: L left RAP, C centre RAP, R right RAP, D data codeword.
inline const char* RowLayout(int columns) {
    static const char* const kLayouts[5] = {"", "LDR", "LDDR", "LDCDDR", "LDDCDDR"};
    return columns >= 1 && columns <= 4 ? kLayouts[columns] : "";
}

// Packs run lengths (modules) as nibbles, the first highest.
inline uint32_t PackRuns(const std::vector<int>& runs) {
    uint32_t key = 0;
    for (int r : runs) key = (key << 4) | uint32_t(r);
    return key;
}

// The t-values of six RAP widths, packed.
inline uint32_t RapKey(const std::vector<int>& w) {
    std::vector<int> t;
    for (size_t i = 0; i + 1 < w.size(); ++i) t.push_back(w[i] + w[i + 1]);
    return PackRuns(t);
}

// The RAP number of a packed t-value key in a table; 0 when absent.
inline int RapNumber(uint32_t key, const uint32_t* table) {
    for (int j = 0; j < MICROPDF417_RAP_COUNT; ++j)
        if (table[j] == key) return j + 1;
    return 0;
}

// A libzint MicroPDF417 symbol read from its module rows.
struct MicroSymbol {
    int rows = 0, columns = 0;
    std::vector<std::vector<uint8_t>> modules;      // module rows, 1 dark
    std::vector<int> left, right, centre;           // RAP numbers per row (centre 0 without one)
    std::vector<std::vector<int>> codewords;        // data codewords per row
    std::vector<int> clusters;                      // cluster index per row
    std::string error;
    std::vector<int> Flat() const {
        std::vector<int> all;
        for (const auto& row : codewords) all.insert(all.end(), row.begin(), row.end());
        return all;
    }
};

// Runs of modules [from, from + n) of a row, the first dark; empty when it starts light.
inline std::vector<int> Runs(const std::vector<uint8_t>& row, int from, int n) {
    std::vector<int> runs;
    if (!row[size_t(from)]) return runs;
    int run = 0;
    uint8_t prev = 1;
    for (int m = from; m < from + n; ++m) {
        if (row[size_t(m)] != prev && run) {
            runs.push_back(run);
            run = 0;
        }
        prev = row[size_t(m)];
        ++run;
    }
    runs.push_back(run);
    return runs;
}

// Reads the RAP numbers, clusters and codewords of every module row of a symbol of the
// given column count into s.
inline void ReadMicroRows(MicroSymbol& s) {
    for (int r = 0; r < s.rows && s.error.empty(); ++r) {
        const std::vector<uint8_t>& row = s.modules[size_t(r)];
        int x = 0, left = 0, right = 0, centre = 0;
        std::vector<int> data;
        for (const char* part = RowLayout(s.columns); *part; ++part) {
            if (*part == 'D') {
                const std::vector<int> runs = Runs(row, x, 17);
                int cw = -1;
                for (int c = 0; c < 3 && cw < 0; ++c) {
                    cw = runs.size() == 8 ? pdf417test::CodewordOfWidths(c, PackRuns(runs)) : -1;
                    if (cw >= 0) {
                        if (data.empty()) s.clusters.push_back(c);
                        data.push_back(cw);
                    }
                }
                if (cw < 0) s.error = "unreadable codeword in row " + std::to_string(r);
                x += 17;
            } else {
                const std::vector<int> runs = Runs(row, x, 10);
                const uint32_t key = runs.size() == 6 ? RapKey(runs) : 0;
                const int n = RapNumber(key, *part == 'C' ? MICROPDF417_CENTRE_RAPS : MICROPDF417_SIDE_RAPS);
                if (!n) s.error = std::string("unknown RAP ") + *part + " in row " + std::to_string(r);
                (*part == 'L' ? left : *part == 'R' ? right : centre) = n;
                x += 10;
            }
        }
        s.left.push_back(left);
        s.right.push_back(right);
        s.centre.push_back(centre);
        s.codewords.push_back(data);
    }
}

inline MicroSymbol ZintMicro(const std::string& data, int columns, int inputMode = DATA_MODE) {
    MicroSymbol s;
    zint_symbol* z = ZBarcode_Create();
    z->symbology = BARCODE_MICROPDF417;
    z->input_mode = inputMode;
    z->option_2 = columns;
    const int rc = ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    if (rc >= ZINT_ERROR) {
        s.error = z->errtxt;
        ZBarcode_Delete(z);
        return s;
    }
    s.rows = z->rows;
    s.columns = columns;
    for (int r = 0; r < z->rows; ++r) {
        std::vector<uint8_t> row(size_t(z->width));
        for (int x = 0; x < z->width; ++x) row[size_t(x)] = (z->encoded_data[r][x >> 3] >> (x & 7)) & 1;
        s.modules.push_back(row);
    }
    ZBarcode_Delete(z);
    ReadMicroRows(s);
    return s;
}

// Appends the modules of a pattern of widths (bar first) to a row.
inline void AppendPattern(std::vector<uint8_t>& row, const std::vector<int>& widths) {
    for (size_t i = 0; i < widths.size(); ++i) row.insert(row.end(), size_t(widths[i]), uint8_t(i % 2 == 0));
}

// The six widths (modules) of a RAP from its t-values. Some t-values allow two splits (the
// bars one module wider, the spaces one narrower); libzint draws side RAPs with the wider
// first bar and centre RAPs with the narrower one.
inline std::vector<int> RapWidths(uint32_t key, bool centre = false) {
    int t[5];
    for (int i = 0; i < 5; ++i) t[i] = int((key >> (4 * (4 - i))) & 15);
    for (int k = 1; k <= 5; ++k) {
        const int w0 = centre ? k : 6 - k;
        std::vector<int> w = {w0};
        for (int i = 0; i < 5; ++i) w.push_back(t[i] - w.back());
        int sum = 0;
        bool ok = true;
        for (int x : w) {
            ok = ok && x >= 1;
            sum += x;
        }
        if (ok && sum == 10) return w;
    }
    return {};
}

// Draws the module rows of a MicroPDF417 symbol of the variant (columns, rows) whose top
// RAP numbers are given, from its data codewords (first codeword included; padded with
// 900) and k error-correction codewords, and reads it back into the record.
inline MicroSymbol DrawMicro(int columns, int rows, int leftTop, int centreTop, int rightTop, int k,
                             const std::vector<int>& data) {
    MicroSymbol s;
    s.rows = rows;
    s.columns = columns;
    const std::vector<int> all = pdf417test::MicroList(data, rows, columns, k).codewords;
    size_t next = 0;
    for (int r = 0; r < rows; ++r) {
        std::vector<uint8_t> row;
        const int cluster = (leftTop - 1 + r) % 3;
        for (const char* part = RowLayout(columns); *part; ++part) {
            if (*part == 'D') {
                const uint32_t w = PDF417_CLUSTER_WIDTHS[cluster][all[next++]];
                std::vector<int> widths;
                for (int i = 0; i < 8; ++i) widths.push_back(int((w >> (4 * (7 - i))) & 15));
                AppendPattern(row, widths);
            } else {
                const int top = *part == 'L' ? leftTop : *part == 'R' ? rightTop : centreTop;
                const uint32_t* table = *part == 'C' ? MICROPDF417_CENTRE_RAPS : MICROPDF417_SIDE_RAPS;
                AppendPattern(row, RapWidths(table[(top - 1 + r) % MICROPDF417_RAP_COUNT], *part == 'C'));
            }
        }
        row.push_back(1);  // the stop bar
        s.modules.push_back(row);
    }
    ReadMicroRows(s);
    return s;
}

// A grey image of a symbol's module rows: module x module pixels per module, rows of
// rowHeight modules, a quiet zone of quiet modules, black on white.
inline qvtest::Image DrawnImage(const MicroSymbol& s, int module, int quiet = 6, int rowHeight = 2) {
    const int wide = s.modules.empty() ? 0 : int(s.modules[0].size());
    qvtest::Image image((wide + 2 * quiet) * module, (s.rows * rowHeight + 2 * quiet) * module);
    for (int r = 0; r < s.rows; ++r)
        for (int m = 0; m < wide; ++m) {
            if (!s.modules[size_t(r)][size_t(m)]) continue;
            for (int y = 0; y < rowHeight * module; ++y)
                for (int x = 0; x < module; ++x)
                    image.at((quiet + m) * module + x, (quiet + r * rowHeight) * module + y) = 0;
        }
    return image;
}

inline CODEWORDDESCR Entry(int codeword, int cluster) {
    CODEWORDDESCR e;
    e.codeword = uint16_t(codeword);
    e.cluster = (unsigned char)cluster;
    return e;
}

// The line the reader gives for row r read from the left RAP ({left, 254}, the codewords),
// or from the right RAP after alignment ({0, 255}, the codewords, {right, 254}).
inline CODEWORDLINEDESCR RowLine(const MicroSymbol& s, int r, bool fromLeft, int index) {
    CODEWORDLINEDESCR line;
    line.index = index;
    line.fromStart = fromLeft;
    line.codewords.Add(fromLeft ? Entry(s.left[size_t(r)], MICROPDF417_RAP_ENTRY) : Entry(0, PDF417_NO_CLUSTER));
    for (int cw : s.codewords[size_t(r)]) line.codewords.Add(Entry(cw, s.clusters[size_t(r)]));
    if (!fromLeft) line.codewords.Add(Entry(s.right[size_t(r)], MICROPDF417_RAP_ENTRY));
    return line;
}

// A RAP candidate with its first edge at (x, y), reading along angle (radians), module m:
// its edge line runs across the reading direction.
inline RAP_DESCR Rap(double x, double y, double angle, double m, int number, int polarity = 0) {
    RAP_DESCR r;
    r.polarity = (unsigned char)polarity;
    r.rapNumber = (unsigned char)number;
    r.edgeX = x;
    r.edgeY = y;
    r.endX = x + 10 * m * std::cos(angle);
    r.endY = y + 10 * m * std::sin(angle);
    r.angle = angle;
    r.module = m;
    r.lineA = std::cos(angle);
    r.lineB = std::sin(angle);
    r.lineC = -(r.lineA * x + r.lineB * y);
    if (r.lineC > 0) {
        r.lineA = -r.lineA;
        r.lineB = -r.lineB;
        r.lineC = -r.lineC;
    }
    return r;
}

}  // namespace microtest
