// The PDF417 and MicroPDF417 family (not built yet: finds nothing).
#pragma once

#include "DecoderBase.h"

class CPDF417Decoder : public CDecoderBase {
public:
    CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CPDF417Decoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }
};
