// QR Code data segments: mode indicators, numeric, alphanumeric, byte and Kanji data,
// ECI designators, FNC1 and structured append, and the result text with its identifier.
#include <cstdio>

#include "QRCodeDecoder.h"
#include "QRTables.h"
#include "Text.h"

namespace {

// Character count widths in bits: rows numeric, alphanumeric, byte, Kanji; columns
// versions 1-9, 10-26, 27-40, M1, M2, M3, M4 (0: the mode does not exist there).
const unsigned char COUNT_BITS[4][7] = {
    {10, 12, 14, 3, 4, 5, 6},
    {9, 11, 13, 0, 3, 4, 5},
    {8, 16, 16, 0, 0, 4, 5},
    {8, 10, 12, 0, 0, 3, 4},
};

// Segment kind of each 4-bit mode indicator; -1 is invalid.
const signed char MODE_KINDS[16] = {
    QRSEG_TERMINATOR, QRSEG_NUMERIC, QRSEG_ALPHANUMERIC, QRSEG_STRUCTURED_APPEND,
    QRSEG_BYTE, QRSEG_FNC1_FIRST, -1, QRSEG_ECI,
    QRSEG_KANJI, QRSEG_FNC1_SECOND, -1, -1,
    -1, -1, -1, -1,
};

// The 45 characters of the alphanumeric mode.
const char ALPHANUMERIC_CHARS[46] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// ASCII 29, which ApplyFnc1 writes for a single % in alphanumeric text.
const unsigned char GS = 29;

}  // namespace

uint32_t CQRCodeDecoder::DataBitCount() const { return dataBits.size; }

// Gives 0 for a kind without a count field and for a mode the version lacks; ReadCount refuses
// that width, so the segment fails. Byte data in version 42, which stands for M2, reads row 2,
// column 4 and gets 0.
int CQRCodeDecoder::CharacterCountBits(int kind) const {
    int row;
    switch (kind) {
        case QRSEG_NUMERIC: row = 0; break;
        case QRSEG_ALPHANUMERIC: row = 1; break;
        case QRSEG_BYTE: row = 2; break;
        case QRSEG_KANJI: row = 3; break;
        default: return 0;
    }
    int column;
    if (version >= 1 && version <= 9) column = 0;
    else if (version >= 10 && version <= 26) column = 1;
    else if (version >= 27 && version <= QR_MAX_VERSION) column = 2;
    else if (IsMicroQrVersion(version)) column = 3 + MicroQrIndex(version);
    else return 0;
    return COUNT_BITS[row][column];
}

// Eleven bits can hold 2047, whose quotient by 45 is 45, one past the last character. The range
// check keeps such values out of the table and gives 0.
unsigned char CQRCodeDecoder::AlphanumericChar(unsigned value) {
    return value < 45 ? static_cast<unsigned char>(ALPHANUMERIC_CHARS[value]) : 0;
}

bool CQRCodeDecoder::ReadMode(int& kind, uint32_t position) const {
    // kind is written only on success, so the caller's value survives a false return.
    if (position + 4 > DataBitCount()) return false;
    const int k = MODE_KINDS[dataBits.GetBits(static_cast<int>(position), 4) & 15u];
    if (k < 0) return false;
    kind = k;
    return true;
}

namespace {

// Reads the character count of a segment at p, which must leave at least one bit
// after it, and checks that the segment's data of `need` bits fits in the rest.
// Returns false when either runs past the end of the stream.
template <typename NeedFn>
bool ReadCount(const CBitArray& bits, uint32_t total, uint32_t& p, int width, unsigned& count, NeedFn need) {
    if (width <= 0) return false;
    if (p + static_cast<uint32_t>(width) >= total) return false;
    count = bits.GetBits(static_cast<int>(p), static_cast<unsigned char>(width));
    p += static_cast<uint32_t>(width);
    // The check above leaves p below total, so the subtraction cannot wrap, and 64 bits hold the
    // need of any count. Once this passes, the decoders read their data without further bounds
    // checks.
    const uint64_t needed = need(count);
    return needed <= static_cast<uint64_t>(total - p);
}

}  // namespace

bool CQRCodeDecoder::DecodeNumeric(uint32_t& p) {
    unsigned n = 0;
    // Three digits take 10 bits, one left over takes 4 and two take 7: 8 digits need 2 * 10 + 7 =
    // 27 bits.
    auto need = [](unsigned c) -> uint64_t { return (c / 3) * 10ull + (c % 3 == 1 ? 4 : c % 3 == 2 ? 7 : 0); };
    if (!ReadCount(dataBits, DataBitCount(), p, CharacterCountBits(QRSEG_NUMERIC), n, need)) return false;
    char text[12];
    for (unsigned g = 0; g < n / 3; ++g) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 10);
        p += 10;
        // Leading zeros belong to the data, so a group of value 7 must come out as 007.
        IntToText(static_cast<int>(v), text, '0', 3);
        for (int i = 0; i < 3; ++i) message.Add(static_cast<unsigned char>(text[i]));
    }
    if (n % 3 == 1) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 4);
        p += 4;
        message.Add(static_cast<unsigned char>('0' + v));
    } else if (n % 3 == 2) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 7);
        p += 7;
        message.Add(static_cast<unsigned char>('0' + v / 10));
        message.Add(static_cast<unsigned char>('0' + v % 10));
    }
    return true;
}

bool CQRCodeDecoder::DecodeAlphanumeric(uint32_t& p) {
    unsigned n = 0;
    // A pair takes 11 bits and a last single character 6: 5 characters need 2 * 11 + 6 = 28 bits.
    auto need = [](unsigned c) -> uint64_t { return (c / 2) * 11ull + (c % 2 ? 6 : 0); };
    if (!ReadCount(dataBits, DataBitCount(), p, CharacterCountBits(QRSEG_ALPHANUMERIC), n, need)) return false;
    QRSPAN span;
    span.start = message.count;
    for (unsigned g = 0; g < n / 2; ++g) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 11);
        p += 11;
        // A pair is stored as first * 45 + second: 462 gives 10 and 12, the characters A and C.
        message.Add(AlphanumericChar(v / 45));
        message.Add(AlphanumericChar(v % 45));
    }
    if (n % 2) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 6);
        p += 6;
        message.Add(AlphanumericChar(v));
    }
    // The span holds positions in message, with the end exclusive. It is recorded whether or not
    // FNC1 has been seen; ApplyFnc1 decides later whether to use it.
    span.end = message.count;
    alphanumericSpans.Add(span);
    return true;
}

bool CQRCodeDecoder::DecodeByte(uint32_t& p) {
    unsigned n = 0;
    auto need = [](unsigned c) -> uint64_t { return c * 8ull; };
    if (!ReadCount(dataBits, DataBitCount(), p, CharacterCountBits(QRSEG_BYTE), n, need)) return false;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(dataBits.GetBits(static_cast<int>(p), 8));
        p += 8;
        message.Add(b);
        if (eciSeen && b == '\\') message.Add(b);  // a backslash is doubled beside ECI escapes
    }
    return true;
}

bool CQRCodeDecoder::DecodeKanji(uint32_t& p) {
    unsigned n = 0;
    auto need = [](unsigned c) -> uint64_t { return c * 13ull; };
    if (!ReadCount(dataBits, DataBitCount(), p, CharacterCountBits(QRSEG_KANJI), n, need)) return false;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned v = dataBits.GetBits(static_cast<int>(p), 13);
        p += 13;
        // Undoes the packing of a Shift JIS pair into 13 bits. Value 3487 splits into 18 and 31,
        // so w is 18 * 256 + 31 = 0x121F, and adding 0x8140 gives the bytes 0x93 and 0x5F.
        const unsigned h = v % 192;
        unsigned w = (v / 192) * 256 + h;
        // 7868 is 0x9FFC - 0x8140, the last offset of the lower Shift JIS range; larger offsets
        // belong to the upper range and take the other base. Value 6826 gives w = 0x236A and the
        // code 0xE4AA.
        w += w > 7868 ? 0xC140 : 0x8140;
        message.Add(static_cast<unsigned char>((w >> 8) & 0xFF));
        message.Add(static_cast<unsigned char>(w & 0xFF));
    }
    return true;
}

// The leading bits of the first byte give the length: 0 for one byte, 10 for two, 110 for three.
// The value is read together with those bits, which the mask then removes: 0x8102 gives 258. At
// least one bit must follow the designator.
bool CQRCodeDecoder::DecodeEci(uint32_t& p) {
    const uint32_t total = DataBitCount();
    if (p + 8 >= total) return false;
    unsigned value;
    const unsigned first = dataBits.GetBits(static_cast<int>(p), 8);
    if (!(first & 0x80)) {
        value = first & 0x7F;
        p += 8;
    } else if ((first & 0xC0) == 0x80) {
        if (p + 16 >= total) return false;
        value = dataBits.GetBits(static_cast<int>(p), 16) & 0x3FFF;
        p += 16;
    } else if ((first & 0xE0) == 0xC0) {
        if (p + 24 >= total) return false;
        value = dataBits.GetBits(static_cast<int>(p), 24) & 0x1FFFFF;
        p += 24;
    } else {
        return false;
    }
    // Three bytes leave 21 bits, enough for 2097151, but the escape in the text has six digits.
    if (value > 999999) return false;
    // From here on DecodeByte doubles backslashes, and AddSymbologyId chooses among the ECI
    // identifiers.
    eciSeen = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%06d ", static_cast<int>(value));
    message.Add('\\');
    // Only the digits are copied, not the space after them: designator 26 becomes \000026.
    for (int i = 0; i < 6; ++i) message.Add(static_cast<unsigned char>(text[i]));
    return true;
}

// Reads segments until a terminator or until four or fewer bits are left, with p moved past each
// one by its decoder. The state of an earlier symbol is cleared first. On false, message can hold
// the text decoded before the failure, without the FNC1 step.
bool CQRCodeDecoder::DecodeSegments() {
    message.count = 0;
    if (message.capacity < 20) message.Reserve(20);
    alphanumericSpans.count = 0;
    fnc1Mode = 0;
    eciSeen = 0;
    const uint32_t total = DataBitCount();
    uint32_t p = 0;
    while (p + 4 < total) {
        int kind = QRSEG_TERMINATOR;
        if (!ReadMode(kind, p)) return false;
        p += 4;
        bool ok = true;
        switch (kind) {
            case QRSEG_TERMINATOR: ApplyFnc1(); return true;
            case QRSEG_NUMERIC: ok = DecodeNumeric(p); break;
            case QRSEG_ALPHANUMERIC: ok = DecodeAlphanumeric(p); break;
            case QRSEG_BYTE: ok = DecodeByte(p); break;
            case QRSEG_KANJI: ok = DecodeKanji(p); break;
            case QRSEG_ECI: ok = DecodeEci(p); break;
            case QRSEG_STRUCTURED_APPEND: p += 16; break;  // position, total, parity: not passed on
            case QRSEG_FNC1_FIRST: fnc1Mode = 1; break;
            case QRSEG_FNC1_SECOND:
                fnc1Mode = 2;
                p += 8;  // application indicator: not passed on
                break;
            default: return false;
        }
        if (!ok) return false;
    }
    ApplyFnc1();
    return true;
}

// Shortens message in place: each step writes one byte and reads one or two, so w never passes i.
// The spans hold positions from before the shortening, so this must run just once per decode.
// A%%B%C becomes A%B, GS, C.
void CQRCodeDecoder::ApplyFnc1() {
    if (!fnc1Mode) return;
    // Only characters of alphanumeric segments carry the "%" convention; byte data
    // keeps its percent signs.
    uint32_t w = 0;
    uint32_t i = 0;
    for (uint32_t s = 0; s < alphanumericSpans.count; ++s) {
        const uint32_t start = alphanumericSpans[s].start;
        const uint32_t end = alphanumericSpans[s].end;
        while (i < start) message[w++] = message[i++];
        while (i < end) {
            const unsigned char c = message[i];
            // A pair counts only within one span; a % that ends one span is not joined to a % that
            // starts the next.
            if (c == '%' && i + 1 < end && message[i + 1] == '%') {
                message[w++] = '%';
                i += 2;
            } else {
                message[w++] = c == '%' ? GS : c;
                ++i;
            }
        }
    }
    while (i < message.count) message[w++] = message[i++];
    message.count = w;
}

void CQRCodeDecoder::AddSymbologyId(bdstring& text) const {
    text.count = 0;
    if (text.capacity < 10) text.Reserve(10);
    const char* id = nullptr;
    // ECI comes first because it changes the identifier of both FNC1 modes. Only ]Q1 depends on
    // the setting; the others are added regardless.
    if (eciSeen) id = fnc1Mode == 1 ? "]Q4" : fnc1Mode == 2 ? "]Q6" : "]Q2";
    else if (fnc1Mode == 1) id = "]Q3";
    else if (fnc1Mode == 2) id = "]Q5";
    else if (settings && settings->qrAimPrefix) id = "]Q1";
    if (id) text.Append(id);
    // Copying by count lets a zero byte in the data through without ending the text.
    for (uint32_t i = 0; i < message.count; ++i) text.Add(static_cast<char>(message[i]));
}
