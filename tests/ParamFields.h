// Every field of DW_DECODEPARAMS, for comparing two parameter records field by field:
// QV_PARAM_FIELDS(X) calls X(field) once per field, in declaration order.
#pragma once

// Expands a caller-supplied macro over the parameter record's field names, so one list serves each
// comparison. Nothing stands between the expansions, so X has to bring its own semicolon or
// operator, and it must suit the floating-point gaussSigma as well as the integer fields. A name
// missing from the record fails to compile once X uses it as a member, but a field missing from
// this list goes uncompared without notice.
#define QV_PARAM_FIELDS(X)                                                                                  \
    X(typeMask) X(polarityMode) X(gaussSigma) X(filters) X(maxResults) X(timeLimitMs) X(measureSteepness)  \
    X(scanDirections) X(linearAimPrefix) X(maxLinearResults) X(verifyCheckDigit) X(transmitCheckDigit)    \
    X(transmitStartStop) X(code39FullAscii) X(upceAsUpca) X(i2of5MinLength) X(i2of5MaxLength)             \
    X(industrial2of5MinLength) X(industrial2of5MaxLength) X(iata2of5) X(code11MinLength)                  \
    X(code11MaxLength) X(code39MinLength) X(code39MaxLength) X(code128MinLength) X(code128MaxLength)      \
    X(codabarMinLength) X(codabarMaxLength) X(code93MinLength) X(code93MaxLength) X(linearEffort)         \
    X(linearDoubleRead) X(maxPdf417Results) X(pdf417Effort) X(microPdf417AimPrefix) X(microPdf417)       \
    X(microPdf417Escape) X(pdf417CellRecovery) X(maxDataMatrixResults) X(dataMatrixTolerance)             \
    X(dataMatrixAimPrefix) X(dataMatrixPolarity) X(dataMatrixEscape) X(dataMatrixMirror) X(maxQrResults)  \
    X(qrScanMode) X(qrAimPrefix) X(microQr) X(qrMirror) X(maxAztecResults) X(aztecScanMode)               \
    X(aztecAimPrefix)
