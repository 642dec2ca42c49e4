// Reading the fuzzer's bytes as fields, the decode settings the targets use, and the
// images they build. The seed test (tests/fuzzseeds_test.cpp) writes inputs in the same
// layout, so the two sides share the field order defined here.
//
// Parameter block (4 bytes, then 4 more when the mask choice is 1, then 1 extra byte):
//   bits 0-2   typeMask choice (kMaskChoices; choice 1 reads the mask from the input)
//   bits 3-4   polarityMode 1, 2, 3, 0        bits 5-6   scanDirections 3, 1, 2, 0
//   bits 7-8   linearEffort 0, 1, 2, 7        bits 9-10  maxLinearResults 2, 1, 5, 0
//   bits 11-12 maxQrResults 2, 1, 5, 0        bits 13-14 qrScanMode 0, 1, 2, 9
//   bits 15-16 qrMirror 0, 1, 2, 5            bit 17     microQr
//   bits 18-19 filters                        bit 20     linearDoubleRead
//   bit 21     verifyCheckDigit               bit 22     transmitCheckDigit off
//   bit 23     transmitStartStop              bit 24     code39FullAscii
//   bit 25     upceAsUpca                     bit 26     iata2of5
//   bit 27     every AIM prefix               bits 28-29 maxResults 0, 1, 3, 0
//   bit 30     length limits read from the input (two bytes for each of the 7 pairs)
//   bit 31     gaussSigma 2.5 instead of 1.0
// Extra byte: bits 0-1 time limit 1 ms, 2 ms, 3 ms, none (images up to 48 x 48 only, else
//   3 ms);
//   bits 2-3 pdf417Effort, bits 4-5 dataMatrixTolerance, bit 6 microPdf417,
//   bit 7 the other families' maxima 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Appends a field of n bytes in the layout FuzzInput reads (bytes past the fourth are 0).
inline void PutField(std::vector<uint8_t>& out, uint32_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
}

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

// typeMask choices: everything; from the input; 1D with its located report; QR with its
// located report; DataBar with the 1D located report; located-only reports alone; the
// 1D located report alone (only the 1D post-pass runs); the initial mask.
static const uint32_t kMaskChoices[8] = {0xFFFFFFFFu, 0,          0x0100FFFFu, 0x48000000u,
                                         0x0100F800u, 0x0F100000u, 0x01000000u, 0xBFu};

// Largest image the targets build, in pixels, and the largest one decoded without a time
// limit. Small images and limits of a few milliseconds keep each execution short, so that
// a run reaches many inputs; the budget is counted from the first family, so a seed
// reaches a later family by choosing its types.
const size_t kMaxFuzzPixels = 128 * 128;
const size_t kMaxUnlimitedPixels = 48 * 48;

// Reads the parameter block (see the layout at the top).
inline DW_DECODEPARAMS TakeParams(FuzzInput& in) {
    static const uint32_t kPolarity[4] = {1, 2, 3, 0};
    static const uint32_t kEffort[4] = {0, 1, 2, 7};
    static const uint32_t kMaxima[4] = {2, 1, 5, 0};
    static const uint32_t kScanMode[4] = {0, 1, 2, 9};
    static const uint32_t kMirror[4] = {0, 1, 2, 5};
    static const uint32_t kMaxResults[4] = {0, 1, 3, 0};
    static const uint32_t kTimeLimit[4] = {1, 2, 3, 0};
    static const uint32_t kDirections[4] = {3, 1, 2, 0};

    const uint32_t o = in.Take(4);
    DW_DECODEPARAMS p;
    std::memset(&p, 0, sizeof p);
    p.typeMask = kMaskChoices[o & 7];
    if ((o & 7) == 1) p.typeMask = in.Take(4);
    p.polarityMode = kPolarity[(o >> 3) & 3];
    p.scanDirections = kDirections[(o >> 5) & 3];
    p.linearEffort = kEffort[(o >> 7) & 3];
    p.maxLinearResults = kMaxima[(o >> 9) & 3];
    p.maxQrResults = kMaxima[(o >> 11) & 3];
    p.qrScanMode = kScanMode[(o >> 13) & 3];
    p.qrMirror = kMirror[(o >> 15) & 3];
    p.microQr = (o >> 17) & 1;
    p.filters = (o >> 18) & 3;
    p.linearDoubleRead = (o >> 20) & 1;
    p.verifyCheckDigit = (o >> 21) & 1;
    p.transmitCheckDigit = !((o >> 22) & 1);
    p.transmitStartStop = (o >> 23) & 1;
    p.code39FullAscii = (o >> 24) & 1;
    p.upceAsUpca = (o >> 25) & 1;
    p.iata2of5 = (o >> 26) & 1;
    const unsigned char aim = (o >> 27) & 1;
    p.linearAimPrefix = p.qrAimPrefix = p.dataMatrixAimPrefix = p.aztecAimPrefix = p.microPdf417AimPrefix = aim;
    p.maxResults = kMaxResults[(o >> 28) & 3];
    uint32_t* const lengths[14] = {&p.i2of5MinLength,    &p.i2of5MaxLength,  &p.industrial2of5MinLength,
                                   &p.industrial2of5MaxLength, &p.code11MinLength, &p.code11MaxLength,
                                   &p.code39MinLength,   &p.code39MaxLength, &p.code128MinLength,
                                   &p.code128MaxLength,  &p.codabarMinLength, &p.codabarMaxLength,
                                   &p.code93MinLength,   &p.code93MaxLength};
    static const uint32_t kLengths[14] = {4, 50, 4, 50, 4, 50, 1, 50, 1, 70, 1, 50, 1, 50};
    const bool readLengths = (o >> 30) & 1;
    for (int i = 0; i < 14; ++i) {
        *lengths[i] = kLengths[i];
        if (readLengths) {
            const uint32_t v = in.Take(1);
            *lengths[i] = v == 255 ? 0xFFFFFFFFu : v;  // 255 stands for the largest value
        }
    }
    p.gaussSigma = ((o >> 31) & 1) ? 2.5 : 1.0;

    const uint32_t x = in.Take(1);
    p.timeLimitMs = kTimeLimit[x & 3];
    p.pdf417Effort = (x >> 2) & 3;
    p.dataMatrixTolerance = (x >> 4) & 3;
    p.microPdf417 = (x >> 6) & 1;
    const uint32_t others = ((x >> 7) & 1) ? 0 : 2;
    p.maxPdf417Results = others;
    p.maxDataMatrixResults = others;
    p.maxAztecResults = others;
    p.pdf417CellRecovery = 1;
    p.dataMatrixPolarity = 3;
    p.dataMatrixMirror = 2;
    return p;
}

// No time limit only for the smallest images: a larger one without one could stall the run.
inline void BoundTime(DW_DECODEPARAMS& p, size_t pixels) {
    if (p.timeLimitMs == 0 && pixels > kMaxUnlimitedPixels) p.timeLimitMs = 3;
}

// Writes a parameter block: the options word, the mask when the choice is 1, the extra byte.
inline void PutParams(std::vector<uint8_t>& out, uint32_t options, uint32_t extra, uint32_t mask = 0) {
    PutField(out, options, 4);
    if ((options & 7) == 1) PutField(out, mask, 4);
    PutField(out, extra, 1);
}

// A size field: zero and negative sizes are kept to test their refusal; others are
// bounded to 1..4096.
inline int BoundSize(int v) { return v > 0 ? 1 + (v - 1) % 4096 : v; }

// The raw target's image: width x height pixels; the input bytes form a source picture of
// ceil(width / sx) columns, each byte covering sx x sy pixels, repeated when too short
// (so one row of bytes repeated gives a 1D symbol). The area is bounded by shortening the height.
struct FuzzImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

inline FuzzImage MakeImage(int width, int height, int sx, int sy, const uint8_t* bytes, size_t n) {
    FuzzImage img;
    img.width = BoundSize(width);
    img.height = BoundSize(height);
    if (img.width <= 0 || img.height <= 0) {
        img.pixels.resize(1, 255);
        return img;
    }
    if (static_cast<size_t>(img.width) * static_cast<size_t>(img.height) > kMaxFuzzPixels)
        img.height = static_cast<int>(kMaxFuzzPixels / static_cast<size_t>(img.width));
    img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), 255);
    if (n == 0) return img;
    const size_t columns = (static_cast<size_t>(img.width) + sx - 1) / sx;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const size_t s = static_cast<size_t>(y / sy) * columns + static_cast<size_t>(x / sx);
            img.pixels[static_cast<size_t>(y) * img.width + x] = bytes[s % n];
        }
    return img;
}

// Raw target input: flags (bit 0 region, bits 1-3 sx - 1, bits 4-6 sy - 1, bit 7 a second
// decode on the same object), parameters, width (2 bytes, signed), height (2 bytes,
// signed), region, source bytes.
struct RawCase {
    DW_DECODEPARAMS params;
    bool useRegion = false;
    bool again = false;
    DW_RECT region = {0, 0, 0, 0};
    FuzzImage image;
};

inline RawCase ReadRawCase(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    RawCase c;
    const uint32_t flags = in.Take(1);
    c.useRegion = flags & 1;
    c.again = (flags >> 7) & 1;
    const int sx = 1 + ((flags >> 1) & 7);
    const int sy = 1 + ((flags >> 4) & 7);
    c.params = TakeParams(in);
    const int width = static_cast<int16_t>(in.Take(2));
    const int height = static_cast<int16_t>(in.Take(2));
    c.region = TakeRegion(in);
    c.image = MakeImage(width, height, sx, sy, in.Rest(), in.RestSize());
    BoundTime(c.params, c.image.pixels.size());
    return c;
}

// A raw target input without a region: source bytes scaled by sx x sy to width x height.
// mask is the type mask when the options choose to read it.
inline std::vector<uint8_t> RawSeed(int sx, int sy, uint32_t options, uint32_t extra, int width, int height,
                                    const std::vector<uint8_t>& source, uint32_t mask = 0) {
    std::vector<uint8_t> out;
    PutField(out, static_cast<uint32_t>(((sx - 1) & 7) << 1 | ((sy - 1) & 7) << 4), 1);
    PutParams(out, options, extra, mask);
    PutField(out, static_cast<uint32_t>(width), 2);
    PutField(out, static_cast<uint32_t>(height), 2);
    PutField(out, 0, 16);
    out.insert(out.end(), source.begin(), source.end());
    return out;
}

// PGM target input: flags (bit 0 region, bit 1 build the header here, bit 2 a second
// decode on the same object), parameters,
// region, then either the PGM file image, or width and height (2 bytes each, unsigned,
// bounded like the raw sizes) and pixel bytes (repeated to fill) under a header built here.
struct PgmCase {
    DW_DECODEPARAMS params;
    bool useRegion = false;
    bool again = false;
    DW_RECT region = {0, 0, 0, 0};
    std::vector<uint8_t> buffer;
};

inline PgmCase ReadPgmCase(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    PgmCase c;
    const uint32_t flags = in.Take(1);
    c.useRegion = flags & 1;
    c.again = (flags >> 2) & 1;
    c.params = TakeParams(in);
    c.region = TakeRegion(in);
    if (flags & 2) {
        const int width = BoundSize(static_cast<int>(in.Take(2)));
        int height = BoundSize(static_cast<int>(in.Take(2)));
        if (width > 0 && static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxFuzzPixels)
            height = static_cast<int>(kMaxFuzzPixels / static_cast<size_t>(width));
        char header[40];
        const int h = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", width, height);
        c.buffer.assign(header, header + h);
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        const size_t n = in.RestSize();
        for (size_t i = 0; i < pixels; ++i) c.buffer.push_back(n ? in.Rest()[i % n] : 255);
        BoundTime(c.params, pixels);
    } else {
        c.buffer.assign(in.Rest(), in.Rest() + in.RestSize());
        BoundTime(c.params, c.buffer.size());
    }
    return c;
}

// A PGM target input without a region, holding a whole PGM file image.
inline std::vector<uint8_t> PgmSeed(uint32_t options, uint32_t extra, const std::vector<uint8_t>& pgm,
                                    uint32_t mask = 0) {
    std::vector<uint8_t> out;
    PutField(out, 0, 1);
    PutParams(out, options, extra, mask);
    PutField(out, 0, 16);
    out.insert(out.end(), pgm.begin(), pgm.end());
    return out;
}

// A PGM target input without a region whose header is built by the target: width x height
// pixels filled from the given bytes, repeated.
inline std::vector<uint8_t> PgmSizedSeed(uint32_t options, uint32_t extra, int width, int height,
                                         const std::vector<uint8_t>& pixels, uint32_t mask = 0) {
    std::vector<uint8_t> out;
    PutField(out, 2, 1);
    PutParams(out, options, extra, mask);
    PutField(out, 0, 16);
    PutField(out, static_cast<uint32_t>(width), 2);
    PutField(out, static_cast<uint32_t>(height), 2);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Reads every result back through the getters, as a host would.
// Returns false when a getter breaks its contract. The result types go to types.
inline bool ReadResults(const CDecoderWrap& w, std::vector<unsigned>* types) {
    int n = 0;
    if (w.getResNum(&n) != 0) return false;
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
            return false;
        if (quality > 100 || length < 0) return false;
        if (types) types->push_back(type);
        volatile size_t sink = std::strlen(text) + static_cast<size_t>(length) + quality + type;
        for (int k = 0; k < length; ++k) sink = sink + bytes[k];
        for (int k = 0; k < 4; ++k) sink = sink + static_cast<size_t>(points[k].x + points[k].y);
        (void)sink;
    }
    unsigned int type = 0;
    return w.getResBarcodeType(&type, n) == 5 && w.getResBarcodeType(&type, -1) == 5;
}

// Decodes one raw target input as the fuzzer does. Returns false when the library breaks
// its contract (status codes, results after a failed call, getters); the result types go
// to types. unlimited lifts the time limit (for tests, which must not depend on speed).
inline bool RunRawInput(const uint8_t* data, size_t size, std::vector<unsigned>* types = nullptr,
                        bool unlimited = false) {
    RawCase c = ReadRawCase(data, size);
    if (unlimited) c.params.timeLimitMs = 0;
    CDecoderWrap w;
    if (w.InitLib(nullptr) != 0 || w.SetDecoderParams(c.params) != 0) return false;
    const int rc = w.Decode(c.image.pixels.data(), c.image.width, c.image.height, c.useRegion ? &c.region : nullptr);
    if (c.image.width <= 0 || c.image.height <= 0) {
        if (rc != 1) return false;
    } else if (rc != 0 && rc != 2) {
        return false;
    }
    int n = -1;
    if (w.getResNum(&n) != 0 || (rc != 0 && n != 0)) return false;  // a failed decode leaves no results
    if (!ReadResults(w, types)) return false;
    if (!c.again || c.image.width <= 0 || c.image.height <= 0) return true;
    // The same object again: the buffer as left by the first call read with width and
    // height swapped, the other polarity choice and the region the other way.
    DW_DECODEPARAMS p = c.params;
    p.polarityMode = p.polarityMode == 1 ? 2 : 1;
    if (w.SetDecoderParams(p) != 0) return false;
    const int again = w.Decode(c.image.pixels.data(), c.image.height, c.image.width, c.useRegion ? nullptr : &c.region);
    if (again != 0 && again != 2) return false;
    return ReadResults(w, nullptr);
}

// Decodes one PGM target input as the fuzzer does (see RunRawInput).
inline bool RunPgmInput(const uint8_t* data, size_t size, std::vector<unsigned>* types = nullptr,
                        bool unlimited = false) {
    PgmCase c = ReadPgmCase(data, size);
    if (unlimited) c.params.timeLimitMs = 0;
    CDecoderWrap w;
    if (w.InitLib(nullptr) != 0 || w.SetDecoderParams(c.params) != 0) return false;
    const int rc = w.Decode(c.buffer.empty() ? nullptr : c.buffer.data(), static_cast<unsigned int>(c.buffer.size()),
                            c.useRegion ? &c.region : nullptr);
    if (rc < 0 || rc > 3) return false;
    int n = -1;
    if (w.getResNum(&n) != 0 || (rc != 0 && n != 0)) return false;  // a failed decode leaves no results
    if (!ReadResults(w, types)) return false;
    if (!c.again) return true;
    // The same object again, with the other polarity choice and the region the other way
    // (the PGM pixels as left by the first call).
    DW_DECODEPARAMS p = c.params;
    p.polarityMode = p.polarityMode == 1 ? 2 : 1;
    if (w.SetDecoderParams(p) != 0) return false;
    const int again = w.Decode(c.buffer.empty() ? nullptr : c.buffer.data(), static_cast<unsigned int>(c.buffer.size()),
                               c.useRegion ? nullptr : &c.region);
    if (again < 0 || again > 3) return false;
    return ReadResults(w, nullptr);
}
