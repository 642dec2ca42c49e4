// The 1D family: line scan, dispatch to the symbology decoders, post-pass.
#include "LinearDecoder.h"

CLinearDecoder::CLinearDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CLinearDecoder::~CLinearDecoder() {}

int CLinearDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
void CLinearDecoder::PostPass() {}
