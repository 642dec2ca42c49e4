// The QR Code and Micro QR family.
#pragma once

#include "DecoderBase.h"

class CQRCodeDecoder : public CDecoderBase {
public:
    CQRCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CQRCodeDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }
};
