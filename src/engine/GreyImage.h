// The working image and the PGM reader.
#pragma once

#include <cstddef>
#include <cstdint>

struct GREYIMAGE {
    unsigned char* data = nullptr;
    unsigned char maxValue = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int kind = 3;  // 3 grey, 0 two-level
    unsigned char threshold = 0;
    bool borrowed = false;

    GREYIMAGE() = default;
    GREYIMAGE(const GREYIMAGE&) = delete;
    GREYIMAGE& operator=(const GREYIMAGE&) = delete;
    ~GREYIMAGE() { Reset(); }

    // Frees owned pixels and empties the record.
    void Reset() {
        if (!borrowed) delete[] data;
        data = nullptr;
        maxValue = 0;
        width = 0;
        height = 0;
        kind = 3;
        threshold = 0;
        borrowed = false;
    }

    // Takes over another record's description of borrowed pixels.
    void Borrow(const GREYIMAGE& other) {
        Reset();
        data = other.data;
        maxValue = other.maxValue;
        width = other.width;
        height = other.height;
        kind = other.kind;
        threshold = other.threshold;
        borrowed = true;
    }
};

enum { IMAGE_KIND_TWOLEVEL = 0, IMAGE_KIND_GREY = 3 };

// Parses a binary PGM file image held in memory; the image borrows its pixel bytes.
// Returns 0, or 3 for a malformed buffer.
int ReadPgm(const unsigned char* buffer, size_t size, GREYIMAGE& image);

// Text helpers of the PGM reader.
bool BytesEqual(const unsigned char* a, const unsigned char* b, size_t n);
bool IsLineEnd(unsigned char c);
size_t SkipComment(const unsigned char* buffer, size_t position, size_t size);
int ParseInt(const char* text);
