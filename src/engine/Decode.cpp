// The engine's settings and the driver of one decode call.
#include "Decode.h"

#include <cmath>

#include "ResultCleanup.h"
#include "ReturnCodes.h"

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
    return RC_OK;
}

bool CDecode::MaxResultsReached(const bdvector<DECODERESULT>& results) const {
    return CountDecodedResults(&results) >= settings.maxResults;
}

int64_t CDecode::ClockNow() const {
#ifdef QV_TEST_SEAMS
    if (testClock) return testClock();
#endif
    return ProcessorClockMicros();
}

int CDecode::RunDecoders(GREYIMAGE& workImage, bdvector<DECODERESULT>& results, const DW_RECT* region) {
    ApplyFilters(workImage);

    // The scan buffer holds the image diagonal plus 10 (in double: no 32-bit sum wraps).
    const double diagonal =
        std::floor(std::sqrt(double(workImage.width) * workImage.width + double(workImage.height) * workImage.height));
    const uint32_t slots = static_cast<uint32_t>(diagonal) + 10;
    if (scanBuffer.capacity < slots) scanBuffer.Allocate(slots);

    ClassifyImage(workImage);

    DECODECONTEXT context;
    context.results = &results;
    context.image = &workImage;
    context.settings = &settings;
    context.startClock = ClockNow();
#ifdef QV_TEST_SEAMS
    context.clock = &testClock;
#endif

    // The families in their fixed order, each with its type bits and its own maximum
    // (0 switches it off), while the overall maximum is not reached.
    struct FAMILY {
        uint32_t bits;
        uint32_t maximum;
        CDecoderBase* decoder;
    };
    const FAMILY families[5] = {
        {TYPE_MASK_LINEAR, settings.maxLinearResults, &linearDecoder},
        {TYPE_PDF417, settings.maxPdf417Results, &pdf417Decoder},
        {TYPE_DATAMATRIX, settings.maxDataMatrixResults, &dataMatrixDecoder},
        {TYPE_QR, settings.maxQrResults, &qrDecoder},
        {TYPE_AZTEC, settings.maxAztecResults, &aztecDecoder},
    };
    for (int f = 0; f < 5; ++f) {
        if (!(settings.typeMask & families[f].bits) || families[f].maximum == 0) continue;
        if (settings.maxResults != 0 && MaxResultsReached(results)) continue;
        CDecoderBase* decoder = families[f].decoder;
#ifdef QV_TEST_SEAMS
        if (testFamilies[f]) decoder = testFamilies[f];
#endif
        decoder->Decode(&context);
    }

    // The 1D post-pass, outside the limits and the budget.
    if (settings.linearEffort != 1 && (settings.typeMask & (TYPE_MASK_LINEAR | TYPE_LOCATED_LINEAR))) {
        // The pointers of this call, also when the 1D scan did not run.
        linearDecoder.CDecoderBase::Decode(&context);
#ifdef QV_TEST_SEAMS
        if (testPostPass)
            testPostPass();
        else
            linearDecoder.PostPass();
#else
        linearDecoder.PostPass();
#endif
    }

    RemoveDuplicateResults(&results);
    RemoveContainedResults(&results);
    RemoveLinearInside2D(&results);

    // Corners back into the coordinates of the whole image.
    if (region) {
        auto shift = [](int v, int by) {
            const int64_t s = int64_t(v) + by;
            return static_cast<int>(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
        };
        for (DECODERESULT& r : results)
            for (DW_POINT& p : r.points) {
                p.x = shift(p.x, region->x);
                p.y = shift(p.y, region->y);
            }
    }
    return RC_OK;
}
