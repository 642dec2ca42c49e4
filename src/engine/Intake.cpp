// Image intake: the raw and PGM entries of the engine and the region of interest.
#include <cstring>

#include "Decode.h"
#include "ReturnCodes.h"

// Points the engine's image at grey or PGM pixels held by the caller, crops it on request and
// passes it to RunDecoders. The pixels are borrowed, so the buffer must outlive their use. A crop
// packs the chosen rows at the front of that same buffer, overwriting the caller's pixels.
int CDecode::DecodeGrey(const GREYIMAGE& callerImage, bdvector<DECODERESULT>& results, const DW_RECT* region) {
    image.Borrow(callerImage);
    if (region && CropToRect(callerImage, image, *region) != RC_OK) return RC_BAD_ARGUMENT;
    return RunDecoders(image, results, region);
}

int CDecode::DecodeBuffer(unsigned char* buffer, size_t size, bdvector<DECODERESULT>& results,
                          const DW_RECT* region) {
    if (ReadPgm(buffer, size, image) != RC_OK) return RC_BAD_PGM;
    if (image.width == 0 || image.height == 0) return RC_EMPTY_IMAGE;
    if (region) {
        // This second view borrows too, so its destructor frees nothing.
        GREYIMAGE parsed;
        parsed.Borrow(image);
        if (CropToRect(parsed, image, *region) != RC_OK) return RC_BAD_ARGUMENT;
    }
    return RunDecoders(image, results, region);
}

int CDecode::CropToRect(const GREYIMAGE& source, GREYIMAGE& destination, const DW_RECT& region) {
    const uint64_t W = source.width;
    const uint64_t H = source.height;
    if (region.width <= 0 || region.height <= 0) return RC_BAD_ARGUMENT;
    // A negative x becomes at least 2147483648, which the range test refuses for ordinary image
    // sizes.
    const uint64_t x = static_cast<uint32_t>(region.x);
    const uint64_t y = static_cast<uint32_t>(region.y);
    if (W < 2 || H < 2 || x >= W - 1 || y >= H - 1) return RC_BAD_ARGUMENT;
    // Edges in 64 bits: x + width cannot wrap.
    uint64_t right = x + static_cast<uint64_t>(region.width) - 1;
    uint64_t bottom = y + static_cast<uint64_t>(region.height) - 1;
    if (right > W - 1) right = W - 1;
    if (bottom > H - 1) bottom = H - 1;
    unsigned char* pixels = source.data;
    const size_t newWidth = static_cast<size_t>(right - x + 1);
    const size_t newHeight = static_cast<size_t>(bottom - y + 1);
    // Rows go top down because none lands beyond its source, so unread rows survive. With W = 10,
    // x = 2, y = 1, newWidth = 4, row 2 moves from offset 22 to 4.
    for (uint64_t r = y; r <= bottom; ++r) {
        std::memmove(pixels + (r - y) * newWidth, pixels + r * W + x, newWidth);
    }
    destination.data = pixels;
    destination.width = static_cast<uint32_t>(newWidth);
    destination.height = static_cast<uint32_t>(newHeight);
    destination.maxValue = source.maxValue;
    return RC_OK;
}
