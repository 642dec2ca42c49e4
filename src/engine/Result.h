// One decoded (or located-only) symbol, and the type bits that name symbologies.
#pragma once

#include "Containers.h"
#include "Geometry.h"
#include "qvdecoder.h"

// Type bits: one per symbology; the same bits select symbologies in typeMask.
enum : uint32_t {
    TYPE_CODE128 = 0x1,
    TYPE_CODE39 = 0x2,
    TYPE_I2OF5 = 0x4,
    TYPE_EAN13 = 0x8,
    TYPE_EAN8 = 0x10,
    TYPE_CODABAR = 0x20,
    TYPE_CODE11 = 0x40,
    TYPE_UPCA = 0x80,
    TYPE_UPCE = 0x100,
    TYPE_INDUSTRIAL2OF5 = 0x200,
    TYPE_CODE93 = 0x400,
    TYPE_DATABAR = 0x800,
    TYPE_DATABAR_LIMITED = 0x1000,
    TYPE_DATABAR_STACKED = 0x2000,
    TYPE_DATABAR_EXPANDED = 0x4000,
    TYPE_DATABAR_EXPANDED_STACKED = 0x8000,
    TYPE_LOCATED_AZTEC = 0x100000,
    TYPE_LOCATED_LINEAR = 0x1000000,
    TYPE_LOCATED_PDF417 = 0x2000000,
    TYPE_LOCATED_DATAMATRIX = 0x4000000,
    TYPE_LOCATED_QR = 0x8000000,
    TYPE_DATAMATRIX = 0x10000000,
    TYPE_PDF417 = 0x20000000,
    TYPE_QR = 0x40000000,
    TYPE_AZTEC = 0x80000000u,

    // Every 1D symbology, the DataBar family among them.
    TYPE_MASK_LINEAR = TYPE_CODE128 | TYPE_CODE39 | TYPE_I2OF5 | TYPE_EAN13 | TYPE_EAN8 | TYPE_CODABAR |
                       TYPE_CODE11 | TYPE_UPCA | TYPE_UPCE | TYPE_INDUSTRIAL2OF5 | TYPE_CODE93 | TYPE_DATABAR |
                       TYPE_DATABAR_LIMITED | TYPE_DATABAR_STACKED | TYPE_DATABAR_EXPANDED |
                       TYPE_DATABAR_EXPANDED_STACKED,
    TYPE_MASK_DATABAR = TYPE_DATABAR | TYPE_DATABAR_LIMITED | TYPE_DATABAR_STACKED | TYPE_DATABAR_EXPANDED |
                        TYPE_DATABAR_EXPANDED_STACKED,
    TYPE_MASK_2D = TYPE_DATAMATRIX | TYPE_PDF417 | TYPE_QR | TYPE_AZTEC,
    // Decoded results of every family (located-only reports excluded).
    TYPE_MASK_DECODED = TYPE_MASK_LINEAR | TYPE_MASK_2D,
    TYPE_MASK_LOCATED = TYPE_LOCATED_AZTEC | TYPE_LOCATED_LINEAR | TYPE_LOCATED_PDF417 | TYPE_LOCATED_DATAMATRIX |
                        TYPE_LOCATED_QR,
};

inline bool IsLinearType(uint32_t type) { return (type & TYPE_MASK_LINEAR) != 0; }
inline bool Is2DDecodedType(uint32_t type) { return (type & TYPE_MASK_2D) != 0; }
inline bool IsLocatedOnlyType(uint32_t type) { return (type & TYPE_MASK_LOCATED) != 0; }

struct DECODERESULT {
    uint32_t type = 0;
    bdvector<unsigned char> data;
    bdstring text;
    DW_POINT points[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int barCount = 0;
    unsigned char direction = 0;
    unsigned char quality = 0;
};

// A result corner as a geometry point, and back.
inline BD_POINT CornerPoint(const DW_POINT& p) { return BD_POINT{p.x, p.y}; }
inline DW_POINT ResultPoint(const BD_POINT& p) { return DW_POINT{p.x, p.y}; }

// The four corners of a result as a quadrilateral, in corner order.
inline void ResultQuad(const DECODERESULT& r, BD_POINT quad[4]) {
    for (int c = 0; c < 4; ++c) quad[c] = CornerPoint(r.points[c]);
}

inline void SetResultCorner(DECODERESULT* r, int c, BD_POINT p) { r->points[c] = ResultPoint(p); }
