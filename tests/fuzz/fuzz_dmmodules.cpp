// Fuzzes the Data Matrix stages after sampling (input layout in DmStages.h). Internal
// stage target: it links the library's objects and reaches the decoder's members directly.
#include "DmStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunDmStagesInput(data, size)) __builtin_trap();
    return 0;
}
