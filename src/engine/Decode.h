// CDecode: the engine behind CDecoderWrap. It owns the settings, the working image, the
// shared work buffers and one instance of each image-level decoder.
//
// Where its stages live:
//   Intake.cpp   DecodeGrey, DecodeBuffer, CropToRect (raw and PGM entries, region)
//   Decode.cpp   SetParams and RunDecoders, the driver of one call
#pragma once

#include "Containers.h"
#include "GreyImage.h"
#include "Result.h"
#include "Settings.h"

class CDecode {
public:
    CDecode();
    virtual ~CDecode();

    int SetParams(const DECODESETTINGS& newSettings);

    // The raw entry: the caller's record describes borrowed pixels.
    int DecodeGrey(const GREYIMAGE& callerImage, bdvector<DECODERESULT>& results, const DW_RECT* region);
    // The PGM entry: the buffer holds a binary PGM file image.
    int DecodeBuffer(unsigned char* buffer, size_t size, bdvector<DECODERESULT>& results, const DW_RECT* region);

    // Moves the region's rows to the front of the shared pixel bytes. 0, or 2 when unusable.
    int CropToRect(const GREYIMAGE& source, GREYIMAGE& destination, const DW_RECT& region);

    // The decoder driver. Never fails.
    int RunDecoders(GREYIMAGE& workImage, bdvector<DECODERESULT>& results, const DW_RECT* region);

    DECODESETTINGS settings;
    GREYIMAGE image;
};
