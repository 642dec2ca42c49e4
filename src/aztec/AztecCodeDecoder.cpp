// CAztecCodeDecoder construction and the row scan: rows from the middle of the image
// outward, a detection on each, and one result per decoded or (on request) located symbol.
#include "AztecCodeDecoder.h"

CAztecCodeDecoder::CAztecCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2,
                                     bdvector<EDGEDESCR1>* edgeBuffer, bdvector<unsigned char>* byteBuffer,
                                     bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2), moduleMatrix(byteBuffer) {
    rowRange.min = 255;
    rowRange.max = 0;
    rowRange.activity = 0;
}

CAztecCodeDecoder::~CAztecCodeDecoder() {}

int CAztecCodeDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    if (!image || image->width < 26 || image->height < 26) return 0;
    DecodeAll();
    return 0;
}

bool CAztecCodeDecoder::AztecLimitReached() const {
    return FamilyLimitReached(CountAztecResults(results), settings->maxAztecResults);
}

void CAztecCodeDecoder::DecodeAll() {
    if (AztecLimitReached()) return;
    ScanImage();
    RemoveCentredInOthers(TYPE_LOCATED_AZTEC);
    EraseQuadsOfType(TYPE_LOCATED_AZTEC);
}

int CAztecCodeDecoder::GetRowStep() const {
    const uint32_t h = image->height;
    const int band = h < 400 ? 0 : h < 800 ? 1 : h < 1200 ? 2 : 3;
    static const int kFast[4] = {3, 5, 6, 9};    // aztecScanMode 1
    static const int kNormal[4] = {2, 4, 6, 9};  // any other mode but 2
    if (settings->aztecScanMode == 2) return 1;
    if (settings->aztecScanMode == 1) return kFast[band];
    return kNormal[band];
}

void CAztecCodeDecoder::ScanImage() {
    scanAngle = 0;
    const int h = int(image->height);
    const int middle = h / 2;
    const int step = GetRowStep();
    for (int i = 0;; ++i) {
        const int offset = ((i + 1) / 2) * step;
        const int row = (i % 2 == 1) ? middle + offset : middle - offset;
        if (!(row > 13 && row < h - 13)) break;
        if (TimeBudgetExceeded()) break;
        if (DetectAtRow(row)) ReportSymbol();
        if (AztecLimitReached()) break;
    }
}

void CAztecCodeDecoder::ReportSymbol() {
    DECODERESULT result;
    const bool decoded = DecodeData(result.data);
    // Above 4 layers the decoding has measured the corners on the reference grid.
    SetCorners(result);
    if (decoded) {
        result.type = TYPE_AZTEC;
        result.quality = decodeQuality;
        BuildText(result.text, result.data);
        results->Add(result);
        if (settings->maxAztecResults > 1) {
            BD_POINT quad[4];
            ResultQuad(result, quad);
            EraseQuad(quad);
        }
        return;
    }
    if (!(settings->typeMask & TYPE_LOCATED_AZTEC)) return;
    // Not painted here: the reports that survive the scan are painted together.
    DECODERESULT located;
    located.type = TYPE_LOCATED_AZTEC;
    for (int i = 0; i < 4; ++i) located.points[i] = result.points[i];
    results->Add(located);
}

void CAztecCodeDecoder::SetCorners(DECODERESULT& result) const {
    // Result corners: upper left, upper right, lower left, lower right.
    static const int kOrder[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) SetResultCorner(&result, i, PixelOf(symbolCorners[kOrder[i]]));
}
