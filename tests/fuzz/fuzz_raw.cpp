// Fuzzes the raw entry: a flag byte, a size, a region, then pixels (repeated to fill the
// image, which is at most 640 x 640).
#include <vector>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint32_t flags = in.Take(1);
    int width = static_cast<int16_t>(in.Take(2));
    int height = static_cast<int16_t>(in.Take(2));
    const DW_RECT region = TakeRegion(in);
    // Zero and negative sizes are kept to test their refusal; others are bounded.
    if (width > 0) width = 1 + (width - 1) % 640;
    if (height > 0) height = 1 + (height - 1) % 640;

    std::vector<uint8_t> pixels;
    if (width > 0 && height > 0) {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
        const size_t n = in.RestSize();
        if (n)
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = in.Rest()[i % n];
    } else {
        pixels.resize(1);
    }

    CDecoderWrap w;
    if (w.InitLib(nullptr) != 0) __builtin_trap();
    if (w.SetDecoderParams(FuzzParams(flags >> 1)) != 0) __builtin_trap();
    const int rc = w.Decode(pixels.data(), width, height, (flags & 1) ? &region : nullptr);
    if (width <= 0 || height <= 0) {
        if (rc != 1) __builtin_trap();
    } else if (rc != 0 && rc != 2) {
        __builtin_trap();
    }
    ReadResults(w);
    return 0;
}
