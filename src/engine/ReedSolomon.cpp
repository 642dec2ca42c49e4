// Binary Reed-Solomon codec: code building, cache, and block decoding.
#include "ReedSolomon.h"

#include <memory>

namespace {

int Gcd(int a, int b) {
    while (b != 0) {
        int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

bool ParametersValid(int symbolBits, int firstRoot, int primitiveStep, int rootCount) {
    if (symbolBits <= 0 || symbolBits > 16) return false;
    int q = 1 << symbolBits;
    if (firstRoot < 0 || firstRoot >= q) return false;
    if (primitiveStep <= 0 || primitiveStep >= q) return false;
    if (rootCount < 0 || rootCount >= q) return false;
    // The roots must be powers of a primitive element, or the inverse of the step does
    // not exist.
    return Gcd(primitiveStep, q - 1) == 1;
}

void Fill(bdvector<unsigned short>& v, uint32_t n, unsigned short value) {
    v.Reserve(n);
    v.count = n;
    for (uint32_t i = 0; i < n; ++i) v.data[i] = value;
}

}  // namespace

CReedSolomon::~CReedSolomon() {
    // This object owns the codes it hands out. They go first, as they were built from the fields.
    for (rs_control* code : codes) delete code;
    for (RS_FIELD* field : fields) delete field;
}

int CReedSolomon::ModNN(const rs_control* code, int64_t x) {
    // A plain remainder keeps the sign of x, and the results serve as table indices, so callers
    // add fieldSize wherever x could drop below zero.
    return static_cast<int>(x % code->fieldSize);
}

rs_control* CReedSolomon::InitRS(int symbolBits, int fieldPolynomial, int firstRoot, int primitiveStep,
                                 int rootCount) {
    // The same five parameters give back the same object, which stays owned by this class. Cached
    // codes passed the parameter check when they were made, so only new ones are tested.
    for (rs_control* code : codes) {
        if (code->symbolBits == symbolBits && code->fieldPolynomial == fieldPolynomial &&
            code->firstRoot == firstRoot && code->primitiveStep == primitiveStep && code->rootCount == rootCount)
            return code;
    }
    if (!ParametersValid(symbolBits, firstRoot, primitiveStep, rootCount)) return nullptr;
    return CreateCodec(symbolBits, fieldPolynomial, firstRoot, primitiveStep, rootCount);
}

const RS_FIELD* CReedSolomon::FindOrBuildField(int symbolBits, int fieldPolynomial) {
    for (const RS_FIELD* field : fields)
        if (field->symbolBits == symbolBits && field->fieldPolynomial == fieldPolynomial) return field;
    std::unique_ptr<RS_FIELD> field(new RS_FIELD);
    field->symbolBits = symbolBits;
    field->fieldPolynomial = fieldPolynomial;
    const int n = (1 << symbolBits) - 1;
    // The walk over the powers of x must come back to 1 after n steps.
    Fill(field->logTable, n + 1, 0);
    Fill(field->antilogTable, n + 1, 0);
    unsigned short* log = field->logTable.data;
    unsigned short* alog = field->antilogTable.data;
    // Logarithms of non-zero elements run from 0 to n - 1, which leaves n free to mark the
    // logarithm of zero; the antilogarithm of that mark is 0.
    log[0] = static_cast<unsigned short>(n);
    alog[n] = 0;
    int s = 1;
    for (int i = 0; i < n; ++i) {
        log[s] = static_cast<unsigned short>(i);
        alog[i] = static_cast<unsigned short>(s);
        s <<= 1;
        // The shift multiplies by x and the XOR reduces the result. With 3 bits and polynomial 11,
        // s runs 1, 2, 4, 3, 6, 7, 5 and returns to 1: 4 becomes 8, and 8 ^ 11 = 3.
        if (s & (1 << symbolBits)) s ^= fieldPolynomial;
        s &= n;
    }
    if (s != 1 || log[0] != n) return nullptr;  // not primitive
    if (fields.count == fields.capacity) fields.ReserveKeep(fields.capacity + 4);
    fields.Add(field.get());
    return field.release();
}

rs_control* CReedSolomon::CreateCodec(int symbolBits, int fieldPolynomial, int firstRoot, int primitiveStep,
                                      int rootCount) {
    if (!ParametersValid(symbolBits, firstRoot, primitiveStep, rootCount)) return nullptr;
    const RS_FIELD* field = FindOrBuildField(symbolBits, fieldPolynomial);
    if (!field) return nullptr;
    std::unique_ptr<rs_control> owned(new rs_control(*field));
    rs_control* code = owned.get();
    code->symbolBits = symbolBits;
    code->fieldPolynomial = fieldPolynomial;
    code->firstRoot = firstRoot;
    code->primitiveStep = primitiveStep;
    code->rootCount = rootCount;
    const int n = (1 << symbolBits) - 1;
    code->fieldSize = n;
    const unsigned short* log = field->logTable.data;
    const unsigned short* alog = field->antilogTable.data;

    // Looks for the smallest 1 + k n that primitiveStep divides; the quotient is the inverse of
    // the step modulo n. For n = 7 and step 3 it passes 1 and 8, stops at 15 and gives 5. The loop
    // ends because ParametersValid requires step and n to have no common factor.
    int inverse = 1;
    while (inverse % primitiveStep != 0) inverse += n;
    code->inversePrimitive = inverse / primitiveStep;

    // Generator: the product of (x - alpha^(step (firstRoot + i))), coefficients as
    // field elements first, then turned into their logarithms.
    Fill(code->generator, rootCount + 1, 0);
    unsigned short* g = code->generator.data;
    g[0] = 1;
    int64_t root = static_cast<int64_t>(firstRoot) * primitiveStep;
    for (int i = 0; i < rootCount; ++i, root += primitiveStep) {
        g[i + 1] = 1;
        // Runs downward because g[j] needs the old g[j - 1]. With 3 bits, polynomial 11 and the
        // roots 2 and 4, g goes from 2, 1 to 3, 6, 1, that is x^2 + 6x + 3.
        for (int j = i; j > 0; --j) {
            if (g[j] != 0)
                g[j] = g[j - 1] ^ alog[ModNN(code, log[g[j]] + root)];
            else
                g[j] = g[j - 1];
        }
        g[0] = alog[ModNN(code, log[g[0]] + root)];
    }
    for (int i = 0; i <= rootCount; ++i) g[i] = log[g[i]];

    if (codes.count == codes.capacity) codes.ReserveKeep(codes.capacity + 11);
    codes.Add(code);
    return owned.release();
}

int CReedSolomon::DecodeRS8(const rs_control* code, unsigned char* data, const unsigned char* parity, int len) {
    // Wider symbols do not fit a byte. A null code passes on to Decode, which refuses it with the
    // same value.
    if (code && code->symbolBits > 8) return -34;
    return Decode(code, data, parity, len);
}

int CReedSolomon::DecodeRS16(const rs_control* code, unsigned short* data, const unsigned short* parity, int len) {
    return Decode(code, data, parity, len);
}

template <typename Symbol>
int CReedSolomon::Decode(const rs_control* code, Symbol* data, const Symbol* parity, int len) {
    if (!code) return -34;
    const int n = code->fieldSize;
    const int nroots = code->rootCount;
    if (len < 0) return -34;
    // A shortened block leaves out its leading zero symbols: with n = 255, 10 check symbols and 45
    // data symbols, pad is 200.
    const int pad = n - nroots - len;
    // pad reaches n only when there are no symbols at all; refusing that lets ComputeSyndromes
    // read word[0].
    if (pad < 0 || pad >= n) return -34;
    if ((len > 0 && !data) || (nroots > 0 && !parity)) return -34;

    RSBLOCK block;
    block.code = code;
    block.alog = code->antilogTable.data;
    block.log = code->logTable.data;
    block.total = len + nroots;
    block.pad = pad;
    // The work arrays are members, so one object decodes one block at a time. They need their room
    // before the word is copied in.
    ReserveWork(block);

    unsigned short* word = corrected.data;
    for (int j = 0; j < block.total; ++j) {
        Symbol v = j < len ? data[j] : parity[j - len];
        // n has all symbolBits set, so this drops higher bits of the caller's symbols. Corrections
        // go into this copy; data stays untouched until the block is accepted.
        word[j] = static_cast<unsigned short>(v & n);
    }
    if (ComputeSyndromes(block)) return 0;

    int degree = 0;
    const int el = FindErrorLocator(block, degree);
    if (el < 0) return -1;
    const int count = FindErrorPositions(block, degree);
    if (count < 0) return -1;
    if (!CorrectErrorValues(block, degree, count)) return -1;

    // Only a block that corrects to a codeword is accepted; then its data is rewritten.
    if (!ComputeSyndromes(block)) return -1;
    const unsigned short* loc = rootPositions.data;
    for (int j = 0; j < count; ++j) {
        // Positions at len or beyond are check symbols; their errors count in the result but are
        // not written back.
        int p = loc[j] - pad;
        // Bits above the symbol width survive: with 4-bit symbols, 0xA3 corrected to 5 becomes
        // 0xA5.
        if (p < len) data[p] = static_cast<Symbol>((data[p] & ~static_cast<Symbol>(n)) | word[p]);
    }
    return el;
}

void CReedSolomon::ReserveWork(const RSBLOCK& block) {
    const uint32_t work = static_cast<uint32_t>(block.code->rootCount) + 1;
    syndromes.Reserve(work);
    locator.Reserve(work);
    locatorPrev.Reserve(work);
    scratch.Reserve(work);
    evaluator.Reserve(work);
    roots.Reserve(work);
    rootPositions.Reserve(work);
    reg.Reserve(work);
    corrected.Reserve(static_cast<uint32_t>(block.total));
}

bool CReedSolomon::ComputeSyndromes(const RSBLOCK& block) {
    // The word evaluated at each root by Horner's rule.
    const rs_control* code = block.code;
    // Reads the working copy, so a second call after the correction tests the corrected block. It
    // also overwrites the syndromes, which FindErrorLocator had turned into logarithms.
    const unsigned short* word = corrected.data;
    unsigned short* s = syndromes.data;
    bool allZero = true;
    for (int i = 0; i < code->rootCount; ++i) {
        const int exponent = ModNN(code, static_cast<int64_t>(code->firstRoot + i) * code->primitiveStep);
        int value = word[0];
        for (int j = 1; j < block.total; ++j)
            value = word[j] ^ (value == 0 ? 0 : block.alog[ModNN(code, static_cast<int64_t>(block.log[value]) + exponent)]);
        s[i] = static_cast<unsigned short>(value);
        if (value != 0) allZero = false;
    }
    return allZero;
}

int CReedSolomon::FindErrorLocator(const RSBLOCK& block, int& degree) {
    // Berlekamp-Massey on the syndromes (taken into log form): the error locator lambda
    // of length el, left in log form with its degree.
    const rs_control* code = block.code;
    const int n = code->fieldSize, nroots = code->rootCount, A0 = n;  // A0: log of zero
    const unsigned short* alog = block.alog;
    const unsigned short* log = block.log;
    auto mod = [code](int64_t x) { return ModNN(code, x); };
    unsigned short* s = syndromes.data;
    unsigned short* lambda = locator.data;
    unsigned short* b = locatorPrev.data;
    unsigned short* t = scratch.data;
    // The syndromes stay in this form, which CorrectErrorValues relies on.
    for (int i = 0; i < nroots; ++i) s[i] = log[s[i]];

    for (int i = 0; i <= nroots; ++i) lambda[i] = 0;
    lambda[0] = 1;
    for (int i = 0; i <= nroots; ++i) b[i] = log[lambda[i]];
    int el = 0;
    for (int step = 1; step <= nroots; ++step) {
        // The discrepancy: the difference between the next syndrome and the one the present
        // locator predicts.
        int discr = 0;
        for (int i = 0; i < step; ++i) {
            if (lambda[i] != 0 && s[step - i - 1] != A0)
                discr ^= alog[mod(static_cast<int64_t>(log[lambda[i]]) + s[step - i - 1])];
        }
        discr = log[discr];
        if (discr == A0) {
            for (int i = nroots; i > 0; --i) b[i] = b[i - 1];
            b[0] = static_cast<unsigned short>(A0);
            continue;
        }
        // t becomes lambda - discr x b, where subtraction is XOR in a binary field. It is kept
        // apart because the old lambda may still be needed for b.
        t[0] = lambda[0];
        for (int i = 0; i < nroots; ++i) {
            if (b[i] != A0)
                t[i + 1] = lambda[i + 1] ^ alog[mod(static_cast<int64_t>(discr) + b[i])];
            else
                t[i + 1] = lambda[i + 1];
        }
        // The length grows only when the current one cannot explain this step. For a single error
        // el goes from 0 to 1 at step 1; at step 2 the test 2 <= 1 fails and it stays.
        if (2 * el <= step - 1) {
            el = step - el;
            // b becomes the old lambda divided by discr; adding n keeps the logarithm from going
            // below zero.
            for (int i = 0; i <= nroots; ++i)
                b[i] = lambda[i] == 0 ? static_cast<unsigned short>(A0)
                                      : static_cast<unsigned short>(mod(static_cast<int64_t>(log[lambda[i]]) - discr + n));
        } else {
            for (int i = nroots; i > 0; --i) b[i] = b[i - 1];
            b[0] = static_cast<unsigned short>(A0);
        }
        for (int i = 0; i <= nroots; ++i) lambda[i] = t[i];
    }

    degree = 0;
    for (int i = 0; i <= nroots; ++i) {
        lambda[i] = log[lambda[i]];
        if (lambda[i] != A0) degree = i;
    }
    // More errors than half the check symbols: refused, as the nearest codeword is no
    // longer certain.
    if (degree == 0 || degree != el || 2 * el > nroots) return -1;
    return el;
}

int CReedSolomon::FindErrorPositions(const RSBLOCK& block, int degree) {
    // Chien search: every position of the n-symbol word is tried as a root of lambda.
    const rs_control* code = block.code;
    const int n = code->fieldSize, A0 = n;
    const unsigned short* lambda = locator.data;
    unsigned short* r = reg.data;
    unsigned short* root = roots.data;
    unsigned short* loc = rootPositions.data;
    for (int i = 1; i <= degree; ++i) r[i] = lambda[i];
    int count = 0;
    // k follows i * inversePrimitive - 1 modulo n, the place in the full word that belongs to root
    // i. With step 1 the roots 1, 2, 3 mean places 0, 1, 2.
    int k = code->inversePrimitive - 1;
    for (int i = 1; i <= n; ++i, k = ModNN(code, static_cast<int64_t>(k) + code->inversePrimitive)) {
        int q = 1;  // lambda[0] is always alpha^0
        for (int j = degree; j > 0; --j) {
            if (r[j] != A0) {
                // Adding j to the logarithm multiplies the term by alpha^j, so in round i the
                // terms add up to lambda(alpha^i).
                r[j] = static_cast<unsigned short>(ModNN(code, static_cast<int64_t>(r[j]) + j));
                q ^= block.alog[r[j]];
            }
        }
        if (q != 0) continue;
        root[count] = static_cast<unsigned short>(i);
        loc[count] = static_cast<unsigned short>(k);
        if (++count == degree) break;
    }
    return count == degree ? count : -1;
}

bool CReedSolomon::CorrectErrorValues(const RSBLOCK& block, int degree, int count) {
    // The error evaluator omega = s lambda mod x^nroots (degree below lambda's, log form),
    // then Forney's error values, applied to the copy of the block.
    const rs_control* code = block.code;
    const int n = code->fieldSize, nroots = code->rootCount, A0 = n;
    const unsigned short* alog = block.alog;
    const unsigned short* log = block.log;
    auto mod = [code](int64_t x) { return ModNN(code, x); };
    const unsigned short* s = syndromes.data;
    const unsigned short* lambda = locator.data;
    const unsigned short* root = roots.data;
    const unsigned short* loc = rootPositions.data;
    unsigned short* omega = evaluator.data;
    unsigned short* word = corrected.data;

    const int degOmega = degree - 1;
    for (int i = 0; i <= degOmega; ++i) {
        int tmp = 0;
        for (int j = i < degree ? i : degree; j >= 0; --j) {
            if (s[i - j] != A0 && lambda[j] != A0) tmp ^= alog[mod(static_cast<int64_t>(s[i - j]) + lambda[j])];
        }
        omega[i] = log[tmp];
    }

    for (int j = count - 1; j >= 0; --j) {
        int num1 = 0;
        for (int i = degOmega; i >= 0; --i) {
            if (omega[i] != A0) num1 ^= alog[mod(static_cast<int64_t>(omega[i]) + static_cast<int64_t>(i) * root[j])];
        }
        // The root to the power firstRoot - 1. Adding n keeps the exponent at 0 or above when
        // firstRoot is 0.
        const int num2 = alog[mod(static_cast<int64_t>(root[j]) * (code->firstRoot - 1) + n)];
        int den = 0;
        int top = degree < nroots - 1 ? degree : nroots - 1;
        // In a binary field only the odd powers of lambda survive in its derivative, so den takes
        // lambda[i + 1] at even i. For degree 3 with 6 check symbols top is 3, i takes 2 and 0,
        // and lambda[3] and lambda[1] are used.
        for (int i = top & ~1; i >= 0; i -= 2) {
            if (lambda[i + 1] != A0)
                den ^= alog[mod(static_cast<int64_t>(lambda[i + 1]) + static_cast<int64_t>(i) * root[j])];
        }
        // Tested before the logarithms are taken, as zero has none and den divides. A place below
        // pad would put an error in a symbol that was left out and is known to be zero.
        if (num1 == 0 || den == 0 || loc[j] < block.pad) return false;
        word[loc[j] - block.pad] ^= alog[mod(static_cast<int64_t>(log[num1]) + log[num2] + n - log[den])];
    }
    return true;
}
