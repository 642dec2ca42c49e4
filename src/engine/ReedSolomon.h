// Binary Reed-Solomon codec over GF(2^m) with a cache of built codes.
//
// A decoder keeps every code it has built for its whole life; the records are held by
// pointer, so a pointer returned by InitRS stays valid while the cache grows. Codes over
// the same field (symbol size and polynomial) share one pair of field tables, built with
// the first of them and kept as long as the codes: Aztec alone can ask for thousands of
// codes over four fields.
// The decode is the classic one: syndromes, Berlekamp-Massey, Chien search, Forney.
#pragma once

#include <cstdint>

#include "Containers.h"

// The antilog and log tables of one field GF(2^m), shared by the codes over it.
struct RS_FIELD {
    int symbolBits = 0;
    int fieldPolynomial = 0;
    bdvector<unsigned short> antilogTable;  // alpha^i for i < n; entry n is 0
    bdvector<unsigned short> logTable;      // log of each element; entry 0 is n (log of zero)
};

// One code: its field's tables, generator polynomial and root parameters.
struct rs_control {
    explicit rs_control(const RS_FIELD& field) : antilogTable(field.antilogTable), logTable(field.logTable) {}
    rs_control(const rs_control&) = delete;
    rs_control& operator=(const rs_control&) = delete;

    int symbolBits = 0;                 // m
    int fieldSize = 0;                  // n = 2^m - 1
    const bdvector<unsigned short>& antilogTable;  // the field's: alpha^i for i < n; entry n is 0
    const bdvector<unsigned short>& logTable;      // the field's: entry 0 is n (log of zero)
    bdvector<unsigned short> generator;     // rootCount + 1 coefficients, lowest degree first, log form
    int rootCount = 0;                  // check symbols
    int firstRoot = 0;                  // exponent of the first consecutive root
    int primitiveStep = 0;              // step between root exponents
    int inversePrimitive = 0;           // primitiveStep^-1 modulo n
    int fieldPolynomial = 0;            // with the x^m term, e.g. 0x11D
};

class CReedSolomon {
public:
    CReedSolomon() = default;
    ~CReedSolomon();
    CReedSolomon(const CReedSolomon&) = delete;
    CReedSolomon& operator=(const CReedSolomon&) = delete;

    // The cached code with these parameters, built on first request; null when the
    // parameters are out of range (m from 1 to 16, 0 <= firstRoot < 2^m,
    // 0 < step < 2^m with step prime to n, 0 <= rootCount < 2^m) or the polynomial is
    // not primitive.
    rs_control* InitRS(int symbolBits, int fieldPolynomial, int firstRoot, int primitiveStep, int rootCount);
    // Builds and caches a code without looking it up first; null on failure.
    rs_control* CreateCodec(int symbolBits, int fieldPolynomial, int firstRoot, int primitiveStep, int rootCount);

    // Corrects len data symbols followed by the code's rootCount check symbols (parity
    // usually points just behind data). Only the data symbols are rewritten, and only when
    // the whole block could be corrected to a codeword: on any negative result the block
    // is left exactly as it was. Only the low m bits of each symbol are read.
    // Result: 0 for a codeword, the number of symbol errors corrected (those in check
    // symbols included), -1 when the block cannot be corrected, -34 for a length out of
    // range (or a missing code or buffer; for DecodeRS8, a code of more than 8 bits).
    // Blocks that would need more than rootCount / 2 corrections are refused (-1).
    int DecodeRS8(const rs_control* code, unsigned char* data, const unsigned char* parity, int len);
    int DecodeRS16(const rs_control* code, unsigned short* data, const unsigned short* parity, int len);

    // x reduced modulo n, for x >= 0.
    static int ModNN(const rs_control* code, int64_t x);

    // Built codes in building order; the cache grows by 11 entries at a time.
    bdvector<rs_control*> codes;
    // The fields of the built codes, in building order; never removed either.
    bdvector<RS_FIELD*> fields;

private:
    // The tables of GF(2^m) with this polynomial, built on first request; null when the
    // polynomial is not primitive (nothing is kept then).
    const RS_FIELD* FindOrBuildField(int symbolBits, int fieldPolynomial);

    // The block being decoded: its code, the code's field tables, its length with the
    // check symbols, and the zero symbols a shortened code leaves out in front.
    struct RSBLOCK {
        const rs_control* code = nullptr;
        const unsigned short* alog = nullptr;
        const unsigned short* log = nullptr;
        int total = 0;
        int pad = 0;
    };

    // The stages of a decode, in order; each works on the work arrays below.
    template <typename Symbol>
    int Decode(const rs_control* code, Symbol* data, const Symbol* parity, int len);
    void ReserveWork(const RSBLOCK& block);
    bool ComputeSyndromes(const RSBLOCK& block);                     // true when all are zero
    int FindErrorLocator(const RSBLOCK& block, int& degree);         // Berlekamp-Massey; el or -1
    int FindErrorPositions(const RSBLOCK& block, int degree);        // Chien search; count or -1
    bool CorrectErrorValues(const RSBLOCK& block, int degree, int count);  // Forney, on the copy

    // Work arrays of a decode, kept between decodes.
    bdvector<unsigned short> syndromes;
    bdvector<unsigned short> locator;       // error locator lambda
    bdvector<unsigned short> locatorPrev;   // Berlekamp-Massey correction term
    bdvector<unsigned short> scratch;
    bdvector<unsigned short> evaluator;     // omega
    bdvector<unsigned short> roots;
    bdvector<unsigned short> rootPositions;
    bdvector<unsigned short> reg;
    bdvector<unsigned short> corrected;     // the whole block with its corrections, checked before use
};
