// Decoder base: construction and the pointers of the current call.
#include "DecoderBase.h"

CDecoderBase::CDecoderBase(bdvector<SCANPOINT>* scanBuffer_, bdvector<SCANPOINT>* scanBuffer2_,
                           bdvector<EDGEDESCR1>* edgeBuffer_, bdvector<unsigned char>* byteBuffer_,
                           bdvector<unsigned char>* byteBuffer2_)
    : scanBuffer(scanBuffer_),
      scanBuffer2(scanBuffer2_),
      edgeBuffer(edgeBuffer_),
      byteBuffer(byteBuffer_),
      byteBuffer2(byteBuffer2_) {}

CDecoderBase::~CDecoderBase() {}

int CDecoderBase::Decode(DECODECONTEXT* context) {
    results = context->results;
    image = context->image;
    settings = context->settings;
    startClock = context->startClock;
    return 0;
}
