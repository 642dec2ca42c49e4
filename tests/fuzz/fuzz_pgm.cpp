// Fuzzes the PGM entry: flags, parameters, a region, then a PGM file image, or a size and
// pixels under a header built here (layout in FuzzInput.h).
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunPgmInput(data, size)) __builtin_trap();
    return 0;
}
