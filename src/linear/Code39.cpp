// Code 39: wide/narrow classification against caller or own limits, the walk in either
// direction, near-match fallback, mod 43 check, full ASCII pairs and the text.
#include "Code39.h"

#include <cmath>

namespace {

// Characters in check-value order, then the start/stop character.
static const char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

// Wide flags of each character: bar, space, bar, ... bar (1 = wide).
static const char kCode39Patterns[44][10] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100",
};

const int kStartStopRow = 43;

// Full ASCII: the Code 39 pair sent for each ASCII value (empty: sent as itself).
static const char kFullAsciiPairs[128][3] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    "",   "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "",   "",   "/O",
    "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",
    "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "",   "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",
};

// The ASCII value of a full ASCII pair, or -1.
int FullAsciiValue(unsigned char a, unsigned char b) {
    // The table holds only %T for 127; these three pairs are further spellings of the same value.
    if (a == '%' && (b == 'X' || b == 'Y' || b == 'Z')) return 127;
    for (int v = 0; v < 128; ++v)
        if (kFullAsciiPairs[v][0] == char(a) && kFullAsciiPairs[v][1] == char(b)) return v;
    return -1;
}

// The characters left out, such as $ / + and %, are those that can open a full ASCII pair.
bool CopiedAsIs(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.';
}

}  // namespace

CDecodeCode39::CDecodeCode39() {
    readValues.Reserve(50);
    convertedText.Reserve(50);
}

CDecodeCode39::~CDecodeCode39() = default;

void CDecodeCode39::ClassifyElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, bool forward,
                                     unsigned char* flags) const {
    ClassifyWideElements(strips, pos, 9, forward, barLimit, spaceLimit, flags);
}

// The flags must be in strip order. Mirrored, the start/stop reads 001010010, which is also the
// pattern of P, so a match means a symbol end only where a symbol can begin.
bool CDecodeCode39::IsStartStop(const unsigned char* flags, bool mirrored) const {
    for (int k = 0; k < 9; ++k)
        if (flags[mirrored ? 8 - k : k] != kCode39Patterns[kStartStopRow][k] - '0') return false;
    return true;
}

// Considers the rows that differ from the flags in exactly one element and picks the one whose
// differing strip lies closest to its limit, the least certain classification. Flags 000110000 are
// one bar away from 0, 4, 5 and 6; with a bar limit of 3, a seventh element of width 2.8 scores
// 0.2 and gives 0 if the other bars are 2 wide. On a tie the lower row stays.
int CDecodeCode39::MatchNearest(const bdvector<STRIPDESCR>& strips, uint32_t pos, const unsigned char* flags) const {
    int best = -1, candidates = 0;
    double bestScore = 0;
    for (int row = 0; row < 44; ++row) {
        int differing = -1, count = 0;
        for (int k = 0; k < 9; ++k) {
            if (flags[k] != kCode39Patterns[row][k] - '0') {
                if (differing < 0) differing = k;
                ++count;
            }
        }
        if (count != 1) continue;
        ++candidates;
        // The flags are in reading order, so a backward symbol needs the index turned round to
        // find the strip.
        double w = strips[direction ? pos + differing : pos + 8 - differing].width;
        double score = std::fabs(w - (differing % 2 == 0 ? barLimit : spaceLimit));
        if (best < 0 || score < bestScore) {
            best = row;
            bestScore = score;
        }
    }
    return candidates ? best : -1;
}

int CDecodeCode39::ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t pos) {
    unsigned char flags[9];
    ClassifyElements(strips, pos, direction != 0, flags);
    for (int row = 0; row < 44; ++row) {
        bool same = true;
        for (int k = 0; k < 9 && same; ++k) same = flags[k] == kCode39Patterns[row][k] - '0';
        if (same) return row;
    }
    // Reached only when no row matches exactly. A stop found this way is counted too.
    int row = MatchNearest(strips, pos, flags);
    if (row >= 0) ++nearMatchCount;
    return row;
}

int CDecodeCode39::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    charCount = 0;
    nearMatchCount = 0;
    const uint32_t n = strips.count;
    if (o + 9 > n) return SYMBOLOGY_NO_START;
    unsigned char flags[9];
    ClassifyElements(strips, o, true, flags);
    if (IsStartStop(flags, false))
        direction = 1;
    else if (IsStartStop(flags, true))
        direction = 0;
    else
        return SYMBOLOGY_NO_START;

    message.count = 0;
    readValues.count = 0;
    charCount = 1;
    bool stop = false;
    // Nine strips plus one gap strip make a step of ten.
    for (uint32_t p = o + 10; p + 9 <= n; p += 10) {
        int row = ReadCharacter(strips, p);
        if (row < 0) break;
        if (row == kStartStopRow) {
            stop = true;
            break;
        }
        message.Add(static_cast<unsigned char>(kCode39Chars[row]));
        readValues.Add(static_cast<unsigned char>(row));
        ++charCount;
    }
    // A start followed directly by a stop leaves charCount at 1 and is rejected, so the message is
    // not empty from here on and message.count - 1 cannot wrap.
    if (!stop || charCount < 2) return SYMBOLOGY_BAD_CHARACTER;
    ++charCount;
    // Both lists are turned together: the check needs the values in reading order, with the check
    // character last.
    if (direction == 0) {
        for (uint32_t i = 0, j = message.count - 1; i < j; ++i, --j) {
            unsigned char t = message[i];
            message[i] = message[j];
            message[j] = t;
            t = readValues[i];
            readValues[i] = readValues[j];
            readValues[j] = t;
        }
    }
    // With ten message characters, four near matches pass and five do not.
    if (nearMatchCount > 0.4 * message.count) return SYMBOLOGY_BAD_COUNT;
    // The length still includes a check character, and pairs count as two because conversion comes
    // later.
    if (settings && (message.count < settings->code39MinLength || message.count > settings->code39MaxLength))
        return SYMBOLOGY_BAD_LENGTH;
    // The check runs on the row values, before conversion can replace the message characters.
    const bool verify = settings && settings->verifyCheckDigit;
    if (verify && !VerifyMod43(readValues.data, readValues.count)) return SYMBOLOGY_BAD_CHECK;
    // The check character is no data: it is never paired with the character before it.
    if (settings && settings->code39FullAscii) ConvertFullAscii(verify ? message.count - 1 : message.count);
    MakeText();
    return SYMBOLOGY_DECODED;
}

// Turns "+A1" into "a1". A character that could open a pair but has no table entry with its
// successor, or is the last of the n, is copied alone.
void CDecodeCode39::ConvertFullAscii(uint32_t n) {
    convertedText.count = 0;
    uint32_t i = 0;
    while (i < n) {
        unsigned char c = message[i];
        if (!CopiedAsIs(c) && i + 1 < n) {
            int value = FullAsciiValue(c, message[i + 1]);
            if (value >= 0) {
                convertedText.Add(static_cast<unsigned char>(value));
                i += 2;
                continue;
            }
        }
        convertedText.Add(c);
        ++i;
    }
    // Keeps an excluded check character at the end, where MakeText expects it when it drops it.
    for (; i < message.count; ++i) convertedText.Add(message[i]);
    message = convertedText;
}

void CDecodeCode39::MakeText() {
    const bool f = settings && settings->code39FullAscii;
    const bool v = settings && settings->verifyCheckDigit;
    const bool t = settings && settings->transmitCheckDigit;
    char identifier[4] = {']', 'A', '0', '\0'};
    // Full ASCII adds 4, a verified check character adds 1 if transmitted and 3 if dropped: full
    // ASCII with a dropped check character gives "]A7".
    identifier[2] = char('0' + (f ? 4 : 0) + (v ? (t ? 1 : 3) : 0));
    BeginText(identifier);
    const bool startStop = settings && settings->transmitStartStop;
    if (startStop) text.Add('*');
    uint32_t n = message.count;
    if (v && !t && n > 0) --n;
    AppendText(message.data, n);
    if (startStop) text.Add('*');
}

int CDecodeCode39::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                          double barThreshold, double spaceThreshold) {
    const uint32_t n = strips.count;
    const uint32_t step = everyOffset ? 1 : 2;
    for (uint32_t o = 0; o <= 3; o += step) {
        // Start, one character and stop take 29 strips. Later offsets leave even fewer, so the
        // search ends here.
        if (n < o + 29) return SYMBOLOGY_NOT_FOUND;
        // Set again for each offset because the retry below overwrites both limits.
        barLimit = float(barThreshold);
        spaceLimit = float(spaceThreshold);
        int rc = DecodeAt(strips, o);
        if (rc != 0) {
            // Any failure, a bad length or check included, leads to a second attempt with one
            // limit for bars and spaces, taken from the nine strips at o. Six narrow elements of 2
            // and three wide ones of 5 sum to 27, which gives about 3.5. DecodeAt clears its
            // counters and lists, so nothing carries over from the first attempt.
            double sum = 0;
            for (uint32_t k = 0; k < 9; ++k) sum += strips[o + k].width;
            barLimit = spaceLimit = float(sum / 7.7);
            rc = DecodeAt(strips, o);
        }
        if (rc != 0) continue;
        // The last character has no gap: five characters from o = 0 end at strip 48.
        const uint32_t lastStrip = o + 10 * uint32_t(charCount) - 2;
        if (!EndsNearListEnd(lastStrip, n)) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}
