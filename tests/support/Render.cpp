// Rendering symbols with libzint, module-exact, from zint's module matrix.
#include <zint.h>

#include <cmath>

#include "Harness.h"
#include "Result.h"

namespace qvtest {

namespace {

// Each matrix byte holds eight columns, lowest bit first: column 10 is bit 2 of byte 1. Nothing is
// range checked, so the row must be below symbol->rows and the column below symbol->width.
bool ModuleSet(const zint_symbol* symbol, int row, int column) {
    return (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// RowHeights asks this to choose between options.rowHeight and options.barHeight for rows without
// a fixed height.
bool IsPdf417Family(int symbology) {
    return symbology == BARCODE_PDF417 || symbology == BARCODE_PDF417COMP || symbology == BARCODE_MICROPDF417 ||
           symbology == BARCODE_HIBC_PDF || symbology == BARCODE_HIBC_MICPDF;
}

// Row heights in modules. zint gives fixed heights for some rows (separators, matrix rows)
// and 0 for rows that share the symbol height; those get the bar height (1D), the PDF417 row
// height, or zint's share.
std::vector<int> RowHeights(const zint_symbol* symbol, const RenderOptions& options) {
    std::vector<int> heights(size_t(symbol->rows), 0);
    // Kept as a double because zint's row heights may be fractional; rounding comes later, row by
    // row.
    double fixedSum = 0;
    int shared = 0;
    for (int r = 0; r < symbol->rows; ++r) {
        if (symbol->row_height[r] > 0)
            fixedSum += symbol->row_height[r];
        else
            ++shared;
    }
    int share = options.barHeight;
    if (IsPdf417Family(symbol->symbology)) {
        // A given row height wins. Otherwise the height left after the fixed rows is split evenly:
        // symbol height 30, no fixed rows and 10 shared rows give 3 modules each. With no shared
        // row the value is 1, which avoids a division by zero.
        share = options.rowHeight > 0 ? options.rowHeight
                                      : int(std::lround(shared ? (symbol->height - fixedSum) / shared : 1));
    }
    // A bar height of zero or less, or a quotient that rounds to 0, would make the shared rows
    // vanish from the image.
    if (share < 1) share = 1;
    for (int r = 0; r < symbol->rows; ++r) {
        int h = symbol->row_height[r] > 0 ? int(std::lround(symbol->row_height[r])) : share;
        // A fixed height such as 0.4 rounds to 0, so it is raised to one module to keep the row
        // visible.
        heights[size_t(r)] = h < 1 ? 1 : h;
    }
    return heights;
}

}  // namespace

// Works in two stages: encode with zint and copy the matrix into the result, then paint the image
// from that copy. On failure only the error text is set and the other fields keep their defaults,
// so callers must look at error first.
Rendered Render(int zintSymbology, const std::string& data, const RenderOptions& options) {
    Rendered out;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        out.error = "zint: out of memory";
        return out;
    }
    symbol->symbology = zintSymbology;
    symbol->input_mode = options.inputMode;
    symbol->option_1 = options.option1;
    symbol->option_2 = options.option2;
    symbol->option_3 = options.option3;
    symbol->eci = options.eci;
    symbol->show_hrt = 0;
    // The length is passed explicitly, so data with zero bytes inside is encoded whole.
    int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    // Codes below ZINT_ERROR are warnings, and zint still delivers a symbol with them.
    if (rc >= ZINT_ERROR) {
        // The error text is stored inside the symbol, so it has to be copied before the symbol is
        // deleted.
        out.error = std::string("zint: ") + symbol->errtxt;
        ZBarcode_Delete(symbol);
        return out;
    }
    const int ms = options.moduleSize < 1 ? 1 : options.moduleSize;
    const int qz = options.quietZone < 0 ? 0 : options.quietZone;
    out.modulesWide = symbol->width;
    // Reads the symbol's row heights, so it must run before ZBarcode_Delete.
    out.rowHeights = RowHeights(symbol, options);
    out.modulesHigh = 0;
    for (int h : out.rowHeights) out.modulesHigh += h;
    out.modules.resize(size_t(symbol->rows));
    for (int r = 0; r < symbol->rows; ++r) {
        out.modules[size_t(r)].resize(size_t(symbol->width));
        for (int c = 0; c < symbol->width; ++c) out.modules[size_t(r)][size_t(c)] = ModuleSet(symbol, r, c) ? 1 : 0;
    }
    // Size, row heights and modules are copied by now; nothing below may touch the symbol.
    ZBarcode_Delete(symbol);

    // The quiet zone counts on both sides: 21 modules with a quiet zone of 4 and 3 pixels per
    // module give (21 + 8) * 3 = 87 pixels.
    const int width = (out.modulesWide + 2 * qz) * ms;
    const int height = (out.modulesHigh + 2 * qz) * ms;
    // The image starts out entirely light, quiet zone included, so the loops paint dark modules
    // only.
    out.image = Image(width, height, options.light);
    int y = qz * ms;
    for (size_t r = 0; r < out.modules.size(); ++r) {
        const int rowPixels = out.rowHeights[r] * ms;
        for (int c = 0; c < out.modulesWide; ++c) {
            if (!out.modules[r][size_t(c)]) continue;
            const int x0 = (qz + c) * ms;
            for (int yy = y; yy < y + rowPixels; ++yy)
                for (int xx = x0; xx < x0 + ms; ++xx) out.image.at(xx, yy) = options.dark;
        }
        // Rows can differ in height, so the top of the next row is accumulated instead of computed
        // from r.
        y += rowPixels;
    }
    // The corners bound the module matrix without its quiet zone, as outer edges and not pixel
    // centres. For 21 modules at 3 pixels and a quiet zone of 4, left is 12 and right is 75, one
    // past the last symbol pixel. Their order is top left, top right, bottom left, bottom right.
    const double left = qz * ms, top = qz * ms;
    const double right = left + double(out.modulesWide) * ms, bottom = top + double(out.modulesHigh) * ms;
    out.corners[0] = {left, top};
    out.corners[1] = {right, top};
    out.corners[2] = {left, bottom};
    out.corners[3] = {right, bottom};
    return out;
}

// The table is built on the first call and every caller gets a reference to the same one. Names
// and decoder types repeat, and the two Aztec rows share even the zint constant, so no single
// field identifies a row. EAN-13 and EAN-8 share BARCODE_EANX, where the number of digits, 12 or
// 7, selects the symbol and zint appends the check digit.
const std::vector<SymbologyInfo>& AllSymbologies() {
    static const std::vector<SymbologyInfo> table = {
        {"code128", BARCODE_CODE128, TYPE_CODE128, "Code128-test", 0, 0},
        {"code39", BARCODE_CODE39, TYPE_CODE39, "CODE39-TEST", 0, 0},
        {"code39", BARCODE_EXCODE39, TYPE_CODE39, "Full ascii", 0, 0},
        {"code93", BARCODE_CODE93, TYPE_CODE93, "CODE93", 0, 0},
        {"codabar", BARCODE_CODABAR, TYPE_CODABAR, "A40156B", 0, 0},
        {"code11", BARCODE_CODE11, TYPE_CODE11, "123-45", 0, 0},
        {"itf", BARCODE_C25INTER, TYPE_I2OF5, "12345678", 0, 0},
        {"industrial25", BARCODE_C25IND, TYPE_INDUSTRIAL2OF5, "123456", 0, 0},
        {"industrial25", BARCODE_C25IATA, TYPE_INDUSTRIAL2OF5, "123456", 0, 0},
        {"ean13", BARCODE_EANX, TYPE_EAN13, "590123412345", 0, 0},
        {"ean8", BARCODE_EANX, TYPE_EAN8, "9638507", 0, 0},
        {"upca", BARCODE_UPCA, TYPE_UPCA, "03600029145", 0, 0},
        {"upce", BARCODE_UPCE, TYPE_UPCE, "0123456", 0, 0},
        {"databar", BARCODE_DBAR_OMN, TYPE_DATABAR, "2001234567890", 0, 0},
        {"databar-limited", BARCODE_DBAR_LTD, TYPE_DATABAR_LIMITED, "1501234567890", 0, 0},
        {"databar-stacked", BARCODE_DBAR_STK, TYPE_DATABAR_STACKED, "0001234567890", 0, 0},
        {"databar-stacked", BARCODE_DBAR_OMNSTK, TYPE_DATABAR_STACKED, "0001234567890", 0, 0},
        {"databar-expanded", BARCODE_DBAR_EXP, TYPE_DATABAR_EXPANDED, "[01]98898765432106[3202]012345", GS1_MODE, 0},
        {"databar-expanded-stacked", BARCODE_DBAR_EXPSTK, TYPE_DATABAR_EXPANDED_STACKED,
         "[01]98898765432106[3202]012345[15]991231", GS1_MODE, 0},
        {"datamatrix", BARCODE_DATAMATRIX, TYPE_DATAMATRIX, "Data Matrix 123", 0, 0},
        {"pdf417", BARCODE_PDF417, TYPE_PDF417, "PDF417 test text", 0, 0},
        {"pdf417", BARCODE_MICROPDF417, TYPE_PDF417, "MicroPDF417", 0, 0},
        {"qr", BARCODE_QRCODE, TYPE_QR, "https://example.com/qr", 0, 0},
        {"qr", BARCODE_MICROQR, TYPE_QR, "12345", 0, 0},
        {"aztec", BARCODE_AZTEC, TYPE_AZTEC, "Aztec compact", 0, 0},
        {"aztec", BARCODE_AZTEC, TYPE_AZTEC,
         "Full-range Aztec symbols hold more text than compact ones: 0123456789", 0, 7},
    };
    return table;
}

}  // namespace qvtest
