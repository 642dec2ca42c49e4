// The Aztec Code family (not built yet: finds nothing).
#include "AztecCodeDecoder.h"

CAztecCodeDecoder::CAztecCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CAztecCodeDecoder::~CAztecCodeDecoder() {}

int CAztecCodeDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
