// The triples already tried in this call: an image of many finder patterns yields the
// same three finders again and again, from neighbouring rows and from the candidate pass.
// Decoding them depends only on the finders, the thresholds it starts from and the image,
// so while the image is not painted, a triple tried before in the same state gives what
// it gave then, without being sampled again. Only triples that did not decode are kept (a
// decoded one ends the search or paints the image).
#include <cstring>

#include "QRCodeDecoder.h"

namespace {

// Entries kept at most: past that, triples are tried again as if new.
const uint32_t kMaxTriedTriples = 4096;
const uint32_t kTriedSlots = 2 * kMaxTriedTriples;  // a power of two

void PutFinder(double*& v, const QRCODE_FP_DESCR& f) {
    for (uint32_t c = 0; c < 4; ++c) {
        *v++ = f.corners[c].x;
        *v++ = f.corners[c].y;
    }
    *v++ = f.gridPoint.x;
    *v++ = f.gridPoint.y;
    *v++ = f.moduleSize;
    *v++ = f.moduleSizeH;
    *v++ = f.moduleSizeV;
    *v++ = f.centre.x;
    *v++ = f.centre.y;
    *v++ = f.threshold;
    *v++ = f.fitScore;
    *v++ = f.midLevel;
    *v++ = f.polarity;
}

uint64_t HashBytes(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

bool SameKey(const QRTRIPLEKEY& a, const QRTRIPLEKEY& b) {
    return a.hash == b.hash && std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

}  // namespace

bool CQRCodeDecoder::MakeTripleKey(QRTRIPLEKEY& key, unsigned char cornerIndication) const {
    if (finder1.corners.count != 4 || finder2.corners.count != 4 || finder3.corners.count != 4) return false;
    double* v = key.values;
    PutFinder(v, finder1);
    PutFinder(v, finder2);
    PutFinder(v, finder3);
    *v++ = cornerIndication;
    *v++ = contrastThreshold;
    *v++ = midLevel;
    *v++ = rowRange.min;
    *v++ = rowRange.max;
    *v++ = finderPolarity;
    key.hash = HashBytes(key.values, sizeof key.values);
    return true;
}

const QRTRIEDTRIPLE* CQRCodeDecoder::FindTriedTriple(const QRTRIPLEKEY& key) const {
    if (triedIndex.count != kTriedSlots) return nullptr;
    for (uint32_t s = uint32_t(key.hash) & (kTriedSlots - 1);; s = (s + 1) & (kTriedSlots - 1)) {
        const uint32_t entry = triedIndex[s];
        if (entry == 0) return nullptr;
        if (SameKey(triedTriples[entry - 1].key, key)) return &triedTriples[entry - 1];
    }
}

void CQRCodeDecoder::RememberTriedTriple(const QRTRIPLEKEY& key, const QRLOCATEDOUTCOME& outcome) {
    if (triedTriples.count >= kMaxTriedTriples) return;
    if (triedIndex.count != kTriedSlots) {
        triedIndex.Reserve(kTriedSlots);
        triedIndex.count = kTriedSlots;
        std::memset(triedIndex.data, 0, sizeof(uint32_t) * kTriedSlots);
    }
    QRTRIEDTRIPLE tried;
    tried.key = key;
    tried.outcome = outcome;
    tried.contrastThreshold = contrastThreshold;
    tried.midLevel = midLevel;
    tried.rowRange = rowRange;
    triedTriples.Add(tried);
    uint32_t s = uint32_t(key.hash) & (kTriedSlots - 1);
    while (triedIndex[s] != 0) s = (s + 1) & (kTriedSlots - 1);
    triedIndex[s] = triedTriples.count;
}

void CQRCodeDecoder::ForgetTriedTriples() {
    triedTriples.count = 0;
    if (triedIndex.count == kTriedSlots) std::memset(triedIndex.data, 0, sizeof(uint32_t) * kTriedSlots);
}
