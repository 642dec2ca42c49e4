// Code 93: symbol recognition by edge sums, the walk in either direction, the C and K
// checks, the shift characters and the text.
#include <algorithm>
#include "Code93.h"

#include "EdgeSums.h"

namespace {

// Symbol patterns by value: six widths in modules, bar first (9 modules). 0-42 are the
// characters, 43-46 the shifts ($) (%) (/) (+), 47 start/stop, 48 the stop read from its end.
static constexpr char kCode93Patterns[49][7] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141", "114111",
};

// The characters of values 0-42.
static const char kCode93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// (%) shift: ASCII value by the letter that follows (A-Z), -1 where none.
static const int kPercentShift[26] = {
    27, 28, 29, 30, 31, 59, 60, 61, 62, 63, 91, 92, 93, 94, 95, 123, 124, 125, 126, 127, 0, 64, 96, -1, -1, -1,
};

// (/) shift: ASCII value by the letter that follows (A-Z), -1 where none.
static const int kSlashShift[26] = {
    33, 34, 35, -1, -1, 38, 39, 40, 41, 42, -1, 44, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 58,
};

enum : int { kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46, kStart = 47, kStopReversed = 48 };

// Each row's edge sums e1..e4, bar module count and widths.
static constexpr EdgeSumTable<49> kCode93Rows = MakeEdgeSumTable(kCode93Patterns);

}  // namespace

CDecodeCode93::CDecodeCode93() {
    readValues.Reserve(30);
}

CDecodeCode93::~CDecodeCode93() = default;

int CDecodeCode93::ReadSymbol(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward, int& value) {
    double w[6];
    double total = 0;
    if (!ReadSixWidths(strips, pos, forward, w, total)) return SYMBOLOGY_BAD_CHARACTER;
    const double unit = total / 9.0;
    int sums[4];
    if (!QuantiseEdgeSums(w, unit, moduleLimits, sums)) return SYMBOLOGY_BAD_CHARACTER;
    const double bars = w[0] + w[2] + w[4];
    const EdgeSumRow* rows = kCode93Rows.rows;
    int exact = FindEdgeSumRow(rows, 49, sums);
    if (exact >= 0 && BarTest(bars, rows[exact].bars, unit)) {
        value = exact;
        return 0;
    }
    // The nearest row within two modules of the sums among those that pass the bar test.
    int nearest = NearestEdgeSumRow(rows, 49, w, unit, sums, 2, true, bars);
    if (nearest < 0 || !BarTest(bars, rows[nearest].bars, unit)) return SYMBOLOGY_BAD_CHARACTER;
    value = nearest;
    return 0;
}

bool CDecodeCode93::VerifyChecks(const bdvector<int>& values) {
    if (values.count < 3) return false;
    const uint32_t data = values.count - 2;
    uint32_t c = 0, k = 0;
    for (uint32_t i = 0; i < data; ++i) {
        uint32_t fromEnd = data - 1 - i;  // 0 for the last data value
        c += (fromEnd % 20 + 1) * uint32_t(values[i]);
        k += ((fromEnd + 1) % 15 + 1) * uint32_t(values[i]);
    }
    if (int(c % 47) != values[data]) return false;
    k += uint32_t(values[data]);  // C carries the weight 1
    return int(k % 47) == values[data + 1];
}

int CDecodeCode93::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                          double, double) {
    message.count = 0;
    const uint32_t n = strips.count;
    if (n < 31) return SYMBOLOGY_BAD_CHARACTER;
    const uint32_t step = everyOffset ? 1 : 2;
    for (uint32_t o = 0; o < 4; o += step) {
        int value = -1;
        if (ReadSymbol(strips, o, true, value) != 0) continue;
        readValues.count = 0;
        bool found = false;
        uint32_t lastStrip = 0;
        if (value == kStart) {
            direction = 1;
            for (uint32_t pos = o + 6; pos + 6 <= n; pos += 6) {
                int v;
                if (ReadSymbol(strips, pos, true, v) != 0) break;
                if (v == kStart) {
                    if (readValues.count >= 3 && VerifyChecks(readValues)) {
                        found = true;
                        lastStrip = pos + 6;
                    }
                    break;
                }
                readValues.Add(v);
            }
        } else if (value == kStopReversed) {
            direction = 0;
            for (uint32_t pos = o + 7; pos + 6 <= n; pos += 6) {
                int v;
                if (ReadSymbol(strips, pos, false, v) != 0) break;
                if (v == kStart) {
                    if (readValues.count >= 3) {
                        std::reverse(readValues.begin(), readValues.end());
                        if (VerifyChecks(readValues)) {
                            found = true;
                            lastStrip = pos + 5;
                        }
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
        if (settings && (message.count < settings->code93MinLength || message.count > settings->code93MaxLength))
            return SYMBOLOGY_BAD_LENGTH;
        message.count -= message.count >= 2 ? 2 : message.count;  // C and K are not sent
        MakeText();
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeCode93::MakeMessage(const bdvector<int>& values) {
    message.count = 0;
    const uint32_t n = values.count;
    for (uint32_t i = 0; i < n; ++i) {
        const int v = values[i];
        if (v < kShiftDollar) {
            message.Add(static_cast<unsigned char>(kCode93Chars[v]));
            continue;
        }
        if (v > kShiftPlus) continue;  // start/stop patterns carry no character
        // A shift takes the next value when that is data (C and K still follow it).
        const bool hasData = i + 3 < n;
        if (!hasData) {
            message.Add(static_cast<unsigned char>("$%/+"[v - kShiftDollar]));
            continue;
        }
        const int next = values[++i];
        const int letter = next - 10;  // A = 0 .. Z = 25 when the next value is a letter
        if (v == kShiftDollar) {
            message.Add(static_cast<unsigned char>((next - 9) & 0xFF));
        } else if (v == kShiftPlus) {
            message.Add(static_cast<unsigned char>((next + 87) & 0xFF));
        } else if (letter >= 0 && letter < 26) {
            int ascii = v == kShiftPercent ? kPercentShift[letter] : kSlashShift[letter];
            if (ascii >= 0) message.Add(static_cast<unsigned char>(ascii));
        }
    }
}

void CDecodeCode93::MakeText() {
    BeginText("]G");
    AppendText(message.data, message.count);
}
