// The encodation schemes of the corrected data codewords (ASCII, C40, Text, X12, EDIFACT,
// Base 256) with FNC1, ECI, macros and padding, and the result text with its identifier.
#include "DataMatrixDecoder.h"
#include "Text.h"

// Control bytes written into the message.
enum : unsigned char { DM_GS = 0x1D, DM_RS = 0x1E, DM_EOT = 0x04, DM_BACKSLASH = 0x5C, DM_CR = 0x0D };

// ASCII codewords with a meaning of their own.
enum : int {
    // ASCII data codewords hold the character code plus one, so 1 to 128 stand for codes 0 to 127.
    DM_ASCII_LAST_DATA = 128,
    DM_PAD = 129,
    // A digit pair is one codeword, 130 plus its value: 130 is "00", 229 is "99".
    DM_DIGITS_FIRST = 130,
    DM_DIGITS_LAST = 229,
    DM_LATCH_C40 = 230,
    DM_LATCH_BASE256 = 231,
    DM_FNC1 = 232,
    DM_STRUCTURED_APPEND = 233,
    DM_READER_PROGRAMMING = 234,
    DM_UPPER_SHIFT = 235,
    DM_MACRO05 = 236,
    DM_MACRO06 = 237,
    DM_LATCH_X12 = 238,
    DM_LATCH_TEXT = 239,
    DM_LATCH_EDIFACT = 240,
    DM_ECI = 241,
    DM_UNLATCH = 254,           // C40, Text and X12
    DM_EDIFACT_UNLATCH = 31,    // the EDIFACT value
    DM_EDIFACT_UNLATCH_CODEWORD = 124,  // that value followed by two zero bits
};

// Values of a C40, Text or X12 triple.
enum : int { DM_TRIPLE_BASE = 40, DM_SHIFT2_FNC1 = 27, DM_SHIFT2_UPPER = 30 };

// The bytes of the macro 05 header; its sixth byte is '6' for macro 06.
static const unsigned char kMacroHeader[7] = {0x5B, 0x29, 0x3E, DM_RS, 0x30, 0x35, DM_GS};

// Runs the decoder of the current mode until the codewords are used up. Each decoder advances p
// past what it consumed and sets mode for the next turn, and a latch in ASCII is the way into
// every other mode. On false, message keeps whatever was decoded before the bad codeword.
bool CDataMatrixDecoder::DecodeData(const bdvector<unsigned char>& cw) {
    // All of this is carried from one decoder to the next and read later by BuildText, so it must
    // be cleared before each symbol.
    message.count = 0;
    message.Reserve(20);
    macroType = 0;
    fnc1Position = 0;
    eciSeen = 0;
    mode = DM_MODE_ASCII;
    int p = 0;
    while (p < int(cw.count)) {
        bool ok = false;
        switch (mode) {
            case DM_MODE_ASCII: ok = DecodeAscii(p, cw); break;
            case DM_MODE_C40: ok = DecodeC40Text(p, true, cw); break;
            case DM_MODE_TEXT: ok = DecodeC40Text(p, false, cw); break;
            case DM_MODE_X12: ok = DecodeX12(p, cw); break;
            case DM_MODE_EDIFACT: ok = DecodeEdifact(p, cw); break;
            case DM_MODE_BASE256: ok = DecodeBase256(p, cw); break;
            default: break;
        }
        if (!ok) return false;
    }
    // The trailer can be added only after the last data codeword, so macroType remembers it from
    // the first codeword until here.
    if (macroType) AppendMacroTrailer();
    return true;
}

// Stays in ASCII until a latch, a pad or the end. After a latch p already points at the first
// codeword of the new mode. It may be entered several times per symbol, so p is an index into the
// whole of cw.
bool CDataMatrixDecoder::DecodeAscii(int& p, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    bool upperShift = false;
    while (p < n) {
        const int position = p;
        const int c = cw[uint32_t(p++)];
        if (c == 0) return false;
        if (c <= DM_ASCII_LAST_DATA) {
            // Upper shift adds 128 to the next character: codeword 66 gives 65, 'A', and after an
            // upper shift 66 + 127 = 193.
            message.Add(static_cast<unsigned char>(upperShift ? c + 127 : c - 1));
            upperShift = false;
        } else if (c == DM_PAD) {
            // Everything after the first pad is filler. Moving p to the end also stops the loop in
            // DecodeData.
            p = n;
            return true;
        } else if (c <= DM_DIGITS_LAST) {
            const int digits = c - DM_DIGITS_FIRST;
            message.Add(static_cast<unsigned char>('0' + digits / 10));
            message.Add(static_cast<unsigned char>('0' + digits % 10));
        } else {
            switch (c) {
                case DM_LATCH_C40: mode = DM_MODE_C40; return true;
                case DM_LATCH_BASE256: mode = DM_MODE_BASE256; return true;
                case DM_LATCH_X12: mode = DM_MODE_X12; return true;
                case DM_LATCH_TEXT: mode = DM_MODE_TEXT; return true;
                case DM_LATCH_EDIFACT: mode = DM_MODE_EDIFACT; return true;
                case DM_FNC1:
                    // FNC1 as the first or second codeword of the symbol is recorded as 1 or 2 and
                    // goes into the identifier in BuildText, not into the text. Further on it is a
                    // field separator and becomes GS.
                    if (position <= 1)
                        fnc1Position = static_cast<unsigned char>(position + 1);
                    else
                        message.Add(DM_GS);
                    break;
                // Three codewords belonging to the structured append are skipped, clamped to n so
                // that p does not pass the end.
                case DM_STRUCTURED_APPEND: p = p + 3 < n ? p + 3 : n; break;
                case DM_READER_PROGRAMMING: break;
                case DM_UPPER_SHIFT: upperShift = true; break;
                case DM_MACRO05:
                case DM_MACRO06:
                    // A macro codeword is valid only as the very first codeword, since its header
                    // has to open the message.
                    if (position != 0) return false;
                    macroType = static_cast<unsigned char>(c == DM_MACRO05 ? 5 : 6);
                    AppendMacroHeader(macroType);
                    break;
                case DM_ECI:
                    if (!DecodeEci(p, cw)) return false;
                    break;
                default: return false;
            }
        }
    }
    return true;
}

// Unpacks codeword pairs into values up to the unlatch or the end, then interprets them in one go,
// because a shift in one triple can apply to a value in the next.
bool CDataMatrixDecoder::DecodeC40Text(int& p, bool c40, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    bdvector<unsigned char> values;
    values.Reserve(30);
    values.count = 0;
    while (p < n) {
        if (cw[uint32_t(p)] == DM_UNLATCH) {
            ++p;
            break;
        }
        // Breaking without moving p is fine for the loop in DecodeData, because mode becomes ASCII
        // below and that decoder consumes the codeword.
        if (p + 1 >= n) break;  // a last single codeword is read as ASCII
        // A pair holds 1600 * a + 40 * b + c + 1. Codewords 89 and 233 give 23017 - 1 = 23016,
        // which splits into 14, 15 and 16, "ABC" in C40.
        const int v = 256 * cw[uint32_t(p)] + cw[uint32_t(p + 1)] - 1;
        p += 2;
        if (values.count + 3 > values.capacity) values.ReserveKeep(values.capacity + 13);
        values.Add(static_cast<unsigned char>(v / 1600));
        values.Add(static_cast<unsigned char>((v / DM_TRIPLE_BASE) % DM_TRIPLE_BASE));
        values.Add(static_cast<unsigned char>(v % DM_TRIPLE_BASE));
    }
    if (!(c40 ? InterpretC40(values) : InterpretText(values))) return false;
    mode = DM_MODE_ASCII;
    return true;
}

// The C40 and Text value walk; the two sets differ in their basic letters and shift 3.
// Returns false for a value outside the current set.
static bool InterpretTriples(bdvector<unsigned char>& message, const bdvector<unsigned char>& values, bool text,
                             bool escape) {
    // 0 is the basic set, 1 to 3 the shift sets. A shift covers a single value, so it is reset on
    // every pass; one left over at the end of the values writes nothing.
    int shift = 0;
    bool upperShift = false;
    // Upper shift stays pending across set shifts and is used up by the next character written
    // here.
    auto write = [&](int ch) {
        if (upperShift) ch = (ch + 128) & 0xFF;
        upperShift = false;
        message.Add(static_cast<unsigned char>(ch));
    };
    for (uint32_t i = 0; i < values.count; ++i) {
        const int v = values[i];
        const int state = shift;
        shift = 0;
        if (state == 0) {
            if (v < 3) shift = v + 1;
            else if (v == 3) write(' ');
            else if (v <= 13) write('0' + v - 4);
            else if (v < DM_TRIPLE_BASE) write((text ? 'a' : 'A') + v - 14);
            else return false;
        } else if (state == 1) {
            // Shift 1 is the 32 control characters, written with their own codes.
            if (v > 31) return false;
            write(v);
        } else if (state == 2) {
            // The punctuation comes in three runs of codes: values 0 to 14 give 33 to 47, 15 to 21
            // give 58 to 64, and 22 to 26 give 91 to 95.
            int ch;
            if (v <= 14) ch = 33 + v;
            else if (v <= 21) ch = 58 + v - 15;
            else if (v <= 26) ch = 91 + v - 22;
            else if (v == DM_SHIFT2_FNC1) {
                message.Add(DM_GS);
                continue;
            } else if (v == DM_SHIFT2_UPPER) {
                upperShift = true;
                continue;
            } else {
                return false;
            }
            // In escape mode a data backslash is doubled, as a single one introduces an ECI number
            // in AppendEci. With upper shift pending the byte will be 220, not a backslash, so it
            // is left alone.
            if (ch == DM_BACKSLASH && escape && !upperShift) message.Add(DM_BACKSLASH);
            write(ch);
        } else {
            // Shift 3 holds 32 values; a triple can carry up to 40.
            if (v > 31) return false;
            // C40 maps shift 3 straight to codes 96 to 127. Text has lower case in its basic set,
            // so values 1 to 26 are capitals here, and 27 to 31 continue at 123.
            if (!text || v == 0) write(96 + v);
            else if (v <= 26) write('A' + v - 1);
            else write(123 + v - 27);
        }
    }
    return true;
}

bool CDataMatrixDecoder::InterpretC40(const bdvector<unsigned char>& values) {
    return InterpretTriples(message, values, false, settings && settings->dataMatrixEscape);
}

bool CDataMatrixDecoder::InterpretText(const bdvector<unsigned char>& values) {
    return InterpretTriples(message, values, true, settings && settings->dataMatrixEscape);
}

// X12 uses the same pair packing as C40 but has no shifts, so each value can be appended as soon
// as it is unpacked.
bool CDataMatrixDecoder::DecodeX12(int& p, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    for (;;) {
        // An unlatch is consumed, while a single last codeword is left in place for the ASCII
        // decoder.
        if (p >= n || cw[uint32_t(p)] == DM_UNLATCH || p + 1 >= n) {
            if (p < n && cw[uint32_t(p)] == DM_UNLATCH) ++p;
            mode = DM_MODE_ASCII;
            return true;
        }
        const int v = 256 * cw[uint32_t(p)] + cw[uint32_t(p + 1)] - 1;
        p += 2;
        // The short-circuit keeps the three characters in order and stops at the first value
        // outside the set.
        if (!AppendX12Value(v / 1600) || !AppendX12Value((v / DM_TRIPLE_BASE) % DM_TRIPLE_BASE) ||
            !AppendX12Value(v % DM_TRIPLE_BASE))
            return false;
    }
}

bool CDataMatrixDecoder::AppendX12Value(int value) {
    int ch;
    if (value == 0) ch = DM_CR;
    else if (value == 1) ch = '*';
    else if (value == 2) ch = '>';
    else if (value == 3) ch = ' ';
    else if (value <= 13) ch = '0' + value - 4;
    else if (value < DM_TRIPLE_BASE) ch = 'A' + value - 14;
    else return false;
    message.Add(static_cast<unsigned char>(ch));
    return true;
}

// Four 6-bit values are packed in three codewords. Bits are collected for a whole triple and then
// flushed. Every exit leads back to ASCII, so mode is set once at the start.
bool CDataMatrixDecoder::DecodeEdifact(int& p, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    mode = DM_MODE_ASCII;
    CBitArray bits;
    bits.Reserve(24);
    for (;;) {
        if (p >= n) {
            if (bits.size) FlushEdifact(bits);
            return true;
        }
        // At a triple boundary the last one or two codewords are ASCII: the encoder
        // returns there without an unlatch.
        if (bits.size == 0 && n - p <= 2) return true;
        const unsigned char c = cw[uint32_t(p++)];
        // An unlatch as the first value of a triple takes up this one codeword, and ASCII resumes
        // at the next.
        if (c == DM_EDIFACT_UNLATCH_CODEWORD && bits.size == 0) return true;
        bits.AppendBits(c, 8);
        // The second value is complete after two codewords. If it is the unlatch, the third
        // codeword already belongs to ASCII and must not be read here.
        if (bits.size == 16 && bits.GetBits(6, 6) == DM_EDIFACT_UNLATCH) {
            FlushEdifact(bits);
            return true;
        }
        if (bits.size == 24) {
            if (FlushEdifact(bits)) return true;
            bits.Clear();
        }
    }
}

// Appends the complete 6-bit values in bits and returns true on reaching an unlatch; whatever
// follows it in the triple is dropped.
bool CDataMatrixDecoder::FlushEdifact(CBitArray& bits) {
    const bool escape = settings && settings->dataMatrixEscape;
    for (uint32_t start = 0; start + 6 <= bits.size; start += 6) {
        int v = int(bits.GetBits(int(start), 6));
        if (v == DM_EDIFACT_UNLATCH) return true;
        // Values below 32 are codes 64 to 95 without their top bit, so 1 becomes 65, 'A'; values
        // from 32 up are already the character code, as 48 is '0'.
        if (v < 32) v += 0x40;
        if (v == DM_BACKSLASH && escape) message.Add(DM_BACKSLASH);
        message.Add(static_cast<unsigned char>(v));
    }
    return false;
}

// A Base 256 codeword at position k (from 1) with the 255-state randomising removed.
static int Unrandomise255(int codeword, int k) {
    // The offset depends on the position. At k = 2 it is 298 % 255 + 1 = 44, so codeword 50 gives
    // 6, and codeword 10 gives -34, which wraps to 222.
    const int v = codeword - ((149 * k) % 255 + 1);
    return v < 0 ? v + 256 : v;
}

// Needs p < n on entry, which the loop in DecodeData guarantees. The length codewords are
// randomised like the data, and positions count from the start of the symbol, hence p + 1.
bool CDataMatrixDecoder::DecodeBase256(int& p, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    const bool escape = settings && settings->dataMatrixEscape;
    const int d1 = Unrandomise255(cw[uint32_t(p)], p + 1);
    ++p;
    int length;
    // Length 0 means that the data runs to the end of the symbol.
    if (d1 == 0) {
        length = n - p;
    } else if (d1 <= 249) {
        length = d1;
    } else {
        if (p >= n) return false;
        const int d2 = Unrandomise255(cw[uint32_t(p)], p + 1);
        ++p;
        // Long lengths take two codewords: 250 and 50 give 1 * 250 + 50 = 300.
        length = (d1 - 249) * 250 + d2;
    }
    // A length reaching past the last codeword is cut off there rather than rejected.
    for (int i = 0; i < length && p < n; ++i, ++p) {
        const int v = Unrandomise255(cw[uint32_t(p)], p + 1);
        if (v == DM_BACKSLASH && escape) message.Add(DM_BACKSLASH);
        message.Add(static_cast<unsigned char>(v));
    }
    mode = DM_MODE_ASCII;
    return true;
}

// The first codeword selects a one, two or three codeword number. The ranges join up: 127 gives
// 126, the pair 128, 1 gives 127, and the triple 192, 1, 1 gives 16383. p moves only once the
// needed codewords are known to be present.
bool CDataMatrixDecoder::DecodeEci(int& p, const bdvector<unsigned char>& cw) {
    const int n = int(cw.count);
    if (p >= n) return false;
    const int c1 = cw[uint32_t(p)];
    int number;
    if (c1 == 0) {
        return false;
    } else if (c1 <= 127) {
        number = c1 - 1;
        p += 1;
    } else if (c1 <= 191) {
        if (p + 1 >= n) return false;
        number = 254 * c1 + cw[uint32_t(p + 1)] - 32386;
        p += 2;
    } else if (c1 <= 207) {
        if (p + 2 >= n) return false;
        number = 64516 * c1 + 254 * cw[uint32_t(p + 1)] + cw[uint32_t(p + 2)] - 12370944;
        p += 3;
    } else {
        return false;
    }
    AppendEci(number);
    eciSeen = 1;
    return true;
}

// Writes the number as a backslash and six digits, so ECI 26 becomes \000026, whether or not
// escape mode is set.
void CDataMatrixDecoder::AppendEci(int number) {
    char digits[12];
    IntToText(number, digits, '0', 6);
    message.Add(DM_BACKSLASH);
    for (int i = 0; i < 6; ++i) message.Add(static_cast<unsigned char>(digits[i]));
}

void CDataMatrixDecoder::AppendMacroHeader(int type) {
    for (int i = 0; i < 7; ++i) message.Add(i == 5 ? static_cast<unsigned char>('0' + type) : kMacroHeader[i]);
}

void CDataMatrixDecoder::AppendMacroTrailer() {
    message.Add(DM_RS);
    message.Add(DM_EOT);
}

// Reads the state left by DecodeData, so it has to run after it. An ECI or a leading FNC1 brings
// an identifier regardless of the settings; a plain symbol gets "]d1" only on request.
void CDataMatrixDecoder::BuildText(bdstring& text) const {
    text.Assign("", 0);
    text.Reserve(10);
    const char* id = nullptr;
    if (eciSeen)
        id = fnc1Position == 1 ? "]d5" : fnc1Position == 2 ? "]d6" : "]d4";
    else if (fnc1Position == 1)
        id = "]d2";
    else if (fnc1Position == 2)
        id = "]d3";
    else if (settings && (settings->dataMatrixEscape || settings->dataMatrixAimPrefix))
        id = "]d1";
    if (id) text.Append(id);
    // Bytes are added one by one by count, since the message may contain zero bytes.
    for (uint32_t i = 0; i < message.count; ++i) text.Add(static_cast<char>(message[i]));
}
