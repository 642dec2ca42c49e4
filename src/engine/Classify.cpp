// Engine classification: two-level or grey, from histograms along the image's diagonals.
#include "Decode.h"

namespace {

// Decides whether an image is two-level or grey by sampling grey values along its two diagonals. A
// first diagonal holding only 0 and 255 settles it at once; otherwise each diagonal is judged by
// its histogram and both must agree. The samples pass through the shared byteBuffer, so each
// histogram has to be assessed before the next diagonal is sampled.
const int kBins = 26;  // bin v / 10 for v = 0..255

}  // namespace

bool CDecode::DiagonalHistogram(unsigned histogram[26], const GREYIMAGE& workImage, int which) {
    const int w = static_cast<int>(workImage.width), h = static_cast<int>(workImage.height);
    BD_POINT p, q;
    if (which == 0) {
        p = BD_POINT{0, 0};
        q = BD_POINT{w - 2, h - 5};
    } else {
        p = BD_POINT{w - 7, 0};
        q = BD_POINT{0, h - 6};
    }
    SampleSegmentImage(&byteBuffer, &workImage, p, q);
    for (int b = 0; b < kBins; ++b) histogram[b] = 0;
    bool twoLevel = true;
    for (unsigned char v : byteBuffer) {
        ++histogram[v / 10];
        if (v != 0 && v != 255) twoLevel = false;
    }
    return twoLevel;
}

// The score is the number of sparse bins, those under 1% of the samples, between the first filled
// bin and the last full one. Full bins 2 and 24 with nothing between give 22 - 25 + 24 = 21,
// two-level; bins 5 and 20 give 14, grey.
void CDecode::AssessHistogram(const unsigned histogram[26], unsigned sampleCount, int* kind, unsigned char* threshold) {
    // Below 100 samples the limit is 0, no bin counts as sparse and the result is grey.
    const unsigned limit = sampleCount / 100;
    int first = 0;
    while (first < kBins && histogram[first] == 0) ++first;
    int sparse = 0, lastFull = -1;
    for (int b = first; b < kBins; ++b) {
        if (histogram[b] < limit)
            ++sparse;
        else
            lastFull = b;
    }
    const double score = lastFull >= 0 ? sparse - 25 + lastFull : sparse;
    if (score > 18.2) {
        *kind = IMAGE_KIND_TWOLEVEL;
        *threshold = 127;
    } else {
        *kind = IMAGE_KIND_GREY;
        *threshold = 0;
    }
}

void CDecode::ClassifyImage(GREYIMAGE& workImage) {
    workImage.kind = IMAGE_KIND_GREY;
    workImage.threshold = 0;
    // Both diagonals need an image of at least 7 x 6; smaller ones stay grey.
    if (workImage.width < 7 || workImage.height < 6) return;
    unsigned histogram[kBins];
    if (DiagonalHistogram(histogram, workImage, 0)) {
        workImage.kind = IMAGE_KIND_TWOLEVEL;
        workImage.threshold = 127;
        return;
    }
    int kind1, kind2;
    unsigned char threshold1, threshold2;
    AssessHistogram(histogram, byteBuffer.count, &kind1, &threshold1);
    DiagonalHistogram(histogram, workImage, 1);
    AssessHistogram(histogram, byteBuffer.count, &kind2, &threshold2);
    // If the diagonals disagree, the grey kind and threshold 0 set at the start remain.
    if (kind1 == kind2) {
        workImage.kind = kind1;
        workImage.threshold = static_cast<unsigned char>((threshold1 + threshold2) / 2);
    }
}
