// The Data Matrix ECC 200 family (not built yet: finds nothing).
#pragma once

#include "DecoderBase.h"

class CDataMatrixDecoder : public CDecoderBase {
public:
    CDataMatrixDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    ~CDataMatrixDecoder() override;

    int Decode(DECODECONTEXT* context) override;
    int GetStatus() override { return 0; }
};
