// CPDF417Decoder: the PDF417 family and, through the CPDF417DecoderMicro it owns,
// MicroPDF417. Both share the codeword-stream decoding, its message buffer and the
// GF(929) Reed-Solomon codec held here.
//
// Where its stages live:
//   PDF417Decoder.cpp     construction, the scan driver (rows, then columns), candidates, results
//   PDF417Patterns.cpp    start and stop patterns, row tilt and resampling, symbol edges and
//                         outline transform, codeword recognition through the cluster tables
//   PDF417Line.cpp        reading one line of codewords: resynchronisation, repairs, column votes
//   PDF417Matrix.cpp      the row walk, row indicators, clusters and the codeword matrix
//   PDF417RS.cpp          CRS: Reed-Solomon decoding over GF(929)
//   PDF417Codewords.cpp   error correction, erasures and quality; the codeword stream and its
//                         compaction modes, MicroPDF417 first-codeword functions
//   PDF417Tables.h/.cpp   the three cluster tables and their sorted key indexes
//   MicroPDF417Decoder.h  CPDF417DecoderMicro, with its stages in MicroPDF417*.cpp
#pragma once

#include <cstdint>

#include "DecoderBase.h"
#include "ProjectiveTransform.h"

class CPDF417DecoderMicro;

// Status numbers of the family (never reach the library's caller).
enum : int {
    PDF417_OK = 0,
    PDF417_CORRECTION_FAILED = 3001,
    PDF417_TOO_MANY_ERASURES = 3002,
    PDF417_BAD_SIZE = 3003,         // the list does not fit the symbol, or a wrong length descriptor
    PDF417_BAD_CODEWORD = 3004,     // a codeword that is not allowed at its place
};

enum : int {
    PDF417_ERASURE = 0xFFFF,        // an unread codeword in a codeword list
    PDF417_UNKNOWN = 255,           // rows, columns or level not yet determined
    PDF417_NO_CLUSTER = 255,        // a codeword entry that was not read
    PDF417_MAX_CODEWORDS = 928,     // the largest symbol: codewords including the length descriptor
    PDF417_MAX_EC_CODEWORDS = 2048, // the codec's bound on the error-correction count
};

// Compaction modes of the codeword stream.
enum : int {
    PDF417_MODE_TEXT = 0,
    PDF417_MODE_BYTE = 1,           // entered by 901
    PDF417_MODE_BYTE6 = 2,          // entered by 924: whole groups of six bytes
    PDF417_MODE_NUMERIC = 3,        // entered by 902
};

// The description of one PDF417 or MicroPDF417 symbol being read.
struct SYMBOLDESCR {
    unsigned char rows = PDF417_UNKNOWN;
    unsigned char columns = PDF417_UNKNOWN;   // data columns
    unsigned char ecLevel = PDF417_UNKNOWN;   // PDF417: level 0..8; MicroPDF417: the EC codeword count
    double width = 0;                         // codeword width (17 modules) in pixels
    BD_POINT startPoint;                      // outer point of the start pattern on the row
    BD_POINT stopPoint;                       // outer point of the stop pattern, or the row's end
    double startWidth = 0;
    double stopWidth = 0;
    DW_POINT corners[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};  // as in DECODERESULT
    unsigned char quality = 0;                // decode quality 0..100
    unsigned char isMicro = 0;
    unsigned char polarity = 0;               // side flag of the pattern found, seed polarity of edge tracing
    unsigned char startFound = 0;
    unsigned char stopFound = 0;
    double rowSlope = 0;                      // dy/dx of the symbol rows
    unsigned char hasTransform = 0;           // outlineTransform is valid
    double transformStep = 0;                 // row step in transform units
    int columnEstimate = 0;                   // pattern distance in codeword widths, plus 1
};

// One codeword read on a line.
struct CODEWORDDESCR {
    uint16_t codeword = 0;                    // 0..928; 0 for a placeholder
    unsigned char cluster = PDF417_NO_CLUSTER;  // 0, 1, 2 (clusters 0, 3, 6); 255 not read
};

// One line of codewords across a symbol.
struct CODEWORDLINEDESCR {
    int index = 0;                            // signed step number from the finding line
    unsigned char fromStart = 0;              // 1: read forward from the start pattern
    bdvector<CODEWORDDESCR> codewords;        // in reading order
};

// Reed-Solomon decoding over GF(929) with the primitive element 3: a block with K
// error-correction codewords is a multiple of the generator with the roots 3^1..3^K.
// Position p (1 <= p <= n) of a block of n codewords is the codeword c[n - p].
class CRS {
public:
    CRS();
    virtual ~CRS();

    // Corrects the n codewords (each 0..928, erasures already set to 0) in place. erasures
    // holds erasureCount positions; ecCount is K (1..2048), n is 1..928. Returns 0 for a
    // clean block (left exactly as it was), the number of corrected locations (errors and
    // erasures), or -1 when the block cannot be corrected; a refused block is left as it was.
    int Decode(int* codewords, const int* erasures, int erasureCount, int n, int ecCount);

    int powerTable[1024];   // 3^i mod 929 for i = 0..927; entry 928 is 1
    int logTable[1024];     // logTable[3^i mod 929] = i; entries 0 and 929 are 928 (the log of zero)

private:
    bool ComputeSyndromes(int* syndromes, const int* codewords, int n, int ecCount) const;
    void BuildErasureLocator(int* gamma, const int* erasures, int erasureCount) const;
    int RunBerlekampMassey(int* lambda, int* b, int* t, const int* syndromes, int erasureCount, int ecCount) const;
    int FindRoots(int* roots, int* locations, const int* lambda, int degree, int n) const;
    void ComputeEvaluator(int* omega, const int* syndromes, const int* lambda, int degree, int ecCount) const;
    int ErrorValue(const int* omega, int ecCount, const int* roots, int rootCount, int k) const;
    int Multiply(int a, int b) const;
    int Divide(int a, int b) const;
    int EvaluateAtPower(const int* poly, int degree, int exponent) const;
};

class CPDF417Decoder : public CDecoderBase {
public:
    CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CPDF417Decoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // --- PDF417Decoder.cpp: ownership of the MicroPDF417 decoder.
    // The MicroPDF417 decoder, created with this decoder as its owner on first use.
    CPDF417DecoderMicro* GetMicroDecoder();

    // --- PDF417Codewords.cpp: error correction and the codeword stream.
    // Checks the list against the symbol's size, marks erasures, corrects, checks the length
    // descriptor (PDF417), sets descr->quality and decodes into messageBytes. 0 or 3001..3004.
    int CorrectAndDecode(bdvector<int>* list, SYMBOLDESCR* descr);
    // Interprets the data codewords into messageBytes and microFunction: 0 or 3004.
    int DecodeCodewords(bdvector<int>* list, SYMBOLDESCR* descr);
    // Appends the decoded run of pending codewords in the given compaction mode.
    void DecodeSegment(const bdvector<int>& run, int mode);
    void DecodeTextSegment(const bdvector<int>& run);
    void DecodeByteSegment(const bdvector<int>& run, int mode);
    void DecodeNumericSegment(const bdvector<int>& run);
    // Index 1..16 of the first codeword in the MicroPDF417 function table, or 0.
    static int GetMicroFunction(const bdvector<int>& list);
    // The Code 128 emulation identifier of a function index, when microPdf417AimPrefix asks.
    void AppendCode128Id(int index);
    // The header of a macro 05 (index 13) or 06 (index 14) symbol.
    void AppendMacroHeader(int index);

    // --- Members, in this order after the CDecoderBase part.
    bdvector<EDGEDESCR> edges;                // edges of the current line, capacity 50 or more
    bdvector<STRIPDESCR> strips;              // bars and spaces of the current line, capacity 25 or more
    bdvector<unsigned char> messageBytes;     // the decoded message
    double quantBounds[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // quantisation bounds of the recognisers
    SYMBOLDESCR symbol;                       // the symbol being read
    bdvector<int> codewords;                  // its codewords, row by row; 0xFFFF unread
    CRS codec;                                // GF(929) Reed-Solomon, shared with MicroPDF417
    CPDF417DecoderMicro* micro = nullptr;     // owned, created on first use
    CPerspectiveTransform outlineTransform;   // identity at construction
    bdvector<CODEWORDLINEDESCR> rowLines;     // lines of the current symbol
    int microFunction = 0;                    // MicroPDF417 function index of the symbol decoded

private:
    CPDF417Decoder(const CPDF417Decoder&) = delete;
    CPDF417Decoder& operator=(const CPDF417Decoder&) = delete;
};
