// CPDF417Decoder: construction and ownership (the scan driver is not built yet: finds nothing).
#include "PDF417Decoder.h"

#include "MicroPDF417Decoder.h"

CPDF417Decoder::CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CPDF417Decoder::~CPDF417Decoder() { delete micro; }

CPDF417DecoderMicro* CPDF417Decoder::GetMicroDecoder() {
    if (!micro) micro = new CPDF417DecoderMicro(this);
    return micro;
}

int CPDF417Decoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
