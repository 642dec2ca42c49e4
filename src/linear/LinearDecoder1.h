// The second line-scan localiser: built and destroyed with the engine, never called.
#pragma once

#include "DecoderBase.h"

class CLinearDecoder1 : public CDecoderBase {
public:
    CLinearDecoder1(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CLinearDecoder1() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }
};
