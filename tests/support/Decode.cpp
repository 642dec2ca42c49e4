// Decoding through the exported interface, and the library's initial parameters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Harness.h"

namespace qvtest {

// Builds the whole set from zero and then fills in fields, so a test can take the result, change
// one member and pass its address to the decode functions.
DW_DECODEPARAMS DefaultParams() {
    // Value-initialisation zeroes every member, so a field not assigned below stays 0.
    DW_DECODEPARAMS p{};
    // 0xBF is 1011 1111 in binary: bits 0 to 5 and 7 are set, and 0x40 is left out.
    p.typeMask = 0xBF;
    p.polarityMode = 1;
    p.gaussSigma = 1.0;
    p.filters = 0;
    p.maxResults = 0;
    p.timeLimitMs = 0;
    p.scanDirections = 3;
    p.maxLinearResults = 1;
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
    p.maxPdf417Results = 1;
    p.pdf417CellRecovery = 1;
    p.maxDataMatrixResults = 1;
    p.dataMatrixPolarity = 1;
    p.maxQrResults = 1;
    p.maxAztecResults = 1;
    return p;
}

namespace {

// Copies each result out of the wrapper into values the caller owns, so the returned list stays
// usable after the wrapper is destroyed.
std::vector<Decoded> ReadResults(const CDecoderWrap& wrap) {
    std::vector<Decoded> out;
    // Starting at 0 means the loop does not run if the call leaves the count unset.
    int n = 0;
    wrap.getResNum(&n);
    for (int i = 0; i < n; ++i) {
        Decoded d;
        unsigned int type = 0;
        wrap.getResBarcodeType(&type, i);
        d.type = type;
        const char* text = nullptr;
        wrap.getResHymanData(&text, i);
        // Assigning from a char pointer stops at the first zero byte; the explicit length used for
        // the bytes below keeps embedded zeros.
        if (text) d.text = text;
        const unsigned char* bytes = nullptr;
        int length = 0;
        wrap.getResData(&bytes, &length, i);
        if (bytes && length > 0) d.bytes.assign(bytes, bytes + length);
        unsigned char q = 0;
        wrap.getResDQ(&q, i);
        d.quality = q;
        const DW_POINT* pts = nullptr;
        wrap.getResPoints(&pts, i);
        // A null pointer leaves the four points at zero; otherwise it must refer to at least four.
        if (pts)
            for (int k = 0; k < 4; ++k) d.points[k] = pts[k];
        out.push_back(d);
    }
    return out;
}

// With QV_TEST_WRITE_IMAGES=DIR in the environment, every image a test decodes is also
// written to DIR as a PGM named by a hash of its content, so that the same images can be
// decoded again by the example host (to compare its output before and after a change).
void WriteDecodedImage(const Image& image) {
    const char* dir = std::getenv("QV_TEST_WRITE_IMAGES");
    if (!dir || !*dir || image.width <= 0 || image.height <= 0) return;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over size and pixels
    auto mix = [&hash](uint8_t b) { hash = (hash ^ b) * 1099511628211ull; };
    // Mixes width and height a byte at a time, lowest first and alternating, so 2x8 and 4x4 images
    // with equal pixels feed the hash different input.
    for (int shift = 0; shift < 32; shift += 8) {
        mix(uint8_t(uint32_t(image.width) >> shift));
        mix(uint8_t(uint32_t(image.height) >> shift));
    }
    for (uint8_t v : image.pixels) mix(v);
    // The name takes 22 bytes: slash, 16 hex digits, ".pgm" and the terminator.
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.pgm", static_cast<unsigned long long>(hash));
    WritePgm(image, std::string(dir) + name);
}

}  // namespace

// A nonzero status and a successful call without results both return an empty list; only rc tells
// them apart. Null params leaves the settings as InitLib set them.
std::vector<Decoded> DecodeImage(const Image& image, const DW_DECODEPARAMS* params, int* rc, const DW_RECT* region) {
    WriteDecodedImage(image);
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    if (params) wrap.SetDecoderParams(*params);
    std::vector<uint8_t> pixels = image.pixels;
    int status = wrap.Decode(pixels.empty() ? nullptr : pixels.data(), image.width, image.height, region);
    if (rc) *rc = status;
    if (status != 0) return std::vector<Decoded>();
    return ReadResults(wrap);
}

std::vector<Decoded> DecodeImageInPlace(Image& image, const DW_DECODEPARAMS* params, int* rc) {
    // Must come before Decode, which may paint over these same pixels; the written file would
    // otherwise not show the input.
    WriteDecodedImage(image);
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    if (params) wrap.SetDecoderParams(*params);
    int status = wrap.Decode(image.pixels.empty() ? nullptr : image.pixels.data(), image.width, image.height, nullptr);
    if (rc) *rc = status;
    if (status != 0) return std::vector<Decoded>();
    return ReadResults(wrap);
}

std::vector<Decoded> DecodePgmImage(const Image& image, const DW_DECODEPARAMS* params, int* rc,
                                    const DW_RECT* region) {
    WriteDecodedImage(image);
    CDecoderWrap wrap;
    wrap.InitLib(nullptr);
    if (params) wrap.SetDecoderParams(*params);
    // The header makes this buffer non-empty even for an image without pixels, so no null check is
    // needed.
    std::vector<uint8_t> file = PgmBytes(image);
    int status = wrap.Decode(static_cast<void*>(file.data()), static_cast<unsigned int>(file.size()), region);
    if (rc) *rc = status;
    if (status != 0) return std::vector<Decoded>();
    return ReadResults(wrap);
}

// A 2x3 image gives an 11-byte header followed by 6 pixel bytes, 17 in all.
std::vector<uint8_t> PgmBytes(const Image& image) {
    const std::string header = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), image.pixels.begin(), image.pixels.end());
    return file;
}

void WritePgm(const Image& image, const std::string& path) {
    // Binary mode stops platforms such as Windows from expanding pixel bytes equal to 10. If the
    // file can't be opened, for example because the directory is missing, nothing is written or
    // reported.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P5\n%d %d\n255\n", image.width, image.height);
    std::fwrite(image.pixels.data(), 1, image.pixels.size(), f);
    std::fclose(f);
}

}  // namespace qvtest
