// CDecoderBase: what every image-level decoder shares: the pointers of the current call,
// the engine's work buffers, its own Reed-Solomon codec, the edge tracer's point lists
// and the scan state of the sampling toolkit.
//
// Where its stages live:
//   DecoderBase.cpp   construction, result counting and limits, removal, located-only handling, quality
#pragma once

#include <cstdint>

#include "Containers.h"
#include "Geometry.h"
#include "GreyImage.h"
#include "ReedSolomon.h"
#include "Result.h"
#include "ScanRecords.h"
#include "Settings.h"

// What the driver hands to each family for one call.
struct DECODECONTEXT {
    bdvector<DECODERESULT>* results = nullptr;
    GREYIMAGE* image = nullptr;
    DECODESETTINGS* settings = nullptr;
    int64_t startClock = 0;
};

class CDecoderBase {
public:
    CDecoderBase(bdvector<SCANPOINT>* scanBuffer, bdvector<SCANPOINT>* scanBuffer2, bdvector<EDGEDESCR1>* edgeBuffer,
                 bdvector<unsigned char>* byteBuffer, bdvector<unsigned char>* byteBuffer2);
    virtual ~CDecoderBase();

    // Each family overrides this and first calls the base part, which takes over the
    // pointers of the call.
    virtual int Decode(DECODECONTEXT* context);
    virtual int GetStatus() = 0;

    GREYIMAGE* image = nullptr;
    DECODESETTINGS* settings = nullptr;
    bdvector<DECODERESULT>* results = nullptr;
    int64_t startClock = 0;
    bdvector<SCANPOINT>* scanBuffer;
    bdvector<SCANPOINT>* scanBuffer2;
    bdvector<EDGEDESCR1>* edgeBuffer;
    bdvector<unsigned char>* byteBuffer;
    bdvector<unsigned char>* byteBuffer2;
    CReedSolomon rs;
    bdvector<BD_POINT> tracePoints;
    bdvector<BD_POINT> tracePoints2;
    double scanAngle = 0;
    int scanLine = 0;
    int scanSpacing = 0;
    int status = 1;
    unsigned char firstEdgePolarity = 0;

private:
    CDecoderBase(const CDecoderBase&) = delete;
    CDecoderBase& operator=(const CDecoderBase&) = delete;
};

