// GS1 DataBar Expanded: finders, characters, check character and the symbol's extent.
#include "DataBarExpanded.h"

namespace {

// Character groups (17 modules): widest odd, widest even, group start, Teven.
static const int kExpGroups[5][4] = {{7, 2, 0, 4}, {5, 4, 348, 20}, {4, 5, 1388, 52}, {3, 6, 2948, 104},
                                     {1, 8, 3988, 204}};
// Checksum weights: row 0 (the check character) is zero, row r holds 3^(8(r-1)+j) mod 211.
static const int kExpWeights[24][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 3, 9, 27, 81, 32, 96, 77},
    {20, 60, 180, 118, 143, 7, 21, 63},
    {189, 145, 13, 39, 117, 140, 209, 205},
    {193, 157, 49, 147, 19, 57, 171, 91},
    {62, 186, 136, 197, 169, 85, 44, 132},
    {185, 133, 188, 142, 4, 12, 36, 108},
    {113, 128, 173, 97, 80, 29, 87, 50},
    {150, 28, 84, 41, 123, 158, 52, 156},
    {46, 138, 203, 187, 139, 206, 196, 166},
    {76, 17, 51, 153, 37, 111, 122, 155},
    {43, 129, 176, 106, 107, 110, 119, 146},
    {16, 48, 144, 10, 30, 90, 59, 177},
    {109, 116, 137, 200, 178, 112, 125, 164},
    {70, 210, 208, 202, 184, 130, 179, 115},
    {134, 191, 151, 31, 93, 68, 204, 190},
    {148, 22, 66, 198, 172, 94, 71, 2},
    {6, 18, 54, 162, 64, 192, 154, 40},
    {120, 149, 25, 75, 14, 42, 126, 167},
    {79, 26, 78, 23, 69, 207, 199, 175},
    {103, 98, 83, 38, 114, 131, 182, 124},
    {161, 61, 183, 127, 170, 88, 53, 159},
    {55, 165, 73, 8, 24, 72, 5, 15},
    {45, 135, 194, 160, 58, 174, 100, 89},
};
// Finders A-F as the quantised sums of their first three elements.
static const unsigned char kExpFinders[6][2] = {{9, 12}, {9, 10}, {7, 10}, {5, 10}, {8, 11}, {4, 11}};
// Finder sequences by finder count 2..11 (0-5 A-F, 6-11 second orientation).
static const unsigned char kExpSequences[10][11] = {
    {0, 6},
    {0, 7, 1},
    {0, 8, 1, 9},
    {0, 10, 1, 9, 2},
    {0, 10, 1, 9, 3, 11},
    {0, 10, 1, 9, 4, 11, 5},
    {0, 6, 1, 7, 2, 8, 3, 9},
    {0, 6, 1, 7, 2, 8, 3, 10, 4},
    {0, 6, 1, 7, 2, 8, 3, 10, 5, 11},
    {0, 6, 1, 7, 2, 9, 3, 10, 4, 11, 5}};

}  // namespace

CDecodeDataBarExp::CDecodeDataBarExp() = default;
CDecodeDataBarExp::~CDecodeDataBarExp() = default;

// Row count - 2 holds the sequence, so count 5 gives {0, 10, 1, 9, 2}. Entries past count are zero
// padding and look just like finder A, so callers must stop at count.
const unsigned char* CDecodeDataBarExp::FinderSequence(int count) {
    if (count < 2 || count > 11) return nullptr;
    return kExpSequences[count - 2];
}

bool CDecodeDataBarExp::StartsSequence(const unsigned char* list, int count) {
    if (count < 1 || count > 11) return false;
    for (int s = 0; s < 10; ++s) {
        const int length = s + 2;
        // Rows shorter than count are skipped because their zero padding would compare equal to
        // finder A. A proper prefix is enough: {0, 7} passes on the row {0, 7, 1}, and {6} fails
        // because each row begins with 0.
        if (count > length) continue;
        bool same = true;
        for (int k = 0; k < count && same; ++k) same = kExpSequences[s][k] == list[k];
        if (same) return true;
    }
    return false;
}

int CDecodeDataBarExp::ReadFinder(const bdvector<STRIPDESCR>& strips, int index, bool forward) {
    int s0, s1;
    // Backward reading starts at index and runs down to index - 4, so the caller passes the
    // finder's high strip for that case. The two quantised sums pick the row of kExpFinders: 9 and
    // 12 give 0.
    if (!ReadFinderSums(&s0, &s1, strips, index, forward ? 1 : -1)) return -1;
    return FindFinderValue(kExpFinders, 6, s0, s1);
}

int CDecodeDataBarExp::ReadCharacter(const bdvector<STRIPDESCR>& strips, int lo, bool ascending, bool rightSide,
                                     int v, double W) {
    const int n = static_cast<int>(strips.count);
    if (lo < 0 || lo + 8 >= n || v < 0 || v > 11 || !(W > 0)) return -1;
    const double D = strips[lo + 8].start - strips[lo].start;
    const double ratio = D / W;
    // A character has 17 modules and a finder 15, so the expected ratio is 34/30. The window
    // allows 15.5 to 18.5 modules and rejects strips that are not a character before any widths
    // are worked out.
    if (ratio < 31.0 / 30 || ratio > 37.0 / 30) return -1;
    SetLimits(D, 17, 1);
    int sums[6], w[8];
    if (!EdgeSums(sums, strips, ascending ? lo : lo + 7, ascending ? 1 : -1, 6, 2, 9)) return -1;
    if (!WidthsNarrowOdd(w, sums, 17, 4)) return -1;
    int odd[4], even[4], O = 0;
    for (int k = 0; k < 4; ++k) odd[k] = w[2 * k], even[k] = w[2 * k + 1], O += odd[k];
    if (O % 2 != 0 || O < 4 || O > 12) return -1;
    // An odd sum of 12 selects row 0 and a sum of 4 selects row 4, which is why O must be even and
    // within 4..12. With O = 10, an odd rank of 3 and an even rank of 7 the value is 3 * 20 + 7 +
    // 348 = 415.
    const int* G = kExpGroups[6 - O / 2];
    const int value = GetValue(odd, 4, G[0], 0) * G[3] + GetValue(even, 4, G[1], 1) + G[2];
    if (value < 0 || value > 4095) return -1;
    const int right = rightSide ? 1 : 0;
    // The row follows from the finder's orientation and the side: finder 0 left is row 0, finder 0
    // right row 1, finder 6 left row 2. Read from the other end, the same character has the other
    // orientation and the other side, so finder 0 left becomes row 3. Both sums grow only after
    // the character has passed its tests, and the caller must zero them first.
    const int row = v < 6 ? 4 * v + right : 4 * (v - 6) + 2 + right;
    const int flipped = v < 6 ? 4 * v + 2 + (1 - right) : 4 * (v - 6) + (1 - right);
    for (int k = 0; k < 8; ++k) {
        checksum += w[k] * kExpWeights[row][k];
        flippedChecksum += w[k] * kExpWeights[flipped][k];
    }
    return value;
}

// Looks for finder A near the low end reading upward, then near the high end reading downward, and
// sets direction and position for the later steps. The guard strip must have an even index; an A
// found at an odd one ends that scan, and nothing beyond it is tried.
int CDecodeDataBarExp::FindFirstFinder(const bdvector<STRIPDESCR>& strips) {
    const int n = static_cast<int>(strips.count);
    for (int a = 0; a <= 11 && n - a > 43; ++a) {
        if (ReadFinder(strips, a + 9, true) != 0) continue;
        if (a % 2 != 0) break;
        direction = 1;
        position = a;
        return SYMBOLOGY_DECODED;
    }
    for (int b = n - 1; n - b <= 11 && b > 43; --b) {
        if (ReadFinder(strips, b - 9, false) != 0) continue;
        if (b % 2 != 0) break;
        direction = 0;
        position = b;
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_BAD_CHARACTER;
}

// Needs direction and position from FindFirstFinder, which has already proved finder A, so 0 goes
// in unread. Finders repeat every 21 strips: five of their own and eight for the character on each
// side. One that reads only against the scan direction is stored as its value plus 6.
int CDecodeDataBarExp::FindFinders(const bdvector<STRIPDESCR>& strips) {
    const int n = static_cast<int>(strips.count);
    finders.count = 0;
    finders.Add(0);
    if (direction) {
        // A place without a finder ends the run; the sequence test below decides.
        for (int g = position + 9 + 25; g < n - 1 && finders.count < 12; g += 21) {
            int v = ReadFinder(strips, g - 4, true);
            if (v < 0) {
                v = ReadFinder(strips, g, false);
                if (v < 0) break;
                v += 6;
            }
            finders.Add(static_cast<unsigned char>(v));
        }
    } else {
        // Mirror image of the loop above: f is the strip where the current finder starts in
        // reading order, the next one starts at f - 21 and ends at f - 25. The bound f > 25 keeps
        // that last index above zero.
        for (int f = position - 9; f > 25 && finders.count < 12; f -= 21) {
            int v = ReadFinder(strips, f - 21, false);
            if (v < 0) {
                v = ReadFinder(strips, f - 25, true);
                if (v < 0) break;
                v += 6;
            }
            finders.Add(static_cast<unsigned char>(v));
        }
    }
    // Both loops can stop with twelve finders, a count for which FinderSequence returns null, so
    // an overlong run is rejected here.
    const unsigned char* sequence = FinderSequence(static_cast<int>(finders.count));
    if (!sequence) return SYMBOLOGY_BAD_CHARACTER;
    for (uint32_t k = 0; k < finders.count; ++k)
        if (finders[k] != sequence[k]) return SYMBOLOGY_BAD_CHARACTER;
    return SYMBOLOGY_DECODED;
}

// Walks the finders in symbol order and reads the character on each side, the left one in the
// direction of the scan and the right one against it. Decode must have zeroed the checksums and
// cleared bits, since this method only adds to them.
int CDecodeDataBarExp::ReadCharacters(const bdvector<STRIPDESCR>& strips) {
    const int n = static_cast<int>(strips.count);
    charCount = 0;
    int check = -1;
    const int P = position;
    for (uint32_t k = 0; k < finders.count; ++k) {
        const int step = 21 * static_cast<int>(k);
        // fs is the finder's lowest strip in either direction. Going down from position 60 the
        // first finder covers strips 51..47, so fs is 47, and its left character covers 52..59.
        const int fs = direction ? P + step + 9 : P - step - 13;
        if (fs < 0 || fs + 5 >= n) return SYMBOLOGY_NOT_FOUND;
        const double W = strips[fs + 5].start - strips[fs].start;
        const int v = finders[k];
        const int leftLo = direction ? P + step + 1 : P - step - 8;
        const int left = ReadCharacter(strips, leftLo, direction != 0, false, v, W);
        if (left < 0) return SYMBOLOGY_NOT_FOUND;
        ++charCount;
        // The first character is the check character. It stays out of bits, and its weights are
        // zero, so it does not affect the sum it is compared with.
        if (k == 0)
            check = left;
        else
            bits.AppendBits16(static_cast<uint16_t>(left), 12);
        const bool lastPair = k + 1 == finders.count;
        const int rightLo = direction ? P + step + 14 : P - step - 21;
        if (lastPair && (rightLo < 0 || rightLo + 8 >= n)) break;
        const int right = ReadCharacter(strips, rightLo, direction == 0, true, v, W);
        if (right < 0) {
            // Only the last finder may lack its right character, which happens when the symbol has
            // an odd number of characters. A gap anywhere else would shift the data bits, so it
            // fails the read.
            if (lastPair) break;
            return SYMBOLOGY_NOT_FOUND;
        }
        ++charCount;
        bits.AppendBits16(static_cast<uint16_t>(right), 12);
    }
    // The check value also encodes the length: six characters and a remainder of 50 give 211 * 2 +
    // 50 = 472. With fewer than four characters the result is negative and cannot match.
    const int64_t value = 211ll * (charCount - 4) + static_cast<uint32_t>(checksum) % 211;
    if (value != check) return SYMBOLOGY_BAD_CHECK;
    return SYMBOLOGY_DECODED;
}

void CDecodeDataBarExp::MakeText() {
    BeginText("]e0");
    AppendText(message.begin(), message.count);
}

int CDecodeDataBarExp::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool, double,
                              double) {
    message.count = 0;
    text.count = 0;
    const int n = static_cast<int>(strips.count);
    if (n <= 44) return SYMBOLOGY_BAD_CHARACTER;
    finders.count = 0;
    int rc = FindFirstFinder(strips);
    if (rc != SYMBOLOGY_DECODED) return rc;
    rc = FindFinders(strips);
    if (rc != SYMBOLOGY_DECODED) return rc;
    checksum = 0;
    flippedChecksum = 0;
    bits.Clear();
    rc = ReadCharacters(strips);
    if (rc != SYMBOLOGY_DECODED) return rc;
    if (bits.size < 20 || !DecodeBits(message)) return SYMBOLOGY_NOT_FOUND;
    const int F = static_cast<int>(finders.count), C = charCount;
    // E is the distance from position to the far guard. Two finders and four characters give 10 +
    // 32 + 2 = 44. Subtracting F % 2 keeps E even, so the far end has the same parity as position.
    const int E = 5 * F + 8 * C - (F % 2) + 2;
    int f = direction ? position : position - E;
    int l = direction ? position + E : position;
    if (f < 0) f = 0;
    if (l > n - 1) l = n - 1;
    if (f > l) return SYMBOLOGY_BAD_COUNT;
    first = static_cast<uint32_t>(f);
    last = static_cast<uint32_t>(l);
    MakeText();
    return SYMBOLOGY_DECODED;
}
