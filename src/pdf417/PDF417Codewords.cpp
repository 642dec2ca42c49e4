// Error correction of a symbol's codeword list and the decoding of its codeword stream:
// erasures, the GF(929) correction, the length descriptor and the quality figure, then the
// compaction modes (text, byte, numeric) and the MicroPDF417 first-codeword functions.
#include "PDF417Decoder.h"

#include "Text.h"

namespace {

// Codewords with a meaning of their own.
enum : int {
    // 900, 901, 902 and 924 close the pending run and set the mode of the codewords after them.
    // 913 stays inside a text run and acts on the next codeword alone.
    CW_TEXT_LATCH = 900,
    CW_BYTE_LATCH = 901,
    CW_NUMERIC_LATCH = 902,
    CW_BYTE_SHIFT = 913,
    CW_BYTE6_LATCH = 924,
};

const unsigned char kRecordSeparator = 30;
const unsigned char kGroupSeparator = 29;
const unsigned char kEndOfTransmission = 4;

// Text sub-modes.
enum : int { SUB_ALPHA, SUB_LOWER, SUB_MIXED, SUB_PUNCTUATION };

// Characters of the four text sub-modes by value 0..29, then a 0 byte; control values hold 0.
const unsigned char kTextAlpha[31] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                                      'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', ' ', 0,   0,   0,   0};
const unsigned char kTextLower[31] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
                                      'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', ' ', 0,   0,   0,   0};
const unsigned char kTextMixed[31] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '&', '\r', '\t', ',', ':', '#',
                                      '-', '.', '$', '/', '+', '%', '*', '=', '^', 0,   ' ', 0,   0,   0,   0};
const unsigned char kTextPunctuation[31] = {';', '<', '>', '@', '[', '\\', ']', '_', '`', '~', '!', '\r', '\t', ',', ':', '\n',
                                            '-', '.', '$', '/', '"', '|', '*', '(', ')', '?', '{', '}', '\'', 0, 0};

// One MicroPDF417 first-codeword function: the codeword, its Code 128 emulation identifier
// (or none) and the compaction mode the data starts in. Indices 13 and 14 carry a macro header.
struct MICROFUNCTION {
    int codeword;
    // Null means that no identifier is written for this function, even when the AIM prefix setting
    // is on.
    const char* identifier;
    int startMode;
};

// The function table by index - 1 (913 and 919 have no index).
const MICROFUNCTION kMicroFunctions[16] = {
    {903, "]C1", PDF417_MODE_TEXT},    {904, nullptr, PDF417_MODE_TEXT},  {905, "]C1", PDF417_MODE_NUMERIC},
    {906, "]C1", PDF417_MODE_TEXT},    {907, "]C1", PDF417_MODE_NUMERIC}, {908, "]C2", PDF417_MODE_TEXT},
    {909, "]C2", PDF417_MODE_NUMERIC}, {910, "]C0", PDF417_MODE_TEXT},    {911, "]C0", PDF417_MODE_NUMERIC},
    {912, "]C1", PDF417_MODE_NUMERIC}, {914, "]C1", PDF417_MODE_NUMERIC}, {915, "]C1", PDF417_MODE_NUMERIC},
    {916, nullptr, PDF417_MODE_NUMERIC}, {917, nullptr, PDF417_MODE_TEXT}, {918, nullptr, PDF417_MODE_TEXT},
    {920, nullptr, PDF417_MODE_TEXT},
};

// These are positions in kMicroFunctions plus 1: 13 is codeword 916 and 14 is 917. Reordering the
// table means changing them too.
const int kMacro05Function = 13;
const int kMacro06Function = 14;

// The error-correction count of a PDF417 level, as the 16-bit value 2 << level.
int Pdf417EcCount(unsigned level) { return level < 15 ? (2 << level) : 0; }

}  // namespace

// Corrects the list in place, then hands it to DecodeCodewords. For MicroPDF417 ecLevel is already
// the number of correction codewords; for PDF417 it is a level, so level 2 gives k = 8. The list
// is altered even when correction fails, because erasure marks have been replaced by 0 by then.
int CPDF417Decoder::CorrectAndDecode(bdvector<int>* list, SYMBOLDESCR* descr) {
    const int n = static_cast<int>(list->count);
    const bool isMicro = descr->isMicro != 0;
    const int k = isMicro ? descr->ecLevel : Pdf417EcCount(descr->ecLevel);
    // At least one codeword must remain beside the correction codewords, and in PDF417 two, since
    // the first is the length descriptor.
    if (k >= n || (!isMicro && n - k == 1)) return PDF417_BAD_SIZE;
    // Beyond the largest symbol, positions would alias in the field.
    if (n > PDF417_MAX_CODEWORDS) return PDF417_BAD_SIZE;

    // Erasures: at most 512, and at most K + 1, are handed on.
    bdvector<int> erasures;
    erasures.Reserve(20);
    for (int i = 0; i < n; ++i) {
        if ((*list)[uint32_t(i)] != PDF417_ERASURE) continue;
        if (erasures.count > 511 || static_cast<int>(erasures.count) > k) return PDF417_TOO_MANY_ERASURES;
        // The codec counts positions from the end of the block: with n = 100, index 0 is position
        // 100 and index 99 is position 1. It also expects erased codewords to be 0 already, hence
        // the store that follows.
        erasures.Add(n - i);
        (*list)[uint32_t(i)] = 0;
    }

    const int t = codec.Decode(list->data, erasures.data, static_cast<int>(erasures.count), n, k);
    // A correction that needs k or more locations is refused. This also rejects k = 0, which a
    // level of 15 or more yields, so the quality formula below never divides by zero.
    if (t < 0 || t >= k) return PDF417_CORRECTION_FAILED;

    if (!isMicro) {
        // The descriptor counts itself and the data but not the correction codewords: 10 rows of 5
        // columns at level 2 must say 50 - 8 = 42.
        const int expected = static_cast<int>(descr->rows) * static_cast<int>(descr->columns) - k;
        const int length = (*list)[0];
        if (length != expected || length < 2) return PDF417_BAD_SIZE;
    }

    const double kk = double(k) * double(k);
    // Quality falls with the square of the share of k used up: t = 0 gives 100, and t = 2 with k =
    // 8 gives 100 * 60 / 64 = 93.75 before rounding.
    descr->quality = static_cast<unsigned char>(RoundToInt(100.0 * (kk - double(t) * double(t)) / kk));
    return DecodeCodewords(list, descr);
}

// Gathers codewords below 900 into run and decodes the run whenever a codeword from 900 up, other
// than 913, ends it. Since 913 is accepted in text mode alone, byte and numeric runs hold just
// 0..899. On a bad codeword, the bytes already appended stay in messageBytes, so the status must
// be checked before using them.
int CPDF417Decoder::DecodeCodewords(bdvector<int>* list, SYMBOLDESCR* descr) {
    messageBytes.count = 0;
    messageBytes.ReserveKeep(70);
    microFunction = 0;
    bdvector<int> run;
    run.Reserve(10);

    const int n = static_cast<int>(list->count);
    int first = 0;
    int end = 0;  // one past the last data codeword
    int mode = PDF417_MODE_TEXT;
    if (!descr->isMicro) {
        first = 1;
        // The descriptor counts itself, so a value of 42 makes indices 1..41 the data.
        end = n > 0 ? (*list)[0] : 0;
    } else if (n > 0) {
        const int lead = (*list)[0];
        microFunction = GetMicroFunction(*list);
        // A lead below 900 is not in the function table, so first stays 0 and the same codeword is
        // decoded as data after this escape text.
        if (settings && settings->microPdf417Escape && lead >= 0 && lead < 900) {
            char digits[12];
            IntToText(lead + 900, digits, '0', 6);
            messageBytes.Add('\\');
            for (const char* c = digits; *c; ++c) messageBytes.Add(static_cast<unsigned char>(*c));
        }
        if (microFunction) {
            AppendCode128Id(microFunction);
            AppendMacroHeader(microFunction);
            mode = kMicroFunctions[microFunction - 1].startMode;
            // The function codeword must be stepped over: in the loop below, 903 would add a
            // record separator and 906 would be refused.
            first = 1;
        }
        // MicroPDF417 has no length descriptor here, so the data ends where the correction
        // codewords begin in the rows x columns grid.
        end = static_cast<int>(descr->rows) * static_cast<int>(descr->columns) - static_cast<int>(descr->ecLevel);
    }
    if (end > n) end = n;  // a list shorter than its descriptor says: read what is there

    for (int i = first; i < end; ++i) {
        const int c = (*list)[uint32_t(i)];
        if (c >= 0 && c < 900) {
            run.Add(c);
            continue;
        }
        if (c == CW_BYTE_SHIFT) {
            // In text mode 913 is kept in the run as a marker, because DecodeTextSegment must
            // resume its sub-mode after the shifted byte.
            if (mode != PDF417_MODE_TEXT) return PDF417_BAD_CODEWORD;
            run.Add(c);
            continue;
        }
        // The pending codewords belong to the old mode, so they are decoded before mode changes.
        // Even a repeated latch splits the run: a second 900 restarts text in the alpha sub-mode,
        // and a second 901 restarts the grouping by five.
        if (run.count) DecodeSegment(run, mode);
        run.count = 0;
        if ((c >= 903 && c <= 912) || (c >= 914 && c <= 920)) {
            // Past the lead position, just 903, 904 and 905 are accepted, and only in MicroPDF417.
            // Each writes a record separator and restarts the mode.
            if (!descr->isMicro || c > 905) return PDF417_BAD_CODEWORD;
            messageBytes.Add(kRecordSeparator);
            mode = c == 905 ? PDF417_MODE_NUMERIC : PDF417_MODE_TEXT;
        } else if (c == CW_TEXT_LATCH) {
            mode = PDF417_MODE_TEXT;
        } else if (c == CW_BYTE_LATCH) {
            mode = PDF417_MODE_BYTE;
        } else if (c == CW_NUMERIC_LATCH) {
            mode = PDF417_MODE_NUMERIC;
        } else if (c == CW_BYTE6_LATCH) {
            mode = PDF417_MODE_BYTE6;
        } else if (c < 900 || c > 928) {
            // Values 0..899 were taken above, so this catches negative numbers and those above
            // 928, including a leftover PDF417_ERASURE.
            return PDF417_BAD_CODEWORD;  // not a codeword value
        }
        // 921, 922, 923, 925..928 (reader initialisation, macro and ECI markers): the
        // codewords after them are read as data of the current mode.
    }
    // The last run has no latch after it to trigger its decoding.
    if (run.count) DecodeSegment(run, mode);
    // Closes the envelope that AppendMacroHeader opened, so it has to follow the last run.
    if (microFunction == kMacro05Function || microFunction == kMacro06Function) {
        messageBytes.Add(kRecordSeparator);
        messageBytes.Add(kEndOfTransmission);
    }
    return PDF417_OK;
}

void CPDF417Decoder::DecodeSegment(const bdvector<int>& run, int mode) {
    switch (mode) {
        case PDF417_MODE_TEXT: DecodeTextSegment(run); break;
        case PDF417_MODE_BYTE:
        case PDF417_MODE_BYTE6: DecodeByteSegment(run, mode); break;
        case PDF417_MODE_NUMERIC: DecodeNumericSegment(run); break;
        default: break;
    }
}

// Splits each codeword into two base-30 values, high one first. cur is the sub-mode for the next
// value and latch the one to return to after a single shifted character. In alpha, codeword 1
// gives 0 and 1, hence "AB"; 810 gives 27 and 0, a latch to lower and then "a".
void CPDF417Decoder::DecodeTextSegment(const bdvector<int>& run) {
    static const unsigned char* const kTables[4] = {kTextAlpha, kTextLower, kTextMixed, kTextPunctuation};
    int cur = SUB_ALPHA;
    int latch = SUB_ALPHA;
    const uint32_t m = run.count;
    for (uint32_t i = 0; i < m; ++i) {
        const int c = run[i];
        if (c == CW_BYTE_SHIFT && i + 1 < m) {
            // Neither cur nor latch changes, so the text after the byte goes on in the sub-mode it
            // left.
            messageBytes.Add(static_cast<unsigned char>(run[i + 1] & 0xFF));
            ++i;
            continue;
        }
        const int values[2] = {c / 30, c % 30};
        for (int half = 0; half < 2; ++half) {
            const int v = values[half];
            // A shift to punctuation that only fills the codeword before a byte shift.
            if (half == 1 && v == 29 && latch != SUB_PUNCTUATION && i + 2 < m && run[i + 1] == CW_BYTE_SHIFT) {
                // Dropping the shift keeps the first character after the byte from being read as
                // punctuation. With punctuation latched, 29 is the latch to alpha instead, so that
                // case is left to the switch.
                cur = latch;
                continue;
            }
            bool character = false;
            switch (cur) {
                case SUB_ALPHA:
                case SUB_LOWER:
                    if (v == 27) {
                        if (cur == SUB_ALPHA) {
                            cur = latch = SUB_LOWER;
                        } else {
                            // latch stays at lower, so in lower 810 gives "A" and a following
                            // value 1 gives "b".
                            cur = SUB_ALPHA;  // shift: one character
                        }
                    } else if (v == 28) {
                        cur = latch = SUB_MIXED;
                    } else if (v == 29) {
                        cur = SUB_PUNCTUATION;
                    } else {
                        character = true;
                    }
                    break;
                case SUB_MIXED:
                    if (v == 25) {
                        cur = latch = SUB_PUNCTUATION;
                    } else if (v == 27) {
                        cur = latch = SUB_LOWER;
                    } else if (v == 28) {
                        cur = latch = SUB_ALPHA;
                    } else if (v == 29) {
                        cur = SUB_PUNCTUATION;
                    } else {
                        character = true;
                    }
                    break;
                default:  // punctuation
                    if (v == 29) {
                        // Moves to alpha for good, whether punctuation was latched or merely
                        // shifted to.
                        cur = latch = SUB_ALPHA;
                    } else {
                        character = true;
                    }
                    break;
            }
            if (character) {
                // Value 30 comes only from a byte shift without its byte: the 0 after the table.
                messageBytes.Add(kTables[cur][v]);
                cur = latch;
            }
        }
    }
}

// Turns each group of five codewords, a base-900 number with the highest digit first, into six
// bytes; the remaining codewords give one byte each. Seven codewords yield 6 + 2 = 8 bytes. Ten
// yield 6 + 5 = 11 bytes after 901, but 12 after 924.
void CPDF417Decoder::DecodeByteSegment(const bdvector<int>& run, int mode) {
    const uint32_t m = run.count;
    uint32_t groups = m / 5;
    if (mode == PDF417_MODE_BYTE && m >= 5 && m % 5 == 0) --groups;  // 901: the last five are single bytes
    uint32_t i = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint64_t value = 0;
        // Codewords 0, 0, 0, 1, 2 make 902, written as the bytes 0, 0, 0, 0, 3, 134. Five
        // codewords stay below 900^5, which fits 64 bits easily; just the low 48 bits are written.
        for (int k = 0; k < 5; ++k) value = value * 900 + static_cast<uint64_t>(run[i++]);
        for (int shift = 40; shift >= 0; shift -= 8) messageBytes.Add(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
    for (; i < m; ++i) messageBytes.Add(static_cast<unsigned char>(run[i] & 0xFF));
}

// Converts each group of up to 15 codewords from base 900 to decimal and drops the leading 1,
// which is what preserves leading zeros: codewords 1 and 107 make 1007, written as "007".
void CPDF417Decoder::DecodeNumericSegment(const bdvector<int>& run) {
    const int kDigits = 45;  // 900^15 has 45 decimal digits
    for (uint32_t start = 0; start < run.count; start += 15) {
        // Comparing the remaining count lets the last group be shorter than 15 without reading
        // past the run.
        const uint32_t stop = run.count - start < 15 ? run.count : start + 15;
        unsigned char digits[kDigits] = {0};  // least significant first
        for (uint32_t i = start; i < stop; ++i) {
            int carry = run[i];
            for (int d = 0; d < kDigits; ++d) {
                // Multiplies the number by 900 and adds the next codeword, digit by digit. The
                // carry stays at 899 or less: 9 * 900 + 899 = 8999 leaves digit 9 and carry 899.
                const int v = digits[d] * 900 + carry;
                digits[d] = static_cast<unsigned char>(v % 10);
                carry = v / 10;
            }
        }
        int top = kDigits - 1;
        while (top >= 0 && digits[top] == 0) --top;
        // A group that is all zero or has another leading digit adds nothing and raises no error;
        // the next group is still decoded.
        if (top < 0 || digits[top] != 1) continue;  // a group always starts with the digit 1
        for (int d = top - 1; d >= 0; --d) messageBytes.Add(static_cast<unsigned char>('0' + digits[d]));
    }
}

// Returns the table position plus 1, so that 0 can stand for an empty list or a lead codeword that
// is no function.
int CPDF417Decoder::GetMicroFunction(const bdvector<int>& list) {
    if (list.count == 0) return 0;
    for (int i = 0; i < 16; ++i)
        if (kMicroFunctions[i].codeword == list[0]) return i + 1;
    return 0;
}

// The range check protects the table access, as index 0 means no function.
void CPDF417Decoder::AppendCode128Id(int index) {
    if (!settings || !settings->microPdf417AimPrefix || index < 1 || index > 16) return;
    const char* id = kMicroFunctions[index - 1].identifier;
    if (!id) return;
    for (const char* c = id; *c; ++c) messageBytes.Add(static_cast<unsigned char>(*c));
}

// Writes "[)>", a record separator, "05" or "06" and a group separator. Both macro functions have
// a null identifier, so this header never follows a Code 128 one.
void CPDF417Decoder::AppendMacroHeader(int index) {
    if (index != kMacro05Function && index != kMacro06Function) return;
    const unsigned char header[7] = {'[', ')', '>', kRecordSeparator, '0',
                                     static_cast<unsigned char>(index == kMacro05Function ? '5' : '6'), kGroupSeparator};
    for (unsigned char b : header) messageBytes.Add(b);
}
