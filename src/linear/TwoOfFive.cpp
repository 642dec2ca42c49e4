// 2 of 5 family: start/stop patterns, the digit walk in either direction, the optional
// mod 10 check digit and the text.
#include "TwoOfFive.h"

namespace {

// The ten digits as five wide flags (two wide among five elements).
static const unsigned char kTwoOfFive[10][5] = {
    {0, 0, 1, 1, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {1, 1, 0, 0, 0}, {0, 0, 1, 0, 1},
    {1, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 0, 1, 0}, {0, 1, 0, 1, 0},
};

// Each table row has exactly two wide flags and the ten rows use up all pairs of five positions.
// One misjudged element therefore leaves one or three wide flags and gives -1, while two errors
// that cancel out can still turn one digit into another. Flags must be exactly 0 or 1, since they
// are compared by value.
int DigitOf(const unsigned char* flags) {
    for (int d = 0; d < 10; ++d) {
        bool same = true;
        for (int k = 0; k < 5 && same; ++k) same = kTwoOfFive[d][k] == flags[k];
        if (same) return d;
    }
    return -1;
}

void Reverse(bdvector<unsigned char>& v) {
    // An empty list has to leave here, because count - 1 is unsigned and would wrap to a huge
    // index.
    if (v.count < 2) return;
    for (uint32_t i = 0, j = v.count - 1; i < j; ++i, --j) {
        unsigned char t = v[i];
        v[i] = v[j];
        v[j] = t;
    }
}

// The check digit weighs 3 on the digit before it, alternating leftwards; the digits of
// odd-length symbols (Industrial, IATA) need that anchor as much as even-length ones.
bool CheckDigitHolds(const bdvector<unsigned char>& message) {
    return VerifyMod10FromCheck(message.data, message.count);
}

}  // namespace

CDecodeIndustrial25::CDecodeIndustrial25() = default;
CDecodeIndustrial25::~CDecodeIndustrial25() = default;

bool CDecodeIndustrial25::IsStartPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const {
    // DecodeAt also calls this where the digit walk stopped, and fewer than five strips may remain
    // there, so the pattern checks its own bounds.
    if (p + 5 > strips.count) return false;
    if (!NarrowSpace(strips[p + 1].width) || !NarrowSpace(strips[p + 3].width)) return false;
    // Bars wide, wide, narrow; met from the symbol's end narrow, wide, wide.
    if (!mirrored) return Wide(strips[p].width) && Wide(strips[p + 2].width) && Narrow(strips[p + 4].width);
    return Narrow(strips[p].width) && Wide(strips[p + 2].width) && Wide(strips[p + 4].width);
}

// Wide, narrow, wide reads the same from both ends, so the mirrored flag is ignored. The middle
// bar tells this pattern from the start pattern, whose middle bar is wide.
bool CDecodeIndustrial25::IsStopPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool) const {
    if (p + 5 > strips.count) return false;
    return NarrowSpace(strips[p + 1].width) && NarrowSpace(strips[p + 3].width) && Wide(strips[p].width) &&
           Narrow(strips[p + 2].width) && Wide(strips[p + 4].width);
}

// Two narrow bars around a narrow space look the same from either end, so the direction of an IATA
// symbol is decided by the second bar: narrow in the start pattern, wide in the mirrored stop
// pattern.
bool CDecodeIata25::IsStartPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool) const {
    if (p + 3 > strips.count) return false;
    return Narrow(strips[p].width) && NarrowSpace(strips[p + 1].width) && Narrow(strips[p + 2].width);
}

bool CDecodeIata25::IsStopPattern(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored) const {
    if (p + 3 > strips.count) return false;
    if (!NarrowSpace(strips[p + 1].width)) return false;
    if (!mirrored) return Wide(strips[p].width) && Narrow(strips[p + 2].width);
    return Narrow(strips[p].width) && Wide(strips[p + 2].width);
}

// Bars sit at even k and spaces at odd k, so flags[k / 2] fills the five entries. The tenth strip,
// the gap to the next character, is not examined. The flags are complete only when the result is
// true.
bool CDecodeIndustrial25::ClassifyCharacter(const bdvector<STRIPDESCR>& strips, uint32_t p,
                                            unsigned char* flags) const {
    if (p + 9 > strips.count) return false;
    for (uint32_t k = 0; k < 9; ++k) {
        // With direction 0 the character is walked from p + 8 down to p, which puts its bars back
        // in printed order, so the digit table needs no mirrored copy. DecodeAt must have settled
        // direction before this runs.
        double w = strips[direction ? p + k : p + 8 - k].width;
        if (k % 2 == 0)
            flags[k / 2] = Wide(w);
        else if (!NarrowSpace(w))
            return false;
    }
    return true;
}

int CDecodeIndustrial25::ReadCharacter(const bdvector<STRIPDESCR>& strips, uint32_t p) const {
    unsigned char flags[5];
    if (!ClassifyCharacter(strips, p, flags)) return -1;
    return DigitOf(flags);
}

// Finds the direction from the pattern at o, walks ten strips per digit until the list has no room
// for another, then requires the opposite end pattern. Length and check digit are tested last, on
// the digits in printed order. charCount stays behind for Decode, which derives the last strip
// from it.
int CDecodeIndustrial25::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    const uint32_t n = strips.count;
    direction = 1;
    if (barLimit == 0) {
        if (o + 9 > n) return SYMBOLOGY_NO_START;
        double sum = 0;
        for (uint32_t k = 0; k < 9; ++k) sum += strips[o + k].width;
        // The estimate falls between narrow and wide. With widths 1 and 3, a start pattern and gap
        // followed by the first three strips of digit 0 sum to 13, giving 1.95; digit 3 gives 17
        // and 2.55. The result stays in barLimit, so later offsets of the same Decode call reuse
        // it.
        barLimit = float(sum / 6.67);
    }
    // Every space of these symbologies is narrow. A limit above the bars' narrow/wide
    // limit would let wide spaces through (an Interleaved symbol then reads as IATA), so
    // the spaces are held to the bar limit itself.
    spaceLimit = barLimit;
    if (!IsStartPattern(strips, o, false)) {
        if (!IsStopPattern(strips, o, true)) return SYMBOLOGY_NO_START;
        direction = 0;
    }
    message.count = 0;
    charCount = 0;
    // The same step serves both directions, because in each of these symbologies the start and
    // stop patterns have equally many strips: 5 + 1 gap for Industrial, 3 + 1 for IATA.
    uint32_t p = o + GetStartLength();
    // The walk does not look for the end pattern; the list length alone stops it. Four Industrial
    // digits take 6 + 40 + 5 = 51 strips: p = 36 still fits (36 + 15 = 51), p = 46 does not, and
    // the end pattern is expected there. Ten or more strips behind the symbol would make the loop
    // read the end pattern as a digit.
    while (p + GetStopLength() + 10 <= n) {
        int digit = ReadCharacter(strips, p);
        if (digit < 0) return SYMBOLOGY_BAD_2OF5;
        message.Add(static_cast<unsigned char>('0' + digit));
        ++charCount;
        p += 10;
    }
    const bool end = direction ? IsStopPattern(strips, p, false) : IsStartPattern(strips, p, true);
    if (!end) return SYMBOLOGY_NO_START;
    // ReadCharacter has already turned the elements within each digit; only the order of the
    // digits is still backwards.
    if (direction == 0) Reverse(message);
    // The length counts the check digit as well. Without settings, neither the length nor the
    // check digit is tested.
    if (settings &&
        (message.count < settings->industrial2of5MinLength || message.count > settings->industrial2of5MaxLength))
        return SYMBOLOGY_BAD_LENGTH;
    if (settings && settings->verifyCheckDigit && !CheckDigitHolds(message)) return SYMBOLOGY_BAD_CHECK;
    MakeText();
    return SYMBOLOGY_DECODED;
}

// Tries the offsets near the start of the list and accepts the first that decodes. The reason an
// offset failed is dropped, so a search without success ends in SYMBOLOGY_NOT_FOUND. first and
// last are written only on success.
int CDecodeIndustrial25::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last,
                                bool everyOffset, double barThreshold, double spaceThreshold) {
    const uint32_t n = strips.count;
    barLimit = float(barThreshold);
    spaceLimit = float(spaceThreshold);
    const uint32_t step = everyOffset ? 1 : 2;
    // One Industrial digit with both patterns takes 6 + 10 + 5 = 21 strips, so at least that many
    // must remain from o. A step of 2 tries offsets 0 and 2 only, which keeps o on a bar.
    for (uint32_t o = 0; o <= 3 && n > o + 20; o += step) {
        if (DecodeAt(strips, o) != 0) continue;
        const uint32_t lastStrip = o + GetStartLength() + 10 * uint32_t(charCount) + GetStopLength() - 1;
        // A symbol that reads but leaves more than four strips behind it ends the search at once
        // instead of moving to the next offset. The test against n comes first so that the
        // unsigned subtraction cannot wrap.
        if (lastStrip >= n || n - 1 - lastStrip > 4) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeIndustrial25::MakeText() {
    BeginText("]X");
    uint32_t count = message.count;
    // The check digit is left out of the text only if it was verified; message keeps it in either
    // case.
    if (settings && settings->verifyCheckDigit && !settings->transmitCheckDigit && count) --count;
    AppendText(message.data, count);
}

CDecodeInterleaved25::CDecodeInterleaved25() = default;
CDecodeInterleaved25::~CDecodeInterleaved25() = default;

// Bars and spaces get separate limits, so printing that thickens all bars and thins all spaces
// does not upset the classification. The caller must have ten strips from o.
void CDecodeInterleaved25::SetLimits(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    float bars = 0, spaces = 0;
    for (uint32_t k = 0; k < 10; k += 2) {
        bars += float(strips[o + k].width);
        spaces += float(strips[o + k + 1].width);
    }
    // Dividing by 4.55 rather than 5 keeps the limit above narrow even when all five bars are
    // narrow: widths of 1 give 5 / 4.55 = 1.10. With two wide bars of 3 among them the limit is 9
    // / 4.55 = 1.98.
    barLimit = bars / 4.55f;
    spaceLimit = spaces / 4.55f;
}

// Even k is a bar in both directions: a mirrored pair begins on a space and ends on a bar, and the
// reading starts from that last strip. Nothing is bounds-checked here; the loop in DecodeAt keeps
// p + 9 inside the list.
void CDecodeInterleaved25::ClassifyPair(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored,
                                        unsigned char* flags) const {
    for (uint32_t k = 0; k < 10; ++k) {
        double w = strips[mirrored ? p + 9 - k : p + k].width;
        flags[k] = (k % 2 == 0) ? (w >= barLimit) : (w >= spaceLimit);
    }
}

bool CDecodeInterleaved25::ReadPair(const bdvector<STRIPDESCR>& strips, uint32_t p, bool mirrored, int& firstDigit,
                                    int& secondDigit) const {
    unsigned char flags[10], bars[5], spaces[5];
    ClassifyPair(strips, p, mirrored, flags);
    for (int k = 0; k < 5; ++k) {
        bars[k] = flags[2 * k];
        spaces[k] = flags[2 * k + 1];
    }
    int a = DigitOf(bars), b = DigitOf(spaces);
    if (a < 0 || b < 0) return false;
    // Mirrored, the pair is met from its end: its digits come in the other order.
    firstDigit = mirrored ? b : a;
    // For 1234 scanned from its end, the pair 34 comes first and is stored as 4, 3, then 2, 1.
    // Reversing the whole message in DecodeAt then restores 1234.
    secondDigit = mirrored ? a : b;
    return true;
}

int CDecodeInterleaved25::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t o) {
    const uint32_t n = strips.count;
    if (o + 10 > n) return SYMBOLOGY_NO_START;
    direction = 1;
    // The limits are computed anew for each offset and must precede the pattern tests, which
    // compare against them. The thresholds passed to Decode are not used.
    SetLimits(strips, o);
    auto nb = [&](uint32_t k) { return strips[k].width <= barLimit; };
    auto ns = [&](uint32_t k) { return strips[k].width <= spaceLimit; };
    if (!(nb(o) && nb(o + 2) && ns(o + 1) && ns(o + 3))) {
        // The stop seen from its end: narrow bar, narrow space, wide bar.
        if (!(nb(o) && ns(o + 1) && strips[o + 2].width >= barLimit)) return SYMBOLOGY_NO_START;
        direction = 0;
    }
    message.count = 0;
    charCount = 0;
    const bool mirrored = direction == 0;
    uint32_t p = mirrored ? o + 3 : o + 4;
    // Forward, the stop pattern has three strips; mirrored, the start pattern with its four strips
    // comes last.
    const uint32_t tail = mirrored ? 14 : 13;  // a pair and the end pattern
    // As in the Industrial walk, only the list length ends the loop. Decode guarantees 17 strips
    // from o, enough for one pair, so the message is never empty afterwards.
    while (p + tail <= n) {
        int a = 0, b = 0;
        if (!ReadPair(strips, p, mirrored, a, b)) return SYMBOLOGY_BAD_2OF5;
        message.Add(static_cast<unsigned char>('0' + a));
        message.Add(static_cast<unsigned char>('0' + b));
        charCount += 2;
        p += 10;
    }
    if (!mirrored) {
        if (!(p + 3 <= n && strips[p].width >= barLimit && ns(p + 1) && nb(p + 2))) return SYMBOLOGY_NO_START;
    } else {
        if (!(p + 4 <= n && nb(p) && nb(p + 2) && ns(p + 1) && ns(p + 3))) return SYMBOLOGY_NO_START;
        Reverse(message);
    }
    if (settings && (message.count < settings->i2of5MinLength || message.count > settings->i2of5MaxLength))
        return SYMBOLOGY_BAD_LENGTH;
    // Digits arrive in pairs, so the count is even and the digit before the check digit has an
    // even index. That is where VerifyMod10 puts the weight 3.
    if (settings && settings->verifyCheckDigit && !VerifyMod10(message.data, message.count))
        return SYMBOLOGY_BAD_CHECK;
    MakeText();
    return SYMBOLOGY_DECODED;
}

int CDecodeInterleaved25::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last,
                                 bool everyOffset, double, double) {
    const uint32_t n = strips.count;
    const uint32_t step = everyOffset ? 1 : 2;
    for (uint32_t o = 0; o <= 3 && n > o + 16; o += step) {
        if (DecodeAt(strips, o) != 0) continue;
        // Start and stop together take seven strips and each digit adds five, half a pair. Four
        // digits from offset 0 end at strip 20 + 6 = 26.
        const uint32_t lastStrip = o + 5 * uint32_t(charCount) + 6;
        if (lastStrip >= n || n - 1 - lastStrip > 4) return SYMBOLOGY_BAD_COUNT;
        first = o;
        last = lastStrip;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeInterleaved25::MakeText() {
    BeginText("]X");
    uint32_t count = message.count;
    if (settings && settings->verifyCheckDigit && !settings->transmitCheckDigit && count) --count;
    AppendText(message.data, count);
}
