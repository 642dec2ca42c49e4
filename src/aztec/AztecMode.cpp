// Aztec mode message: the layer count and the number of data codewords, corrected over
// GF(16).
#include "AztecCodeDecoder.h"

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
