// Fuzzes the raw entry: flags, parameters, a size, a region, then source pixels scaled
// and repeated to fill the image (layout in FuzzInput.h).
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunRawInput(data, size)) __builtin_trap();
    return 0;
}
