// The Aztec Code family (not built yet: finds nothing).
#pragma once

#include "DecoderBase.h"

class CAztecCodeDecoder : public CDecoderBase {
public:
    CAztecCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CAztecCodeDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }
};
