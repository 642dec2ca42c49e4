// The engine's settings record, built from DW_DECODEPARAMS.
#pragma once

#include "Containers.h"
#include "qvdecoder.h"

// One pre-filter code of the settings' filter list.
struct BD_FILTERS {
    // 0 matches neither of the filter codes below.
    uint32_t code = 0;
};

// An entry of the filter list holds one of these codes, not a combination of them; the order of
// filters is the order of the entries.
enum : uint32_t { FILTER_MEDIAN = 1, FILTER_GAUSSIAN = 2 };

// The defaults matter for a record made without SettingsFromParams, which overwrites every member.
// A new member needs its copy line there, or the caller's value never arrives.
struct DECODESETTINGS {
    uint32_t typeMask = 0xBF;
    // EdgesToStrips starts at a falling edge with 1, at a rising edge with 2, and at the first
    // edge it is given with any other value.
    uint32_t polarityMode = 1;
    double gaussSigma = 1.0;
    bdvector<BD_FILTERS> filters;
    uint32_t maxResults = 0;
    uint32_t timeLimitMs = 0;
    unsigned char measureSteepness = 0;
    uint32_t scanDirections = 3;
    unsigned char linearAimPrefix = 0;
    uint32_t maxLinearResults = 1;
    unsigned char verifyCheckDigit = 0;
    unsigned char transmitCheckDigit = 1;
    unsigned char transmitStartStop = 0;
    unsigned char linearDoubleRead = 0;
    unsigned char code39FullAscii = 0;
    unsigned char upceAsUpca = 0;
    uint32_t i2of5MinLength = 4, i2of5MaxLength = 50;
    uint32_t industrial2of5MinLength = 4, industrial2of5MaxLength = 50;
    unsigned char iata2of5 = 0;
    uint32_t code11MinLength = 4, code11MaxLength = 50;
    uint32_t code39MinLength = 1, code39MaxLength = 50;
    uint32_t code128MinLength = 1, code128MaxLength = 70;
    // Both bounds are inclusive and are compared with the message without its start and stop
    // characters.
    uint32_t codabarMinLength = 1, codabarMaxLength = 50;
    uint32_t code93MinLength = 1, code93MaxLength = 50;
    uint32_t linearEffort = 0;
    uint32_t maxPdf417Results = 1;
    uint32_t pdf417Effort = 0;
    unsigned char microPdf417AimPrefix = 0, microPdf417 = 0, microPdf417Escape = 0;
    unsigned char pdf417CellRecovery = 1;
    uint32_t maxDataMatrixResults = 1;
    uint32_t dataMatrixTolerance = 0;
    uint32_t dataMatrixPolarity = 1;
    unsigned char dataMatrixAimPrefix = 0, dataMatrixEscape = 0;
    uint32_t dataMatrixMirror = 0;
    uint32_t maxQrResults = 1;
    uint32_t qrScanMode = 0;
    unsigned char qrAimPrefix = 0, microQr = 0;
    uint32_t qrMirror = 0;
    uint32_t maxAztecResults = 1;
    uint32_t aztecScanMode = 0;
    unsigned char aztecAimPrefix = 0;
};

// Builds the settings record from the caller's parameters.
void SettingsFromParams(const DW_DECODEPARAMS& params, DECODESETTINGS& settings);
