// The Aztec stage fuzz input, shared by fuzz_aztecmodules and the replay test: the stages
// after sampling, which whole images reach only through a symbol that is found and read:
// a full-range module matrix (mode message, non-data marks, the matrix walk, codewords,
// Reed-Solomon correction, stuffed bits, characters, text), the layer bits of a compact
// symbol, the data bits alone (characters and text), and a mode message alone.
//
// Input: kind byte (bits 0-1: 0 full-range matrix, 1 compact layer bits, 2 data bits,
// 3 mode message; bit 2 the identifier setting), layer byte (kind 0: the matrix is that of
// 1 + byte % 32 layers, whatever the mode message says; kind 1 and 3: bit 0 compact when
// the kind is 3), 5 bytes of mode message (40 bits, compact reads the first 28), then the
// bits (matrix row by row, one bit per module, first bit most significant; or layer bits
// in reading order; or data bits).
//
// When the mode message does not decode, layers and data words are taken from the mode
// bytes as they stand, so that the later stages see every input. Word sets whose
// correction would cost more than kMaxCorrectionWork (codewords x check words) are not
// corrected, to keep each run short; the walk still reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AztecCodeDecoder.h"
#include "AztecTables.h"
#include "FamilyRig.h"

namespace azstages {

inline int Bit(const uint8_t* data, size_t size, size_t i) {
    return i / 8 < size ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
}

inline void AppendBytes(CBitArray& bits, const uint8_t* data, size_t size) {
    bits.Reserve(static_cast<uint32_t>(size * 8));
    for (size_t i = 0; i < size; ++i) bits.AppendBits(data[i], 8);
}

// Mode message, or the fallback of the header comment.
inline void SetMode(CAztecCodeDecoder& d, const uint8_t* mode) {
    CBitArray bits;
    AppendBytes(bits, mode, 5);
    if (d.DecodeModeMessage(bits)) return;
    if (d.compact) {
        d.layers = static_cast<unsigned char>(1 + (mode[0] >> 6));
        d.dataWords = static_cast<uint16_t>(1 + (mode[0] & 63));
    } else {
        d.layers = static_cast<unsigned char>(1 + (mode[0] >> 3));
        d.dataWords = static_cast<uint16_t>(1 + (((mode[0] & 7) << 8 | mode[1]) & 2047));
    }
}

const uint32_t kMaxCorrectionWork = 300000;

// Decodes the layer bits; false when a result breaks the stages' contract.
inline bool DecodeLayers(CAztecCodeDecoder& d, const CBitArray& layerBits, bool* decoded) {
    int w = 0, polynomial = 0;
    if (AztecCodewordField(d.layers, w, polynomial)) {
        const uint32_t total = layerBits.size / static_cast<uint32_t>(w);
        if (total > d.dataWords && total * (total - d.dataWords) > kMaxCorrectionWork) return true;
    }
    bdvector<unsigned char> data;
    const bool ok = d.DecodeLayerBits(layerBits, data);
    if (decoded) *decoded = ok;
    if (!ok) return true;
    if (d.decodeQuality > 100) return false;
    bdstring text;
    d.BuildText(text, data);
    return text.count == data.count || text.count == data.count + 3;
}

}  // namespace azstages

// Runs one input; false when a stage breaks its contract. decoded (may be null) tells
// whether the message decoded.
inline bool RunAztecStagesInput(const uint8_t* data, size_t size, bool* decoded = nullptr) {
    if (decoded) *decoded = false;
    if (size < 7) return true;
    const uint8_t kindByte = data[0];
    const int kind = kindByte & 3;
    const uint8_t layerByte = data[1];
    const uint8_t* mode = data + 2;
    data += 7;
    size -= 7;

    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    rig.settings.aztecAimPrefix = static_cast<unsigned char>((kindByte >> 2) & 1);
    CAztecCodeDecoder& d = rig.dec;

    if (kind == 0) {
        // The matrix of one layer count, walked with the mode message's.
        d.compact = 0;
        d.layers = static_cast<unsigned char>(1 + layerByte % 32);
        const unsigned char matrixLayers = d.layers;
        d.SetMatrixGeometry();
        const uint32_t s = d.matrixSize;
        d.moduleMatrix->Reserve(s * s);
        d.moduleMatrix->count = s * s;
        for (uint32_t i = 0; i < s * s; ++i) d.moduleMatrix->data[i] = static_cast<unsigned char>(azstages::Bit(data, size, i));
        d.MarkNonDataModules();
        uint32_t dataModules = 0;
        for (uint32_t i = 0; i < s * s; ++i) dataModules += d.moduleMatrix->data[i] != AZTEC_MODULE_NODATA;
        azstages::SetMode(d, mode);
        CBitArray layerBits;
        if (!d.ReadMatrixLayers(layerBits)) return d.layers != matrixLayers;
        // The walk of the matrix's own layer count reads every data module once.
        if (d.layers == matrixLayers && layerBits.size != dataModules) return false;
        if (d.layers > matrixLayers) return false;  // the walk must not fit in a smaller matrix
        return azstages::DecodeLayers(d, layerBits, decoded);
    }
    if (kind == 1) {
        d.compact = 1;
        azstages::SetMode(d, mode);
        CBitArray layerBits;
        azstages::AppendBytes(layerBits, data, size);
        return azstages::DecodeLayers(d, layerBits, decoded);
    }
    if (kind == 2) {
        azstages::AppendBytes(d.bits, data, size);
        bdvector<unsigned char> message;
        const bool ok = d.DecodeCharacters(message);
        if (decoded) *decoded = ok;
        if (d.shiftPending) return false;
        bdstring text;
        d.BuildText(text, message);
        return text.count == message.count || text.count == message.count + 3;
    }
    d.compact = layerByte & 1;
    CBitArray bits;
    azstages::AppendBytes(bits, mode, 5);
    const bool ok = d.DecodeModeMessage(bits);
    if (decoded) *decoded = ok;
    return !ok || (d.layers >= 1 && d.layers <= (d.compact ? 4 : 32) && d.dataWords >= 1 &&
                   d.dataWords <= (d.compact ? 64 : 2048));
}
