// Fuzzes the PDF417 codeword stages (input layout in Pdf417Stages.h): GF(929) error
// correction and the codeword-stream decoding. Internal stage target: it links the
// library's objects and reaches the decoder's members directly.
#include "Pdf417Stages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunPdf417StagesInput(data, size)) __builtin_trap();
    return 0;
}
