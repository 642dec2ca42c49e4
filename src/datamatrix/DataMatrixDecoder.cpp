// CDataMatrixDecoder construction, the driver, one candidate through its refined regions
// and candidate sizes, and the results.
#include <cmath>

#include "DataMatrixDecoder.h"

CDataMatrixDecoder::CDataMatrixDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
       bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2), codewords(*byteBuffer) {
    rowStats.min = 255;
    rowStats.max = 0;
    regions.Allocate(2);
    if (byteBuffer2) modules = *byteBuffer2;
    if (byteBuffer->capacity < 30) {
        byteBuffer->Allocate(30);
        byteBuffer->count = 0;
    }
    if (tracePoints.capacity < 50) tracePoints.Allocate(50);
    if (tracePoints2.capacity < 10) tracePoints2.Allocate(10);
}

CDataMatrixDecoder::~CDataMatrixDecoder() {}

// The smallest image side that is searched.
static const uint32_t kMinimumSide = 22;

int CDataMatrixDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    if (!image || !image->data || image->width < kMinimumSide || image->height < kMinimumSide) return 0;
    const double W = image->width, H = image->height;
    scanBuffer2->Reserve(uint32_t(std::sqrt(W * W + H * H)) + 10);
    DecodeImage();
    return 0;
}

void CDataMatrixDecoder::DecodeImage() {
    if (CountDataMatrixResults(results) < settings->maxDataMatrixResults && !MaxResultsReached(results)) ScanImage();
}

bool CDataMatrixDecoder::DecodeCandidate(BD_DM_REGION& candidate) {
    bdvector<BD_DM_REGION> refined;
    refined.Allocate(1);
    refined.count = 0;
    status = RefineRegion(refined, candidate);
    for (BD_DM_REGION& region : refined) {
        status = DecodeRegion(region);
        if (status == 0) return true;
    }
    if ((settings->typeMask & TYPE_LOCATED_DATAMATRIX) && refined.count == 1) AppendResult(refined[0], false);
    return false;
}

int CDataMatrixDecoder::DecodeRegion(BD_DM_REGION& region) {
    if (region.formats.count == 0) return DM_STATUS_NO_DATA;
    int last = DM_STATUS_NO_DATA;
    const uint32_t mirror = settings->dataMatrixMirror;
    for (BD_DM_FORMAT format : region.formats) {
        const BD_DM_SIZE& size = DM_SIZE_TABLE[format];
        bool read;
        if (mirror == 1 || (mirror != 0 && region.transposed)) {
            read = ReadCodewords(codewords, region, size, true);
        } else {
            read = ReadCodewords(codewords, region, size, false);
            if (!read && mirror != 0) read = ReadCodewords(codewords, region, size, true);
        }
        if (!read) {
            last = DM_STATUS_NO_READING;
            continue;
        }
        if (!DecodeData(codewords)) {
            last = DM_STATUS_NO_DATA;
            continue;
        }
        const DECODERESULT& result = AppendResult(region, true);
        if (settings->maxDataMatrixResults > 1) {
            BD_POINT quad[4];
            for (int i = 0; i < 4; ++i) {
                quad[i].x = result.points[i].x;
                quad[i].y = result.points[i].y;
            }
            EraseQuad(quad);
        }
        return 0;
    }
    return last;
}

const DECODERESULT& CDataMatrixDecoder::AppendResult(const BD_DM_REGION& region, bool decoded) {
    DECODERESULT result;
    result.type = decoded ? TYPE_DATAMATRIX : TYPE_LOCATED_DATAMATRIX;
    const BD_RPOINT corners[4] = {region.corner, region.end2, region.end1, region.farCorner};
    for (int i = 0; i < 4; ++i) {
        result.points[i].x = TruncToInt(corners[i].x);
        result.points[i].y = TruncToInt(corners[i].y);
    }
    if (decoded) {
        result.data = message;
        BuildText(result.text);
        result.quality = decodeQuality;
    }
    results->Add(result);
    return (*results)[results->count - 1];
}
