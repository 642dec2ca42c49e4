// Fuzzes the Aztec stages after sampling (input layout in AztecStages.h). Internal stage
// target: it links the library's objects and reaches the decoder's members directly.
#include "AztecStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunAztecStagesInput(data, size)) __builtin_trap();
    return 0;
}
