// Code 11: wide/narrow classification, start/stop in either direction, the character
// walk, length limits and the text.
#include "Code11.h"

namespace {

// Characters in table order; row 11 is the start/stop character.
static const char kCode11Chars[] = "0123456789-S";

// Wide flags of each character: bar, space, bar, space, bar (1 = wide).
static const unsigned char kCode11Patterns[12][5] = {
    {0, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {1, 1, 0, 0, 0}, {0, 0, 1, 0, 1}, {1, 0, 1, 0, 0},
    {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 0, 1, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0},
};

const int kStartStopRow = 11;

// Mirrored compares the last flag with the pattern's first element, so flags taken in strip order
// can also be tested against a symbol scanned backwards.
bool SameFlags(const unsigned char* flags, int row, bool mirrored) {
    for (int k = 0; k < 5; ++k)
        if (flags[mirrored ? 4 - k : k] != kCode11Patterns[row][k]) return false;
    return true;
}

}  // namespace

CDecodeCode11::CDecodeCode11() = default;
CDecodeCode11::~CDecodeCode11() = default;

// Element k counts from the character's first printed bar, so a backward read takes strip pos + 4
// - k. With five elements both ends are bars, and even k means a bar in either direction.
void CDecodeCode11::ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward,
                                     unsigned char* flags) const {
    for (uint32_t k = 0; k < 5; ++k) {
        double w = strips[forward ? pos + k : pos + 4 - k].width;
        flags[k] = (k % 2 == 0) ? (w >= barLimit) : (w >= spaceLimit);
    }
}

// Depends on direction, which IsStartStop must have set for this symbol before the first call.
int CDecodeCode11::ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos) const {
    unsigned char flags[5];
    ClassifyElements(strips, pos, direction != 0, flags);
    for (int row = 0; row < 12; ++row)
        if (SameFlags(flags, row, false)) return row;
    return -1;
}

bool CDecodeCode11::IsStartStop(const unsigned char* flags) {
    if (SameFlags(flags, kStartStopRow, false)) {
        direction = 1;
        return true;
    }
    if (SameFlags(flags, kStartStopRow, true)) {
        direction = 0;
        return true;
    }
    return false;
}

int CDecodeCode11::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    const uint32_t n = strips.count;
    if (o + 5 > n) return SYMBOLOGY_NO_START;
    // A limit of 0 is replaced by one taken from these five strips. A start/stop has three narrow
    // and two wide elements: with widths 2 and 5 the sum is 16 and the limit about 3.7, between
    // the two.
    if (barLimit == 0 || spaceLimit == 0) {
        double sum = 0;
        for (uint32_t k = 0; k < 5; ++k) sum += strips[o + k].width;
        if (barLimit == 0) barLimit = float(sum / 4.3);
        if (spaceLimit == 0) spaceLimit = float(sum / 4.3);
    }
    unsigned char flags[5];
    ClassifyElements(strips, o, true, flags);
    if (!IsStartStop(flags)) return SYMBOLOGY_NO_START;

    message.count = 0;
    charCount = 1;
    bool stop = false;
    // A character is five strips plus one gap strip, so the next begins six further on.
    for (uint32_t p = o + 6; p + 5 <= n; p += 6) {
        int row = ReadCharacter(strips, p);
        if (row < 0) return SYMBOLOGY_BAD_CHARACTER;
        if (row == kStartStopRow) {
            stop = true;
            break;
        }
        message.Add(static_cast<unsigned char>(kCode11Chars[row]));
        ++charCount;
    }
    // Here charCount holds the start plus the data, so at least two data characters are needed.
    // This also keeps message.count - 1 below from wrapping at zero.
    if (!stop || charCount <= 2) return SYMBOLOGY_BAD_CHARACTER;
    ++charCount;
    if (direction == 0) {
        for (uint32_t i = 0, j = message.count - 1; i < j; ++i, --j) {
            unsigned char t = message[i];
            message[i] = message[j];
            message[j] = t;
        }
    }
    if (settings && (message.count < settings->code11MinLength || message.count > settings->code11MaxLength))
        return SYMBOLOGY_BAD_LENGTH;
    MakeText();
    return SYMBOLOGY_DECODED;
}

int CDecodeCode11::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                          double barThreshold, double spaceThreshold) {
    const uint32_t n = strips.count;
    barLimit = float(barThreshold);
    spaceLimit = float(spaceThreshold);
    const uint32_t step = everyOffset ? 1 : 2;
    for (uint32_t o = 0; o <= 3 && n > o + 16; o += step) {
        if (DecodeAt(strips, o) != 0) continue;
        // The last character has no gap after it: four characters from o = 0 end at strip 22.
        const uint32_t lastStrip = o + 6 * uint32_t(charCount) - 2;
        // The first test keeps the unsigned subtraction from wrapping. At most four strips may
        // follow the symbol: with its end at 22, 27 strips pass and 28 do not.
        if (lastStrip >= n || n - 1 - lastStrip > 4) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeCode11::MakeText() {
    BeginText("]X");
    const bool startStop = settings && settings->transmitStartStop;
    if (startStop) text.Add('S');
    AppendText(message.data, message.count);
    if (startStop) text.Add('S');
}
