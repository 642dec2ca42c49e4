// CPDF417DecoderMicro: construction and the hooks of the PDF417 pass.
#include "MicroPDF417Decoder.h"

CPDF417DecoderMicro::CPDF417DecoderMicro(CPDF417Decoder* ownerDecoder) : owner(ownerDecoder) {}

void CPDF417DecoderMicro::Reset() {
    raps.count = 0;
    raps.ReserveKeep(2);
}

void CPDF417DecoderMicro::CollectRaps(SEGMENTPARAMS* stats, double threshold) {
    lineStats = stats;
    edgeThreshold = threshold;
}

void CPDF417DecoderMicro::Decode() {}
