// The PDF417 and MicroPDF417 family (not built yet: finds nothing).
#include "PDF417Decoder.h"

CPDF417Decoder::CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CPDF417Decoder::~CPDF417Decoder() {}

int CPDF417Decoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
