// CDataMatrixDecoder construction and the driver. The finder search is not built yet:
// Decode finds nothing.
#include "DataMatrixDecoder.h"

CDataMatrixDecoder::CDataMatrixDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2), codewords(*byteBuffer) {
    rowStats.min = 255;
    rowStats.max = 0;
    regions.Allocate(2);
    if (byteBuffer2) modules = *byteBuffer2;
    if (byteBuffer->capacity < 30) {
        byteBuffer->Allocate(30);
        byteBuffer->count = 0;
    }
    if (tracePoints.capacity < 50) tracePoints.Allocate(50);
    if (tracePoints2.capacity < 10) tracePoints2.Allocate(10);
}

CDataMatrixDecoder::~CDataMatrixDecoder() {}

int CDataMatrixDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
