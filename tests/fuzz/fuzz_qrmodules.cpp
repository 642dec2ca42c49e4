// Fuzzes the QR Code stages after sampling (input layout in QrStages.h). Internal stage
// target: it links the library's objects and reaches the decoder's members directly.
#include "QrStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunQrStagesInput(data, size)) __builtin_trap();
    return 0;
}
