// Reading the fuzzer's bytes as fields, and the decode settings the targets use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qvdecoder.h"

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next n bytes as a little-endian number; missing bytes read as 0.
    uint32_t Take(size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t b = pos_ < size_ ? data_[pos_] : 0;
            if (pos_ < size_) ++pos_;
            v |= b << (8 * i);
        }
        return v;
    }
    const uint8_t* Rest() const { return data_ + pos_; }
    size_t RestSize() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A region anywhere from far outside to inside the image, negative sizes included.
inline DW_RECT TakeRegion(FuzzInput& in) {
    DW_RECT r;
    r.x = static_cast<int32_t>(in.Take(4));
    r.y = static_cast<int32_t>(in.Take(4));
    r.width = static_cast<int32_t>(in.Take(4));
    r.height = static_cast<int32_t>(in.Take(4));
    // Mostly small values, so that usable regions are common.
    if (r.x & 0x100) r.x %= 64;
    if (r.y & 0x100) r.y %= 64;
    if (r.width & 0x100) r.width %= 96;
    if (r.height & 0x100) r.height %= 96;
    return r;
}

// Every symbology and located report, each family's maximum, with a time budget so that a
// large image cannot stall the run.
inline DW_DECODEPARAMS FuzzParams(uint32_t flags) {
    DW_DECODEPARAMS p;
    std::memset(&p, 0, sizeof p);
    p.typeMask = (flags & 1) ? 0xFFFFFFFFu : 0xBFu;
    p.polarityMode = 1 + (flags >> 1) % 3;
    p.gaussSigma = 1.0;
    p.filters = (flags >> 3) & 3;
    p.timeLimitMs = 200;
    p.scanDirections = 3;
    p.maxLinearResults = 2;
    p.transmitCheckDigit = 1;
    p.i2of5MinLength = 4;
    p.i2of5MaxLength = 50;
    p.industrial2of5MinLength = 4;
    p.industrial2of5MaxLength = 50;
    p.code11MinLength = 4;
    p.code11MaxLength = 50;
    p.code39MinLength = 1;
    p.code39MaxLength = 50;
    p.code128MinLength = 1;
    p.code128MaxLength = 70;
    p.codabarMinLength = 1;
    p.codabarMaxLength = 50;
    p.code93MinLength = 1;
    p.code93MaxLength = 50;
    p.maxPdf417Results = 2;
    p.microPdf417 = (flags >> 5) & 1;
    p.pdf417CellRecovery = 1;
    p.maxDataMatrixResults = 2;
    p.dataMatrixPolarity = 3;
    p.maxQrResults = 2;
    p.microQr = (flags >> 6) & 1;
    p.maxAztecResults = 2;
    p.iata2of5 = (flags >> 7) & 1;
    return p;
}

// Reads every result back through the getters, as a host would.
inline void ReadResults(const CDecoderWrap& w) {
    int n = 0;
    if (w.getResNum(&n) != 0) __builtin_trap();
    for (int i = 0; i < n; ++i) {
        unsigned int type = 0;
        const char* text = nullptr;
        const unsigned char* bytes = nullptr;
        int length = 0;
        unsigned char quality = 0;
        const DW_POINT* points = nullptr;
        if (w.getResBarcodeType(&type, i) != 0 || w.getResHymanData(&text, i) != 0 ||
            w.getResData(&bytes, &length, i) != 0 || w.getResDQ(&quality, i) != 0 ||
            w.getResPoints(&points, i) != 0)
            __builtin_trap();
        volatile size_t sink = std::strlen(text) + static_cast<size_t>(length) + quality + type;
        for (int k = 0; k < length; ++k) sink = sink + bytes[k];
        for (int k = 0; k < 4; ++k) sink = sink + static_cast<size_t>(points[k].x + points[k].y);
        (void)sink;
    }
    unsigned int type = 0;
    if (w.getResBarcodeType(&type, n) != 5 || w.getResBarcodeType(&type, -1) != 5) __builtin_trap();
}
