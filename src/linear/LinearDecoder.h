// The 1D family: line scan, dispatch to the symbology decoders, post-pass.
#pragma once

#include "DecoderBase.h"

class CLinearDecoder : public CDecoderBase {
public:
    CLinearDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CLinearDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }

    // Retries the places where this call's line scan saw bars but could not decode.
    void PostPass();
};
