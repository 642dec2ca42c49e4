// A growable array of bits, written and read most significant bit first: bit 0 is the
// top bit (0x80) of byte 0, bit 8 the top bit of byte 1.
#pragma once

#include <cstdint>

class CBitArray {
public:
    CBitArray() = default;
    virtual ~CBitArray();
    CBitArray(const CBitArray&) = delete;
    CBitArray& operator=(const CBitArray&) = delete;

    // Bit i (0 or 1); positions at or past size read as 0.
    int GetBit(uint32_t i) const;
    // The count bits from start on as a number, the first bit most significant; bits
    // outside [0, size) read as 0. Beyond 32 bits the early bits shift out.
    uint32_t GetBits(int start, unsigned char count) const;
    // Empties the array; storage and capacity are kept.
    void Clear() { size = 0; }
    // Drops the storage and takes room for n bits (n / 8 + 1 bytes); empties the array.
    void Allocate(uint32_t n);
    // Allocate(n) when capacity < n (the contents are lost), else nothing.
    void Reserve(uint32_t n);
    // Takes n / 8 + 1 bytes (2 for n = 0) keeping the bytes in use; size unchanged.
    void Grow(uint32_t n);
    // Appends the low count bits of value, most significant first. value is a byte, so
    // counts above 8 put zeros before it.
    void AppendBits(unsigned char value, unsigned char count);
    // Appends the low count bits of a 16-bit value (zeros before it for counts above 16).
    void AppendBits16(uint16_t value, unsigned char count);

    unsigned char* data = nullptr;
    uint32_t capacity = 0;  // bits of storage, a multiple of 8
    uint32_t size = 0;      // bits in use
};
