// The engine's settings and the driver of one decode call.
#include "Decode.h"

#define QV_BUFFERS &scanBuffer, &scanBuffer2, &edgeBuffer, &byteBuffer, &byteBuffer2

CDecode::CDecode()
    : linearDecoder(QV_BUFFERS),
      linearDecoder1(QV_BUFFERS),
      pdf417Decoder(QV_BUFFERS),
      dataMatrixDecoder(QV_BUFFERS),
      qrDecoder(QV_BUFFERS),
      aztecDecoder(QV_BUFFERS) {}

#undef QV_BUFFERS

CDecode::~CDecode() {}

int CDecode::SetParams(const DECODESETTINGS& newSettings) {
    settings = newSettings;
    return 0;
}

int CDecode::RunDecoders(GREYIMAGE& workImage, bdvector<DECODERESULT>& results, const DW_RECT* region) {
    (void)workImage;
    (void)results;
    (void)region;
    return 0;
}
