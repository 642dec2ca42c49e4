// Aztec data: codewords from the layer bits, Reed-Solomon correction, the decode quality,
// stuffed bits, the character modes and the result text.
#include "AztecCodeDecoder.h"
#include "AztecTables.h"
#include "Text.h"

namespace {

const unsigned char kBackslash = 92;
const unsigned char kGroupSeparator = 29;
// FLG(n) values: 0 is FNC1, 1-6 the digit count of an ECI designator, 7 reserved.
const unsigned kFlgFnc1 = 0;
const unsigned kFlgLastEci = 6;
// ECI designators are written as a backslash and this many decimal digits.
const int kEciDigits = 6;

// Appends a byte; a backslash is written twice.
void AddEscaped(bdvector<unsigned char>& data, unsigned char byte) {
    data.Add(byte);
    // The doubling lets a reader tell a backslash in the data from the single one that DecodeFlag
    // writes in front of the ECI digits.
    if (byte == kBackslash) data.Add(byte);
}

}  // namespace

bool CAztecCodeDecoder::DecodeData(bdvector<unsigned char>& data) {
    CBitArray layerBits;
    if (compact) {
        ReadCompactLayers(layerBits);
    } else if (!ReadFullLayers(layerBits)) {
        return false;
    }
    return DecodeLayerBits(layerBits, data);
}

// Uses the member bits twice: first it holds the raw codeword stream, then, after correction, it
// is cleared and refilled with the unstuffed data bits that the mode methods read.
bool CAztecCodeDecoder::DecodeLayerBits(const CBitArray& layerBits, bdvector<unsigned char>& data) {
    bits.Clear();
    int w = 0, polynomial = 0;
    if (!AztecCodewordField(layers, w, polynomial)) return false;
    // The division drops the remainder: 104 layer bits at w = 6 give 17 codewords, so the reversed
    // copy below starts at bit 101 and leaves bits 102 and 103 unread.
    const uint32_t total = layerBits.size / static_cast<uint32_t>(w);
    if (total <= dataWords) return false;

    // The stream starts at the end of the outermost layer: the layer bits reversed, less
    // the bits that do not fill a codeword.
    for (uint32_t i = total * static_cast<uint32_t>(w); i > 0; --i)
        bits.AppendBits(static_cast<unsigned char>(layerBits.GetBit(i - 1)), 1);

    bdvector<unsigned short> words;
    words.Reserve(total);
    words.count = total;
    const unsigned allOnes = (1u << w) - 1;
    uint32_t blankWords = 0;
    for (uint32_t j = 0; j < total; ++j) {
        const unsigned v = bits.GetBits(static_cast<int>(j * static_cast<uint32_t>(w)), static_cast<unsigned char>(w));
        words[j] = static_cast<unsigned short>(v);
        // Stuffing breaks up a data word of w equal bits, so an encoder writes none; only check
        // words can rightly be blank.
        if (v == 0 || v == allOnes) ++blankWords;
    }
    const int checkWords = static_cast<int>(total) - dataWords;
    if (blankWords >= static_cast<uint32_t>(checkWords)) return false;

    rs_control* code = rs.InitRS(w, polynomial, 1, 1, checkWords);
    if (!code) return false;
    const int corrected = rs.DecodeRS16(code, words.data, words.data + dataWords, dataWords);
    // A negative result is a failed correction. Corrections must also stay under half the check
    // words: of 10 check words, 4 corrections pass and 5 are refused.
    if (corrected < 0 || 2 * corrected >= checkWords) return false;
    ComputeQuality(corrected, static_cast<int>(total), checkWords);

    // A word of w-1 equal bits followed by their complement stands for those w-1 bits.
    bits.Clear();
    // For w = 6 the stuffed words are 000001 and 111110, values 1 and 62. They give back five
    // zeros or five ones (63 >> 1 = 31), while other words keep their six bits.
    const unsigned stuffedZeros = 1;
    const unsigned stuffedOnes = allOnes - 1;
    const unsigned char shortBits = static_cast<unsigned char>(w - 1);
    for (uint32_t j = 0; j < dataWords; ++j) {
        const unsigned v = words[j];
        if (v == stuffedZeros)
            bits.AppendBits16(0, shortBits);
        else if (v == stuffedOnes)
            bits.AppendBits16(static_cast<uint16_t>(allOnes >> 1), shortBits);
        else
            bits.AppendBits16(static_cast<uint16_t>(v), static_cast<unsigned char>(w));
    }
    return DecodeCharacters(data);
}

unsigned char CAztecCodeDecoder::ComputeQuality(int corrected, int totalWords, int checkWords) {
    decodeQuality = SharedDecodeQuality(totalWords, checkWords, corrected);
    return decodeQuality;
}

bool CAztecCodeDecoder::DecodeCharacters(bdvector<unsigned char>& data) {
    data.count = 0;
    data.ReserveKeep(20);
    // DecodeFlag sets these members and BuildText reads them later, so they must be cleared before
    // a new stream is read.
    fnc1Position = 0;
    eciSeen = 0;
    eciError = 0;
    shiftPending = 0;
    uint32_t position = 0;
    int mode = AZTEC_MODE_UPPER;
    while (mode != AZTEC_MODE_END && position < bits.size) {
        switch (mode) {
            case AZTEC_MODE_UPPER: mode = DecodeUpper(data, position); break;
            case AZTEC_MODE_LOWER: mode = DecodeLower(data, position); break;
            case AZTEC_MODE_MIXED: mode = DecodeMixed(data, position); break;
            case AZTEC_MODE_PUNCT: mode = DecodePunct(data, position); break;
            case AZTEC_MODE_DIGIT: mode = DecodeDigit(data, position); break;
            default: return false;
        }
    }
    // A bad ECI digit under a punctuation shift returns AZTEC_MODE_ERROR only to the outer
    // DecodeMode, which ignores it. The loop then ends by way of eciError or the end of the bits,
    // and this test turns that into a failure.
    return !eciError;
}

int CAztecCodeDecoder::DecodeUpper(bdvector<unsigned char>& data, uint32_t& position) {
    return DecodeMode(AZTEC_MODE_UPPER, data, position);
}

int CAztecCodeDecoder::DecodeLower(bdvector<unsigned char>& data, uint32_t& position) {
    return DecodeMode(AZTEC_MODE_LOWER, data, position);
}

int CAztecCodeDecoder::DecodeMixed(bdvector<unsigned char>& data, uint32_t& position) {
    return DecodeMode(AZTEC_MODE_MIXED, data, position);
}

int CAztecCodeDecoder::DecodePunct(bdvector<unsigned char>& data, uint32_t& position) {
    return DecodeMode(AZTEC_MODE_PUNCT, data, position);
}

int CAztecCodeDecoder::DecodeDigit(bdvector<unsigned char>& data, uint32_t& position) {
    return DecodeMode(AZTEC_MODE_DIGIT, data, position);
}

// Reads codes of one mode until a latch, the end of a shift, a bad flag or the end of the bits,
// and returns the mode to go on in. The position is shared by reference, so a nested shift call
// moves it for the caller too.
int CAztecCodeDecoder::DecodeMode(int mode, bdvector<unsigned char>& data, uint32_t& position) {
    const uint32_t codeBits = static_cast<uint32_t>(AztecCodeBits(mode));
    // Where decoding goes on when a shifted code was itself a latch.
    const int afterShiftedLatch = mode == AZTEC_MODE_DIGIT ? AZTEC_MODE_DIGIT : AZTEC_MODE_UPPER;
    for (;;) {
        if (position + codeBits > bits.size || eciError) return AZTEC_MODE_END;
        const int16_t entry =
            AztecCharacterEntry(mode, bits.GetBits(static_cast<int>(position), static_cast<unsigned char>(codeBits)));
        position += codeBits;
        switch (entry) {
            case AZTEC_LL: return AZTEC_MODE_LOWER;
            case AZTEC_ML: return AZTEC_MODE_MIXED;
            case AZTEC_UL: return AZTEC_MODE_UPPER;
            case AZTEC_PL: return AZTEC_MODE_PUNCT;
            case AZTEC_DL: return AZTEC_MODE_DIGIT;
            case AZTEC_PS:
                shiftPending = 1;
                DecodePunct(data, position);
                break;
            case AZTEC_US:
                shiftPending = 1;
                DecodeUpper(data, position);
                break;
            case AZTEC_BS: DecodeBinaryShift(data, position); break;
            case AZTEC_FLG:
                if (!DecodeFlag(data, position)) return AZTEC_MODE_ERROR;
                break;
            default:
                // An entry above 0xFF holds two characters, high byte first: 0x0D0A adds 13 and
                // then 10. Only the low byte goes through the backslash doubling.
                if (entry > 0xFF) data.Add(static_cast<unsigned char>(entry >> 8));
                AddEscaped(data, static_cast<unsigned char>(entry & 0xFF));
                break;
        }
        // A mode entered through a shift ends after its one code; so does the shifting
        // mode when its shifted code was a latch (the flag is still set then).
        if (shiftPending) {
            shiftPending = 0;
            return afterShiftedLatch;
        }
    }
}

void CAztecCodeDecoder::DecodeBinaryShift(bdvector<unsigned char>& data, uint32_t& position) {
    const uint32_t start = position;
    if (start + 6 >= bits.size) return;
    uint32_t length = bits.GetBits(static_cast<int>(position), 5);
    position += 5;
    // Zero announces the long form. Lengths 1 to 31 fit in the five bits, while an 11-bit value of
    // 1 means 32 bytes and the largest, 2047, means 2078.
    if (length == 0) {
        if (start + 17 >= bits.size) return;
        length = bits.GetBits(static_cast<int>(position), 11) + 31;
        position += 11;
    }
    for (uint32_t i = 0; i < length && position + 8 <= bits.size; ++i) {
        AddEscaped(data, static_cast<unsigned char>(bits.GetBits(static_cast<int>(position), 8)));
        position += 8;
    }
}

// Returns false only for an ECI digit out of range. A flag cut short, or n = 7, adds nothing and
// returns true, so the text read so far is kept.
bool CAztecCodeDecoder::DecodeFlag(bdvector<unsigned char>& data, uint32_t& position) {
    if (position + 3 > bits.size) return true;
    const unsigned n = bits.GetBits(static_cast<int>(position), 3);
    position += 3;
    if (n == kFlgFnc1) {
        // FNC1 is a marker, not data, when nothing, one letter or two digits precede it: after "A"
        // or "12" it sets fnc1Position to 2, after "123" it adds a group separator.
        if (data.count == 0)
            fnc1Position = 1;
        else if (data.count == 1 && (IsUpperChar(static_cast<char>(data[0])) || IsLowerChar(static_cast<char>(data[0]))))
            fnc1Position = 2;
        else if (data.count == 2 && IsDigitChar(static_cast<char>(data[0])) && IsDigitChar(static_cast<char>(data[1])))
            fnc1Position = 2;
        else
            data.Add(kGroupSeparator);
        return true;
    }
    if (n > kFlgLastEci || position + 4 * n > bits.size) return true;
    eciSeen = 1;
    // Added directly, since AddEscaped would double it and make it read as data.
    data.Add(kBackslash);
    for (unsigned i = n; i < static_cast<unsigned>(kEciDigits); ++i) data.Add('0');
    for (unsigned i = 0; i < n; ++i) {
        const unsigned v = bits.GetBits(static_cast<int>(position), 4);
        position += 4;
        // Digit codes 2 to 11 stand for 0 to 9: n = 2 with codes 4 and 8 writes four padding
        // zeros, then 2 and 6, giving 000026.
        if (v < 2 || v > 11) {
            eciError = 1;
            return false;
        }
        data.Add(static_cast<unsigned char>('0' + v - 2));
    }
    return true;
}

// Relies on fnc1Position and eciSeen as the last DecodeCharacters left them, so it has to run
// after that call and on the same data. An ECI together with FNC1 in front gives the prefix ]z4;
// FNC1 in front alone gives ]z1.
void CAztecCodeDecoder::BuildText(bdstring& text, const bdvector<unsigned char>& data) const {
    text.count = 0;
    if (text.capacity < 10) text.Reserve(10);
    int modifier = -1;
    if (eciSeen)
        modifier = fnc1Position == 1 ? 4 : fnc1Position == 2 ? 5 : 3;
    else if (fnc1Position != 0)
        modifier = fnc1Position;
    else if (settings && settings->aztecAimPrefix)
        modifier = 0;
    if (modifier >= 0) {
        char digit[12];
        text.Append("]z");
        text.Append(IntToText(modifier, digit, '0', 1));
    }
    for (uint32_t i = 0; i < data.count; ++i) text.Add(static_cast<char>(data[i]));
}
