// The Data Matrix ECC 200 family (not built yet: finds nothing).
#include "DataMatrixDecoder.h"

CDataMatrixDecoder::CDataMatrixDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CDataMatrixDecoder::~CDataMatrixDecoder() {}

int CDataMatrixDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
