// The Data Matrix stage fuzz input, shared by fuzz_dmmodules and the replay test: the
// stages after sampling, which whole images reach only through a symbol that is found
// and sampled: a mapping matrix (mirrored reading, placement, codewords, Reed-Solomon
// blocks, encodation), a full codeword list (correction and encodation) and the data
// codewords alone (encodation and the result text).
//
// Input: mode byte (bits 0-1: 0 or 3 mapping matrix, 1 all codewords, 2 data codewords;
// bit 2 mirrored reading; bit 3 dataMatrixEscape; bit 4 dataMatrixAimPrefix), size byte
// (the size-table row, modulo 30), then the matrix bits (row by row, one bit per module,
// first bit most significant; for a mirrored reading the matrix has the exchanged
// shape) or the codeword bytes (missing ones read as 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DataMatrixDecoder.h"
#include "FamilyRig.h"

namespace dmstages {

enum : int { DMS_MATRIX = 0, DMS_CODEWORDS = 1, DMS_DATA = 2 };

inline int Bit(const uint8_t* data, size_t size, size_t i) {
    return i / 8 < size ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
}

}  // namespace dmstages

// Runs one input; false when a stage breaks its contract. A decoded message goes to
// message when it is given.
inline bool RunDmStagesInput(const uint8_t* data, size_t size, std::string* message = nullptr) {
    if (size < 2) return true;
    const int mode = data[0] & 3;
    const bool mirrored = (data[0] >> 2) & 1;
    qvtest::FamilyRig<CDataMatrixDecoder> rig;
    rig.settings.dataMatrixEscape = (data[0] >> 3) & 1;
    rig.settings.dataMatrixAimPrefix = (data[0] >> 4) & 1;
    const BD_DM_SIZE& s = DM_SIZE_TABLE[data[1] % DM_SIZE_COUNT];
    data += 2;
    size -= 2;

    CDataMatrixDecoder& d = rig.dec;
    const uint32_t total = uint32_t(s.dataCodewords) + s.checkCodewords;

    bool corrected = true;
    if (mode != dmstages::DMS_CODEWORDS && mode != dmstages::DMS_DATA) {
        const uint32_t n = uint32_t(s.mappingRows) * s.mappingCols;
        d.modules.Reserve(n);
        d.modules.count = n;
        for (uint32_t i = 0; i < n; ++i) d.modules[i] = static_cast<unsigned char>(dmstages::Bit(data, size, i));
        if (mirrored) d.MirrorModules(CDataMatrixDecoder::TransposedSize(s));
        d.ModulesToCodewords(d.codewords, s);
        if (d.codewords.count != total) return false;
        corrected = d.CorrectErrors(d.codewords, s);
    } else {
        const uint32_t n = mode == dmstages::DMS_CODEWORDS ? total : uint32_t(size < total ? size : total);
        d.codewords.Reserve(n ? n : 1);
        d.codewords.count = n;
        for (uint32_t i = 0; i < n; ++i) d.codewords[i] = i < size ? data[i] : 0;
        if (mode == dmstages::DMS_CODEWORDS) corrected = d.CorrectErrors(d.codewords, s);
    }
    if (corrected && mode != dmstages::DMS_DATA) {
        if (d.codewords.count != s.dataCodewords || d.decodeQuality > 100) return false;
    }
    if (corrected && d.DecodeData(d.codewords)) {
        bdstring text;
        d.BuildText(text);
        const uint32_t id = text.count - d.message.count;
        if (text.count < d.message.count || (id != 0 && id != 3)) return false;
        if (message) message->assign(reinterpret_cast<const char*>(d.message.begin()), d.message.count);
    }
    return true;
}
