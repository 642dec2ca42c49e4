// GS1 DataBar base, Omnidirectional and one row of Stacked.
#include "DataBar.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "Geometry.h"

namespace {

// Outside characters (16 modules): widest odd, widest even, group start, Teven.
static const int kOutsideGroups[5][4] = {
    {8, 1, 0, 1}, {6, 3, 161, 10}, {4, 5, 961, 34}, {3, 6, 2015, 70}, {1, 8, 2715, 126}};
// Inside characters (15 modules): widest odd, widest even, group start, Todd.
static const int kInsideGroups[4][4] = {{2, 7, 0, 4}, {4, 5, 336, 20}, {6, 3, 1036, 48}, {8, 1, 1516, 81}};
// Checksum weights of the four characters (left outside, left inside, right outside, right inside).
static const int kOmniWeights[4][8] = {{1, 3, 9, 27, 2, 6, 18, 54},
                                       {4, 12, 36, 29, 8, 24, 72, 58},
                                       {16, 48, 65, 37, 32, 17, 51, 74},
                                       {64, 34, 23, 69, 49, 68, 46, 59}};
// Finder patterns 0-8 as the quantised sums of their first three elements.
static const unsigned char kOmniFinders[9][2] = {{11, 10}, {8, 10}, {6, 10}, {4, 10}, {9, 11},
                                                 {7, 11},  {5, 11}, {6, 12}, {4, 12}};

BD_POINT ToPoint(const DW_POINT& p) {
    BD_POINT q;
    q.x = p.x;
    q.y = p.y;
    return q;
}

// Twice the signed area of the triangle a, b, c. With y growing downwards, a=(0,0), b=(10,0),
// c=(0,5) gives +50, so a positive result puts c below a line that runs to the right. RowsAdjoin
// relies on this sign.
double Cross(BD_POINT a, BD_POINT b, BD_POINT c) {
    return static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(b.y - a.y) * (c.x - a.x);
}

uint32_t ReadLE32(const bdvector<unsigned char>& d, uint32_t at) {
    return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Overwrites four bytes that must already exist, because the vector does not grow here; DecodeRow
// fills its record with zeros first.
void WriteLE32(bdvector<unsigned char>& d, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) d[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

}  // namespace

// ---------------------------------------------------------------- CDecodeDataBar

CDecodeDataBar::CDecodeDataBar() = default;
CDecodeDataBar::~CDecodeDataBar() = default;

int64_t CDecodeDataBar::Combinations(int n, int r) {
    if (r < 0 || n < 0 || r > n) return 0;
    // The smaller of r and n - r gives the same result in fewer steps.
    if (r > n - r) r = n - r;
    int64_t v = 1;
    // The division leaves no remainder, since after step k the product is itself the binomial n -
    // r + k over k. For 7 over 3 it runs 5, 15, 35. Dividing before multiplying would truncate.
    for (int k = 1; k <= r; ++k) v = v * (n - r + k) / k;
    return v;
}

// Ranks by counting: for each element but the last, it adds the number of sequences that share the
// elements before it and have a smaller width here. With four elements and five modules, {1,1,1,2}
// gives 0, {1,1,2,1} gives 1, {1,2,1,1} gives 2 and {2,1,1,1} gives 3.
int CDecodeDataBar::GetValue(const int* widths, int count, int widest, int noNarrow) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += widths[i];
    int64_t value = 0;
    unsigned narrowMask = 0;
    for (int bar = 0; bar < count - 1; ++bar) {
        int w = 1;
        // The bit of this element stays set only while w is 1, because the loop step clears it. A
        // mask of zero therefore means that no element up to here is one module wide.
        narrowMask |= 1u << bar;
        for (; w < widths[bar]; ++w, narrowMask &= ~(1u << bar)) {
            // The number of ways to split the remaining n - w modules over the count - bar - 1
            // elements that follow, each at least one module wide.
            int64_t sub = Combinations(n - w - 1, count - bar - 2);
            // With no narrow element so far, splits whose remaining elements are all two or more
            // wide would never hold a 1, so they are taken out of the count.
            if (!noNarrow && !narrowMask && n - w - (count - bar - 1) >= count - bar - 1)
                sub -= Combinations(n - w - (count - bar), count - bar - 2);
            if (count - bar - 1 > 1) {
                int64_t less = 0;
                // Takes out splits with an element above widest: mxw is the width of that element,
                // less counts the arrangements of the others, and the product below covers each
                // position it can have.
                for (int mxw = n - w - (count - bar - 2); mxw > widest; --mxw)
                    less += Combinations(n - w - mxw - 1, count - bar - 3);
                sub -= less * (count - 1 - bar);
            } else if (n - w > widest) {
                // With one element left there is a single split, and it drops out when that
                // element would be wider than widest.
                --sub;
            }
            value += sub;
        }
        // n now holds the modules left for the elements after this one.
        n -= w;
    }
    return static_cast<int>(value);
}

// The sums fix the widths except for one unknown, a shift that widens one set of alternate
// elements as it narrows the other. It starts with w[0] = 1 and then shifts until the narrowest of
// w[1], w[3], ... is 1. Sums {4,5} with 9 modules and 2 pairs give {1,3,2,3} first, then
// {3,1,4,1}.
bool CDecodeDataBar::WidthsNarrowEven(int* w, const int* sums, int modules, int pairs) {
    const int count = 2 * pairs;
    w[0] = 1;
    int total = 1;
    for (int k = 0; k < count - 2; ++k) {
        w[k + 1] = sums[k] - w[k];
        total += w[k + 1];
    }
    // The last width comes from the module total, as no measured sum covers it.
    w[count - 1] = modules - total;
    int m = w[1];
    for (int k = 3; k < count; k += 2)
        if (w[k] < m) m = w[k];
    // Both sets hold the same number of elements, so the shift changes neither the neighbour sums
    // nor the total.
    if (m >= 2)
        for (int k = 0; k < count; ++k) w[k] += (k % 2 == 0) ? m - 1 : -(m - 1);
    // Sums that contradict each other or the total can leave zero or negative widths, and GetValue
    // must not get those.
    for (int k = 0; k < count; ++k)
        if (w[k] < 1) return false;
    return true;
}

// The mirror of WidthsNarrowEven: it starts from w[0] = 8 and shifts down until the narrowest of
// w[0], w[2], ... is 1. Sums {4,5} with 9 modules give {8,-4,9,-4}, then {1,3,2,3}. Negative
// widths are normal before the shift, so the check for widths below 1 has to come after it.
bool CDecodeDataBar::WidthsNarrowOdd(int* w, const int* sums, int modules, int pairs) {
    const int count = 2 * pairs;
    w[0] = 8;
    int total = 8;
    for (int k = 0; k < count - 2; ++k) {
        w[k + 1] = sums[k] - w[k];
        total += w[k + 1];
    }
    w[count - 1] = modules - total;
    int m = w[0];
    for (int k = 2; k < count; k += 2)
        if (w[k] < m) m = w[k];
    if (m >= 2)
        for (int k = 0; k < count; ++k) w[k] += (k % 2 == 0) ? -(m - 1) : m - 1;
    for (int k = 0; k < count; ++k)
        if (w[k] < 1) return false;
    return true;
}

// A sum of -1 from Quantise matches no row, because the table holds unsigned bytes. This is where
// finders with a sum out of range are dropped.
int CDecodeDataBar::FindFinderValue(const unsigned char (*table)[2], int rows, int s0, int s1) {
    for (int r = 0; r < rows; ++r)
        if (table[r][0] == s0 && table[r][1] == s1) return r;
    return -1;
}

// For a width of 160 over 16 modules and first = 1, the limits are 15, 25, 35 and so on, so a sum
// of 20 falls in the interval for two modules. Each call replaces the limits of the one before, so
// the sums of a character or finder must be quantised before the next call.
void CDecodeDataBar::SetLimits(double width, int modules, int first) {
    for (int k = 0; k < 10; ++k) moduleLimits[k] = (first + k + 0.5) * width / modules;
}

int CDecodeDataBar::Quantise(double sum, int lo, int hi) const {
    // moduleLimits[0] is the lower bound of lo (SetLimits with first = lo - 1).
    for (int m = lo; m <= hi; ++m) {
        const int k = m - lo;
        // Ten limits bound nine intervals, so a range lo..hi can span nine values at most; 4..12
        // for the finders uses them all.
        if (k + 1 > 9) break;
        if (sum >= moduleLimits[k] && sum < moduleLimits[k + 1]) return m;
    }
    return -1;
}

// Adds a bar and its neighbouring space, which measures between two edges of the same kind.
// Uniform ink spread moves both edges the same way and leaves the sum as it was, while the single
// widths would change.
bool CDecodeDataBar::EdgeSums(int* sums, const bdvector<STRIPDESCR>& strips, int start, int step, int count,
                              int lo, int hi) const {
    const int n = static_cast<int>(strips.count);
    for (int k = 0; k < count; ++k) {
        const int a = start + step * k, b = a + step;
        if (a < 0 || b < 0 || a >= n || b >= n) return false;
        sums[k] = Quantise(strips[a].width + strips[b].width, lo, hi);
        if (sums[k] < 0) return false;
    }
    return true;
}

namespace {

// Finder sums whose ratio inner / all lies clearly outside 19/24 .. 25/28, found by a
// product instead of the quotient (all > 0). The margins are far above the rounding, so
// only sums that the quotient would also refuse are refused here.
inline bool RatioClearlyOutside(double inner, double all) { return inner < 0.79 * all || inner > 0.893 * all; }

}  // namespace

// A cheap filter that leaves moduleLimits alone. True only means that one direction may pass;
// ReadFinderSums still has to apply the exact ratio and quantise the sums.
bool CDecodeDataBar::FinderMayStartAt(const bdvector<STRIPDESCR>& strips, int p) {
    const int n = static_cast<int>(strips.count);
    if (p < 0 || p + 4 >= n) return false;
    const STRIPDESCR* at = strips.data + p;
    const double w0 = at[0].width, w1 = at[1].width, w2 = at[2].width, w3 = at[3].width, w4 = at[4].width;
    // The sums as ReadFinderSums forms them, forward from p and backward from p + 4.
    const double forwardInner = w1 + w2, forwardAll = w1 + w2 + w3 + w4;
    const double backwardInner = w3 + w2, backwardAll = w3 + w2 + w1 + w0;
    const bool forwardRefused = !(forwardAll > 0) || RatioClearlyOutside(forwardInner, forwardAll);
    const bool backwardRefused = !(backwardAll > 0) || RatioClearlyOutside(backwardInner, backwardAll);
    return !(forwardRefused && backwardRefused);
}

// Strips of 30, 80, 20, 10 and 10 give inner 100 and all 120, a ratio of 0.83 that passes. The
// full width of 150 over 15 modules then turns the sums 110 and 100 into 11 and 10, row 0 of
// kOmniFinders. True does not yet mean a known finder: the sums may be -1 or match no row.
bool CDecodeDataBar::ReadFinderSums(int* s0, int* s1, const bdvector<STRIPDESCR>& strips, int index,
                                    int step) {
    // The five strips run from index to index + 4 step: both ends inside means all are.
    // This test runs at nearly every strip of every line, so it reads them directly.
    const int n = static_cast<int>(strips.count);
    const int end = index + 4 * step;
    if (index < 0 || index >= n || end < 0 || end >= n) return false;
    const STRIPDESCR* at = strips.data + index;
    const double f[5] = {at[0].width, at[step].width, at[2 * step].width, at[3 * step].width, at[4 * step].width};
    const double inner = f[1] + f[2], all = f[1] + f[2] + f[3] + f[4];
    if (!(all > 0)) return false;
    if (RatioClearlyOutside(inner, all)) return false;
    const double ratio = inner / all;
    // The exact limits decide here; the product test above only saves the division for strips that
    // are far off.
    if (ratio < 19.0 / 24 || ratio > 25.0 / 28) return false;
    const double S = all + f[0];
    SetLimits(S, 15, 3);
    *s0 = Quantise(f[0] + f[1], 4, 12);
    *s1 = Quantise(f[1] + f[2], 4, 12);
    return true;
}

void CDecodeDataBar::WriteGtin(bdvector<unsigned char>& out, uint64_t value) {
    bdvector<unsigned char> digits;
    NumberToDigits(digits, value, 13);
    out.count = 0;
    out.Add('0');
    out.Add('1');
    for (uint32_t k = 0; k < 13; ++k) out.Add(static_cast<unsigned char>('0' + digits[k]));
    out.Add(static_cast<unsigned char>('0' + ComputeMod10(digits.begin(), 13)));
}

bool CDecodeDataBar::RowsAdjoin(double* distance, const DECODERESULT& A, const DECODERESULT& B, bool strict) {
    BD_POINT P[4], Q[4];
    for (int c = 0; c < 4; ++c) {
        P[c] = ToPoint(A.points[c]);
        Q[c] = ToPoint(B.points[c]);
    }
    // Side angles compared as undirected lines.
    double diff = std::fabs(LineAngleDegPixels(P[0], P[1]) - LineAngleDegPixels(Q[0], Q[1]));
    diff = std::fmod(diff, 180.0);
    // Angles of 178 and 2 degrees differ by 176 but describe lines only 4 degrees apart.
    if (diff > 90) diff = 180 - diff;
    if (diff > 10) return false;

    BD_POINT N0, N1, F0, F1;
    // Picks N as the side of A that lies furthest in the positive direction of Cross and F as the
    // opposite side, whichever way the corners run. B is then expected beyond N.
    if (Cross(P[0], P[1], P[2]) >= 0) {
        N0 = P[2], N1 = P[3], F0 = P[0], F1 = P[1];
    } else {
        N0 = P[0], N1 = P[1], F0 = P[2], F1 = P[3];
    }
    // The side of B nearer to N gives the gap d, and the other one becomes its far side G.
    const double d0 = PerpendicularCrossingDistance(N0, N1, Q[0], Q[1]);
    const double d2 = PerpendicularCrossingDistance(N0, N1, Q[2], Q[3]);
    const double d = d0 < d2 ? d0 : d2;
    const BD_POINT G0 = d0 <= d2 ? Q[2] : Q[0];
    const BD_POINT G1 = d0 <= d2 ? Q[3] : Q[1];
    // A far side on the negative side of N means that B lies back over A or before it, so the
    // order of A and B matters to the caller.
    if (Cross(N0, N1, G0) < 0) return false;
    if (strict && d > 0.8 * PerpendicularCrossingDistance(P[0], P[1], P[2], P[3])) return false;
    BD_POINT X0, X1;
    // Extends the two edges of A that run from F to N until they meet B's far side. The band
    // between them follows the slant of A.
    if (!IntersectPixelLines(&X0, F0, N0, G0, G1)) return false;
    if (!IntersectPixelLines(&X1, F1, N1, G0, G1)) return false;
    const BD_POINT centre = QuadCentre(Q);
    // The band N0, X0, X1, N1 in the corner order the containment test walks.
    const bool inside = IsPixelInQuad(centre, N0, N1, X0, X1);
    // The gap is written even when the centre misses the band, so only the return value tells
    // whether the rows adjoin.
    if (distance) *distance = d;
    return inside;
}

// ---------------------------------------------------------------- Omnidirectional

CDecodeDataBarOmni::CDecodeDataBarOmni() = default;
CDecodeDataBarOmni::~CDecodeDataBarOmni() = default;

// Turns eight strips into widths through six edge sums, picks the group by the module sum of the
// odd elements and combines the ranks of the odd and even elements. Only a character that reads
// adds to checksum, and the sum runs over several calls, so the caller has to reset it first.
int CDecodeDataBarOmni::ReadCharacter(const bdvector<STRIPDESCR>& strips, int p, int modules, bool fromEnd,
                                      int weightRow) {
    const int n = static_cast<int>(strips.count);
    // Strip p + 8 has to exist as well, since its start marks the end of the character.
    if (p < 0 || p + 8 >= n || weightRow < 1 || weightRow > 4) return -1;
    const double S = strips[p + 8].start - strips[p].start;
    if (!(S > 0)) return -1;
    SetLimits(S, modules, 1);
    int sums[6], w[8];
    if (!EdgeSums(sums, strips, fromEnd ? p + 7 : p, fromEnd ? -1 : 1, 6, 2, 9)) return -1;
    int odd[4], even[4], O = 0;
    int value;
    if (modules == 16) {
        if (!WidthsNarrowEven(w, sums, 16, 4)) return -1;
        for (int k = 0; k < 4; ++k) odd[k] = w[2 * k], even[k] = w[2 * k + 1], O += odd[k];
        // The 16 modules split into two even sums. An odd sum here means that an edge was
        // quantised wrongly.
        if (O % 2 != 0) return -1;
        // Odd sums 4, 6, 8, 10 and 12 give g = 0 to 4, and the table runs the other way: a sum of
        // 12 uses row 0, a sum of 4 uses the last row.
        const int g = O / 2 - 2;
        if (g < 0 || g > 4) return -1;
        const int* G = kOutsideGroups[4 - g];
        // The odd rank counts in steps of Teven and the even rank fills the steps between. The
        // last argument 0 goes to the even elements because WidthsNarrowEven made one of them a
        // single module.
        value = GetValue(odd, 4, G[0], 1) * G[3] + GetValue(even, 4, G[1], 0) + G[2];
    } else {
        if (!WidthsNarrowOdd(w, sums, 15, 4)) return -1;
        for (int k = 0; k < 4; ++k) odd[k] = w[2 * k], even[k] = w[2 * k + 1], O += odd[k];
        if (O % 2 != 1) return -1;
        // Odd sums 5, 7, 9 and 11 give rows 0 to 3. The roles are swapped against the outside
        // characters: the even rank counts in steps of Todd, and the odd elements hold the narrow
        // one.
        const int g = (O - 1) / 2 - 2;
        if (g < 0 || g > 3) return -1;
        const int* G = kInsideGroups[g];
        value = GetValue(odd, 4, G[0], 0) + GetValue(even, 4, G[1], 1) * G[3] + G[2];
    }
    for (int k = 0; k < 8; ++k) checksum += w[k] * kOmniWeights[weightRow - 1][k];
    return value;
}

// From offset i the strips run: outside character i + 1 to i + 8, finder to i + 13, inside
// character to i + 21, inside character to i + 29, finder to i + 34, outside character to i + 42.
// The second finder is read backwards, as it mirrors the first. Sets direction, which
// DecodeCharacters needs.
bool CDecodeDataBarOmni::FindFinders(const bdvector<STRIPDESCR>& strips, int i, int* pairValue) {
    int a0, a1, b0, b1;
    if (!ReadFinderSums(&a0, &a1, strips, i + 9, 1)) return false;
    const int left = FindFinderValue(kOmniFinders, 9, a0, a1);
    if (left < 0) return false;
    if (!ReadFinderSums(&b0, &b1, strips, i + 34, -1)) return false;
    const int right = FindFinderValue(kOmniFinders, 9, b0, b1);
    if (right < 0) return false;
    direction = (i % 2 == 0) ? 1 : 0;
    const int V = direction ? 9 * left + right : 9 * right + left;
    // The pairs (0,8) and (8,0) are not used; DecodeCharacters skips the same two values.
    if (V == 8 || V == 72) return false;
    *pairValue = V;
    return true;
}

// Each character is read towards its finder, so the outer ones start at the symbol's ends and the
// inner ones at its centre. In a reversed scan the strips at i + 1 hold the right outside
// character, which is why the weight rows change with direction and the values are swapped
// afterwards.
int CDecodeDataBarOmni::DecodeCharacters(const bdvector<STRIPDESCR>& strips, int i, int pairValue) {
    checksum = 0;
    const bool fwd = direction != 0;
    int lo = ReadCharacter(strips, i + 1, 16, false, fwd ? 1 : 3);
    if (lo < 0) return SYMBOLOGY_NOT_FOUND;
    int ro = ReadCharacter(strips, i + 35, 16, true, fwd ? 3 : 1);
    if (ro < 0) return SYMBOLOGY_NOT_FOUND;
    int li = ReadCharacter(strips, i + 14, 15, true, fwd ? 2 : 4);
    if (li < 0) return SYMBOLOGY_NOT_FOUND;
    int ri = ReadCharacter(strips, i + 22, 15, false, fwd ? 4 : 2);
    if (ri < 0) return SYMBOLOGY_NOT_FOUND;
    if (!fwd) {
        std::swap(lo, ro);
        std::swap(li, ri);
    }
    const int C = static_cast<int>(static_cast<uint32_t>(checksum) % 79);
    // Maps the 79 remainders onto the pair values 0 to 80 without 8 and 72: 7 stays 7, 8 becomes
    // 9, 70 becomes 71, 71 becomes 73 and 78 becomes 80.
    const int expected = C < 8 ? C : (C <= 70 ? C + 1 : C + 2);
    if (expected != pairValue) return SYMBOLOGY_BAD_CHECK;
    MakeGtinMessage(message, &linkageFlag, lo, li, ro, ri);
    MakeText();
    return SYMBOLOGY_DECODED;
}

void CDecodeDataBarOmni::MakeGtinMessage(bdvector<unsigned char>& out, unsigned char* linkage, int leftOutside,
                                         int leftInside, int rightOutside, int rightInside) {
    // A mixed radix number: an inside character has 1597 values (1516 + 81 from the last group)
    // and an outside one 2841 (2715 + 126), so a pair has 2841 x 1597 = 4537077. Changing the
    // group tables would change these factors too.
    const uint64_t value = (static_cast<uint64_t>(leftOutside) * 1597 + static_cast<uint64_t>(leftInside)) * 4537077ull +
                           (static_cast<uint64_t>(rightOutside) * 1597 + static_cast<uint64_t>(rightInside));
    if (linkage) *linkage = value > 10000000000000ull ? 1 : 0;
    WriteGtin(out, value);
}

void CDecodeDataBarOmni::MakeText() {
    BeginText("]e0");
    AppendText(message.begin(), message.count);
}

int CDecodeDataBarOmni::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool, double,
                               double) {
    message.count = 0;
    text.count = 0;
    const int n = static_cast<int>(strips.count);
    if (n <= 44) return SYMBOLOGY_BAD_CHARACTER;
    if (n >= 96) return SYMBOLOGY_BAD_COUNT;
    // Tries successive offsets; a failed finder, character or checksum only moves on to the next
    // one. The bound i + 44 <= n keeps strip i + 43, whose start ends the last character, inside
    // the scan.
    for (int i = 0; i < 40 && i + 44 <= n; ++i) {
        int V;
        if (!FindFinders(strips, i, &V)) continue;
        if (DecodeCharacters(strips, i, V) != SYMBOLOGY_DECODED) continue;
        const int L = i + 44;
        // More than 35 strips after the symbol end the search with an error instead of trying
        // another offset.
        if (n - L > 35 || L > n) return SYMBOLOGY_BAD_COUNT;
        int f = i, l = L;
        if (!direction) {
            f = i > 0 ? i - 1 : 0;
            l = i + 43;
        }
        if (l > n - 1) l = n - 1;
        first = static_cast<uint32_t>(f);
        last = static_cast<uint32_t>(l);
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

// ---------------------------------------------------------------- Stacked row

CDecodeDataBarStacked::CDecodeDataBarStacked() = default;
CDecodeDataBarStacked::~CDecodeDataBarStacked() = default;

// Tries the finder forwards, and backwards only when the ratio test refuses that. An even offset
// means the upper row. An even offset read forwards or an odd one read backwards is a left to
// right scan; the other two cases are reversed.
bool CDecodeDataBarStacked::FindFinder(const bdvector<STRIPDESCR>& strips, int i, int* finderValue) {
    int s0, s1;
    bool forward = true;
    if (!ReadFinderSums(&s0, &s1, strips, i + 9, 1)) {
        forward = false;
        if (!ReadFinderSums(&s0, &s1, strips, i + 13, -1)) return false;
    }
    const int v = FindFinderValue(kOmniFinders, 9, s0, s1);
    if (v < 0) return false;
    const bool even = i % 2 == 0;
    upperRow = even ? 1 : 0;
    direction = (even == forward) ? 1 : 0;
    *finderValue = v;
    return true;
}

// After the swap, the first value is the outside character in an upper row and the inside
// character in a lower row. The mod 79 test cannot run here, as it needs the weighted sums and
// finders of both rows, so this row's sum and finder go into the record.
int CDecodeDataBarStacked::DecodeRow(const bdvector<STRIPDESCR>& strips, int i, int finderValue) {
    checksum = 0;
    const bool fwd = direction != 0;
    int a, b;
    if (upperRow) {
        a = ReadCharacter(strips, i + 1, fwd ? 16 : 15, false, fwd ? 1 : 2);
        if (a < 0) return SYMBOLOGY_NOT_FOUND;
        b = ReadCharacter(strips, i + 14, fwd ? 15 : 16, true, fwd ? 2 : 1);
    } else {
        a = ReadCharacter(strips, i + 1, fwd ? 15 : 16, false, fwd ? 4 : 3);
        if (a < 0) return SYMBOLOGY_NOT_FOUND;
        b = ReadCharacter(strips, i + 14, fwd ? 16 : 15, true, fwd ? 3 : 4);
    }
    if (b < 0) return SYMBOLOGY_NOT_FOUND;
    if (!fwd) std::swap(a, b);
    message.count = 0;
    message.Reserve(24);
    // The record is filled with zeros to its full size so that the writes below can index it, and
    // the unused bytes stay 0.
    for (int k = 0; k < 24; ++k) message.Add(0);
    message[0] = 1;
    WriteLE32(message, 4, static_cast<uint32_t>(a));
    WriteLE32(message, 8, static_cast<uint32_t>(b));
    message[12] = upperRow;
    message[13] = direction;
    WriteLE32(message, 16, static_cast<uint32_t>(checksum));
    message[20] = static_cast<unsigned char>(finderValue);
    return SYMBOLOGY_DECODED;
}

// On success message holds the binary row record and text stays empty, because one row is only
// half of a symbol.
int CDecodeDataBarStacked::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool,
                                  double, double) {
    message.count = 0;
    text.count = 0;
    const int n = static_cast<int>(strips.count);
    if (n <= 22) return SYMBOLOGY_BAD_CHARACTER;
    if (n >= 48) return SYMBOLOGY_BAD_COUNT;
    // The second character reads strips up to i + 21 and the start of i + 22.
    for (int i = 0; i < 12 && i + 22 < n; ++i) {
        int v;
        if (!FindFinder(strips, i, &v)) continue;
        if (DecodeRow(strips, i, v) != SYMBOLOGY_DECODED) continue;
        int f, L;
        if (upperRow) {
            f = i;
            L = i + 22;
        } else if (i == 0) {
            f = 0;
            L = 24;
        } else {
            f = i - 1;
            L = i + 23;
        }
        if (L > n - 1) L = n - 1;
        // Counted after last is capped to the scan; 13 or more strips behind the row refuse it.
        if (n - 1 - L >= 13) return SYMBOLOGY_BAD_COUNT;
        first = static_cast<uint32_t>(f);
        last = static_cast<uint32_t>(L);
        return SYMBOLOGY_DECODED;
    }
    return SYMBOLOGY_NOT_FOUND;
}

void CDecodeDataBarStacked::MakeText(bdstring& out, const bdvector<unsigned char>& msg, bool prefix) {
    out.count = 0;
    out.ReleaseCache();
    if (prefix) out.Append("]e0");
    for (uint32_t k = 0; k < msg.count; ++k) out.Add(static_cast<char>(msg[k]));
}

// RowsAdjoin expects its second row beyond the first, so a B marked as an upper row goes first.
// Only the geometry is tested, not whether one row is upper and the other lower.
bool CDecodeDataBarStacked::RowsMatch(const DECODERESULT& A, const DECODERESULT& B) {
    if (B.data.count > 12 && B.data[12]) return RowsAdjoin(nullptr, B, A, true);
    return RowsAdjoin(nullptr, A, B, true);
}

// A record that is too short or does not begin with 1 returns with valid false and its other
// fields zero.
STACKEDROWVIEW ParseStackedRow(const bdvector<unsigned char>& data) {
    STACKEDROWVIEW v;
    if (data.count < 24 || data[0] != 1) return v;
    v.valid = true;
    v.first = ReadLE32(data, 4);
    v.second = ReadLE32(data, 8);
    v.upperRow = data[12];
    v.direction = data[13];
    v.checksum = ReadLE32(data, 16);
    v.finder = data[20];
    return v;
}
