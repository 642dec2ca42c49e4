// libqvdecoder: barcode decoding from 8-bit grey images.
//
// Create a CDecoderWrap, call InitLib, optionally SetDecoderParams, then Decode an
// image and read the results by index. Every call returns an int status:
//   0 success (also when nothing was found or the time ran out)
//   1 image of zero (or negative) width or height
//   2 bad argument: null pointer, zero buffer size, unusable region, null out pointer,
//     or the call could not run for lack of memory
//   3 malformed PGM buffer
//   4 InitLib has not been called
//   5 result index out of range
#ifndef QVDECODER_H
#define QVDECODER_H

#include <stdint.h>

#if defined(__GNUC__)
#define QVDECODER_API __attribute__((visibility("default")))
#else
#define QVDECODER_API
#endif

struct QVDECODER_API DW_POINT {
    int x;
    int y;
};

struct QVDECODER_API DW_RECT {
    int x;
    int y;
    int width;
    int height;
};

struct QVDECODER_API DW_DECODEPARAMS {
    uint32_t typeMask;
    uint32_t polarityMode;
    double gaussSigma;
    uint32_t filters;
    uint32_t maxResults;
    uint32_t timeLimitMs;
    unsigned char measureSteepness;
    uint32_t scanDirections;
    unsigned char linearAimPrefix;
    uint32_t maxLinearResults;
    unsigned char verifyCheckDigit;
    unsigned char transmitCheckDigit;
    unsigned char transmitStartStop;
    unsigned char code39FullAscii;
    unsigned char upceAsUpca;
    uint32_t i2of5MinLength;
    uint32_t i2of5MaxLength;
    uint32_t industrial2of5MinLength;
    uint32_t industrial2of5MaxLength;
    unsigned char iata2of5;
    uint32_t code11MinLength;
    uint32_t code11MaxLength;
    uint32_t code39MinLength;
    uint32_t code39MaxLength;
    uint32_t code128MinLength;
    uint32_t code128MaxLength;
    uint32_t codabarMinLength;
    uint32_t codabarMaxLength;
    uint32_t code93MinLength;
    uint32_t code93MaxLength;
    uint32_t linearEffort;
    unsigned char linearDoubleRead;
    uint32_t maxPdf417Results;
    uint32_t pdf417Effort;
    unsigned char microPdf417AimPrefix;
    unsigned char microPdf417;
    unsigned char microPdf417Escape;
    unsigned char pdf417CellRecovery;
    uint32_t maxDataMatrixResults;
    uint32_t dataMatrixTolerance;
    unsigned char dataMatrixAimPrefix;
    uint32_t dataMatrixPolarity;
    unsigned char dataMatrixEscape;
    uint32_t dataMatrixMirror;
    uint32_t maxQrResults;
    uint32_t qrScanMode;
    unsigned char qrAimPrefix;
    unsigned char microQr;
    uint32_t qrMirror;
    uint32_t maxAztecResults;
    uint32_t aztecScanMode;
    unsigned char aztecAimPrefix;
};

struct ENGINEDATA;

class QVDECODER_API CDecoderWrap {
public:
    CDecoderWrap();
    virtual ~CDecoderWrap();

    int InitLib(const char* licence);
    int SetDecoderParams(const DW_DECODEPARAMS& params);
    int Decode(unsigned char* pixels, int width, int height, const DW_RECT* region);
    int Decode(void* buffer, unsigned int size, const DW_RECT* region);

    int getResNum(int* count) const;
    int getResBarcodeType(unsigned int* type, int index) const;
    int getResHymanData(const char** text, int index) const;
    int getResData(const unsigned char** data, int* length, int index) const;
    int getResDQ(unsigned char* quality, int index) const;
    int getResPoints(const DW_POINT** points, int index) const;

private:
    CDecoderWrap(const CDecoderWrap&);
    CDecoderWrap& operator=(const CDecoderWrap&);
    friend class CDecoderWrapTestAccess;  // the library's own tests; not part of the library

    ENGINEDATA* engineData;
};

#endif
