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
#include "ScanRecords.h"
#include "LinearDecoder.h"
#include "LinearDecoder1.h"
#include "PDF417Decoder.h"
#include "DataMatrixDecoder.h"
#include "QRCodeDecoder.h"
#include "AztecCodeDecoder.h"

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
    // Work buffers shared by all decoders; they only grow.
    bdvector<SCANPOINT> scanBuffer;
    bdvector<SCANPOINT> scanBuffer2;
    bdvector<EDGEDESCR1> edgeBuffer;
    bdvector<unsigned char> byteBuffer;
    bdvector<unsigned char> byteBuffer2;
    // The families, built in this order and destroyed in reverse.
    CLinearDecoder linearDecoder;
    CLinearDecoder1 linearDecoder1;
    CPDF417Decoder pdf417Decoder;
    CDataMatrixDecoder dataMatrixDecoder;
    CQRCodeDecoder qrDecoder;
    CAztecCodeDecoder aztecDecoder;

private:
    CDecode(const CDecode&) = delete;
    CDecode& operator=(const CDecode&) = delete;
};
