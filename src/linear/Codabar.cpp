// Codabar: wide/narrow classification, start/stop in either direction, the character
// walk, length limits and the text with optional start and stop characters.
#include "Codabar.h"

namespace {

// Characters in table order; rows 16-19 (A-D) are the start/stop characters.
static const char kCodabarChars[] = "0123456789-$:/.+ABCD";

// Wide flags of each character: bar, space, bar, space, bar, space, bar (1 = wide).
static const char kCodabarPatterns[20][8] = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
    "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110",
};

// A row from here on ends the character walk in DecodeAt; lower rows are message characters.
const int kFirstStartStop = 16;

// Mirroring compares the elements from the far end. Bars still meet bars, since a character has
// seven elements and both starts and ends with a bar.
bool SameFlags(const unsigned char* flags, int row, bool mirrored) {
    for (int k = 0; k < 7; ++k)
        if (flags[mirrored ? 6 - k : k] != kCodabarPatterns[row][k] - '0') return false;
    return true;
}

}  // namespace

CDecodeCodabar::CDecodeCodabar() = default;
CDecodeCodabar::~CDecodeCodabar() = default;

// Puts the flags in the character's own order, reversing the strips when forward is false. Even
// positions are bars and odd ones spaces, each with its own limit. The caller ensures that pos + 6
// is inside the list.
void CDecodeCodabar::ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward,
                                      unsigned char* flags) const {
    for (uint32_t k = 0; k < 7; ++k) {
        double w = strips[forward ? pos + k : pos + 6 - k].width;
        flags[k] = (k % 2 == 0) ? (w >= barLimit) : (w >= spaceLimit);
    }
}

// Needs the direction that MatchStartStop has set. Returns the table row, or -1 when no pattern
// fits.
int CDecodeCodabar::ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos) const {
    unsigned char flags[7];
    ClassifyElements(strips, pos, direction != 0, flags);
    for (int row = 0; row < 20; ++row)
        if (SameFlags(flags, row, false)) return row;
    return -1;
}

// A pattern that fits as it stands is the start character of a forward symbol. One that fits
// mirrored is the stop character of a symbol met from its end, so the reading direction is settled
// here.
bool CDecodeCodabar::MatchStartStop(const unsigned char* flags) {
    for (int row = kFirstStartStop; row < 20; ++row) {
        if (SameFlags(flags, row, false)) {
            direction = 1;
            startChar = kCodabarChars[row];
            return true;
        }
        if (SameFlags(flags, row, true)) {
            direction = 0;
            stopChar = kCodabarChars[row];
            return true;
        }
    }
    return false;
}

int CDecodeCodabar::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    const uint32_t n = strips.count;
    if (o + 7 > n) return SYMBOLOGY_NO_START;
    // A limit of 0 is worked out from the seven strips at o: widths adding up to 64 give 10. It
    // then holds for the rest of the Decode call.
    if (barLimit == 0 || spaceLimit == 0) {
        double sum = 0;
        for (uint32_t k = 0; k < 7; ++k) sum += strips[o + k].width;
        if (barLimit == 0) barLimit = float(sum / 6.4);
        if (spaceLimit == 0) spaceLimit = float(sum / 6.4);
    }
    unsigned char flags[7];
    ClassifyElements(strips, o, true, flags);
    if (!MatchStartStop(flags)) return SYMBOLOGY_NO_START;

    message.count = 0;
    charCount = 1;
    // A character is seven strips and a gap strip, so the next one begins 8 further on.
    uint32_t p = o + 8;
    int stopRow = -1;
    while (p + 7 <= n) {
        int row = ReadCharacter(strips, p);
        if (row < 0) return SYMBOLOGY_BAD_CHARACTER;
        if (row >= kFirstStartStop) {
            stopRow = row;
            break;
        }
        message.Add(static_cast<unsigned char>(kCodabarChars[row]));
        ++charCount;
        p += 8;
    }
    // charCount includes the start character, so at least two message characters are required.
    // This also keeps message.count - 1 below from wrapping.
    if (stopRow < 0 || charCount <= 2) return SYMBOLOGY_BAD_CHARACTER;
    ++charCount;
    if (direction) {
        stopChar = kCodabarChars[stopRow];
    } else {
        startChar = kCodabarChars[stopRow];
        // A symbol met from its end delivers its characters last to first.
        for (uint32_t i = 0, j = message.count - 1; i < j; ++i, --j) {
            unsigned char t = message[i];
            message[i] = message[j];
            message[j] = t;
        }
    }
    // The text is built before the length check, so it is filled even when the length is refused.
    MakeText();
    if (settings && (message.count < settings->codabarMinLength || message.count > settings->codabarMaxLength))
        return SYMBOLOGY_BAD_LENGTH;
    return SYMBOLOGY_DECODED;
}

int CDecodeCodabar::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                           double barThreshold, double spaceThreshold) {
    const uint32_t n = strips.count;
    barLimit = float(barThreshold);
    spaceLimit = float(spaceThreshold);
    const uint32_t step = everyOffset ? 1 : 2;
    // A step of 2 keeps to offsets 0 and 2, so the kind of the first strip stays the same. At
    // least 23 strips must remain, which is three characters with two gaps.
    for (uint32_t o = 0; o <= 3 && n > o + 22; o += step) {
        if (DecodeAt(strips, o) != 0) continue;
        // The last character has no gap after it: 4 characters from offset 0 end at strip 30.
        const uint32_t lastStrip = o + 8 * uint32_t(charCount) - 2;
        // More than 4 strips after the stop character end the search, without a try at further
        // offsets.
        if (lastStrip >= n || n - 1 - lastStrip > 4) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

// startChar and stopChar are already in the symbol's own order, whichever way it was read.
void CDecodeCodabar::MakeText() {
    BeginText("]F");
    const bool startStop = settings && settings->transmitStartStop;
    if (startStop) text.Add(startChar);
    AppendText(message.data, message.count);
    if (startStop) text.Add(stopChar);
}
