// The status codes that the exported calls return, and that the image intake hands up
// to them unchanged.
#pragma once

enum : int {
    RC_OK = 0,
    RC_EMPTY_IMAGE = 1,   // width or height 0
    RC_BAD_ARGUMENT = 2,  // null pointer, zero buffer size, unusable region
    RC_BAD_PGM = 3,       // malformed PGM file image
    RC_NO_ENGINE = 4,     // called before InitLib
    RC_BAD_INDEX = 5,     // result index out of range
};
