// The 1D family: construction, the entry of one call and the post-pass.
#include "LinearDecoder.h"

CLinearDecoder::CLinearDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2,
                               bdvector<EDGEDESCR1>* edgeBuffer, bdvector<unsigned char>* byteBuffer,
                               bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {
    scanLineDescr.line = -1;
    probeLine.line = -1;
}

CLinearDecoder::~CLinearDecoder() {}

int CLinearDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    // Everything kept for the post-pass and the row combination belongs to this call
    // alone: a small image, which is not scanned, must not leave the previous image's
    // places behind.
    failedPoints.count = 0;
    stackedRows.count = 0;
    expandedStackedRows.count = 0;
    if (!image || !settings || !results || !image->data) return 0;
    if (image->width < 60 || image->height < 25) return 0;

    CSymbologyDecoderBase* const decoders[] = {&code39, &code93, &code128, &codabar, &code11, &upca,
                                               &upce, &ean13, &ean8, &interleaved25, &industrial25, &iata25,
                                               &dataBarOmni, &dataBarLim, &dataBarStacked, &dataBarExp,
                                               &dataBarExpStacked};
    for (CSymbologyDecoderBase* d : decoders) d->settings = settings;

    ScanDirections();
    return 0;
}

void CLinearDecoder::PostPass() {
    // The retry of failed places comes with the post-pass. The failed points are
    // consumed here either way, so that a later call which does not scan (only the 1D
    // report bit, or an image too small) finds none.
    failedPoints.count = 0;
}
