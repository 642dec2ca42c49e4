// GS1 DataBar Expanded bit stream: the encodation methods and the general-purpose field.
#include "DataBarExpanded.h"

namespace {

// ASCII group separator, written for the function character that ends a field of variable length.
const unsigned char kGS = 29;

void AppendString(bdvector<unsigned char>& out, const char* s) {
    while (*s) out.Add(static_cast<unsigned char>(*s++));
}

// The n lowest decimal digits of value.
void AppendDigits(bdvector<unsigned char>& out, uint32_t value, int n) {
    // Room for 12 digits, so n must not exceed 12. Filling from the right keeps leading zeros: 123
    // with n = 6 gives 000123.
    char buf[12];
    for (int k = n - 1; k >= 0; --k) {
        buf[k] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (int k = 0; k < n; ++k) out.Add(static_cast<unsigned char>(buf[k]));
}

}  // namespace

// The first bit must give the parity of charCount and the second whether it exceeds 14: 15
// characters need 1 and 1, 8 characters need 0 and 0. A mismatch means that the bits do not belong
// to a symbol of this length.
bool CDecodeDataBarExp::CheckVariableLength(uint32_t at) const {
    return static_cast<int32_t>(ReadBits(at, 1)) == charCount % 2 &&
           static_cast<int32_t>(ReadBits(at + 1, 1)) == (charCount > 14 ? 1 : 0);
}

// The indicator is the first digit and four 10-bit groups give three digits each, so 407 becomes
// 4, 0, 7. Ten bits reach 1023, hence the test against 999. Digits are collected first, so a
// refused group leaves out unchanged.
bool CDecodeDataBarExp::AppendGtin(bdvector<unsigned char>& out, int indicator, uint32_t start) const {
    unsigned char digits[13];
    digits[0] = static_cast<unsigned char>(indicator);
    for (int g = 0; g < 4; ++g) {
        const uint32_t v = ReadBits(start + 10 * g, 10);
        if (v > 999) return false;
        digits[1 + 3 * g] = static_cast<unsigned char>(v / 100);
        digits[2 + 3 * g] = static_cast<unsigned char>(v / 10 % 10);
        digits[3 + 3 * g] = static_cast<unsigned char>(v % 10);
    }
    AppendString(out, "01");
    for (int k = 0; k < 13; ++k) out.Add(static_cast<unsigned char>('0' + digits[k]));
    out.Add(static_cast<unsigned char>('0' + ComputeMod10(digits, 13)));
    return true;
}

// Starts in numeric mode and switches mode on codes in the stream. Running out of bits for a
// further code ends the field normally; only a code without a meaning returns false, and out may
// then hold part of the text.
bool CDecodeDataBarExp::DecodeGeneralPurpose(bdvector<unsigned char>& out, uint32_t pos) const {
    enum { NUMERIC, ALPHA, ISO646 } mode = NUMERIC;
    const uint32_t total = bits.size;
    while (pos < total) {
        const uint32_t rem = total - pos;
        if (mode == NUMERIC) {
            // Four zero bits cannot begin a digit pair, because pair values start at 8 and so have
            // a 1 among their first four bits. That makes this test unambiguous as long as it
            // comes first.
            if (rem > 4 && ReadBits(pos, 4) == 0) {
                mode = ALPHA;
                pos += 4;
            } else if (rem >= 7) {
                const uint32_t v = ReadBits(pos, 7);
                if (v < 8) return false;
                // Two base 11 digits, where 10 stands for the separator: 48 gives 3 and 7, 73
                // gives 5 and a separator.
                const uint32_t d[2] = {(v - 8) / 11, (v - 8) % 11};
                for (uint32_t x : d) out.Add(x == 10 ? kGS : static_cast<unsigned char>('0' + x));
                pos += 7;
            } else if (rem >= 4) {
                // A last single digit is sent in four bits, value + 1; 0 sends nothing.
                const uint32_t v = ReadBits(pos, 4);
                if (v > 10) return false;
                if (v != 0) out.Add(static_cast<unsigned char>('0' + v - 1));
                break;
            } else {
                break;
            }
        } else {
            // Shared by both text modes. It has to come before the 5-bit codes, whose values from
            // 4 up never begin with three zero bits.
            if (rem >= 3 && ReadBits(pos, 3) == 0) {
                mode = NUMERIC;
                pos += 3;
                continue;
            }
            if (rem < 5) break;
            const uint32_t v5 = ReadBits(pos, 5);
            if (mode == ALPHA) {
                // A leading 1 marks a 6-bit code, so v is at least 32 and only 63 has no
                // character.
                if (v5 >= 16) {
                    if (rem < 6) break;
                    const uint32_t v = ReadBits(pos, 6);
                    if (v >= 32 && v <= 57)
                        out.Add(static_cast<unsigned char>('A' + v - 32));
                    else if (v == 58)
                        out.Add('*');
                    else if (v >= 59 && v <= 62)
                        out.Add(static_cast<unsigned char>(",-./"[v - 59]));
                    else
                        return false;
                    pos += 6;
                } else if (v5 >= 5 && v5 <= 14) {
                    out.Add(static_cast<unsigned char>('0' + v5 - 5));
                    pos += 5;
                } else if (v5 == 15) {
                    out.Add(kGS);
                    mode = NUMERIC;
                    pos += 5;
                } else if (v5 == 4) {
                    // The same code 4 switches back from ISO646, so a run of it as padding only
                    // toggles the two modes and writes nothing.
                    mode = ISO646;
                    pos += 5;
                } else {
                    return false;
                }
            } else {
                if (v5 == 4) {
                    mode = ALPHA;
                    pos += 5;
                } else if (v5 >= 5 && v5 <= 14) {
                    out.Add(static_cast<unsigned char>('0' + v5 - 5));
                    pos += 5;
                } else if (v5 == 15) {
                    out.Add(kGS);
                    mode = NUMERIC;
                    // Both text modes return to numeric after a separator, so the next field
                    // starts with digit pairs.
                    pos += 5;
                } else if (v5 >= 16 && v5 <= 28) {
                    // These prefixes give 7-bit values from 64 to 115, which the two letter ranges
                    // cover completely.
                    if (rem < 7) break;
                    const uint32_t v = ReadBits(pos, 7);
                    if (v >= 64 && v <= 89)
                        out.Add(static_cast<unsigned char>('A' + v - 64));
                    else if (v >= 90 && v <= 115)
                        out.Add(static_cast<unsigned char>('a' + v - 90));
                    pos += 7;
                } else if (v5 >= 29) {
                    // Prefixes 29 to 31 give 232 to 255; the values 253 to 255 have no character
                    // and are refused.
                    if (rem < 8) break;
                    const uint32_t v = ReadBits(pos, 8);
                    if (v == 232)
                        out.Add('!');
                    else if (v == 233)
                        out.Add('"');
                    else if (v >= 234 && v <= 244)
                        out.Add(static_cast<unsigned char>('%' + v - 234));
                    else if (v >= 245 && v <= 250)
                        out.Add(static_cast<unsigned char>(':' + v - 245));
                    else if (v == 251)
                        out.Add('_');
                    else if (v == 252)
                        out.Add(' ');
                    else
                        return false;
                    pos += 8;
                } else {
                    return false;
                }
            }
        }
    }
    return true;
}

// Bit 1 is the method, bits 2 and 3 the length check, 4 to 7 the indicator digit, 8 to 47 the
// digit groups, and any bits from 48 on are the general field.
bool CDecodeDataBarExp::DecodeMethod1(bdvector<unsigned char>& out) {
    if (bits.size < 48 || !CheckVariableLength(2)) return false;
    const uint32_t indicator = ReadBits(4, 4);
    if (indicator > 9) return false;
    if (!AppendGtin(out, static_cast<int>(indicator), 8)) return false;
    return bits.size > 48 ? DecodeGeneralPurpose(out, 48) : true;
}

// No GTIN here: the general field starts right after the length bits 3 and 4.
bool CDecodeDataBarExp::DecodeMethod00(bdvector<unsigned char>& out) {
    if (bits.size <= 10 || !CheckVariableLength(3)) return false;
    return DecodeGeneralPurpose(out, 5);
}

// Fixed layout of 60 bits: the groups from bit 5 with indicator 9, then a 15-bit weight. 1750 is
// written as 3103001750.
bool CDecodeDataBarExp::DecodeMethod0100(bdvector<unsigned char>& out) {
    if (bits.size < 60 || !AppendGtin(out, 9, 5)) return false;
    AppendString(out, "3103");
    AppendDigits(out, ReadBits(45, 15), 6);
    return true;
}

bool CDecodeDataBarExp::DecodeMethod0101(bdvector<unsigned char>& out) {
    if (bits.size < 60 || !AppendGtin(out, 9, 5)) return false;
    const uint32_t weight = ReadBits(45, 15);
    // The one field covers two scales: up to 9999 the value goes out under 3202, while above that
    // 10000 is taken off, so 10500 becomes 3203000500.
    if (weight > 9999) {
        AppendString(out, "3203");
        AppendDigits(out, weight - 10000, 6);
    } else {
        AppendString(out, "3202");
        AppendDigits(out, weight, 6);
    }
    return true;
}

// Bits 48 and 49 supply the fourth digit of the identifier, 3920 to 3923, and the amount follows
// in the general field.
bool CDecodeDataBarExp::DecodeMethod01100(bdvector<unsigned char>& out) {
    if (bits.size <= 56 || !CheckVariableLength(6) || !AppendGtin(out, 9, 8)) return false;
    AppendString(out, "392");
    AppendDigits(out, ReadBits(48, 2), 1);
    return DecodeGeneralPurpose(out, 50);
}

bool CDecodeDataBarExp::DecodeMethod01101(bdvector<unsigned char>& out) {
    if (bits.size <= 66 || !CheckVariableLength(6) || !AppendGtin(out, 9, 8)) return false;
    AppendString(out, "393");
    AppendDigits(out, ReadBits(48, 2), 1);
    // The three-digit currency code moves the general field to bit 60, against 50 in
    // DecodeMethod01100.
    const uint32_t currency = ReadBits(50, 10);
    if (currency > 999) return false;
    AppendDigits(out, currency, 3);
    return DecodeGeneralPurpose(out, 60);
}

// method is the 7-bit code 56 to 63. Its lowest bit chooses between 31 and 32, and the upper ones
// choose the date identifier. The date ends at bit 83, so 84 bits are needed.
bool CDecodeDataBarExp::DecodeMethod0111(bdvector<unsigned char>& out, int method) {
    if (bits.size <= 83 || !AppendGtin(out, 9, 8)) return false;
    const uint32_t weight = ReadBits(48, 20);
    if (weight > 999999) return false;
    AppendString(out, method % 2 == 0 ? "31" : "32");
    out.Add('0');
    // The leading digit of the six completes the identifier, and the other five become a six-digit
    // weight: 201750 with an even method gives 3102001750.
    AppendDigits(out, weight / 100000, 1);
    out.Add('0');
    AppendDigits(out, weight % 100000, 5);
    const uint32_t date = ReadBits(68, 16);
    if (date > 38400) return false;
    // 38400 is 100 x 384, one past the last year, and means that no date is present.
    if (date != 38400) {
        out.Add('1');
        out.Add(static_cast<unsigned char>("1357"[(method - 56) / 2]));
        // The date is year x 384 + (month - 1) x 32 + day: 4677 gives 12, 03 and 05.
        AppendDigits(out, date / 384, 2);
        AppendDigits(out, (date % 384) / 32 + 1, 2);
        AppendDigits(out, date % 32, 2);
    }
    return true;
}

// The method codes are prefixes of different lengths, so they are tested from the shortest up: 1,
// 00, then four, five and seven bits. Bit 0 is the linkage flag and belongs to no method.
bool CDecodeDataBarExp::DecodeBits(bdvector<unsigned char>& out) {
    out.count = 0;
    if (bits.size < 2) return false;
    linkageFlag = static_cast<unsigned char>(ReadBits(0, 1));
    bool ok;
    if (ReadBits(1, 1) == 1) {
        ok = DecodeMethod1(out);
    } else if (ReadBits(1, 2) == 0) {
        ok = DecodeMethod00(out);
    } else {
        const uint32_t m4 = ReadBits(1, 4);
        if (m4 == 4) {
            ok = DecodeMethod0100(out);
        } else if (m4 == 5) {
            ok = DecodeMethod0101(out);
        } else {
            const uint32_t m5 = ReadBits(1, 5);
            if (m5 == 12)
                ok = DecodeMethod01100(out);
            else if (m5 == 13)
                ok = DecodeMethod01101(out);
            else if (m4 == 7)
                ok = DecodeMethod0111(out, static_cast<int>(ReadBits(1, 7)));
            else
                ok = false;
        }
    }
    // The methods append as they go, so a failure has to clear what they already wrote.
    if (!ok) {
        out.count = 0;
        return false;
    }
    // A separator at the very end closes no further field; it can be the filler of a last digit
    // pair such as 5 and separator.
    if (out.count > 0 && out[out.count - 1] == kGS) --out.count;
    return true;
}
