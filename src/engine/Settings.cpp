// Building the engine's settings from the caller's parameter record.
#include "Settings.h"

// Turns the caller's parameter record into the engine's settings, copying field by field without
// range checks, so odd values arrive as they were given. The target is reset to defaults first,
// then every member is overwritten from the parameters. The filter mask is the only value that
// changes form: its bits become an ordered list of codes.
void SettingsFromParams(const DW_DECODEPARAMS& p, DECODESETTINGS& s) {
    // The whole record is replaced first, so a member that gets no copy line below holds its
    // default and not a value left by an earlier call.
    s = DECODESETTINGS();
    s.typeMask = p.typeMask;
    s.polarityMode = p.polarityMode;
    s.gaussSigma = p.gaussSigma;
    // The median runs before the Gaussian when both are asked for.
    s.filters.count = 0;
    // Bit 0 asks for the median and bit 1 for the Gaussian: a mask of 3 gives the list {1, 2}, a
    // mask of 0 an empty list. Higher bits are ignored.
    if (p.filters & 1) s.filters.Add(BD_FILTERS{FILTER_MEDIAN});
    if (p.filters & 2) s.filters.Add(BD_FILTERS{FILTER_GAUSSIAN});
    s.maxResults = p.maxResults;
    s.timeLimitMs = p.timeLimitMs;
    s.measureSteepness = p.measureSteepness;
    s.scanDirections = p.scanDirections;
    s.linearAimPrefix = p.linearAimPrefix;
    s.maxLinearResults = p.maxLinearResults;
    s.verifyCheckDigit = p.verifyCheckDigit;
    s.transmitCheckDigit = p.transmitCheckDigit;
    s.transmitStartStop = p.transmitStartStop;
    s.linearDoubleRead = p.linearDoubleRead;
    s.code39FullAscii = p.code39FullAscii;
    s.upceAsUpca = p.upceAsUpca;
    s.i2of5MinLength = p.i2of5MinLength;
    s.i2of5MaxLength = p.i2of5MaxLength;
    s.industrial2of5MinLength = p.industrial2of5MinLength;
    s.industrial2of5MaxLength = p.industrial2of5MaxLength;
    s.iata2of5 = p.iata2of5;
    s.code11MinLength = p.code11MinLength;
    s.code11MaxLength = p.code11MaxLength;
    s.code39MinLength = p.code39MinLength;
    s.code39MaxLength = p.code39MaxLength;
    s.code128MinLength = p.code128MinLength;
    s.code128MaxLength = p.code128MaxLength;
    s.codabarMinLength = p.codabarMinLength;
    s.codabarMaxLength = p.codabarMaxLength;
    s.code93MinLength = p.code93MinLength;
    s.code93MaxLength = p.code93MaxLength;
    s.linearEffort = p.linearEffort;
    s.maxPdf417Results = p.maxPdf417Results;
    s.pdf417Effort = p.pdf417Effort;
    s.microPdf417AimPrefix = p.microPdf417AimPrefix;
    s.microPdf417 = p.microPdf417;
    s.microPdf417Escape = p.microPdf417Escape;
    s.pdf417CellRecovery = p.pdf417CellRecovery;
    s.maxDataMatrixResults = p.maxDataMatrixResults;
    s.dataMatrixTolerance = p.dataMatrixTolerance;
    s.dataMatrixAimPrefix = p.dataMatrixAimPrefix;
    s.dataMatrixPolarity = p.dataMatrixPolarity;
    s.dataMatrixEscape = p.dataMatrixEscape;
    s.dataMatrixMirror = p.dataMatrixMirror;
    s.maxQrResults = p.maxQrResults;
    s.qrScanMode = p.qrScanMode;
    s.qrAimPrefix = p.qrAimPrefix;
    s.microQr = p.microQr;
    s.qrMirror = p.qrMirror;
    s.maxAztecResults = p.maxAztecResults;
    s.aztecScanMode = p.aztecScanMode;
    s.aztecAimPrefix = p.aztecAimPrefix;
}
