// The Aztec Code family: construction and Decode (the row scan is not built yet).
#include "AztecCodeDecoder.h"

CAztecCodeDecoder::CAztecCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2), moduleMatrix(byteBuffer) {}

CAztecCodeDecoder::~CAztecCodeDecoder() {}

int CAztecCodeDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
