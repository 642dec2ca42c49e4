// Bit array: storage, appending and reading bits most significant first.
#include "BitArray.h"

#include <cstring>

// Packs bits into a byte buffer that the object owns and frees, and reads them back as single bits
// or numbers. Appending grows the buffer on demand and keeps its contents, while Allocate and
// Reserve can discard them. Appending relies on size staying within capacity and on the unused low
// bits of a partly filled last byte being zero.
CBitArray::~CBitArray() { delete[] data; }

int CBitArray::GetBit(uint32_t i) const {
    if (i >= size) return 0;
    return (data[i / 8] & (0x80 >> (i % 8))) ? 1 : 0;
}

uint32_t CBitArray::GetBits(int start, unsigned char count) const {
    uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
        // The 64-bit sum cannot overflow for a start near the int limit, and a negative start
        // gives zero bits.
        int64_t position = static_cast<int64_t>(start) + k;
        int bit = position >= 0 && position < size ? GetBit(static_cast<uint32_t>(position)) : 0;
        value = (value << 1) | static_cast<uint32_t>(bit);
    }
    return value;
}

void CBitArray::Allocate(uint32_t n) {
    delete[] data;
    // The members are reset before new, so if it throws, the destructor does not free the old
    // block twice.
    data = nullptr;
    capacity = 0;
    size = 0;
    uint32_t bytes = n / 8 + 1;
    data = new unsigned char[bytes]();
    capacity = bytes * 8;
}

void CBitArray::Reserve(uint32_t n) {
    if (capacity < n) Allocate(n);
}

void CBitArray::Grow(uint32_t n) {
    uint32_t bytes = n == 0 ? 2 : n / 8 + 1;
    unsigned char* grown = new unsigned char[bytes]();
    if (data) {
        // The bytes in use, but never more than the old or the new storage holds.
        uint32_t keep = size / 8 + 1;
        // With size 16 and capacity 16, size / 8 + 1 gives 3 bytes although only 2 exist.
        if (keep > capacity / 8) keep = capacity / 8;
        if (keep > bytes) keep = bytes;
        std::memcpy(grown, data, keep);
        delete[] data;
    }
    data = grown;
    capacity = bytes * 8;
    if (size > capacity) size = capacity;
}

void CBitArray::AppendBits(unsigned char value, unsigned char count) {
    if (count > 8) {
        for (unsigned k = 8; k < count; ++k) AppendBits(0, 1);
        count = 8;
    }
    if (count == 0) return;
    // At least 8 free bits guarantee that data[p + 1] exists below whenever r is not 0.
    if (capacity - size <= 7) Grow(size + count + 48);
    // Moves the wanted bits to the top of the byte. Value 5 with count 3 becomes 0xA0; at size 6
    // its first two bits fill byte 0 and 0x80 starts byte 1.
    unsigned char v = static_cast<unsigned char>(value << (8 - count));
    uint32_t p = size / 8;
    uint32_t r = size % 8;
    if (r == 0) {
        data[p] = v;
    } else {
        data[p] = static_cast<unsigned char>(data[p] | (v >> r));
        data[p + 1] = static_cast<unsigned char>(v << (8 - r));
    }
    size += count;
}

void CBitArray::AppendBits16(uint16_t value, unsigned char count) {
    if (count > 16) {
        for (unsigned k = 16; k < count; ++k) AppendBits(0, 1);
        count = 16;
    }
    if (count <= 8) {
        AppendBits(static_cast<unsigned char>(value), count);
        return;
    }
    AppendBits(static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(count - 8));
    AppendBits(static_cast<unsigned char>(value & 0xFF), 8);
}
