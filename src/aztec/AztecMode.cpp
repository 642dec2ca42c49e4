// Aztec orientation and mode message: the rotation from the twelve orientation marks, the
// mode message sampled around the core and its decoding (the layer count and the number
// of data codewords, corrected over GF(16)), the symbol corners and the module size.
#include "AztecCodeDecoder.h"
#include "OutlineFit.h"

namespace {

const int kModeWordBits = 4;
const int kModeFieldPolynomial = 0x13;
// Words of the mode message: compact 2 data + 5 check, full-range 4 data + 6 check.
const int kCompactModeData = 2;
const int kCompactModeCheck = 5;
const int kFullModeData = 4;
const int kFullModeCheck = 6;
// More corrections than this are refused in both kinds, whatever the check words allow.
const int kMaxModeCorrections = 2;

}  // namespace

bool CAztecCodeDecoder::DecodeModeMessage(const CBitArray& modeBits) {
    const int dataCount = compact ? kCompactModeData : kFullModeData;
    const int checkCount = compact ? kCompactModeCheck : kFullModeCheck;
    const int total = dataCount + checkCount;
    if (modeBits.size < static_cast<uint32_t>(total * kModeWordBits)) return false;
    unsigned char words[kFullModeData + kFullModeCheck];
    for (int i = 0; i < total; ++i)
        words[i] = static_cast<unsigned char>(modeBits.GetBits(i * kModeWordBits, kModeWordBits));

    rs_control* code = rs.InitRS(kModeWordBits, kModeFieldPolynomial, 1, 1, checkCount);
    if (!code) return false;
    const int corrected = rs.DecodeRS8(code, words, words + dataCount, dataCount);
    if (corrected < 0 || corrected > kMaxModeCorrections) return false;

    CBitArray message;
    for (int i = 0; i < dataCount; ++i) message.AppendBits(words[i], kModeWordBits);
    if (compact) {
        layers = static_cast<unsigned char>(message.GetBits(0, 2) + 1);
        dataWords = static_cast<uint16_t>(message.GetBits(2, 6) + 1);
    } else {
        layers = static_cast<unsigned char>(message.GetBits(0, 5) + 1);
        dataWords = static_cast<uint16_t>(message.GetBits(5, 11) + 1);
    }
    return true;
}

namespace {

// Orientation module centres of a compact symbol, three at each corner of the core square
// in the order (0, 0), (s, 0), (s, s), (0, s); a full-range symbol reads 11.5 for 7.5 and
// 12.5 for 8.5.
const double ORIENTATION_POINTS[12][2] = {
    {-1.5, -0.5}, {-1.5, -1.5}, {-0.5, -1.5}, {7.5, -1.5}, {8.5, -1.5}, {8.5, -0.5},
    {8.5, 7.5},   {8.5, 8.5},   {7.5, 8.5},   {-0.5, 8.5}, {-1.5, 8.5}, {-1.5, 7.5},
};

// The orientation bits (1: foreground) expected for the rotations 0..3.
const unsigned char ORIENTATION_BITS[4][12] = {
    {1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1},
    {1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1},
    {0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0},
};

// Old core corners that become corners 0..3 for the rotations 0..3.
const int ORIENTATION_CORNERS[4][4] = {{2, 3, 1, 0}, {0, 2, 3, 1}, {1, 0, 2, 3}, {3, 1, 0, 2}};

// A compact coordinate of the orientation table as the full-range one.
double FullRangeCoordinate(double v) {
    if (v == 7.5) return 11.5;
    if (v == 8.5) return 12.5;
    return v;
}

// The core square (0, 0), (s, 0), (s, s), (0, s).
void CoreSquare(BD_RPOINT square[4], double s) {
    square[0].x = 0;
    square[0].y = 0;
    square[1].x = s;
    square[1].y = 0;
    square[2].x = s;
    square[2].y = s;
    square[3].x = 0;
    square[3].y = s;
}

}  // namespace

BD_RPOINT CAztecCodeDecoder::MapPoint(const CPerspectiveTransform& t, double x, double y) {
    t.TransformPoint(&x, &y);
    BD_RPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

BD_RPOINT CAztecCodeDecoder::CorePoint(double x, double y) const { return MapPoint(modeTransform, x, y); }

double CAztecCodeDecoder::CoreModuleSize() const {
    const BD_RPOINT* c = coreCorners.data;
    return (PointDistance(c[0], c[1]) + PointDistance(c[2], c[3])) / 2 / CoreSide();
}

bool CAztecCodeDecoder::CheckOrientation() {
    if (coreCorners.count < 4) return false;
    // The fitted outline may run either way round; the map below needs one sense, so that
    // a mirrored symbol shows mirrored marks.
    COutlineRect::NormaliseCornerSense(&coreCorners);
    BD_RPOINT square[4];
    CoreSquare(square, CoreSide());
    const BD_RPOINT target[4] = {coreCorners[2], coreCorners[3], coreCorners[1], coreCorners[0]};
    CPerspectiveTransform local;
    local.QuadToQuad(square, target);

    unsigned char marks[12];
    const unsigned char threshold = ModuleThreshold();
    for (int i = 0; i < 12; ++i) {
        double x = ORIENTATION_POINTS[i][0], y = ORIENTATION_POINTS[i][1];
        if (!compact) {
            x = FullRangeCoordinate(x);
            y = FullRangeCoordinate(y);
        }
        const BD_RPOINT p = MapPoint(local, x, y);
        if (!IsPointInImage(p.x, p.y)) return false;
        marks[i] = SampleModule(threshold, darkPolarity != 0, p.x, p.y, moduleEstimate) ? 1 : 0;
    }
    int best = -1, bestCount = 0;
    for (int r = 0; r < 4; ++r) {
        int count = 0;
        for (int i = 0; i < 12; ++i) count += marks[i] == ORIENTATION_BITS[r][i];
        if (count > bestCount) {
            bestCount = count;
            best = r;
        }
    }
    // Nine of the twelve marks must agree.
    if (best < 0 || bestCount <= 8) return false;
    const BD_RPOINT old[4] = {coreCorners[0], coreCorners[1], coreCorners[2], coreCorners[3]};
    for (uint32_t i = 0; i < 4; ++i) coreCorners[i] = old[ORIENTATION_CORNERS[best][i]];
    return true;
}

void CAztecCodeDecoder::SetModeTransform() {
    BD_RPOINT square[4];
    CoreSquare(square, CoreSide());
    const BD_RPOINT target[4] = {coreCorners[0], coreCorners[1], coreCorners[2], coreCorners[3]};
    modeTransform.QuadToQuad(square, target);
}

void CAztecCodeDecoder::AppendModeBit(CBitArray& modeBits, double x, double y) const {
    const BD_RPOINT p = CorePoint(x, y);
    const bool on = SampleModule(ModuleThreshold(), darkPolarity != 0, p.x, p.y, moduleEstimate);
    modeBits.AppendBits(on ? 1 : 0, 1);
}

bool CAztecCodeDecoder::ReadCompactModeMessage() {
    SetModeTransform();
    CBitArray modeBits;
    modeBits.Reserve(28);
    // Clockwise from the upper left: top, right, bottom, left side of the mode ring.
    for (int i = 0; i < 7; ++i) AppendModeBit(modeBits, 0.5 + i, -1.5);
    for (int i = 0; i < 7; ++i) AppendModeBit(modeBits, 8.5, 0.5 + i);
    for (int i = 0; i < 7; ++i) AppendModeBit(modeBits, 6.5 - i, 8.5);
    for (int i = 0; i < 7; ++i) AppendModeBit(modeBits, -1.5, 6.5 - i);
    return DecodeModeMessage(modeBits);
}

bool CAztecCodeDecoder::ReadFullModeMessage() {
    SetModeTransform();
    CBitArray modeBits;
    modeBits.Reserve(40);
    // As the compact ring, with the module on the central grid line (5.5) of each side left out.
    for (int i = 0; i < 11; ++i)
        if (i != 5) AppendModeBit(modeBits, 0.5 + i, -1.5);
    for (int i = 0; i < 11; ++i)
        if (i != 5) AppendModeBit(modeBits, 12.5, 0.5 + i);
    for (int i = 0; i < 11; ++i)
        if (i != 5) AppendModeBit(modeBits, 10.5 - i, 12.5);
    for (int i = 0; i < 11; ++i)
        if (i != 5) AppendModeBit(modeBits, -1.5, 10.5 - i);
    return DecodeModeMessage(modeBits);
}

void CAztecCodeDecoder::ComputeSymbolCorners(bool isCompact) {
    const double near = -2.0 * (layers + 1);
    const double far = 2.0 * layers + (isCompact ? 9 : 13);
    const double frame[4][2] = {{near, near}, {far, near}, {far, far}, {near, far}};
    for (int i = 0; i < 4; ++i) symbolCorners[i] = CorePoint(frame[i][0], frame[i][1]);
}

void CAztecCodeDecoder::ComputeModuleSize() { moduleSize = CoreModuleSize(); }
