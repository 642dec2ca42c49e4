// The PDF417 codeword-stage fuzz input, shared by fuzz_pdf417codewords and the replay
// test: what a symbol's codeword matrix hands on, driven without an image: single GF(929)
// Reed-Solomon blocks, PDF417 and MicroPDF417 codeword lists through error correction and
// stream decoding, codeword streams alone, and MicroPDF417 codeword lines through the
// variant, row and placement stages into the stream decoding.
//
// Input: mode byte (bits 0-1: 0 RS block, 1 PDF417 list, 2 MicroPDF417 list, 3 stream
// alone; bit 2 microPdf417AimPrefix; bit 3 microPdf417Escape; bit 4 the stream alone is a
// MicroPDF417 one; bit 5 MicroPDF417 lines instead), level byte (RS block: K - 1; PDF417:
// the level; MicroPDF417: the EC codeword count; lines: the column count - 1, modulo 4),
// rows byte (255 undetermined), columns byte, then codewords as big-endian 16-bit words:
// the low 10 bits, 1000 and above standing for an unread codeword (an erasure).
// Lines: per line a header byte (bit 7 read from the left RAP, bits 0-3 the entry count)
// and its entries as big-endian 16-bit words: bits 14-15 the cluster 0..2, or 3 for a RAP
// entry (bit 13 set) or an unread one; the low 10 bits the codeword or RAP number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../PDF417Field.h"
#include "FamilyRig.h"
#include "MicroPDF417Decoder.h"
#include "PDF417Decoder.h"

namespace pdf417stages {

const size_t kMaxCodewords = 1000;  // room for lists beyond the largest symbol

inline bool InField(const bdvector<int>& list) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (list[i] < 0 || list[i] > 928) return false;
    return true;
}

// The MicroPDF417 lines of an input.
inline void ReadLines(bdvector<CODEWORDLINEDESCR>* lines, const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size && lines->count < 200) {
        CODEWORDLINEDESCR line;
        line.index = int(lines->count);
        line.fromStart = (data[i] >> 7) & 1;
        const int count = data[i] & 15;
        ++i;
        for (int k = 0; k < count && i + 1 < size; ++k, i += 2) {
            const int v = (data[i] << 8) | data[i + 1];
            CODEWORDDESCR e;
            e.codeword = uint16_t(v & 0x3FF);
            const int kind = v >> 14;
            e.cluster = (unsigned char)(kind < 3 ? kind : ((v >> 13) & 1) ? int(MICROPDF417_RAP_ENTRY) : int(PDF417_NO_CLUSTER));
            if (kind < 3) e.codeword = uint16_t(e.codeword % 929);
            line.codewords.Add(e);
        }
        lines->Add(line);
    }
}

}  // namespace pdf417stages

// Runs one input; false when a stage breaks its contract.
inline bool RunPdf417StagesInput(const uint8_t* data, size_t size) {
    if (size < 4) return true;
    const int mode = data[0] & 3;
    qvtest::FamilyRig<CPDF417Decoder> rig;
    CPDF417Decoder& d = rig.dec;
    rig.settings.microPdf417AimPrefix = (data[0] >> 2) & 1;
    rig.settings.microPdf417Escape = (data[0] >> 3) & 1;
    const bool microStream = (data[0] >> 4) & 1;
    const bool microLines = (data[0] >> 5) & 1;
    const uint8_t level = data[1];
    SYMBOLDESCR descr;
    descr.rows = data[2];
    descr.columns = data[3];
    data += 4;
    size -= 4;

    bdvector<int> list;
    list.Reserve(uint32_t(pdf417stages::kMaxCodewords));
    for (size_t i = 0; i + 1 < size && list.count < pdf417stages::kMaxCodewords; i += 2) {
        const int v = ((data[i] << 8) | data[i + 1]) & 0x3FF;
        list.Add(v >= 1000 ? int(PDF417_ERASURE) : v);
    }

    if (microLines) {
        // MicroPDF417 lines: variant, rows and placement, then correction and decoding.
        bdvector<CODEWORDLINEDESCR> lines;
        pdf417stages::ReadLines(&lines, data, size);
        CPDF417DecoderMicro* micro = d.GetMicroDecoder();
        descr.columns = (unsigned char)(1 + level % 4);
        if (!micro->MatrixFromLines(&list, &lines, &descr)) return true;
        if (list.count != uint32_t(descr.rows) * descr.columns) return false;
        for (uint32_t i = 0; i < list.count; ++i)
            if ((list[i] < 0 || list[i] > 928) && list[i] != PDF417_ERASURE) return false;
        const int status = d.CorrectAndDecode(&list, &descr);
        return status == PDF417_OK || (status >= PDF417_CORRECTION_FAILED && status <= PDF417_BAD_CODEWORD);
    }

    if (mode == 0) {
        // One block as the correction hands it over: erasures set to 0, their positions listed.
        const int n = int(list.count);
        const int k = 1 + level;
        std::vector<int> erasures;
        for (int i = 0; i < n; ++i)
            if (list[uint32_t(i)] == PDF417_ERASURE) {
                list[uint32_t(i)] = 0;
                erasures.push_back(n - i);
            }
        const std::vector<int> before(list.begin(), list.end());
        const int result = d.codec.Decode(list.data, erasures.data(), int(erasures.size()), n, k);
        const std::vector<int> after(list.begin(), list.end());
        if (result < -1 || result > k) return false;
        if (result <= 0) return after == before;  // clean and refused blocks are left as they were
        if (!pdf417stages::InField(list)) return false;
        return pdf417test::IsCodeword(after, k);
    }

    int status;
    if (mode == 3) {
        descr.isMicro = microStream;
        descr.ecLevel = level;
        for (uint32_t i = 0; i < list.count; ++i)
            if (list[i] == PDF417_ERASURE) list[i] = 0;
        status = d.DecodeCodewords(&list, &descr);
        return status == PDF417_OK || status == PDF417_BAD_CODEWORD;
    }
    descr.isMicro = mode == 2;
    descr.ecLevel = level;
    status = d.CorrectAndDecode(&list, &descr);
    if (status == PDF417_OK) return descr.quality <= 100 && pdf417stages::InField(list);
    return status >= PDF417_CORRECTION_FAILED && status <= PDF417_BAD_CODEWORD;
}
