// Binary PGM ("P5") reader: the image borrows the pixel bytes inside the caller's buffer.
#include <climits>
#include <cstdint>

#include "GreyImage.h"
#include "ReturnCodes.h"

namespace {

bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Longest text a header field may have, and most digits a number may have.
const size_t kMaxFieldLength = 55;
const size_t kMaxDigits = 10;

// Reads one header field starting at pos. On success stores its value, moves pos past
// its single terminating separator and returns true. An empty field (its first byte a
// separator) has the value 0. The value is that of the leading decimal digits (none
// gives 0), as ParseInt reads it. Refused: a field that runs to the end of the buffer,
// one longer than 55 characters, a sign, a comment mark, more than 10 digits, and a
// value above INT_MAX.
bool ReadField(const unsigned char* buffer, size_t size, size_t& pos, uint32_t& value) {
    if (pos >= size) return false;
    const size_t start = pos;
    while (pos < size && !IsSeparator(buffer[pos])) {
        if (pos - start >= kMaxFieldLength) return false;
        ++pos;
    }
    if (pos >= size) return false;
    const size_t length = pos - start;
    if (length > 0 && (buffer[start] == '+' || buffer[start] == '-' || buffer[start] == '#')) return false;
    size_t digits = 0;
    uint64_t v = 0;
    while (digits < length && buffer[start + digits] >= '0' && buffer[start + digits] <= '9') {
        if (++digits > kMaxDigits) return false;
        v = v * 10 + static_cast<uint64_t>(buffer[start + digits - 1] - '0');
    }
    if (v > static_cast<uint64_t>(INT_MAX)) return false;
    value = static_cast<uint32_t>(v);
    ++pos;  // exactly one terminator byte
    return true;
}

}  // namespace

bool BytesEqual(const unsigned char* a, const unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

size_t SkipComment(const unsigned char* buffer, size_t position, size_t size) {
    size_t p = position;
    while (p < size && buffer[p] != '\n') ++p;
    if (p < size) ++p;  // the closing line feed
    return p - position;
}

int ParseInt(const char* text) {
    while (*text == ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint32_t v = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10u + static_cast<uint32_t>(*text - '0');
        ++text;
    }
    if (negative) v = 0u - v;
    return static_cast<int>(v);
}

int ReadPgm(const unsigned char* buffer, size_t size, GREYIMAGE& image) {
    if (!buffer || size <= 8) return RC_BAD_PGM;
    image.Reset();
    static const unsigned char kMagic[2] = {'P', '5'};
    if (!BytesEqual(buffer, kMagic, 2) || !IsSeparator(buffer[2])) return RC_BAD_PGM;
    size_t pos = 3;
    if (buffer[3] == '#') {
        pos += SkipComment(buffer, 3, size);
    }
    uint32_t width = 0, height = 0, maxValue = 0;
    if (!ReadField(buffer, size, pos, width)) return RC_BAD_PGM;
    if (!ReadField(buffer, size, pos, height)) return RC_BAD_PGM;
    if (!ReadField(buffer, size, pos, maxValue)) return RC_BAD_PGM;
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (static_cast<uint64_t>(pos) + pixels != static_cast<uint64_t>(size)) return RC_BAD_PGM;
    image.data = const_cast<unsigned char*>(buffer + pos);
    image.width = width;
    image.height = height;
    image.maxValue = static_cast<unsigned char>(maxValue & 0xFF);
    image.kind = IMAGE_KIND_GREY;
    image.threshold = 0;
    image.borrowed = true;
    return RC_OK;
}
