// Code 128: symbol recognition by edge sums, the walk in either direction, the modulo 103
// check, conversion through code sets A, B and C, and the text with its identifier.
#include <algorithm>
#include "Code128.h"

#include "EdgeSums.h"

namespace {

// Symbol patterns by value: six element widths in modules, bar first. 106 is the stop's
// first six elements, 107 the stop read from its far end.
static constexpr char kCode128Patterns[108][7] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "233111", "211133",
};

enum : int {
    kFnc3 = 96, kFnc2 = 97, kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = 102,
    kStartA = 103, kStartB = 104, kStartC = 105, kStop = 106, kStopReversed = 107,
};

// Each row's edge sums e1..e4, bar module count and widths.
static constexpr EdgeSumTable<108> kCode128Rows = MakeEdgeSumTable(kCode128Patterns);

}  // namespace

CDecodeCode128::CDecodeCode128() {
    readValues.Reserve(30);
}

CDecodeCode128::~CDecodeCode128() = default;

int CDecodeCode128::ReadSymbol(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, int& value) const {
    double w[6];
    double total = 0;
    if (!ReadSixWidths(strips, pos, forward, w, total)) return SYMBOLOGY_BAD_CHARACTER;
    const double unit = total / 11.0;
    double moduleLimits[7];
    int sums[4];
    if (!QuantiseEdgeSums(w, unit, moduleLimits, sums)) return SYMBOLOGY_BAD_CHARACTER;
    const double bars = w[0] + w[2] + w[4];
    const EdgeSumRow* rows = kCode128Rows.rows;
    int exact = FindEdgeSumRow(rows, 108, sums);
    if (exact >= 0 && BarTest(bars, rows[exact].bars, unit)) {
        value = exact;
        return 0;
    }
    // The nearest row within one module of the sums, whatever its bar count.
    int nearest = NearestEdgeSumRow(rows, 108, w, unit, sums, 1, false, bars);
    if (nearest < 0 || !BarTest(bars, rows[nearest].bars, unit)) return SYMBOLOGY_BAD_CHARACTER;
    value = nearest;
    return 0;
}

bool CDecodeCode128::CheckHolds(const bdvector<int>& values) const {
    if (values.count < 2) return false;
    uint32_t sum = startChar;
    for (uint32_t i = 0; i + 1 < values.count; ++i) sum += (i + 1) * uint32_t(values[i]);
    return int(sum % 103) == values[values.count - 1];
}

int CDecodeCode128::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                           double, double) {
    fnc1Position = 0;
    message.count = 0;
    const uint32_t n = strips.count;
    if (n <= 24) return SYMBOLOGY_BAD_CHARACTER;
    const uint32_t step = everyOffset ? 1 : 2;

    for (uint32_t o = 0; o < 4; o += step) {
        int value = -1;
        if (ReadSymbol(strips, o, true, value) != 0) continue;
        readValues.count = 0;
        bool found = false;
        uint32_t lastStrip = 0;
        if (value >= kStartA && value <= kStartC) {
            startChar = static_cast<unsigned char>(value);
            direction = 1;
            for (uint32_t pos = o + 6; pos + 6 <= n; pos += 6) {
                int v;
                if (ReadSymbol(strips, pos, true, v) != 0) break;
                if (v == kStop) {
                    if (CheckHolds(readValues)) {
                        found = true;
                        lastStrip = pos + 6;
                    }
                    break;
                }
                if (v > kFnc1) break;
                readValues.Add(v);
            }
        } else if (value == kStopReversed) {
            direction = 0;
            for (uint32_t pos = o + 7; pos + 6 <= n; pos += 6) {
                int v;
                if (ReadSymbol(strips, pos, false, v) != 0) break;
                if (v > kStartC) break;
                if (v >= kStartA && readValues.count >= 2) {
                    startChar = static_cast<unsigned char>(v);
                    // Read from the far end: the check value came first.
                    std::reverse(readValues.begin(), readValues.end());
                    if (CheckHolds(readValues)) {
                        found = true;
                        lastStrip = pos + 5;
                    }
                    break;
                }
                readValues.Add(v);
            }
        } else {
            continue;
        }
        // A start (or reversed stop) was recognised: no later offset is tried.
        if (!found) return SYMBOLOGY_NOT_FOUND;
        if (!EndsNearListEnd(lastStrip, n)) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        MakeMessage(readValues);
        // The message still holds the check character, so its count is the data length + 1.
        const uint32_t length = message.count;
        if (settings && (length < settings->code128MinLength || length > settings->code128MaxLength))
            return SYMBOLOGY_BAD_LENGTH;
        message.count--;
        MakeText();
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeCode128::MakeMessage(const bdvector<int>& values) {
    message.count = 0;
    fnc4Once = 0;
    fnc4Latch = 0;
    codeSet = startChar == kStartA ? 0 : startChar == kStartB ? 1 : 2;
    const uint32_t end = values.count ? values.count - 1 : 0;  // the check value is not data
    for (uint32_t i = 0; i < end;) {
        if (codeSet == 0)
            i += DecodeSetA(values, i, end);
        else if (codeSet == 1)
            i += DecodeSetB(values, i, end);
        else
            i += DecodeSetC(values, i, end);
    }
    message.Add(static_cast<unsigned char>(values.count ? values[values.count - 1] + 32 : 32));
}

void CDecodeCode128::AppendDataByte(int byte) {
    if ((fnc4Latch != 0) != (fnc4Once != 0)) byte += 128;
    message.Add(static_cast<unsigned char>(byte & 0xFF));
    fnc4Once = 0;
}

uint32_t CDecodeCode128::DecodeSetA(const bdvector<int>& values, uint32_t i, uint32_t end) {
    return DecodeSetAB(values, i, end, 0);
}

uint32_t CDecodeCode128::DecodeSetB(const bdvector<int>& values, uint32_t i, uint32_t end) {
    return DecodeSetAB(values, i, end, 1);
}

// Data byte of one value 0-95 in set A (control characters at 64-95) or set B.
static int SetByte(int v, int set) {
    if (set == 0 && v >= 64) return v - 64;
    return v + 32;
}

uint32_t CDecodeCode128::DecodeSetAB(const bdvector<int>& values, uint32_t i, uint32_t end, int set) {
    const int v = values[i];
    const int fnc4 = set == 0 ? kCodeA : kCodeB;
    if (v < kFnc3) {
        AppendDataByte(SetByte(v, set));
        return 1;
    }
    if (v == kShift) {
        // The next character is taken from the other of sets A and B.
        if (i + 1 < end && values[i + 1] < kFnc3) {
            AppendDataByte(SetByte(values[i + 1], 1 - set));
            return 2;
        }
        return 1;
    }
    if (v == kFnc3 || v == kFnc2) return 1;
    if (v == kCodeC) {
        codeSet = 2;
        return 1;
    }
    if (v == fnc4) {
        if (i + 1 < end && values[i + 1] == fnc4) {
            fnc4Latch = !fnc4Latch;
            fnc4Once = 0;
            return 2;
        }
        fnc4Once = 1;
        return 1;
    }
    if (v == kCodeA || v == kCodeB) {  // the change to the other set
        codeSet = 1 - set;
        return 1;
    }
    if (v == kFnc1) {
        if (i == 0)
            fnc1Position = 1;
        else if (i == 1)
            fnc1Position = 2;
        else
            message.Add(29);
        return 1;
    }
    // 103-105 can only enter from a reversed walk; set A reads them as bytes, set B drops them.
    if (set == 0) AppendDataByte(v - 64);
    return 1;
}

uint32_t CDecodeCode128::DecodeSetC(const bdvector<int>& values, uint32_t i, uint32_t) {
    const int v = values[i];
    if (v < 100) {
        message.Add(static_cast<unsigned char>('0' + v / 10));
        message.Add(static_cast<unsigned char>('0' + v % 10));
    } else if (v == kCodeB) {
        codeSet = 1;
    } else if (v == kCodeA) {
        codeSet = 0;
    } else if (v == kFnc1) {
        if (message.count == 0)
            fnc1Position = 1;
        else if (message.count == 1)
            fnc1Position = 2;
        else
            message.Add(29);
    }
    return 1;
}

void CDecodeCode128::MakeText() {
    char identifier[4] = {']', 'C', char('0' + fnc1Position), '\0'};
    BeginText(identifier);
    AppendText(message.data, message.count);
}
