// CRS: Reed-Solomon decoding over the prime field GF(929) (primitive element 3):
// syndromes, the erasure locator, Berlekamp-Massey with erasures, Chien search and
// Forney's error values. Positions count from the block's end: position p is c[n - p].
#include <cstring>

#include "PDF417Decoder.h"

namespace {

const int kFieldSize = 929;   // the prime: codewords are 0..928
const int kGroupOrder = 928;  // order of the multiplicative group; the log of zero

// Non-negative residues: results that index a table or become a codeword.
inline int ModField(long long v) {
    const int r = static_cast<int>(v % kFieldSize);
    return r < 0 ? r + kFieldSize : r;
}
inline int ModOrder(long long v) {
    const int r = static_cast<int>(v % kGroupOrder);
    return r < 0 ? r + kGroupOrder : r;
}

}  // namespace

CRS::CRS() {
    std::memset(powerTable, 0, sizeof(powerTable));
    std::memset(logTable, 0, sizeof(logTable));
    int a = 1;
    for (int i = 0; i < kGroupOrder; ++i) {
        powerTable[i] = a;
        logTable[a] = i;
        a = (3 * a) % kFieldSize;
    }
    logTable[0] = kGroupOrder;
    logTable[kFieldSize] = kGroupOrder;
    powerTable[kGroupOrder] = 1;
}

CRS::~CRS() {}

int CRS::Multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return powerTable[ModOrder(logTable[a] + logTable[b])];
}

int CRS::Divide(int a, int b) const {
    if (a == 0 || b == 0) return 0;  // callers never divide by zero
    return powerTable[ModOrder(logTable[a] - logTable[b])];
}

// poly(3^exponent) for the coefficients 0..degree.
int CRS::EvaluateAtPower(const int* poly, int degree, int exponent) const {
    long long sum = 0;
    const int step = ModOrder(exponent);
    int e = 0;
    for (int j = 0; j <= degree; ++j) {
        if (poly[j]) sum += Multiply(poly[j], powerTable[e]);
        e = ModOrder(e + step);
    }
    return ModField(sum);
}

// S_k = sum over p of c[n - p] 3^(p k), k = 1..K, into syndromes[1..K]; true when one is
// not zero.
bool CRS::ComputeSyndromes(int* syndromes, const int* codewords, int n, int ecCount) const {
    for (int k = 0; k <= ecCount; ++k) syndromes[k] = 0;
    for (int p = 1; p <= n; ++p) {
        const int c = codewords[n - p];
        if (c == 0) continue;
        const int logC = logTable[c];
        int e = ModOrder(logC + p);
        for (int k = 1; k <= ecCount; ++k) {
            syndromes[k] = ModField(syndromes[k] + powerTable[e]);
            e = ModOrder(e + p);
        }
    }
    for (int k = 1; k <= ecCount; ++k)
        if (syndromes[k]) return true;
    return false;
}

// Gamma(x) = product of (1 - X_i x), X_i = 3^(e_i), into gamma[0..erasureCount].
void CRS::BuildErasureLocator(int* gamma, const int* erasures, int erasureCount) const {
    gamma[0] = 1;
    for (int i = 1; i <= erasureCount; ++i) gamma[i] = 0;
    for (int i = 0; i < erasureCount; ++i) {
        const int x = powerTable[ModOrder(erasures[i])];
        for (int j = i + 1; j >= 1; --j) gamma[j] = ModField(gamma[j] - Multiply(x, gamma[j - 1]));
    }
}

// Berlekamp-Massey from lambda = Gamma and b = -Gamma over the syndromes erasureCount + 1..K,
// with the update the decoder has always used: the register length is not tracked, a zero
// discrepancy shifts b up and negates it. t is work space. Returns the degree of lambda.
int CRS::RunBerlekampMassey(int* lambda, int* b, int* t, const int* syndromes, int erasureCount, int ecCount) const {
    for (int j = 0; j <= ecCount + 1; ++j) b[j] = ModField(-lambda[j]);
    for (int r = erasureCount + 1; r <= ecCount; ++r) {
        long long sum = 0;
        for (int i = 0; i < r; ++i)
            if (lambda[i]) sum += Multiply(lambda[i], syndromes[r - i]);
        const int d = ModField(sum);
        if (d == 0) {
            for (int j = r; j >= 1; --j) b[j] = ModField(-b[j - 1]);
            b[0] = 0;
            continue;
        }
        t[0] = lambda[0];
        for (int j = 1; j <= r; ++j) t[j] = ModField(lambda[j] - Multiply(d, b[j - 1]));
        for (int j = 0; j <= r; ++j) b[j] = Divide(lambda[j], d);
        for (int j = 0; j <= r; ++j) lambda[j] = t[j];
    }
    int degree = 0;
    for (int j = ecCount; j > 0; --j)
        if (lambda[j]) {
            degree = j;
            break;
        }
    return degree;
}

// Chien search over 3^l, l = 1..928, until degree roots are found. A root 3^l stands for
// position 928 - l; l = 928 (X = 1) is position 928, which exists only in a block of 928.
// Returns the number of roots, or -1 when fewer than the degree exist.
int CRS::FindRoots(int* roots, int* locations, const int* lambda, int degree, int n) const {
    int count = 0;
    for (int l = 1; l <= kGroupOrder && count < degree; ++l) {
        if (EvaluateAtPower(lambda, degree, l) != 0) continue;
        int p = kGroupOrder - l;
        if (p == 0 && n >= kGroupOrder) p = kGroupOrder;
        roots[count] = l;
        locations[count] = p;
        ++count;
    }
    return count < degree ? -1 : count;
}

// Omega(x) = S(x) Lambda(x) mod x^K with S(x) = S_1 + S_2 x + ... + S_K x^(K-1).
void CRS::ComputeEvaluator(int* omega, const int* syndromes, const int* lambda, int degree, int ecCount) const {
    for (int i = 0; i < ecCount; ++i) {
        long long sum = 0;
        for (int j = 0; j <= degree && j <= i; ++j)
            if (lambda[j]) sum += Multiply(lambda[j], syndromes[i - j + 1]);
        omega[i] = ModField(sum);
    }
}

// Y = 3^l Omega(3^l) / product over the other roots l' of (1 - 3^(l - l')).
int CRS::ErrorValue(const int* omega, int ecCount, const int* roots, int rootCount, int k) const {
    const int l = roots[k];
    int denominator = 1;
    for (int i = 0; i < rootCount; ++i) {
        if (i == k) continue;
        denominator = Multiply(denominator, ModField(1 - powerTable[ModOrder(l - roots[i])]));
    }
    const int numerator = Multiply(powerTable[ModOrder(l)], EvaluateAtPower(omega, ecCount - 1, l));
    return denominator ? Divide(numerator, denominator) : 0;
}

int CRS::Decode(int* codewords, const int* erasures, int erasureCount, int n, int ecCount) {
    if (!codewords || n < 1 || n > PDF417_MAX_CODEWORDS) return -1;  // larger blocks alias positions
    if (ecCount < 1 || ecCount > PDF417_MAX_EC_CODEWORDS) return -1;
    // More erasures than check codewords can never be matched by roots.
    if (erasureCount < 0 || erasureCount > ecCount || (erasureCount > 0 && !erasures)) return -1;
    for (int i = 0; i < n; ++i)
        if (codewords[i] < 0 || codewords[i] >= kFieldSize) return -1;
    for (int i = 0; i < erasureCount; ++i)
        if (erasures[i] < 1 || erasures[i] > n) return -1;

    const int size = ecCount + 2;  // polynomials of degree up to K, one slot to spare
    bdvector<int> work;
    work.Allocate(uint32_t(size) * 8);
    for (uint32_t i = 0; i < work.capacity; ++i) work[i] = 0;
    int* syndromes = work.data;
    int* lambda = syndromes + size;
    int* b = lambda + size;
    int* t = b + size;
    int* omega = t + size;
    int* roots = omega + size;
    int* locations = roots + size;
    int* saved = locations + size;

    if (!ComputeSyndromes(syndromes, codewords, n, ecCount)) return 0;
    BuildErasureLocator(lambda, erasures, erasureCount);
    const int degree = RunBerlekampMassey(lambda, b, t, syndromes, erasureCount, ecCount);
    const int rootCount = FindRoots(roots, locations, lambda, degree, n);
    if (rootCount < 0) return -1;
    // Every location must hold a codeword before anything is written.
    for (int k = 0; k < rootCount; ++k)
        if (locations[k] < 1 || locations[k] > n) return -1;

    ComputeEvaluator(omega, syndromes, lambda, degree, ecCount);
    for (int k = 0; k < rootCount; ++k) t[k] = ErrorValue(omega, ecCount, roots, rootCount, k);
    for (int k = 0; k < rootCount; ++k) {
        int& c = codewords[n - locations[k]];
        saved[k] = c;
        if (t[k]) c = ModField(c - t[k]);
    }
    // The update above does not track the register length, so a locator can fit the
    // syndromes without being the error pattern: only a block whose syndromes all
    // vanish after correction is a success.
    if (ComputeSyndromes(syndromes, codewords, n, ecCount)) {
        for (int k = rootCount - 1; k >= 0; --k) codewords[n - locations[k]] = saved[k];
        return -1;
    }
    return rootCount;
}
