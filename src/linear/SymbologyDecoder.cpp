// The symbology decoder base, its text helpers and the shared check-digit routines.
#include "SymbologyDecoder.h"

#include <cstring>

CSymbologyDecoderBase::CSymbologyDecoderBase() {
    message.Reserve(30);
}

CSymbologyDecoderBase::~CSymbologyDecoderBase() = default;

// Discards the previous text, so it must come before AppendText. The identifier is added only when
// the prefix is wanted and the pointer is not null.
void CSymbologyDecoderBase::BeginText(const char* identifier) {
    text.count = 0;
    text.ReleaseCache();
    if (WantsAimPrefix() && identifier) text.Append(identifier);
}

void CSymbologyDecoderBase::AppendText(const unsigned char* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) text.Add(static_cast<char>(bytes[i]));
}

CSymbologyDecoderBase_1::~CSymbologyDecoderBase_1() = default;

CDecodeCode128_1::~CDecodeCode128_1() = default;

// Reads nothing and leaves the two strip positions as the caller set them.
int CDecodeCode128_1::Decode(const bdvector<STRIPDESCR>&, uint32_t&, uint32_t&, bool, double, double) {
    return SYMBOLOGY_NOT_FOUND;
}

// Element 0 is treated as a bar, so a backward run needs an odd n when pos is a bar: pos 10 and n
// 9 start at strip 18. A width equal to its limit counts as wide, and a limit of 0 flags
// everything.
void ClassifyWideElements(const bdvector<STRIPDESCR>& strips, uint32_t pos, uint32_t n, bool forward, float barLimit,
                          float spaceLimit, unsigned char* flags) {
    for (uint32_t k = 0; k < n; ++k) {
        double w = strips[forward ? pos + k : pos + n - 1 - k].width;
        flags[k] = (k % 2 == 0) ? (w >= barLimit) : (w >= spaceLimit);
    }
}

// The last value is the check value and stays out of the sum.
bool VerifyMod43(const unsigned char* values, uint32_t n) {
    if (n == 0) return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) sum += values[i];
    return sum % 43 == values[n - 1];
}

// Mod 10 of digit characters with the weight 3 on the positions of the given parity
// (0 even, 1 odd) before the last character, which is the check digit.
static bool VerifyMod10Weighted(const unsigned char* digits, uint32_t n, uint32_t heavyParity) {
    if (n == 0) return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // A non-digit before the check character fails the whole check. With even positions heavy,
        // 1, 2, 3 sum to 3 + 2 + 9 = 14, so the check digit must be 6.
        if (digits[i] < '0' || digits[i] > '9') return false;
        uint32_t d = digits[i] - '0';
        sum += (i % 2 == heavyParity) ? 3 * d : d;
    }
    uint32_t rest = sum % 10;
    unsigned char expected = static_cast<unsigned char>(rest == 0 ? '0' : '0' + (10 - rest));
    return digits[n - 1] == expected;
}

bool VerifyMod10(const unsigned char* digits, uint32_t n) {
    return VerifyMod10Weighted(digits, n, 0);
}

bool VerifyMod10Odd(const unsigned char* digits, uint32_t n) {
    return VerifyMod10Weighted(digits, n, 1);
}

// Keeps the weights tied to the check digit whatever the length: 8 digits make even positions
// heavy, 13 digits the odd ones.
bool VerifyMod10FromCheck(const unsigned char* digits, uint32_t n) {
    if (n == 0) return false;
    // The digit before the check digit sits at n - 2: its parity carries the weight 3.
    return VerifyMod10Weighted(digits, n, n >= 2 ? (n - 2) % 2 : 0);
}

// Takes numeric values, not characters, and n excludes the check digit. The outer modulo turns 10
// into 0.
int ComputeMod10(const unsigned char* values, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += (i % 2 == 0) ? 3u * values[i] : values[i];
    return static_cast<int>((10 - sum % 10) % 10);
}

void NumberToDigits(bdvector<unsigned char>& list, uint64_t value, uint32_t n) {
    list.count = 0;
    list.Reserve(n);
    list.count = n;
    // Filling from the back pads with leading zeros: 42 in 5 digits gives 0, 0, 0, 4, 2. Digits
    // beyond n are dropped from the top.
    for (uint32_t i = n; i > 0; --i) {
        list[i - 1] = static_cast<unsigned char>(value % 10);
        value /= 10;
    }
}

uint64_t PackNibbles12(const unsigned char* values) {
    uint64_t packed = 0;
    // The first value ends up in the highest of the 48 bits used; only the low four bits of each
    // value count.
    for (int i = 0; i < 12; ++i) packed = (packed << 4) | (values[i] & 0xF);
    return packed;
}

bool CompareSegmentActivity(const SEGMENTPARAMS& a, const SEGMENTPARAMS& b) {
    // Sorts the most active segment first; equal activities compare false both ways, as a strict
    // ordering requires.
    return b.activity < a.activity;
}
