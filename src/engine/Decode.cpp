// The engine's settings and the driver of one decode call.
#include "Decode.h"

CDecode::CDecode() {}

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
