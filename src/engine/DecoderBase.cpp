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

int64_t ProcessorClockMicros() { return 0; }
unsigned CountDecodedResults(const bdvector<DECODERESULT>*) { return 0; }
unsigned CountLinearResults(const bdvector<DECODERESULT>*) { return 0; }
unsigned CountPDF417Results(const bdvector<DECODERESULT>*) { return 0; }
unsigned CountDataMatrixResults(const bdvector<DECODERESULT>*) { return 0; }
unsigned CountQRResults(const bdvector<DECODERESULT>*) { return 0; }
unsigned CountAztecResults(const bdvector<DECODERESULT>*) { return 0; }
void EraseResult(bdvector<DECODERESULT>*, uint32_t) {}
unsigned char SharedDecodeQuality(int, int, int) { return 0; }
bool CDecoderBase::MaxResultsReached(const bdvector<DECODERESULT>*) const { return false; }
bool CDecoderBase::FamilyLimitReached(unsigned, unsigned) const { return false; }
unsigned CDecoderBase::ExpectedResultCount() const { return 0; }
void CDecoderBase::EraseQuadsOfType(uint32_t) {}
void CDecoderBase::RemoveCentredInOthers(uint32_t) {}
bool CDecoderBase::IsPixelInAnyResult(const bdvector<DECODERESULT>*, BD_POINT) { return false; }
bool CDecoderBase::IsPointInResultOfType(const bdvector<DECODERESULT>*, BD_RPOINT, uint32_t) { return false; }
void CDecoderBase::MovePixelBeyond(BD_POINT*, BD_POINT, int) const {}
bool CDecoderBase::TimeBudgetExceeded() const { return false; }
int64_t CDecoderBase::ClockNow() const { return 0; }
