// The QR Code and Micro QR family.
#include "QRCodeDecoder.h"

CQRCodeDecoder::CQRCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CQRCodeDecoder::~CQRCodeDecoder() {}

int CQRCodeDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    return 0;
}
