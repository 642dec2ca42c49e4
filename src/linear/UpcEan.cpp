// UPC-A, EAN-13, EAN-8 and UPC-E: offsets, guard tests, digit measuring by edge sums,
// the two halves with their parity rules, UPC-E expansion, check digits and text.
#include "UpcEan.h"

#include <algorithm>

namespace {

// Digit patterns as (T1, T2) edge sums in modules, measured from the bar nearest the
// middle outward: rows 0-9 set A digits, rows 10-19 set B (and set C) digits.
static const int kDigitPatterns[20][2] = {
    {2, 3}, {3, 4}, {4, 3}, {2, 5}, {5, 4}, {4, 5}, {5, 2}, {3, 4}, {4, 3}, {3, 2},
    {5, 3}, {4, 4}, {3, 3}, {5, 5}, {2, 4}, {3, 5}, {2, 2}, {4, 4}, {3, 3}, {4, 2},
};

// EAN-13 leading digit by the sets of the six left digits (1 = set A, 0 = set B).
static const unsigned char kEan13Parity[10][6] = {
    {1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 0, 0}, {1, 1, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0},
    {1, 0, 0, 1, 1, 0}, {1, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 1},
};

// UPC-E check digit (number system 0) by the sets of its six digits (1 = set A, 0 = set B).
static const unsigned char kUpceParity[10][6] = {
    {0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 1}, {0, 0, 1, 1, 0, 1}, {0, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 1, 1},
    {0, 1, 1, 0, 0, 1}, {0, 1, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0}, {0, 1, 1, 0, 1, 0},
};

// Only ten of the 64 possible set sequences are listed, so a digit read from the wrong set usually
// gives -1 rather than a wrong row.
int FindParityRow(const unsigned char table[10][6], const unsigned char* parity) {
    for (int row = 0; row < 10; ++row) {
        bool same = true;
        for (int k = 0; k < 6 && same; ++k) same = table[row][k] == parity[k];
        if (same) return row;
    }
    return -1;
}

}  // namespace

CDecodeUPCA::CDecodeUPCA() = default;
CDecodeUPCA::~CDecodeUPCA() = default;

// All strip access goes through here. With direction 0 the symbol is counted from its far end, so
// k = 0 in a 43-strip symbol is strip 42, and the guard and digit code needs no mirrored variant.
// strips_, offset_ and direction must be set first, as DecodeAt does; strips_ points to the
// caller's list.
double CDecodeUPCA::Width(uint32_t k) const {
    uint32_t index = direction ? k : uint32_t(symbolStrips) - 1 - k;
    return (*strips_)[offset_ + index].width;
}

double CDecodeUPCA::DigitWidth(uint32_t a) const {
    return Width(a) + Width(a + 1) + Width(a + 2) + Width(a + 3);
}

// Rounds the sum of two neighbouring strips to 2 to 5 modules, taking the digit as seven modules
// wide. For a digit width of 7 the limits are 1.5, 2.5, 3.5, 4.5 and 5.5, so 3.2 gives 3, while
// 1.4 or 5.5 gives 0, meaning unreadable. moduleLimits is overwritten by each call.
int CDecodeUPCA::Quantise(double t, double digitWidth) {
    for (int k = 0; k < 5; ++k) moduleLimits[k] = (k + 1.5) * digitWidth / 7.0;
    // The negated comparison also catches a width that is not a number. Returning 0 for a zero
    // width makes the digit readers leave before they divide by it.
    if (!(digitWidth > 0) || t < moduleLimits[0] || t >= moduleLimits[4]) return 0;
    int m = 2;
    while (m < 5 && t >= moduleLimits[m - 1]) ++m;
    return m;
}

bool CDecodeUPCA::IsTwoModules(double pair, double digitWidth) {
    return Quantise(pair, digitWidth) == 2;
}

// Four pairs of rows are identical: 1 and 7, 2 and 8, 11 and 17, 12 and 18. The lower row is
// always returned, and the callers separate the two digits by their total bar width.
int CDecodeUPCA::FindDigitPattern(int t1, int t2) {
    for (int row = 0; row < 20; ++row)
        if (kDigitPatterns[row][0] == t1 && kDigitPatterns[row][1] == t2) return row;
    return -1;
}

// Each sum spans one bar and one space, so a uniform thickening of the bars largely cancels out.
// T1 + T2 is odd for all set A rows and even for all set B rows, so the same lookup yields both
// the digit and its set.
int CDecodeUPCA::ReadLeftDigit(uint32_t a, int& digit, int& setA) {
    // Elements space, bar, space, bar: measured from the right-hand bar outward.
    const double s = DigitWidth(a);
    int t1 = Quantise(Width(a + 3) + Width(a + 2), s);
    int t2 = Quantise(Width(a + 2) + Width(a + 1), s);
    if (!t1 || !t2) return SYMBOLOGY_BAD_CHARACTER;
    int row = FindDigitPattern(t1, t2);
    if (row < 0) return SYMBOLOGY_BAD_CHARACTER;
    const double bars = (Width(a + 1) + Width(a + 3)) * 7.0 / s;
    if (row < 10) {
        setA = 1;
        // In set A, digits 1 and 7 both measure (3, 4), but their bars total 3 and 5 modules;
        // digits 2 and 8 differ likewise. The limit 4 lies midway, and adding 6 turns row 1 into 7
        // and row 2 into 8.
        digit = (row == 1 || row == 2) && bars > 4 ? row + 6 : row;
    } else {
        setA = 0;
        // Here the bars total 4 modules for digits 1 and 2 but 2 for 7 and 8, hence the limit 3.
        // Row 11 becomes 7 or 1, row 12 becomes 8 or 2.
        digit = (row == 11 || row == 12) && bars <= 3 ? row - 4 : row - 10;
    }
    return 0;
}

int CDecodeUPCA::ReadRightDigit(uint32_t a, int& digit) {
    // Elements bar, space, bar, space: measured from the left-hand bar outward.
    const double s = DigitWidth(a);
    int t1 = Quantise(Width(a) + Width(a + 1), s);
    int t2 = Quantise(Width(a + 1) + Width(a + 2), s);
    if (!t1 || !t2) return SYMBOLOGY_BAD_CHARACTER;
    int row = FindDigitPattern(t1, t2);
    // This rejects both a missing row (-1) and set A patterns, which do not occur in the right
    // half.
    if (row < 10) return SYMBOLOGY_BAD_CHARACTER;
    const double bars = (Width(a) + Width(a + 2)) * 7.0 / s;
    digit = (row == 11 || row == 12) && bars <= 3 ? row - 4 : row - 10;
    return 0;
}

// The outermost bar is left out; the space and the inner bar are measured against the module size
// of the first digit. CheckEndGuard does the same from the other side.
bool CDecodeUPCA::CheckStartGuard() {
    return IsTwoModules(Width(1) + Width(2), DigitWidth(3));
}

bool CDecodeUPCA::CheckEndGuard() {
    const uint32_t n = uint32_t(symbolStrips);
    return IsTwoModules(Width(n - 3) + Width(n - 2), DigitWidth(n - 7));
}

// For EAN-8, g is 19: the guard covers strips 19 to 23, with digits at 15 to 18 and 24 to 27. The
// outer pairs are measured against the digit next to them and the two inner pairs against both, so
// the halves must agree in scale.
bool CDecodeUPCA::CheckMiddleGuard() {
    const uint32_t g = 4 * uint32_t(digitsPerHalf) + 3;
    const double left = DigitWidth(g - 4), right = DigitWidth(g + 5);
    return IsTwoModules(Width(g) + Width(g + 1), left) && IsTwoModules(Width(g + 1) + Width(g + 2), left) &&
           IsTwoModules(Width(g + 2) + Width(g + 3), left) && IsTwoModules(Width(g + 1) + Width(g + 2), right) &&
           IsTwoModules(Width(g + 2) + Width(g + 3), right) && IsTwoModules(Width(g + 3) + Width(g + 4), right);
}

int CDecodeUPCA::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool everyOffset,
                        double, double) {
    const uint32_t n = strips.count;
    const uint32_t symbol = uint32_t(symbolStrips);
    // More than eight surplus strips reject the list before any offset is tried.
    if (n > symbol + 8) return SYMBOLOGY_BAD_COUNT;
    const uint32_t step = everyOffset ? 1 : 2;
    for (uint32_t o = 0; o + symbol <= n && o <= 11; o += step) {
        if (DecodeAt(strips, o) == 0) {
            first = o;
            last = o + symbol - 1;
            return SYMBOLOGY_DECODED;
        }
    }
    return SYMBOLOGY_NOT_FOUND;
}

int CDecodeUPCA::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t offset) {
    strips_ = &strips;
    offset_ = offset;
    message.count = 0;
    // The guard tests are symmetric, so they hold in either direction.
    direction = 1;
    if (!CheckStartGuard()) return SYMBOLOGY_NO_START_GUARD;
    if (!CheckEndGuard()) return SYMBOLOGY_NO_END_GUARD;
    if (!CheckMiddleGuard()) return SYMBOLOGY_NO_MIDDLE_GUARD;
    int rc = DecodeLeftHalf();
    // Only a parity failure triggers the mirrored attempt; an unreadable digit ends this offset at
    // once.
    if (rc == SYMBOLOGY_BAD_PARITY) {
        // The right half read backwards looks like set B: read the symbol mirrored.
        direction = 0;
        // The failed attempt may already have stored digits, which would otherwise stay in front
        // of the new ones.
        message.count = 0;
        rc = DecodeLeftHalf();
    }
    if (rc) return rc;
    rc = DecodeRightHalf();
    if (rc) return rc;
    if (!VerifyCheckDigit()) return SYMBOLOGY_BAD_CHECK;
    MakeText();
    return SYMBOLOGY_DECODED;
}

int CDecodeUPCA::DecodeLeftHalf() {
    for (int32_t i = 0; i < digitsPerHalf; ++i) {
        int digit = 0, setA = 0;
        int rc = ReadLeftDigit(4 * uint32_t(i) + 3, digit, setA);
        if (rc) return rc;
        // Set B at the first digit hints at a reversed scan, so DecodeAt retries. After a set A
        // digit the direction is settled, and a set B digit then means a misread.
        if (!setA) return i == 0 ? SYMBOLOGY_BAD_PARITY : SYMBOLOGY_BAD_CHARACTER;
        message.Add(static_cast<unsigned char>('0' + digit));
    }
    return 0;
}

int CDecodeUPCA::DecodeRightHalf() {
    for (int32_t i = digitsPerHalf; i < 2 * digitsPerHalf; ++i) {
        int digit = 0;
        // The right half starts after the 3 start strips, the left digits and the 5 middle strips,
        // hence 4 * i + 8. For EAN-8 the first right digit, i = 4, begins at strip 24.
        int rc = ReadRightDigit(4 * uint32_t(i) + 8, digit);
        if (rc) return rc;
        message.Add(static_cast<unsigned char>('0' + digit));
    }
    return 0;
}

void CDecodeUPCA::MakeText() {
    BeginText("]E0");
    AppendText(message.data, message.count);
}

bool CDecodeUPCA::VerifyCheckDigit() {
    // With 12 digits the one before the check digit has index 10, an even position as VerifyMod10
    // expects. For 012345678905: 3 x 20 + 25 = 85, so the check digit is 5.
    return VerifyMod10(message.data, message.count);
}

// Unlike UPC-A, both sets are allowed, and their sequence encodes the leading digit: A, A, B, A,
// B, B gives 1. A reversed scan shows six set B digits, which match no row, and the resulting
// parity error makes DecodeAt read the symbol mirrored.
int CDecodeEAN13::DecodeLeftHalf() {
    message.Add('0');  // the leading digit, known once the parities are
    unsigned char parity[6];
    for (uint32_t i = 0; i < 6; ++i) {
        int digit = 0, setA = 0;
        int rc = ReadLeftDigit(4 * i + 3, digit, setA);
        if (rc) return rc;
        parity[i] = static_cast<unsigned char>(setA);
        message.Add(static_cast<unsigned char>('0' + digit));
    }
    int row = FindParityRow(kEan13Parity, parity);
    if (row < 0) return SYMBOLOGY_BAD_PARITY;
    message[0] = static_cast<unsigned char>('0' + row);
    return 0;
}

bool CDecodeEAN13::VerifyCheckDigit() {
    // Thirteen digits shift the digit before the check digit to index 11, so the weight 3 moves to
    // the odd positions.
    return VerifyMod10Odd(message.data, message.count);
}

CDecodeEAN8::CDecodeEAN8() {
    digitsPerHalf = 4;
    // Guards of 3, 5 and 3 strips plus eight digits of four strips make 43.
    symbolStrips = 43;
}

void CDecodeEAN8::MakeText() {
    BeginText("]E8");
    AppendText(message.data, message.count);
}

CDecodeUPCE::CDecodeUPCE() {
    // Three start strips, six digits of four strips and six end strips; there is no middle guard.
    symbolStrips = 33;
    upcaDigits.Reserve(12);
}

bool CDecodeUPCE::CheckStartGuardUpce() {
    return IsTwoModules(Width(0) + Width(1), DigitWidth(3));
}

// The end guard begins at strip 27, right after the last digit. Its four overlapping pairs cover
// strips 27 to 31, and the outermost bar takes no part.
bool CDecodeUPCE::CheckEndGuardUpce() {
    const double last = DigitWidth(23);
    for (uint32_t k = 27; k <= 30; ++k)
        if (!IsTwoModules(Width(k) + Width(k + 1), last)) return false;
    return true;
}

int CDecodeUPCE::DecodeAt(const bdvector<STRIPDESCR>& strips, uint32_t offset) {
    strips_ = &strips;
    offset_ = offset;
    // A reversed symbol also begins with narrow pairs, so a forward failure of any kind
    // is followed by the mirrored reading.
    direction = 1;
    int rc = DecodeInDirection();
    if (rc == 0) return 0;
    direction = 0;
    int mirrored = DecodeInDirection();
    if (mirrored == 0) return 0;
    // When the mirrored attempt fails at its first guard, the code from the forward attempt says
    // more about the symbol and is returned instead.
    return mirrored == SYMBOLOGY_NO_START_GUARD ? rc : mirrored;
}

// The order matters: DecodeLeftHalf sets parityCheckDigit, ExpandToUpca puts it at the end of
// upcaDigits, and VerifyCheckDigit tests those twelve digits. The message is then rebuilt as
// either all twelve, or 0, the six printed digits and the check digit.
int CDecodeUPCE::DecodeInDirection() {
    message.count = 0;
    if (!CheckStartGuardUpce()) return SYMBOLOGY_NO_START_GUARD;
    if (!CheckEndGuardUpce()) return SYMBOLOGY_NO_END_GUARD;
    int rc = DecodeLeftHalf();
    if (rc) return rc;
    if (message.count != 6) return SYMBOLOGY_BAD_EXPANSION;
    unsigned char six[6];
    for (int k = 0; k < 6; ++k) six[k] = message[k];
    if (!ExpandToUpca(six)) return SYMBOLOGY_BAD_EXPANSION;
    if (!VerifyCheckDigit()) return SYMBOLOGY_BAD_CHECK;
    message.count = 0;
    if (settings && settings->upceAsUpca) {
        for (unsigned char d : upcaDigits) message.Add(d);
    } else {
        message.Add('0');
        for (int k = 0; k < 6; ++k) message.Add(six[k]);
        message.Add(parityCheckDigit);
    }
    MakeText();
    return SYMBOLOGY_DECODED;
}

int CDecodeUPCE::DecodeLeftHalf() {
    unsigned char parity[6];
    for (uint32_t i = 0; i < 6; ++i) {
        int digit = 0, setA = 0;
        int rc = ReadLeftDigit(4 * i + 3, digit, setA);
        if (rc) return rc;
        parity[i] = static_cast<unsigned char>(setA);
        message.Add(static_cast<unsigned char>('0' + digit));
    }
    int row = FindParityRow(kUpceParity, parity);
    // Every row of the table starts with set B, so a symbol whose first digit is from set A fails
    // here.
    if (row < 0) return SYMBOLOGY_BAD_PARITY;
    parityCheckDigit = static_cast<unsigned char>('0' + row);
    return 0;
}

// The last of the six digits says where the suppressed zeros belong. Without the check digit,
// 123452 becomes 01220000345, 123453 becomes 01230000045, 123454 becomes 01234000005 and 123455
// becomes 01234500005. In the last case the final digit is itself part of the number.
bool CDecodeUPCE::ExpandToUpca(const unsigned char* six) {
    for (int k = 0; k < 6; ++k)
        if (six[k] < '0' || six[k] > '9') return false;
    const char d0 = char(six[0]), d1 = char(six[1]), d2 = char(six[2]), d3 = char(six[3]), d4 = char(six[4]),
               d5 = char(six[5]);
    char digits[12];
    const char c = char(parityCheckDigit);
    if (d5 <= '2') {
        const char form[12] = {'0', d0, d1, d5, '0', '0', '0', '0', d2, d3, d4, c};
        std::copy(form, form + 12, digits);
    } else if (d5 == '3') {
        const char form[12] = {'0', d0, d1, d2, '0', '0', '0', '0', '0', d3, d4, c};
        std::copy(form, form + 12, digits);
    } else if (d5 == '4') {
        const char form[12] = {'0', d0, d1, d2, d3, '0', '0', '0', '0', '0', d4, c};
        std::copy(form, form + 12, digits);
    } else {
        const char form[12] = {'0', d0, d1, d2, d3, d4, '0', '0', '0', '0', d5, c};
        std::copy(form, form + 12, digits);
    }
    upcaDigits.count = 0;
    for (char d : digits) upcaDigits.Add(static_cast<unsigned char>(d));
    return true;
}

// The check digit came from the set sequence, not from a printed digit, so this compares two
// independent readings. For 01234500005 the sum is 3 x 11 + 9 = 42, so the sets must have given 8.
bool CDecodeUPCE::VerifyCheckDigit() {
    return VerifyMod10(upcaDigits.data, upcaDigits.count);
}
