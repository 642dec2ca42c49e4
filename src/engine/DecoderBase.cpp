// Decoder base: construction, the pointers of the current call, the counting rules behind
// every result limit, removal of results, located-only reports at the end of a pass, the
// shared quality rule, MovePixelBeyond and the time budget.
#include "DecoderBase.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ResultCleanup.h"

namespace {

unsigned CountOfType(const bdvector<DECODERESULT>* results, uint32_t bits) {
    unsigned n = 0;
    for (const DECODERESULT& r : *results)
        if (r.type & bits) ++n;
    return n;
}

bool InQuad(BD_POINT p, const DECODERESULT& r) {
    BD_POINT q[4];
    ResultQuad(r, q);
    return IsPixelInQuad(p, q[0], q[1], q[2], q[3]);
}

// The corners' bounding box: a point outside it is never inside the quadrilateral (the
// even-odd test flips only at crossings between the corners' x values), so the full test
// runs only for points in the box.
struct QuadBounds {
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool MayHold(BD_POINT p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

QuadBounds BoundsOf(const DECODERESULT& r) {
    QuadBounds b;
    b.minX = b.maxX = r.points[0].x;
    b.minY = b.maxY = r.points[0].y;
    for (int c = 1; c < 4; ++c) {
        b.minX = std::min(b.minX, r.points[c].x);
        b.maxX = std::max(b.maxX, r.points[c].x);
        b.minY = std::min(b.minY, r.points[c].y);
        b.maxY = std::max(b.maxY, r.points[c].y);
    }
    return b;
}

}  // namespace

int64_t ProcessorClockMicros() {
    const std::clock_t now = std::clock();
    if (now == static_cast<std::clock_t>(-1)) return 0;
    // Microseconds whatever the platform's clock unit.
    return static_cast<int64_t>(static_cast<double>(now) * (1000000.0 / CLOCKS_PER_SEC));
}

unsigned CountDecodedResults(const bdvector<DECODERESULT>* results) {
    unsigned n = 0;
    for (const DECODERESULT& r : *results)
        if (!(r.type & TYPE_MASK_LOCATED)) ++n;
    return n;
}

unsigned CountLinearResults(const bdvector<DECODERESULT>* results) { return CountOfType(results, TYPE_MASK_LINEAR); }
unsigned CountPDF417Results(const bdvector<DECODERESULT>* results) { return CountOfType(results, TYPE_PDF417); }
unsigned CountDataMatrixResults(const bdvector<DECODERESULT>* results) {
    return CountOfType(results, TYPE_DATAMATRIX);
}
unsigned CountQRResults(const bdvector<DECODERESULT>* results) { return CountOfType(results, TYPE_QR); }
unsigned CountAztecResults(const bdvector<DECODERESULT>* results) { return CountOfType(results, TYPE_AZTEC); }

void EraseResult(bdvector<DECODERESULT>* results, uint32_t index) {
    if (index >= results->count) return;
    for (uint32_t k = index + 1; k < results->count; ++k) results->data[k - 1] = results->data[k];
    --results->count;
}

unsigned char SharedDecodeQuality(int n, int c, int t) {
    double e = n != 0 ? 1.0 - static_cast<double>(t) / n : 0.0;
    if (c > 0) {
        const int g = static_cast<int>(0.9 * c);
        if (t < g) {
            e *= 1.0 - 0.5 * t / c;
        } else {
            const double f = 1.0 - 0.5 * g / c;
            e *= f * (1.0 - (t + 0.5 - g) / (c - g));
        }
    }
    // Kept in 8 bits: clamped to 0..100 first.
    int q = RoundToInt(100.0 * e);
    if (q < 0) q = 0;
    if (q > 100) q = 100;
    return static_cast<unsigned char>(q);
}

CDecoderBase::CDecoderBase(bdvector<SCANPOINT>* scanBuffer_, bdvector<SCANPOINT>* scanBuffer2_,
                           bdvector<EDGEDESCR1>* edgeBuffer_, bdvector<unsigned char>* byteBuffer_,
                           bdvector<unsigned char>* byteBuffer2_)
    : scanBuffer(scanBuffer_),
      scanBuffer2(scanBuffer2_),
      edgeBuffer(edgeBuffer_),
      byteBuffer(byteBuffer_),
      byteBuffer2(byteBuffer2_) {}

CDecoderBase::~CDecoderBase() {}

int CDecoderBase::Decode(DECODECONTEXT* context) {
    results = context->results;
    image = context->image;
    settings = context->settings;
    startClock = context->startClock;
#ifdef QV_TEST_SEAMS
    clockSeam = context->clock;
#endif
    return 0;
}

// ---- Limits --------------------------------------------------------------------------------

bool CDecoderBase::MaxResultsReached(const bdvector<DECODERESULT>* list) const {
    if (settings->maxResults == 0) return false;
    return CountDecodedResults(list) >= settings->maxResults;
}

bool CDecoderBase::FamilyLimitReached(unsigned familyCount, unsigned familyMax) const {
    return familyCount >= familyMax || MaxResultsReached(results);
}

unsigned CDecoderBase::ExpectedResultCount() const {
    const DECODESETTINGS& s = *settings;
    uint64_t sum = 0;
    if (s.typeMask & TYPE_MASK_LINEAR) sum += s.maxLinearResults;
    if (s.typeMask & TYPE_PDF417) sum += s.maxPdf417Results;
    if (s.typeMask & TYPE_DATAMATRIX) sum += s.maxDataMatrixResults;
    if (s.typeMask & TYPE_QR) sum += s.maxQrResults;
    if (s.typeMask & TYPE_AZTEC) sum += s.maxAztecResults;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(sum);
}

// ---- Located-only reports and containment --------------------------------------------

void CDecoderBase::EraseQuadsOfType(uint32_t type) {
    for (uint32_t i = 0; i < results->count; ++i) {
        if (results->data[i].type != type) continue;
        BD_POINT quad[4];
        ResultQuad(results->data[i], quad);
        EraseQuad(quad);
    }
}

void CDecoderBase::RemoveCentredInOthers(uint32_t type) {
    // One forward pass. A removal only takes a quadrilateral away, so a report kept
    // earlier in the pass would stay kept if the pass started again: compacting the list
    // as it is walked gives the list that restarting after each removal gives. The
    // reports kept so far are [0, kept), those still to test (i, count).
    const uint32_t count = results->count;
    bdvector<QuadBounds> bounds;
    bounds.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) bounds.Add(BoundsOf(results->data[i]));
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        bool inside = false;
        if (results->data[i].type == type) {
            const BD_POINT centre = ResultCentre(results->data[i]);
            for (uint32_t k = 0; k < count && !inside; ++k) {
                if (k == i || (k >= kept && k < i)) continue;
                inside = bounds[k].MayHold(centre) && InQuad(centre, results->data[k]);
            }
        }
        if (inside) continue;
        if (kept != i) {
            results->data[kept] = results->data[i];
            bounds[kept] = bounds[i];
        }
        ++kept;
    }
    results->count = kept;
}

bool CDecoderBase::IsPixelInAnyResult(const bdvector<DECODERESULT>* list, BD_POINT p) {
    for (const DECODERESULT& r : *list)
        if (InQuad(p, r)) return true;
    return false;
}

bool CDecoderBase::IsPointInResultOfType(const bdvector<DECODERESULT>* list, BD_RPOINT p, uint32_t typeMask) {
    static const int kOutline[4] = {0, 2, 3, 1};  // the result outline
    for (const DECODERESULT& r : *list) {
        if (!(r.type & typeMask)) continue;
        bool inside = false;
        for (int i = 0, j = 3; i < 4; j = i++) {
            const DW_POINT& vi = r.points[kOutline[i]];
            const DW_POINT& vj = r.points[kOutline[j]];
            const double yi = vi.y, yj = vj.y;
            if ((yi <= p.y && p.y < yj) || (yj <= p.y && p.y < yi)) {
                const double x = vi.x + (static_cast<double>(vj.x) - vi.x) * (p.y - yi) / (yj - yi);
                if (p.x > x) inside = !inside;
            }
        }
        if (inside) return true;
    }
    return false;
}

// ---- Moving a pixel along a line ------------------------------------------------------------

void CDecoderBase::MovePixelBeyond(BD_POINT* p, BD_POINT q, int d) const {
    const double px = p->x, py = p->y, qx = q.x, qy = q.y;
    const double length = std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py));
    // With P = Q there is no line: P only goes into the image.
    if (length > 0) {
        double k, t;
        if (p->x == q.x) {
            k = 10000.0;
        } else {
            k = (qy - py) / (qx - px);
            if (k == 0) k = 1e-5;
        }
        t = py - k * px;
        if (std::fabs(k) < 1) {
            const double shift = d * std::fabs(px - qx) / length;
            const int x = RoundToInt(px < qx ? px - shift : px + shift);
            p->x = x;
            p->y = RoundToInt(k * x + t);
        } else {
            const double shift = d * std::fabs(py - qy) / length;
            const int y = RoundToInt(py < qy ? py - shift : py + shift);
            p->y = y;
            p->x = RoundToInt((y - t) / k);
        }
    }
    ClampPixelToImage(p);
}

// ---- Time budget ------------------------------------------------------------------------------

int64_t CDecoderBase::ClockNow() const {
#ifdef QV_TEST_SEAMS
    if (clockSeam && *clockSeam) return (*clockSeam)();
#endif
    return ProcessorClockMicros();
}

bool CDecoderBase::TimeBudgetExceeded() const {
    if (settings->timeLimitMs == 0) return false;
    const int64_t elapsedMs = (ClockNow() - startClock) / 1000;
    return elapsedMs > static_cast<int64_t>(settings->timeLimitMs);
}
