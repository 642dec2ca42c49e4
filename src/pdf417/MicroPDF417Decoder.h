// CPDF417DecoderMicro: the MicroPDF417 decoder, owned by a CPDF417Decoder, which creates it
// on first use. It collects row address patterns on the PDF417 pass's scan lines, pairs
// them into symbol rows and reads the symbols through its owner's codeword-stream decoding.
//
// Where its stages live:
//   MicroPDF417.cpp        construction, the pass hooks (Reset, CollectRaps, Decode), the RAP tables
//   MicroPDF417Pairs.cpp   RAP filtering of dense runs, pairing and symbol candidates
//   MicroPDF417Lines.cpp   reading lines from a RAP, row-count votes
//   MicroPDF417Symbol.cpp  variant, row assignment, matrix and symbol decoding
#pragma once

#include <cstdint>

#include "PDF417Decoder.h"

// One row address pattern candidate.
struct RAP_DESCR {
    unsigned char polarity = 0;    // colour of the pattern's first element
    unsigned char rapNumber = 0;   // 1..52
    double edgeX = 0, edgeY = 0;   // image point of the first edge in pattern order
    double endX = 0, endY = 0;     // image point of the last edge
    double angle = 0;              // reading direction of the row, radians in (0, 2 pi]
    double module = 0;             // module width along the reading direction
    double lineA = 0, lineB = 0, lineC = 0;  // the edge line through the first edge, unit normal, lineC <= 0
};

// Two RAPs bounding one row; second lies in the reading direction of first.
struct RAP_COMP_PAIR {
    uint32_t first = 0;
    uint32_t second = 0;
    unsigned char columnCount = 0; // 1..4
};

// A run of candidates in raps, first..last.
struct RAP_LINKED_PAIR {
    uint32_t first = 0;
    uint32_t last = 0;
};

class CPDF417DecoderMicro {
public:
    explicit CPDF417DecoderMicro(CPDF417Decoder* owner);

    // --- MicroPDF417.cpp: the hooks of the PDF417 pass.
    // Empties the RAP list before a pass.
    void Reset();
    // Collects the row address patterns of the owner's current strip list.
    void CollectRaps(SEGMENTPARAMS* stats, double threshold);
    // Pairs the collected RAPs and decodes the symbols they bound.
    void Decode();

    // --- Members, in this order.
    CPDF417Decoder* owner;
    SYMBOLDESCR symbol;                       // the symbol under decoding
    SEGMENTPARAMS* lineStats = nullptr;       // the scan line's statistics, from CollectRaps
    double edgeThreshold = 0;                 // and its edge threshold
    bdvector<STRIPDESCR> strips;              // strips of secondary lines
    bdvector<SCANPOINT> profile;              // profile of secondary lines
    bdvector<RAP_DESCR> raps;
    bdvector<unsigned char> votes;            // row-count votes of the lines of one symbol
    bdvector<RAP_COMP_PAIR> pairs;
    RAP_COMP_PAIR* currentPair = nullptr;     // the pair being decoded

private:
    CPDF417DecoderMicro(const CPDF417DecoderMicro&) = delete;
    CPDF417DecoderMicro& operator=(const CPDF417DecoderMicro&) = delete;
};
