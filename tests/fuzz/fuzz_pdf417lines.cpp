// Fuzzes the PDF417 stages after sampling (input layout in Pdf417Lines.h): the reading of
// lines of bars and spaces, the column votes, the codeword matrix and its decoding; and
// the MicroPDF417 ones: lines read from their RAPs, variant, rows, matrix and decoding.
// Internal stage target: it links the library's objects and reaches the decoder's members.
#include "Pdf417Lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RunPdf417LinesInput(data, size)) __builtin_trap();
    return 0;
}
