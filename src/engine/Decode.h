// CDecode: the engine behind CDecoderWrap. It owns the settings, the working image, the
// shared work buffers and one instance of each image-level decoder.
//
// Where its stages live:
//   Intake.cpp   DecodeGrey, DecodeBuffer, CropToRect (raw and PGM entries, region)
//   Decode.cpp   SetParams and RunDecoders, the driver of one call, the result limit
//   Filters.cpp  ApplyFilters, MedianFilter, GaussianFilter (pre-filters, in place)
//   Classify.cpp ClassifyImage, DiagonalHistogram, AssessHistogram (two-level or grey)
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
    // The decoded results (located-only reports excluded) reach maxResults.
    bool MaxResultsReached(const bdvector<DECODERESULT>& results) const;

    // Pre-filters: the settings' filter codes in list order (1 median, 2 Gaussian).
    void ApplyFilters(GREYIMAGE& workImage);
    void MedianFilter(GREYIMAGE& workImage);
    void GaussianFilter(GREYIMAGE& workImage, double sigma);

    // Sets kind and threshold of the image: two-level (0, 127) or grey (3, 0).
    void ClassifyImage(GREYIMAGE& workImage);
    // Samples diagonal 0 or 1 into byteBuffer and bins it in 26 bins of 10 grey values;
    // true when every sample is 0 or 255.
    bool DiagonalHistogram(unsigned histogram[26], const GREYIMAGE& workImage, int which);
    static void AssessHistogram(const unsigned histogram[26], unsigned sampleCount, int* kind,
                                unsigned char* threshold);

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

#ifdef QV_TEST_SEAMS
    // Test builds only: replacements for the processor clock, for the families the driver
    // calls (1D, PDF417, Data Matrix, QR Code, Aztec; null keeps the real one) and for
    // the 1D post-pass.
    QV_CLOCKSEAM testClock;
    CDecoderBase* testFamilies[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    std::function<void()> testPostPass;
#endif

private:
    int64_t ClockNow() const;

    CDecode(const CDecode&) = delete;
    CDecode& operator=(const CDecode&) = delete;
};
