// The PDF417 line-stage fuzz input, shared by fuzz_pdf417lines and the seed replay test:
// the bars and spaces of the lines across one symbol, as the sampling hands them on, read
// into codewords, settled into a codeword matrix and decoded.
//
// Input: options byte (bits 0-1 pdf417Effort, bit 2 pdf417CellRecovery, bit 3 the profile
// resolution 2 instead of 1, bit 4 MicroPDF417 lines, bits 5-6 the MicroPDF417 column count
// - 1, bit 7 the colour of the first strip), codeword width byte (pixels, at least 8), then
// the lines: each byte a bar or space of (1 + byte) / 4 pixels, a 0 byte ending a line. At
// most 64 lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FamilyRig.h"
#include "MicroPDF417Decoder.h"
#include "PDF417Decoder.h"

namespace pdf417lines {

const int kMaxLines = 64;

}  // namespace pdf417lines

// The MicroPDF417 part: each line's strips read from its RAPs, the lines aligned, the
// variant, rows and matrix, the decoding.
inline bool RunMicroPdf417LinesInput(const uint8_t* data, size_t size, int* status) {
    qvtest::FamilyRig<CPDF417Decoder> rig;
    CPDF417Decoder& d = rig.dec;
    rig.settings.pdf417Effort = data[0] & 3;
    d.firstEdgePolarity = (data[0] >> 7) & 1;
    CPDF417DecoderMicro* micro = d.GetMicroDecoder();
    SYMBOLDESCR s;
    s.width = data[1] < 8 ? 8 : data[1];
    s.columns = (unsigned char)(((data[0] >> 5) & 3) + 1);
    s.polarity = 0;
    micro->votes.count = 0;
    size_t at = 2;
    for (int line = 0; line < pdf417lines::kMaxLines && at < size; ++line) {
        micro->strips.count = 0;
        double position = 0;
        for (; at < size && data[at] != 0; ++at) {
            STRIPDESCR e;
            e.start = position;
            e.width = (1 + data[at]) / 4.0;
            position += e.width;
            micro->strips.Add(e);
        }
        ++at;
        if (micro->strips.count <= 20) continue;
        const uint32_t before = d.rowLines.count;
        micro->ReadLineStrips(&d.rowLines, line, &s, 1);
        if (d.rowLines.count > before + 1) return false;
        if (d.rowLines.count > before) {
            const bdvector<CODEWORDDESCR>& entries = d.rowLines.data[d.rowLines.count - 1].codewords;
            if (entries.count < 1 || entries.count > uint32_t(s.columns) + 2) return false;
        }
    }
    if (d.rowLines.count == 0) return true;
    micro->AlignLines(&d.rowLines, &s);
    for (const CODEWORDLINEDESCR& line : d.rowLines)
        if (line.codewords.count > uint32_t(s.columns) + 2 || (!line.fromStart && line.codewords.count != uint32_t(s.columns) + 2))
            return false;
    if (!micro->MatrixFromLines(&d.codewords, &d.rowLines, &s)) return true;
    if (d.codewords.count != uint32_t(s.rows) * s.columns) return false;
    for (int v : d.codewords)
        if (v != PDF417_ERASURE && (v < 0 || v > 928)) return false;
    const int result = d.CorrectAndDecode(&d.codewords, &s);
    if (status) *status = result;
    return result == PDF417_OK || (result >= PDF417_CORRECTION_FAILED && result <= PDF417_BAD_CODEWORD);
}

// Runs one input; false when a stage breaks its contract. status, when given, receives the
// decoding's status, or -1 when no matrix was built.
inline bool RunPdf417LinesInput(const uint8_t* data, size_t size, int* status = nullptr) {
    if (status) *status = -1;
    if (size < 2) return true;
    if (data[0] & 16) return RunMicroPdf417LinesInput(data, size, status);
    qvtest::FamilyRig<CPDF417Decoder> rig;
    CPDF417Decoder& d = rig.dec;
    rig.settings.pdf417Effort = data[0] & 3;
    rig.settings.pdf417CellRecovery = (data[0] >> 2) & 1;
    const int resolution = (data[0] & 8) ? 2 : 1;
    SYMBOLDESCR s;
    s.width = data[1] < 8 ? 8 : data[1];
    bdvector<unsigned char> votes;
    size_t at = 2;
    for (int line = 0; line < pdf417lines::kMaxLines && at < size; ++line) {
        d.strips.count = 0;
        double position = 0;
        for (; at < size && data[at] != 0; ++at) {
            STRIPDESCR e;
            e.start = position;
            e.width = (1 + data[at]) / 4.0;
            position += e.width;
            d.strips.Add(e);
        }
        ++at;  // the 0 that ends the line
        if (d.strips.count <= 23) continue;
        const uint32_t before = d.rowLines.count;
        d.ReadLineStrips(&d.rowLines, &votes, line, &s, resolution);
        if (d.rowLines.count > before + 1 || votes.count > 20) return false;
        if (d.rowLines.count > before)
            for (const CODEWORDDESCR& e : d.rowLines.data[d.rowLines.count - 1].codewords)
                if (e.codeword > 928) return false;
    }
    d.columnVotes = votes;
    if (!d.SettleLines(&d.rowLines, &s)) return true;
    if (s.columns < 1 || s.columns > 30) return false;
    for (const CODEWORDLINEDESCR& line : d.rowLines)
        if (line.codewords.count > uint32_t(s.columns) + 2) return false;
    if (!d.MatrixFromLines(&d.codewords, &s)) return true;
    if (d.codewords.count != uint32_t(s.rows) * s.columns) return false;
    for (int v : d.codewords)
        if (v != PDF417_ERASURE && (v < 0 || v > 928)) return false;
    const int result = d.CorrectAndDecode(&d.codewords, &s);
    if (status) *status = result;
    return result == PDF417_OK || (result >= PDF417_CORRECTION_FAILED && result <= PDF417_BAD_CODEWORD);
}
