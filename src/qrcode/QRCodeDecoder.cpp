// CQRCodeDecoder construction, the search driver (row scan, candidate pass, clean-up of
// undecoded reports) and the decoding of one located symbol into a result.
#include <cmath>

#include "QRCodeDecoder.h"
#include "QRTables.h"

CQRCodeDecoder::CQRCodeDecoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2,
                               bdvector<EDGEDESCR1>* edgeBuffer, bdvector<unsigned char>* byteBuffer,
                               bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {
    rowRange.min = 255;
    rowRange.max = 0;
    if (byteBuffer && byteBuffer->capacity < 10) {
        byteBuffer->Allocate(10);
        byteBuffer->count = 0;
    }
}

CQRCodeDecoder::~CQRCodeDecoder() {}

int CQRCodeDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    if (!image || image->width < 30 || image->height < 30) return 0;
    FindAndDecode();
    return 0;
}

void CQRCodeDecoder::FindAndDecode() {
    candidates.count = 0;
    if (candidates.capacity < 2) candidates.Allocate(2);
    auto gatesPass = [&]() {
        return CountQRResults(results) < settings->maxQrResults && !MaxResultsReached(results);
    };
    if (!gatesPass()) return;
    ScanImage(0);
    // A flag left by the last row would make the candidate pass skip every triple.
    microDone = 0;
    if (gatesPass()) DecodeFromCandidates();
    RemoveCentredInOthers(TYPE_LOCATED_QR);
    EraseQuadsOfType(TYPE_LOCATED_QR);
}

namespace {

// Truncation toward zero of a corner known to lie near the image.
DW_POINT TruncatedPoint(BD_RPOINT p) {
    DW_POINT q;
    q.x = int(p.x);
    q.y = int(p.y);
    return q;
}

}  // namespace

void CQRCodeDecoder::AppendResult(uint32_t type, const BD_POINT points[4], bool decoded) {
    DECODERESULT result;
    result.type = type;
    for (int i = 0; i < 4; ++i) {
        result.points[i].x = points[i].x;
        result.points[i].y = points[i].y;
    }
    if (decoded) {
        result.data = message;
        AddSymbologyId(result.text);
        result.quality = decodeQuality;
    }
    results->Add(result);
}

bool CQRCodeDecoder::DecodeLocatedSymbol() {
    if (microDone) return true;
    if (!DetermineVersion()) return true;
    const int* row = QR_SYMBOL_PARAMS[version - 1];
    symbolSize = row[QRP_SIZE];
    totalCodewords = row[QRP_TOTAL];
    remainderBits = row[QRP_REMAINDER];
    for (int i = 0; i < 4; ++i) ecCodewords[i] = row[QRP_EC + i];

    if (BuildSamplingGrid()) {
        BD_POINT points[4];
        const BD_RPOINT corners[4] = {finder1.corners[0], finder3.corners[0], finder2.corners[0], fourthCorner};
        for (int i = 0; i < 4; ++i) {
            const DW_POINT p = TruncatedPoint(corners[i]);
            points[i].x = p.x;
            points[i].y = p.y;
        }
        bool decoded = false;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            if (settings->qrMirror != 1) ok = DecodeAttempt(i, false);
            if (!ok && settings->qrMirror != 0) ok = DecodeAttempt(i, true);
            if (ok) {
                // The sampling may have refined the outer corner.
                const DW_POINT p = TruncatedPoint(fourthCorner);
                points[3].x = p.x;
                points[3].y = p.y;
                AppendResult(TYPE_QR, points, true);
                if (settings->maxQrResults > 1) EraseQuad(points);
                decoded = true;
                break;
            }
            if (settings->qrScanMode == 1) break;
        }
        if (!decoded) {
            if (settings->typeMask & TYPE_LOCATED_QR) AppendResult(TYPE_LOCATED_QR, points, false);
            if (settings->maxQrResults == 1 && settings->qrScanMode == 1) return false;
        }
    }
    return CountQRResults(results) < settings->maxQrResults && !MaxResultsReached(results);
}
