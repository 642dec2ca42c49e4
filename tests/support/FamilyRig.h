// One rig for a family's stage tests: the work buffers, settings, image, result list and
// test clock that a decoder under test points at, as the engine's driver would set them
// up for one call. Header only.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "DecoderBase.h"
#include "GreyImage.h"
#include "Harness.h"
#include "TestDecoder.h"

namespace qvtest {

template <class Decoder>
struct FamilyRig : DecoderBuffers {
    DECODESETTINGS settings;
    GREYIMAGE image;
    bdvector<DECODERESULT> results;
    std::vector<unsigned char> pixels;
#ifdef QV_TEST_SEAMS
    // Replaces the processor clock when set (the budget test reads it); empty: the real one.
    QV_CLOCKSEAM clock;
#endif
    Decoder dec{&scan, &scan2, &edges, &bytes, &bytes2};

    FamilyRig() { Attach(); }

    // What the driver hands the family for a call on the rig's image.
    DECODECONTEXT Context() {
        DECODECONTEXT ctx;
        ctx.results = &results;
        ctx.image = &image;
        ctx.settings = &settings;
#ifdef QV_TEST_SEAMS
        if (clock) ctx.clock = &clock;
#endif
        return ctx;
    }
    // Points the decoder at the rig's settings, results, image and clock, as the start of
    // a call does, without running the family.
    void Attach() {
        DECODECONTEXT ctx = Context();
        dec.CDecoderBase::Decode(&ctx);
    }
    // The picture's pixels as the current image; the scan buffer is sized to the image
    // diagonal, as the engine does before any family runs.
    void SetImage(const Image& picture, int kind = IMAGE_KIND_GREY) {
        pixels = picture.pixels;
        AttachPixels(picture.width, picture.height, kind);
    }
    void SetImage(int width, int height, unsigned char fill, int kind = IMAGE_KIND_GREY) {
        pixels.assign(size_t(width) * size_t(height), fill);
        AttachPixels(width, height, kind);
    }
    // Takes the rig's pixels as they stand as a width x height image.
    void AttachPixels(int width, int height, int kind = IMAGE_KIND_GREY) {
        image.borrowed = true;
        image.data = pixels.data();
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.maxValue = 255;
        image.kind = kind;
        image.threshold = kind == IMAGE_KIND_TWOLEVEL ? 127 : 0;
        scan.Reserve(uint32_t(std::hypot(double(width), double(height))) + 10);
        Attach();
    }
    unsigned char& At(int x, int y) { return pixels[size_t(y) * image.width + size_t(x)]; }
    // The family's whole pass over the current image.
    int Decode() {
        DECODECONTEXT ctx = Context();
        return dec.Decode(&ctx);
    }
};

}  // namespace qvtest
