// Fuzzes the PGM entry: a flag byte, a region, then the PGM file image.
#include <vector>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint32_t flags = in.Take(1);
    const DW_RECT region = TakeRegion(in);
    std::vector<uint8_t> buffer(in.Rest(), in.Rest() + in.RestSize());

    CDecoderWrap w;
    if (w.InitLib(nullptr) != 0) __builtin_trap();
    if (w.SetDecoderParams(FuzzParams(flags >> 1)) != 0) __builtin_trap();
    const int rc = w.Decode(buffer.empty() ? nullptr : buffer.data(), static_cast<unsigned int>(buffer.size()),
                            (flags & 1) ? &region : nullptr);
    if (rc < 0 || rc > 3) __builtin_trap();
    int n = -1;
    w.getResNum(&n);
    if (rc != 0 && n != 0) __builtin_trap();  // a failed decode leaves no results
    ReadResults(w);
    return 0;
}
