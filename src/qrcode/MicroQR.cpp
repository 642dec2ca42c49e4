// Micro QR M1-M4: orientation and format from the single finder, sampling through one
// transform, masks, function patterns, segments and the result.
#include "OutlineFit.h"
#include "QRCodeDecoder.h"
#include "QRTables.h"

namespace {

// Symbol numbers of the Micro QR format: version and error-correction level.
const unsigned char MICRO_SYMBOLS[8][2] = {
    {41, 0}, {42, 0}, {42, 1}, {43, 0}, {43, 1}, {44, 0}, {44, 1}, {44, 2},
};

// Terminator length in bits of M1-M4.
const int MICRO_TERMINATOR_BITS[4] = {3, 5, 7, 9};

// The QR mask conditions that are the Micro QR masks 0-3.
const int MICRO_MASK_CONDITIONS[4] = {1, 4, 6, 7};

// Applies the transform to a point in module units and returns its image position. x and y are
// by-value parameters, so the in-place update never reaches the caller.
BD_RPOINT MapPoint(const CPerspectiveTransform& t, double x, double y) {
    t.TransformPoint(&x, &y);
    BD_RPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

// Maps the 7 x 7 module square of the finder onto four of its corners: a receives (0,0), b (7,0),
// c (7,7) and d (0,7). Coordinates beyond 7 extrapolate from the finder into the rest of the
// symbol.
bool MakeTransform(CPerspectiveTransform& t, const bdvector<BD_RPOINT>& corners, int a, int b, int c, int d) {
    const BD_RPOINT src[4] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    const BD_RPOINT dst[4] = {corners[static_cast<uint32_t>(a)], corners[static_cast<uint32_t>(b)],
                              corners[static_cast<uint32_t>(c)], corners[static_cast<uint32_t>(d)]};
    return t.QuadToQuad(src, dst);
}

// Truncation toward zero into an image coordinate, refusing what int cannot hold.
int TruncCoordinate(double v) {
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0
    // instead of reaching the cast.
    if (!(v > -2.0e9 && v < 2.0e9)) return 0;
    return static_cast<int>(v);
}

}  // namespace

// Reads the 15 format bits as if the symbol had orientation k, by turning each module centre about
// the finder's 7 x 7 square before mapping it. The first bit read has centre (1.5, 8.5): k = 3
// keeps it, k = 2 gives (8.5, 5.5), k = 1 gives (-1.5, 1.5) and k = 0 gives (5.5, -1.5).
bool CQRCodeDecoder::ReadMicroFormatBits(CBitArray& bits, int k, const CPerspectiveTransform& t0,
                                         unsigned char level) const {
    if (k < 0 || k > 3) return false;
    bits.Clear();
    // Row 8, columns 1-8, then column 8, rows 7 down to 1.
    for (int i = 0; i < 15; ++i) {
        const int c = i < 8 ? 1 + i : 8;
        const int r = i < 8 ? 8 : 7 - (i - 8);
        const double u = c + 0.5, v = r + 0.5;
        double x, y;
        switch (k) {
            case 3: x = u; y = v; break;
            case 2: x = v; y = 7 - u; break;
            case 1: x = 7 - v; y = u; break;
            default: x = 7 - u; y = 7 - v; break;
        }
        const BD_RPOINT p = MapPoint(t0, x, y);
        const bool on = SampleModule(level, p.x, p.y);
        bits.AppendBits(on ? 1 : 0, 1);
    }
    return true;
}

// The matched index packs the symbol number above a two-bit mask: index 22 is 5 x 4 + 2, so row 5
// gives version 44, level 0, with mask 2. On failure the version, mask and level outputs stay
// untouched.
bool CQRCodeDecoder::DecodeMicroFormat(int& versionOut, int& mask, int& level, unsigned bits, int& distance) const {
    int index = 0;
    if (!MatchFormatCode(index, bits, MICROQR_FORMAT_CODES, &distance)) return false;
    versionOut = MICRO_SYMBOLS[index >> 2][0];
    level = MICRO_SYMBOLS[index >> 2][1];
    mask = index & 3;
    return true;
}

// Tries all four orientations and keeps the one whose format bits lie closest to a valid code. The
// version, mask and level members change only together with rotation, so they always describe the
// same candidate.
bool CQRCodeDecoder::FindMicroFormat(int& rotation, const CPerspectiveTransform& t0) {
    int best = 255;
    CBitArray bits;
    bits.Reserve(32);
    for (int k = 3; k >= 0; --k) {
        if (!ReadMicroFormatBits(bits, k, t0, finder1.midLevel)) continue;
        int v = 0, mask = 0, level = 0, distance = 16;
        if (!DecodeMicroFormat(v, mask, level, bits.GetBits(0, 15), distance)) continue;
        // Strictly less, so on equal distances the orientation tried first, the higher k, wins.
        if (distance < best) {
            best = distance;
            rotation = k;
            version = static_cast<unsigned char>(v);
            maskPattern = static_cast<unsigned char>(mask);
            ecLevel = level;
        }
    }
    return best != 255;
}

// Reorders the corners so that the order 0, 1, 3, 2 used for sampling gives the same mapping as
// orientation k had on the format transform. For k = 3 that is old corners 2, 3, 1, 0, exactly the
// order t0 was built with.
void CQRCodeDecoder::RotateMicroCorners(int k) {
    bdvector<BD_RPOINT>& c = finder1.corners;
    if (c.count < 4 || k < 0 || k > 3) return;
    // New corner i is old corner ORDER[k][i].
    static const int ORDER[4][4] = {{1, 0, 3, 2}, {3, 1, 2, 0}, {0, 2, 1, 3}, {2, 3, 0, 1}};
    // The permutation is written in place, so the old corners are copied first.
    const BD_RPOINT q[4] = {c[0], c[1], c[2], c[3]};
    for (int i = 0; i < 4; ++i) c[static_cast<uint32_t>(i)] = q[ORDER[k][i]];
}

// Fills the n x n grid, row by row, with 1 for each module that samples as on. The transform
// member stays set afterwards because AddMicroResult derives the outer corners from it.
bool CQRCodeDecoder::SampleMicroModules() {
    const int n = symbolSize;
    modules.Reserve(static_cast<uint32_t>(n * n));
    modules.count = static_cast<uint32_t>(n * n);
    for (uint32_t i = 0; i < modules.count; ++i) modules[i] = 0;
    if (finder1.corners.count < 4) return true;
    MakeTransform(transform, finder1.corners, 0, 1, 3, 2);
    auto sample = [&](int c, int r) {
        const BD_RPOINT p = MapPoint(transform, c + 0.5, r + 0.5);
        if (SampleModule(finder1.midLevel, p.x, p.y))
            modules[static_cast<uint32_t>(r * n + c)] = 1;
    };
    // Row 0, column 0 and the top left 9 x 9 area carry no data and stay 0. For n = 11 the two
    // loops read 10 x 2 + 2 x 8 = 36 modules.
    for (int r = 1; r < n; ++r)
        for (int c = 9; c < n; ++c) sample(c, r);
    for (int r = 9; r < n; ++r)
        for (int c = 1; c <= 8; ++c) sample(c, r);
    return true;
}

void CQRCodeDecoder::RemoveMicroMask() {
    if (maskPattern < 4) ApplyMask(MICRO_MASK_CONDITIONS[maskPattern]);
}

// Overwrites every module that holds no data with 128, a value distinct from the sampled 0 and 1.
// The cells marked are exactly those SampleMicroModules skips: for n = 11, 81 + 4 = 85 of 121.
void CQRCodeDecoder::MarkMicroFunctionPatterns() {
    const int n = symbolSize;
    if (n <= 0 || modules.count < static_cast<uint32_t>(n * n)) return;
    const int end = n < 9 ? n : 9;
    for (int r = 0; r < end; ++r)
        for (int c = 0; c < end; ++c) modules[static_cast<uint32_t>(r * n + c)] = 128;
    for (int i = 9; i < n; ++i) {
        modules[static_cast<uint32_t>(i)] = 128;      // row 0
        modules[static_cast<uint32_t>(i * n)] = 128;  // column 0
    }
}

// Reports the next segment kind and moves p past the mode indicator; at a terminator p stays where
// it is.
bool CQRCodeDecoder::ReadMicroMode(int& kind, uint32_t& p) const {
    if (!IsMicroQrVersion(version)) return false;
    const uint32_t total = DataBitCount();
    const int terminator = MICRO_TERMINATOR_BITS[MicroQrIndex(version)];
    // Zero bits up to the terminator length (or to the end of the data) end the message.
    const uint32_t left = total > p ? total - p : 0;
    const uint32_t zeros = left < static_cast<uint32_t>(terminator) ? left : static_cast<uint32_t>(terminator);
    // Tested before the mode because a zero indicator also means numeric: in M2 five zero bits end
    // the message, while a 0 followed by a nonzero bit among the next four starts a numeric
    // segment.
    if (dataBits.GetBits(static_cast<int>(p), static_cast<unsigned char>(zeros)) == 0) {
        kind = QRSEG_TERMINATOR;
        return true;
    }
    static const int KINDS[4] = {QRSEG_NUMERIC, QRSEG_ALPHANUMERIC, QRSEG_BYTE, QRSEG_KANJI};
    const int width = MicroQrIndex(version);  // mode indicator bits: M1 0, M2 1, M3 2, M4 3
    if (p + static_cast<uint32_t>(width) > total) return false;
    const unsigned value = width ? dataBits.GetBits(static_cast<int>(p), static_cast<unsigned char>(width)) : 0;
    // Only the three-bit indicator of M4 can exceed 3; the check also keeps the KINDS index in
    // range.
    if (value > 3) return false;  // M4 100-111
    kind = KINDS[value];
    p += static_cast<uint32_t>(width);
    return true;
}

bool CQRCodeDecoder::DecodeMicroSegments() {
    message.count = 0;
    if (message.capacity < 20) message.Reserve(20);
    alphanumericSpans.count = 0;
    fnc1Mode = 0;
    eciSeen = 0;
    if (!IsMicroQrVersion(version)) return false;
    const uint32_t total = DataBitCount();
    const uint32_t terminator = static_cast<uint32_t>(MICRO_TERMINATOR_BITS[MicroQrIndex(version)]);
    uint32_t p = 0;
    while (p + 1 < total) {
        // A remainder shorter than the terminator is a normal end: with 4 bits left in M2, which
        // needs 5, the message is complete.
        if (total - p < terminator) return true;
        int kind = QRSEG_TERMINATOR;
        if (!ReadMicroMode(kind, p)) return false;
        bool ok;
        switch (kind) {
            case QRSEG_TERMINATOR: return true;
            case QRSEG_NUMERIC: ok = DecodeNumeric(p); break;
            case QRSEG_ALPHANUMERIC: ok = DecodeAlphanumeric(p); break;
            case QRSEG_BYTE: ok = DecodeByte(p); break;
            case QRSEG_KANJI: ok = DecodeKanji(p); break;
            default: return false;
        }
        if (!ok) return false;
    }
    return true;
}

// The mask comes off before the function patterns are marked, so the marks overwrite whatever
// unmasking did to those cells. The bit stream is filled only after error correction succeeds.
bool CQRCodeDecoder::DecodeMicroModules() {
    RemoveMicroMask();
    MarkMicroFunctionPatterns();
    if (!ReadCodewords(&CQRCodeDecoder::NextMicroDataModule)) return false;
    DeinterleaveBlocks();
    if (!CorrectErrors()) return false;
    FillDataBits();
    return DecodeMicroSegments();
}

void CQRCodeDecoder::AddMicroResult() {
    if (!results) return;
    const double n = symbolSize;
    // The order is top left, top right, bottom left, bottom right, not a walk round the outline.
    // Corner 0 needs no mapping, since the transform takes (0,0) to it.
    const BD_RPOINT corners[4] = {finder1.corners[0], MapPoint(transform, n, 0), MapPoint(transform, 0, n),
                                  MapPoint(transform, n, n)};
    DECODERESULT r;
    r.type = TYPE_QR;
    for (uint32_t i = 0; i < message.count; ++i) r.data.Add(message[i]);
    AddSymbologyId(r.text);
    BD_POINT quad[4];
    for (int i = 0; i < 4; ++i) {
        r.points[i].x = TruncCoordinate(corners[i].x);
        r.points[i].y = TruncCoordinate(corners[i].y);
        quad[i].x = r.points[i].x;
        quad[i].y = r.points[i].y;
    }
    r.quality = decodeQuality;
    results->Add(r);
    if (settings && settings->maxQrResults > 1) EraseQuad(quad);
}

// The steps depend on each other: the format search supplies the version and rotation, and the
// corners must be turned before the grid is sampled. The finder's corners are reordered in place,
// and a result is added only when all segments decode.
bool CQRCodeDecoder::DecodeMicroQR() {
    if (finder1.corners.count < 4) return false;
    meanModule = finder1.moduleSize;
    // The fitted outline may run either way round: bring it to one orientation before the
    // format transform is built on it.
    COutlineRect::NormaliseCornerSense(&finder1.corners);
    CPerspectiveTransform t0;
    MakeTransform(t0, finder1.corners, 2, 3, 1, 0);
    int rotation = 0;
    if (!FindMicroFormat(rotation, t0)) return false;
    // Set once a format is accepted, so it stays 1 even if the data then fails to decode.
    microDone = 1;
    LoadVersionParameters();
    RotateMicroCorners(rotation);
    SampleMicroModules();
    if (!DecodeMicroModules()) return false;
    AddMicroResult();
    return true;
}
