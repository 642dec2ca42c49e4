// CPDF417Decoder construction and ownership, the scan driver (rows, then columns), the
// located-only candidates and the results.
#include <cmath>

#include "PDF417Decoder.h"

#include "MicroPDF417Decoder.h"

namespace {

// Smallest image the family scans.
const uint32_t kMinWidth = 90, kMinHeight = 30;
// Scan lines are this many pixels apart, alternating outward from the centre.
const unsigned kLineSpacing = 10;
// A line of this many samples or fewer has left the image.
const uint32_t kMinLineSamples = 90;
// Remembered failures around a place beyond which it is skipped (effort 1: the smaller).
const unsigned kMaxCandidatesAround = 10, kMaxCandidatesAroundFast = 3;
// Contrast thresholds of the retries after a first attempt with each line's own.
static const double kRetryThresholds[3] = {18, 48, 72};
const double kOwnThreshold = -1;

}  // namespace

CPDF417Decoder::CPDF417Decoder(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2,
                               bdvector<EDGEDESCR1>* edgeBuffer, bdvector<unsigned char>* byteBuffer,
                               bdvector<unsigned char>* byteBuffer2)
    : CDecoderBase(scanBuffer, scanBuffer2, edgeBuffer, byteBuffer, byteBuffer2) {}

CPDF417Decoder::~CPDF417Decoder() { delete micro; }

CPDF417DecoderMicro* CPDF417Decoder::GetMicroDecoder() {
    if (!micro) micro = new CPDF417DecoderMicro(this);
    return micro;
}

int CPDF417Decoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    if (!image || !image->data || image->width < kMinWidth || image->height < kMinHeight) return 0;
    const double diagonal = std::sqrt(double(image->width) * image->width + double(image->height) * image->height);
    const uint32_t room = uint32_t(diagonal) + 10;
    if (scanBuffer2->capacity < room) scanBuffer2->Allocate(room);
    scanBuffer2->count = 0;
    if (edges.capacity < 50) edges.Allocate(50);
    if (strips.capacity < 25) strips.Allocate(25);
    if (rowLines.capacity < 15) rowLines.Allocate(15);
    edges.count = strips.count = rowLines.count = 0;
    DecodeAllDirections();
    return 0;
}

bool CPDF417Decoder::ScanLimitReached() const {
    return FamilyLimitReached(CountPDF417Results(results), settings->maxPdf417Results);
}

void CPDF417Decoder::DecodeAllDirections() {
    if (settings->microPdf417) GetMicroDecoder()->Reset();
    if (ScanLimitReached()) return;
    if (settings->scanDirections & 1) ScanImage(0);
    if ((settings->scanDirections & 2) && !ScanLimitReached()) ScanImage(90);
    if (settings->microPdf417) GetMicroDecoder()->Decode();
    FilterCandidates();
    EraseQuadsOfType(TYPE_LOCATED_PDF417);
}

void CPDF417Decoder::ScanImage(float angle) {
    scanAngle = angle;
    for (int a = 0;; a = a <= 0 ? 1 - a : -a) {
        if (TimeBudgetExceeded()) return;
        SampleScanLine(a, kLineSpacing);
        if (scanBuffer->count <= kMinLineSamples) return;
        if (!FindStartStop(&symbol)) continue;
        const unsigned around = CountCandidatesAt(symbol.startPoint, symbol.stopPoint);
        if (around > (settings->pdf417Effort == 1 ? kMaxCandidatesAroundFast : kMaxCandidatesAround)) continue;
        if (!DecodePlace()) return;
    }
}

bool CPDF417Decoder::DecodePlace() {
    // The place as found; every attempt rebuilds the symbol from it.
    const SYMBOLDESCR found = symbol;
    const bool retries = settings->pdf417Effort != 1 && image->kind != IMAGE_KIND_TWOLEVEL;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && !retries) break;
        symbol = found;
        const double threshold = attempt == 0 ? kOwnThreshold : kRetryThresholds[attempt - 1];
        if (!BuildMatrix(&codewords, &symbol, threshold)) continue;
        if (CorrectAndDecode(&codewords, &symbol) != PDF417_OK) {
            // Kept whatever the report bit says: later lines skip places inside such entries.
            if (attempt == 0) AppendResult(TYPE_LOCATED_PDF417, symbol, false);
            continue;
        }
        AppendResult(TYPE_PDF417, symbol, true);
        if (settings->maxPdf417Results >= 2) {
            BD_POINT quad[4];
            for (int i = 0; i < 4; ++i) quad[i] = CornerPoint(symbol.corners[i]);
            EraseQuad(quad);
        }
        if (ScanLimitReached()) return false;
    }
    return true;
}

unsigned CPDF417Decoder::CountCandidatesAt(BD_POINT start, BD_POINT stop) const {
    BD_POINT mid;
    mid.x = (start.x + stop.x) / 2;
    mid.y = (start.y + stop.y) / 2;
    unsigned n = 0;
    for (const DECODERESULT& r : *results) {
        if (r.type != TYPE_LOCATED_PDF417) continue;
        BD_POINT q[4];
        ResultQuad(r, q);
        if (IsPixelInQuad(mid, q[0], q[1], q[2], q[3])) ++n;
    }
    return n;
}

void CPDF417Decoder::FilterCandidates() {
    if (settings->typeMask & TYPE_LOCATED_PDF417) {
        RemoveCentredInOthers(TYPE_LOCATED_PDF417);
        return;
    }
    for (uint32_t i = results->count; i-- > 0;)
        if (results->data[i].type == TYPE_LOCATED_PDF417) EraseResult(results, i);
}

void CPDF417Decoder::AppendResult(uint32_t type, const SYMBOLDESCR& s, bool decoded) {
    DECODERESULT result;
    result.type = type;
    for (int i = 0; i < 4; ++i) result.points[i] = s.corners[i];
    if (decoded) {
        result.data = messageBytes;
        result.text.Assign(reinterpret_cast<const char*>(messageBytes.data), messageBytes.count);
        result.quality = s.quality;
    }
    results->Add(result);
}
