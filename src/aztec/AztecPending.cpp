// Stand-ins for the sampling stages (layers by the core transform, the module matrix
// sampling and the reference grid) until they are built: they read nothing, so every
// symbol that needs them fails its error correction. Remove this file with their
// arrival in AztecLayers.cpp and AztecGrid.cpp.
#include "AztecCodeDecoder.h"

void CAztecCodeDecoder::ReadLayerByTransform(CBitArray&, double, double, int, const CPerspectiveTransform&, bool) {}

void CAztecCodeDecoder::SampleModuleMatrix() {
    const uint32_t n = static_cast<uint32_t>(matrixSize) * matrixSize;
    moduleMatrix->Reserve(n);
    moduleMatrix->count = n;
    for (uint32_t i = 0; i < n; ++i) moduleMatrix->data[i] = AZTEC_MODULE_LIGHT;
    MarkNonDataModules();
}

void CAztecCodeDecoder::FindReferenceGrid() {}
