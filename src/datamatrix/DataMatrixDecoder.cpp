// CDataMatrixDecoder construction and the one driver: the row scan from the middle of the
// image outward, the seeds of a row and the candidates found from them, one candidate
// through its refined regions and candidate sizes, and the results.
#include <cmath>

#include "DataMatrixDecoder.h"
#include "Edges.h"

// Rows apart of the rows scanned, and rows above and below a row that make its seeds.
static const int kRowStep = 12;
static const int kSeedRows = 6;

// The codewords member is bound to *byteBuffer, so that pointer must be non-null and the vector
// must outlive this decoder, while byteBuffer2 may be null and is then skipped.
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

// Both paths return 0, so a caller learns the outcome from the results list and GetStatus. The
// base call comes first because image and the scan buffers are used right after it.
int CDataMatrixDecoder::Decode(DECODECONTEXT* context) {
    CDecoderBase::Decode(context);
    if (!image || !image->data || image->width < kMinimumSide || image->height < kMinimumSide) return 0;
    const double W = image->width, H = image->height;
    // Room for the longest straight line through the image plus 10 spare entries: 640 x 480 has a
    // diagonal of 800, so 810 are reserved.
    scanBuffer2->Reserve(uint32_t(std::sqrt(W * W + H * H)) + 10);
    DecodeImage();
    return 0;
}

void CDataMatrixDecoder::DecodeImage() {
    if (!DataMatrixLimitReached()) ScanImage();
}

bool CDataMatrixDecoder::DataMatrixLimitReached() const {
    return FamilyLimitReached(CountDataMatrixResults(results), settings->maxDataMatrixResults);
}

// The sides found are shared by all rows of one scan, so they are emptied here and not in ScanRow.
void CDataMatrixDecoder::ScanImage() {
    status = DM_STATUS_NOTHING;
    sides.count = 0;
    partnerSides.count = 0;
    regions.count = 0;
    const int H = int(image->height);
    if (H > 1) {
        int y = H / 2;
        int m = 1;
        for (;;) {
            if (TimeBudgetExceeded()) return;
            // Leaving early, here or at the checks around it, skips the clean-up of located-only
            // reports below the loop.
            if (!ScanRow(y)) return;
            if (DataMatrixLimitReached()) return;
            y = H / 2 + kRowStep * m;
            // m runs 1, -1, 2, -2 and so on. With H = 100 the rows are 50, 62, 38, 74, 26, 86, 14,
            // 98, 2, and 110 ends the loop. The first row outside can end it because the opposite
            // row at that distance is outside too, or is row 0.
            m = m > 0 ? -m : 1 - m;
            if (y <= 0 || y >= H) break;
        }
    }
    // The scan ran out of rows: reports inside another result go, the rest are painted.
    RemoveCentredInOthers(TYPE_LOCATED_DATAMATRIX);
    EraseQuadsOfType(TYPE_LOCATED_DATAMATRIX);
}

bool CDataMatrixDecoder::ScanRow(int y) {
    const int W = int(image->width), H = int(image->height);
    if (partnerSides.capacity < 5) {
        partnerSides.Allocate(5);
        partnerSides.count = 0;
    }
    // Contrast is measured once over the whole row, so every segment below is searched with the
    // same edgeThreshold.
    MeasureRowContrast(&edgeThreshold, &midLevel, y, 0, W - 1);
    int segments = 0, length = 0;
    SplitRow(&segments, &length, W);
    // The row's transitions and seeds are lists of their own: the stages below use the
    // engine's work lists and probe columns into lists of theirs.
    bdvector<EDGEDESCR1> row, above, below;
    bdvector<EDGEPOINT> seeds;
    for (int i = 0; i < segments; ++i) {
        int from = 0, to = 0;
        RowSegment(&from, &to, i, segments, length, W);
        FindContrastTransitionsRow(&row, image, y, from, to, edgeThreshold, 0, kTransitionLevel);
        if (row.count == 0) continue;
        // Seeds need the rows 6 above and 6 below. Too near the border the row yields no
        // candidates, but true lets the scan go on.
        if (y < kSeedRows || y + kSeedRows >= H) return true;
        FindContrastTransitionsRow(&above, image, y - kSeedRows, from, to, edgeThreshold, 0, kTransitionLevel);
        FindContrastTransitionsRow(&below, image, y + kSeedRows, from, to, edgeThreshold, 0, kTransitionLevel);
        PairRowEdges(&seeds, row, above, below, kSeedRows, y);
        for (const EDGEPOINT& seed : seeds) {
            // A seed lying on a side traced earlier, in this row or a previous one, is skipped,
            // which saves tracing the same side again.
            if (IsEdgePointCovered(seed, sides)) continue;
            if (TimeBudgetExceeded()) return false;
            EDGEDESCR2D side;
            if (!TraceSeedSide(side, seed)) continue;
            if (TimeBudgetExceeded()) return false;
            // The list belongs to one seed; without this, candidates of earlier seeds would be
            // decoded again.
            regions.count = 0;
            FindPartnerSides(regions, side, seed);
            for (BD_DM_REGION& candidate : regions) {
                if (TimeBudgetExceeded()) return false;
                DecodeCandidate(candidate);
                if (DataMatrixLimitReached()) return false;
            }
        }
    }
    return true;
}

// Refines one candidate and tries the refined regions in order until one is read. The status ends
// up as that of the last step run: RefineRegion's when it gives no region, otherwise the last
// DecodeRegion's.
bool CDataMatrixDecoder::DecodeCandidate(BD_DM_REGION& candidate) {
    bdvector<BD_DM_REGION> refined;
    refined.Allocate(1);
    refined.count = 0;
    status = RefineRegion(refined, candidate);
    for (BD_DM_REGION& region : refined) {
        status = DecodeRegion(region);
        if (status == DM_STATUS_OK) return true;
    }
    // Reached only when nothing was decoded. A located-only report needs the type to be asked for
    // and exactly one refined region, so an ambiguous refinement reports nothing.
    if ((settings->typeMask & TYPE_LOCATED_DATAMATRIX) && refined.count == 1) AppendResult(refined[0], false);
    return false;
}

// Tries the candidate sizes in list order and stops at the first whose codewords are read and
// whose data decodes. If all fail, the status tells how the last size failed, not the first.
int CDataMatrixDecoder::DecodeRegion(BD_DM_REGION& region) {
    if (region.formats.count == 0) return DM_STATUS_NO_DATA;
    int last = DM_STATUS_NO_DATA;
    const uint32_t mirror = settings->dataMatrixMirror;
    for (BD_DM_FORMAT format : region.formats) {
        const BD_DM_SIZE& size = DM_SIZE_TABLE[format];
        bool read;
        // Setting 0 reads only the plain orientation and 1 only the mirrored one. Any other value
        // goes straight to mirrored for a transposed region, and otherwise tries plain first and
        // mirrored after a failed reading. A plain reading whose data then fails to decode gets no
        // mirrored retry.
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
        // When more results are wanted, the symbol's area is erased so that later rows do not find
        // it again.
        if (settings->maxDataMatrixResults > 1) {
            BD_POINT quad[4];
            ResultQuad(result, quad);
            EraseQuad(quad);
        }
        return DM_STATUS_OK;
    }
    return last;
}

// Returns a reference to the element stored in the list, not to the local copy. Located-only
// results get just type and corners; message, text and quality are set only for decoded ones.
const DECODERESULT& CDataMatrixDecoder::AppendResult(const BD_DM_REGION& region, bool decoded) {
    DECODERESULT result;
    result.type = decoded ? TYPE_DATAMATRIX : TYPE_LOCATED_DATAMATRIX;
    // end2 goes to index 1 and end1 to index 2; code reading the result's corners depends on this
    // order.
    const BD_RPOINT corners[4] = {region.corner, region.end2, region.end1, region.farCorner};
    for (int i = 0; i < 4; ++i) SetResultCorner(&result, i, BD_POINT{TruncToInt(corners[i].x), TruncToInt(corners[i].y)});
    if (decoded) {
        result.data = message;
        BuildText(result.text);
        result.quality = decodeQuality;
    }
    results->Add(result);
    return (*results)[results->count - 1];
}
