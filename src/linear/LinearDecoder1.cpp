// The second line-scan localiser: built and destroyed with the engine, never called.
#include "LinearDecoder1.h"

CLinearDecoder1::CLinearDecoder1(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CLinearDecoder1::~CLinearDecoder1() {}

int CLinearDecoder1::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
