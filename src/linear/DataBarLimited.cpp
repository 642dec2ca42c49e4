// GS1 DataBar Limited.
#include "DataBarLimited.h"

namespace {

// Character groups: odd module sum, widest odd, widest even, group start, Teven.
static const int kLimitedGroups[7][5] = {{17, 6, 3, 0, 28},          {13, 5, 4, 183064, 728},
                                         {9, 3, 6, 820064, 6454},     {15, 5, 4, 1000776, 203},
                                         {11, 4, 5, 1491021, 2408},   {19, 8, 1, 1979845, 1},
                                         {7, 1, 8, 1996939, 16632}};
// Checksum weights of the left and the right character.
static const int kLimitedWeights[2][14] = {{1, 3, 9, 27, 81, 65, 17, 51, 64, 14, 42, 37, 22, 66},
                                           {20, 60, 2, 6, 18, 54, 73, 41, 34, 13, 39, 28, 84, 74}};
// Check patterns 0-88: the twelve quantised edge sums of their first thirteen elements.
static const uint64_t kLimitedChecks[89] = {
    0x222222222464ull, 0x222222223553ull, 0x222222224642ull, 0x222222332453ull, 0x222222333542ull,
    0x222222442442ull, 0x222233222453ull, 0x222233223542ull, 0x222233332442ull, 0x222244222442ull,
    0x223322222453ull, 0x223322223542ull, 0x223322332442ull, 0x223333222442ull, 0x224422222442ull,
    0x332222222453ull, 0x332222223542ull, 0x332222332442ull, 0x332233222442ull, 0x333322222442ull,
    0x442222222442ull, 0x222222233354ull, 0x222222234443ull, 0x222222235532ull, 0x222222343343ull,
    0x222222344432ull, 0x222222453332ull, 0x222233233343ull, 0x222233234432ull, 0x222233343332ull,
    0x222244233332ull, 0x223322233343ull, 0x223322234432ull, 0x223322343332ull, 0x223333233332ull,
    0x224422233332ull, 0x332222233343ull, 0x332222234432ull, 0x332222343332ull, 0x332233233332ull,
    0x333322233332ull, 0x442222233332ull, 0x222222244244ull, 0x222222245333ull, 0x222222354233ull,
    0x223322244233ull, 0x332222244233ull, 0x222223322354ull, 0x222223323443ull, 0x222223324532ull,
    0x222223432343ull, 0x223323322343ull, 0x223323323432ull, 0x223323432332ull, 0x223334322332ull,
    0x224423322332ull, 0x332223322343ull, 0x332223323432ull, 0x333323322332ull, 0x222332222354ull,
    0x222332223443ull, 0x222332224532ull, 0x222332332343ull, 0x222332333432ull, 0x222343222343ull,
    0x332332222343ull, 0x332332223432ull, 0x332332332332ull, 0x332343222332ull, 0x333432222332ull,
    0x442332222332ull, 0x233222222354ull, 0x233222223443ull, 0x233222224532ull, 0x233222332343ull,
    0x233222333432ull, 0x233222442332ull, 0x233233222343ull, 0x233233223432ull, 0x234322222343ull,
    0x322222223443ull, 0x322222224532ull, 0x322222332343ull, 0x322222333432ull, 0x322222442332ull,
    0x322233223432ull, 0x322233332332ull, 0x323322223432ull, 0x322222234333ull,
};

}  // namespace

CDecodeDataBarLim::CDecodeDataBarLim() = default;
CDecodeDataBarLim::~CDecodeDataBarLim() = default;

// Takes strips e..e+41 as three runs of 14: a character, the check pattern and the other
// character. It sets charWidths in strip order, so entry 0 belongs to the low strips even when the
// symbol is mirrored. ReadCharacter depends on these widths and on direction.
int CDecodeDataBarLim::FindCheckPattern(const bdvector<STRIPDESCR>& strips, int e) {
    const int n = static_cast<int>(strips.count);
    if (e < 0 || e + 42 >= n) return -1;
    charWidths[0] = strips[e + 14].start - strips[e].start;
    charWidths[1] = strips[e + 28].start - strips[e + 14].start;
    charWidths[2] = strips[e + 42].start - strips[e + 28].start;
    if (!(charWidths[0] > 0) || !(charWidths[1] > 0) || !(charWidths[2] > 0)) return -1;
    for (int side = 0; side < 3; side += 2) {
        const double r = charWidths[1] / charWidths[side];
        // The nominal ratio is 18/26 modules. With the check pattern taken as 18 modules, each
        // character may measure 24.5 to 27.5, which drops most wrong offsets before the costlier
        // edge sums.
        if (r < 36.0 / 55 || r > 36.0 / 49) return -1;
    }
    double bars = 0;
    for (int k = e + 14; k <= e + 26; k += 2) bars += strips[k].width;
    const double rest = charWidths[1] - bars;
    if (!(rest > 0)) return -1;
    const double q = bars / rest;
    // Seven alternate strips are weighed against the other seven. A split of 8 and 10 modules
    // gives 0.8 and passes, while 7 and 11 gives about 0.64 and fails.
    if (!(q > 0.65 && q < 1.35)) return -1;
    // The parity of e decides the reading direction. When it is odd the pattern is read upward
    // from e + 14, otherwise downward from e + 27, so the sums come out in the table's order
    // either way.
    direction = (e % 2 != 0) ? 1 : 0;
    SetLimits(charWidths[1], 18, 1);
    int sums[12];
    if (!EdgeSums(sums, strips, direction ? e + 14 : e + 27, direction ? 1 : -1, 12, 2, 7)) return -1;
    unsigned char values[12];
    for (int k = 0; k < 12; ++k) values[k] = static_cast<unsigned char>(sums[k]);
    // Each sum takes one nibble of a 48-bit number, so a pattern is matched by a single
    // comparison. The match is exact: one sum off by one module rejects the offset or selects
    // another table entry.
    const uint64_t packed = PackNibbles12(values);
    for (int c = 0; c < 89; ++c)
        if (kLimitedChecks[c] == packed) return c;
    return -1;
}

int CDecodeDataBarLim::ReadCharacter(const bdvector<STRIPDESCR>& strips, int p, int character) {
    const int n = static_cast<int>(strips.count);
    if (p < 0 || p + 13 >= n) return -1;
    // charWidths is indexed by strip position, so a mirrored symbol swaps the ends: with direction
    // 0, character 2 lies on the low strips and takes entry 0. Using the wrong entry would scale
    // the modules by the other character's width.
    const bool leftWidth = (character == 1) == (direction != 0);
    SetLimits(charWidths[leftWidth ? 0 : 2], 26, 1);
    int sums[12], w[14];
    if (!EdgeSums(sums, strips, direction ? p : p + 13, direction ? 1 : -1, 12, 2, 9)) return -1;
    if (!WidthsNarrowEven(w, sums, 26, 7)) return -1;
    int odd[7], even[7], O = 0;
    for (int k = 0; k < 7; ++k) odd[k] = w[2 * k], even[k] = w[2 * k + 1], O += odd[k];
    const int* G = nullptr;
    // The odd module sum identifies the group, and a sum that is not in the table fails the
    // character. For O = 13, an odd rank of 2 and an even rank of 5 the value is 2 * 728 + 5 +
    // 183064 = 184525.
    for (int g = 0; g < 7; ++g)
        if (kLimitedGroups[g][0] == O) G = kLimitedGroups[g];
    if (!G) return -1;
    const int64_t value =
        static_cast<int64_t>(GetValue(odd, 7, G[1], 1)) * G[4] + GetValue(even, 7, G[2], 0) + G[3];
    // w is in reading order, so weight k belongs to element k whichever way the symbol was
    // scanned. The sum grows only once the character has been accepted.
    for (int k = 0; k < 14; ++k) checksum += w[k] * kLimitedWeights[character - 1][k];
    return static_cast<int>(value);
}

int CDecodeDataBarLim::DecodeCharacters(const bdvector<STRIPDESCR>& strips, int e, int checkValue) {
    // Decode may try several offsets, so the sum must restart here or widths from a failed offset
    // would spoil the next check. Both characters have to be read before the remainder by 89 is
    // compared with the check pattern's index.
    checksum = 0;
    const int left = ReadCharacter(strips, direction ? e : e + 28, 1);
    if (left < 0) return SYMBOLOGY_NOT_FOUND;
    const int right = ReadCharacter(strips, direction ? e + 28 : e, 2);
    if (right < 0) return SYMBOLOGY_NOT_FOUND;
    if (static_cast<int>(static_cast<uint32_t>(checksum) % 89) != checkValue) return SYMBOLOGY_BAD_CHECK;
    // The left character is the high digit in base 2013571, one more than the largest character
    // value. Left 1 and right 5 give 2013576.
    uint64_t value = static_cast<uint64_t>(left) * 2013571ull + static_cast<uint64_t>(right);
    linkageFlag = 0;
    if (value > 2015133531096ull) {
        linkageFlag = 1;
        value -= 2015133531096ull;
    }
    WriteGtin(message, value);
    BeginText("]e0");
    AppendText(message.begin(), message.count);
    return SYMBOLOGY_DECODED;
}

int CDecodeDataBarLim::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool, double,
                              double) {
    message.count = 0;
    text.count = 0;
    const int n = static_cast<int>(strips.count);
    if (n <= 44) return SYMBOLOGY_BAD_CHARACTER;
    if (n >= 96) return SYMBOLOGY_BAD_COUNT;
    // Offsets are tried from the low end, and one that fails its pattern, a character or the check
    // simply moves on to the next. The first one that passes settles the result, and message and
    // text are written only at that point.
    for (int e = 0; e < 40 && e + 43 <= n; ++e) {
        const int c = FindCheckPattern(strips, e);
        if (c < 0) continue;
        if (DecodeCharacters(strips, e, c) != SYMBOLOGY_DECODED) continue;
        const int L = e + 43;
        if (n - L > 35 || L > n) return SYMBOLOGY_BAD_COUNT;
        // The range is widened past the 42 symbol strips to take in guard strips, by different
        // amounts for the two directions, and then clamped to the strips that exist. first and
        // last stay untouched unless the decode succeeds.
        int f = direction ? e - 1 : e - 2;
        int l = direction ? L : e + 42;
        if (f < 0) f = 0;
        if (l > n - 1) l = n - 1;
        first = static_cast<uint32_t>(f);
        last = static_cast<uint32_t>(l);
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}
