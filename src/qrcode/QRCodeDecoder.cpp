// CQRCodeDecoder construction and the search driver: the row scan outward from the middle
// of the image, the finders of each row and their partners, the candidate pass over the
// finders kept from all rows, the clean-up of undecoded reports, and the decoding of one
// located symbol into a result. The stage files find and hand back; only this file
// decides what is decoded next.
#include <cmath>

#include "Edges.h"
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
    ForgetTriedTriples();
    countedList = nullptr;
    if (QrLimitReached()) return;
    ScanImage(0);
    // A flag left by the last row would make the candidate pass skip every triple.
    microDone = 0;
    if (!QrLimitReached()) DecodeFromCandidates();
    RemoveCentredInOthers(TYPE_LOCATED_QR);
    EraseQuadsOfType(TYPE_LOCATED_QR);
}

void CQRCodeDecoder::ScanImage(double angle) {
    scanAngle = angle;
    const int h = int(image->height);
    const int middle = h / 2;
    if (middle == 0) return;
    // The row list is the scan's own: the ray and alignment searches run while a row is
    // walked and use the engine's transition buffer.
    bdvector<EDGEDESCR1> transitions;
    transitions.Reserve(100);
    const int step = GetRowStep();
    for (int i = 0;; ++i) {
        const int offset = ((i + 1) / 2) * step;
        const int row = (i % 2 == 1) ? middle + offset : middle - offset;
        if (row <= 0 || row >= h) break;
        if (TimeBudgetExceeded()) break;
        if (ScanRow(row, transitions)) break;
    }
}

bool CQRCodeDecoder::ScanRow(int row, bdvector<EDGEDESCR1>& transitions) {
    finder1.corners.count = 0;
    microDone = 0;
    const int last = int(image->width) - 1;
    ComputeRowThresholds(row, 0, last);
    transitions.count = 0;
    FindContrastTransitionsRow(&transitions, image, row, 0, last, int(contrastThreshold), 0, midLevel);
    if (transitions.count < 6) return false;

    uint32_t s = 0;
    while (FindFinderOnRow(finder1, transitions, s, row)) {
        // A long row can hold many finder-like patterns, each followed by ray searches
        // across the image, so the budget is asked again before each one's searches.
        if (TimeBudgetExceeded()) return true;
        unsigned char indication = 0;
        if (FindSecondFinder() && FindThirdFinder(indication)) {
            const int answer = DecodeTriple(indication);
            if (answer == QRTRIPLE_NO_GEOMETRY) {
                s += 1;
                continue;
            }
            if (answer == QRTRIPLE_STOP) return true;
        } else if (settings->microQr) {
            // A lone finder may be a Micro QR symbol's; a decoded one may be painted.
            if (DecodeMicroQR()) ForgetTriedTriples();
        }
        if (QrLimitReached()) return true;
        // The last transition of this finder is the first of the next window.
        s += 5;
    }
    return false;
}

void CQRCodeDecoder::DecodeFromCandidates() {
    if (candidates.count <= 2) return;
    MergeCandidates(candidates);
    DropCandidatesInResults(candidates);
    // The drop may leave fewer than three finders.
    if (candidates.count < 3) return;
    uint32_t i = 0, j = 1, k = 2;
    unsigned char indication = 0;
    while (NextFinderTriple(finder1, finder2, finder3, indication, candidates, i, j, k)) {
        if (TimeBudgetExceeded()) return;
        if (DecodeTriple(indication) == QRTRIPLE_STOP) return;
    }
}

int CQRCodeDecoder::DecodeTriple(unsigned char cornerIndication) {
    // The key is taken before the geometry reorders the finders. With microDone set the
    // decoding returns at once, so nothing is remembered.
    QRTRIPLEKEY key;
    const bool keyed = !microDone && MakeTripleKey(key, cornerIndication);
    if (!SetupSymbolGeometry(cornerIndication)) return QRTRIPLE_NO_GEOMETRY;
    if (const QRTRIEDTRIPLE* tried = keyed ? FindTriedTriple(key) : nullptr)
        return ReplayTriedTriple(*tried) ? QRTRIPLE_GO_ON : QRTRIPLE_STOP;
    QRLOCATEDOUTCOME outcome;
    const bool goOn = DecodeLocatedSymbol(outcome);
    // A decoded symbol may have been painted: what was tried before may now read otherwise.
    if (outcome.kind == QRLOCATED_DECODED)
        ForgetTriedTriples();
    else if (keyed)
        RememberTriedTriple(key, outcome);
    return goOn ? QRTRIPLE_GO_ON : QRTRIPLE_STOP;
}

bool CQRCodeDecoder::ReplayTriedTriple(const QRTRIEDTRIPLE& tried) {
    contrastThreshold = tried.contrastThreshold;
    midLevel = tried.midLevel;
    rowRange = tried.rowRange;
    return FinishLocatedSymbol(tried.outcome);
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
    for (int i = 0; i < 4; ++i) SetResultCorner(&result, i, points[i]);
    if (decoded) {
        result.data = message;
        AddSymbologyId(result.text);
        result.quality = decodeQuality;
    }
    results->Add(result);
}

bool CQRCodeDecoder::DecodeLocatedSymbol(QRLOCATEDOUTCOME& outcome) {
    outcome.kind = QRLOCATED_NO_VERSION;
    if (microDone) return true;
    if (!DetermineVersion()) return FinishLocatedSymbol(outcome);
    LoadVersionParameters();

    outcome.kind = QRLOCATED_NO_GRID;
    if (BuildSamplingGrid()) {
        BD_POINT* points = outcome.points;
        const BD_RPOINT corners[4] = {finder1.corners[0], finder3.corners[0], finder2.corners[0], fourthCorner};
        for (int i = 0; i < 4; ++i) {
            const DW_POINT p = TruncatedPoint(corners[i]);
            points[i].x = p.x;
            points[i].y = p.y;
        }
        outcome.kind = QRLOCATED_UNDECODED;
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
                outcome.kind = QRLOCATED_DECODED;
                break;
            }
            if (settings->qrScanMode == 1) break;
        }
    }
    return FinishLocatedSymbol(outcome);
}

bool CQRCodeDecoder::FinishLocatedSymbol(const QRLOCATEDOUTCOME& outcome) {
    if (outcome.kind == QRLOCATED_NO_VERSION) return true;
    if (outcome.kind == QRLOCATED_UNDECODED) {
        if (settings->typeMask & TYPE_LOCATED_QR) AppendResult(TYPE_LOCATED_QR, outcome.points, false);
        if (settings->maxQrResults == 1 && settings->qrScanMode == 1) return false;
    }
    return !QrLimitReached();
}

void CQRCodeDecoder::LoadVersionParameters() {
    const int* row = QR_SYMBOL_PARAMS[version - 1];
    symbolSize = row[QRP_SIZE];
    totalCodewords = row[QRP_TOTAL];
    remainderBits = row[QRP_REMAINDER];
    for (int i = 0; i < 4; ++i) ecCodewords[i] = row[QRP_EC + i];
}

bool CQRCodeDecoder::QrLimitReached() {
    // The list only grows during the pass, and located-only reports may run into the
    // thousands: only the results added since the last count are counted. (The overall
    // maximum, when set, still counts the whole list.)
    if (countedList != results || countedResults > results->count) {
        countedList = results;
        countedResults = 0;
        qrResultsCounted = 0;
    }
    for (; countedResults < results->count; ++countedResults) {
        if (results->data[countedResults].type & TYPE_QR) ++qrResultsCounted;
    }
    return FamilyLimitReached(qrResultsCounted, settings->maxQrResults);
}
