// The QR Code stage fuzz input, shared by fuzz_qrmodules and the replay test: the stages
// after sampling, which whole images reach only through a symbol that is found and read:
// a module matrix (format, mask, codeword placement, blocks, Reed-Solomon correction,
// segments), the data bits alone (segments), and single Reed-Solomon blocks.
//
// Input: mode byte (bits 0-1: 0 QR matrix, 1 Micro QR matrix, 2 data bits, 3 RS block;
// bit 2 mirrored reading), version byte, level/mask byte, then the bits (matrix row by
// row, one bit per module, first bit most significant) or the block bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FamilyRig.h"
#include "QRCodeDecoder.h"
#include "QRTables.h"

namespace qrstages {

inline int Bit(const uint8_t* data, size_t size, size_t i) {
    return i / 8 < size ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
}

// The version's parameters as the driver loads them, and the sampling grid as the grid
// stage leaves it for a symbol whose patterns were all found.
inline void LoadVersion(CQRCodeDecoder& d, int version) {
    d.version = static_cast<unsigned char>(version);
    d.LoadVersionParameters();
    d.grid.count = 0;
    d.gridCount = 0;
    if (!d.SizeSamplingGrid()) return;
    d.SetFinderGridEntries();
    if (version == 1)
        d.PredictVersion1GridPoint();
    else
        d.SetGridCoordinates();
    for (QRCODE_AP_DESCR& e : d.grid) e.found = 1;
}

}  // namespace qrstages

// Runs one input; false when the Reed-Solomon decoder breaks its contract.
inline bool RunQrStagesInput(const uint8_t* data, size_t size) {
    if (size < 3) return true;
    const int mode = data[0] & 3;
    const bool mirrored = (data[0] >> 2) & 1;
    const uint8_t versionByte = data[1];
    const uint8_t levelMask = data[2];
    data += 3;
    size -= 3;

    qvtest::FamilyRig<CQRCodeDecoder> rig;
    CQRCodeDecoder& d = rig.dec;

    if (mode == 0 || mode == 1) {
        const int version = mode == 0 ? 1 + versionByte % QR_MAX_VERSION : MICROQR_FIRST_VERSION + versionByte % 4;
        qrstages::LoadVersion(d, version);
        const uint32_t n = static_cast<uint32_t>(d.symbolSize);
        d.modules.Reserve(n * n);
        d.modules.count = n * n;
        for (uint32_t i = 0; i < n * n; ++i) d.modules[i] = static_cast<unsigned char>(qrstages::Bit(data, size, i));
        if (mode == 0) {
            d.DecodeSampledModules(mirrored);
        } else {
            d.ecLevel = levelMask & 3;
            d.maskPattern = static_cast<unsigned char>((levelMask >> 2) & 3);
            d.DecodeMicroModules();
        }
    } else if (mode == 2) {
        const int version = 1 + versionByte % 44;
        qrstages::LoadVersion(d, version);
        d.dataBits.Clear();
        d.dataBits.Reserve(static_cast<uint32_t>(size * 8));
        for (size_t i = 0; i < size; ++i) d.dataBits.AppendBits(data[i], 8);
        if (version > QR_MAX_VERSION)
            d.DecodeMicroSegments();
        else
            d.DecodeSegments();
        bdstring text;
        d.AddSymbologyId(text);
    } else {
        // One block as the QR correction hands it over: len data then ec check bytes.
        const int ec = 2 + versionByte % 69;
        if (size < static_cast<size_t>(ec) + 1 || size > 255) return true;
        unsigned char block[255];
        for (size_t i = 0; i < size; ++i) block[i] = data[i];
        const int len = static_cast<int>(size) - ec;
        rs_control* code = d.rs.InitRS(8, 0x11D, 0, 1, ec);
        if (!code) return false;
        const int result = d.rs.DecodeRS8(code, block, block + len, len);
        if (result > ec / 2) return false;
        if (result < 0)
            for (size_t i = 0; i < size; ++i)
                if (block[i] != data[i]) return false;  // a refused block is left as it was
    }
    return true;
}
