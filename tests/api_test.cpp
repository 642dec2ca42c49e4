// The exported calls: return codes, argument checks, the order of the checks, and what
// each call leaves of the results of an earlier call.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EngineAccess.h"
#include "Harness.h"
#include "qvdecoder.h"

using qvtest::AddResult;
using qvtest::EngineOf;

namespace {

// Holds exactly s.size() bytes with no terminating zero, which matters because the PGM entry
// compares the buffer size with the header.
std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// A valid 4 x 3 PGM: header of 11 bytes, then 12 pixels.
std::string Pgm43(const std::string& header = "P5\n4 3\n255\n", size_t pixels = 12) {
    // Header and pixel count vary independently, so a case can change one and keep the other: 11
    // or 13 pixel bytes under a 4 x 3 header must both be refused.
    return header + std::string(pixels, '\x80');
}

// What a call leaves of the two results that were there before it.
enum Effect { KEPT, EMPTIED };

// One row of the decode table. The rows are brace-initialised, so the member order is part of the
// table's format; name only labels failure messages.
struct DecodeCase {
    const char* name;
    std::function<int(CDecoderWrap&)> call;
    int rc;
    Effect effect;
};

// Width and height are passed on unchecked, so the table can claim sizes such as -1 or INT_MIN.
// Valid sizes must stay within the 100 x 100 pixels behind them; the largest used here is 10 x 10.
int Raw(CDecoderWrap& w, int width, int height, const DW_RECT* region = nullptr) {
    // Static, so the pixels outlive the call, and refilled each time with one grey level, so there
    // is nothing to find and no change from an earlier call carries over.
    static std::vector<unsigned char> pixels;
    pixels.assign(100 * 100, 200);
    return w.Decode(pixels.data(), width, height, region);
}

// Passes the exact file length to the three-argument Decode, the entry that takes a PGM buffer
// rather than bare pixels. The buffer lives only for the duration of the call.
int PgmCall(CDecoderWrap& w, const std::string& file, const DW_RECT* region = nullptr) {
    std::vector<unsigned char> buffer = Bytes(file);
    return w.Decode(buffer.data(), static_cast<unsigned int>(buffer.size()), region);
}

// The region is captured by value because the returned function runs long after r has gone out of
// scope; the pointer handed to Raw then refers to the copy inside the closure.
std::function<int(CDecoderWrap&)> RawRegion(int width, int height, DW_RECT r) {
    return [=](CDecoderWrap& w) { return Raw(w, width, height, &r); };
}
// Headers with wrapping numbers come through here: 4 x 1073741827 is 2^32 + 12, and the maximum
// 4294967551 is 2^32 + 255. Both would look valid in 32-bit arithmetic, and both must give 3.
std::function<int(CDecoderWrap&)> PgmFile(const std::string& file) {
    return [=](CDecoderWrap& w) { return PgmCall(w, file); };
}
// The region rule matches the raw entry: on the 4 x 3 image {1, 1, 2, 2} is accepted, while {3, 0,
// 1, 1} starts in the last column and gives 2.
std::function<int(CDecoderWrap&)> PgmRegion(const std::string& file, DW_RECT r) {
    return [=](CDecoderWrap& w) { return PgmCall(w, file, &r); };
}

// Codes in this table: 0 for a decode that ran, 1 for an image without pixels, 2 for a null or
// empty buffer or a bad region, 3 for a refused PGM header. A region's origin must lie before the
// last column and row, so x = 9 fails on a width of 10 and x = 0 fails on a width of 1. Its size
// is cut to the image: 8,8,100,100 leaves 10 - 8 = 2 each way. Width 0 keeps the results in the
// raw entry but empties them in the PGM entry, where the header is parsed first.
const DecodeCase kDecodeCases[] = {
    // Raw entry: early refusals keep the earlier results.
    {"raw width 0", [](CDecoderWrap& w) { return Raw(w, 0, 10); }, 1, KEPT},
    {"raw height 0", [](CDecoderWrap& w) { return Raw(w, 10, 0); }, 1, KEPT},
    {"raw width -1", [](CDecoderWrap& w) { return Raw(w, -1, 10); }, 1, KEPT},
    {"raw height INT_MIN", [](CDecoderWrap& w) { return Raw(w, 10, INT_MIN); }, 1, KEPT},
    {"raw null pixels", [](CDecoderWrap& w) { return w.Decode(nullptr, 10, 10, nullptr); }, 2, KEPT},
    {"raw null pixels, width 0 (size checked first)",
     [](CDecoderWrap& w) { return w.Decode(nullptr, 0, 10, nullptr); }, 1, KEPT},
    {"raw null pixels with a bad region",
     [](CDecoderWrap& w) { DW_RECT r{0, 0, 0, 0}; return w.Decode(nullptr, 10, 10, &r); }, 2, KEPT},
    // Raw entry: a decode that runs empties the list.
    {"raw whole image", [](CDecoderWrap& w) { return Raw(w, 10, 10); }, 0, EMPTIED},
    {"raw 1 x 1 image", [](CDecoderWrap& w) { return Raw(w, 1, 1); }, 0, EMPTIED},
    {"raw region 0,0,1,1", RawRegion(10, 10, {0, 0, 1, 1}), 0, EMPTIED},
    {"raw region 8,8,100,100 cut to 2 x 2", RawRegion(10, 10, {8, 8, 100, 100}), 0, EMPTIED},
    {"raw region width INT_MAX", RawRegion(10, 10, {1, 1, INT_MAX, INT_MAX}), 0, EMPTIED},
    {"raw region 9,0 (last column)", RawRegion(10, 10, {9, 0, 1, 1}), 2, EMPTIED},
    {"raw region 0,9 (last row)", RawRegion(10, 10, {0, 9, 1, 1}), 2, EMPTIED},
    {"raw region x -1", RawRegion(10, 10, {-1, 0, 5, 5}), 2, EMPTIED},
    {"raw region y -1", RawRegion(10, 10, {0, -1, 5, 5}), 2, EMPTIED},
    {"raw region x INT_MIN", RawRegion(10, 10, {INT_MIN, 0, 5, 5}), 2, EMPTIED},
    {"raw region width 0", RawRegion(10, 10, {0, 0, 0, 5}), 2, EMPTIED},
    {"raw region height 0", RawRegion(10, 10, {0, 0, 5, 0}), 2, EMPTIED},
    {"raw region width -3", RawRegion(10, 10, {2, 2, -3, 5}), 2, EMPTIED},
    {"raw region height INT_MIN", RawRegion(10, 10, {2, 2, 5, INT_MIN}), 2, EMPTIED},
    {"raw region on a 1-pixel-wide image", RawRegion(1, 10, {0, 0, 1, 1}), 2, EMPTIED},
    {"raw region x beyond the image", RawRegion(10, 10, {50, 0, 5, 5}), 2, EMPTIED},

    // PGM entry: early refusals keep the earlier results.
    {"pgm null buffer", [](CDecoderWrap& w) { return w.Decode(static_cast<void*>(nullptr), 23u, nullptr); }, 2,
     KEPT},
    {"pgm size 0",
     [](CDecoderWrap& w) { unsigned char b[4] = {'P', '5', ' ', '1'}; return w.Decode(static_cast<void*>(b), 0u, nullptr); },
     2, KEPT},
    {"pgm null buffer, size 0", [](CDecoderWrap& w) { return w.Decode(static_cast<void*>(nullptr), 0u, nullptr); }, 2,
     KEPT},
    // PGM entry: accepted headers.
    {"pgm 4 x 3", PgmFile(Pgm43()), 0, EMPTIED},
    {"pgm with a comment line", PgmFile(Pgm43("P5\n# a comment line\n4 3\n255\n")), 0, EMPTIED},
    {"pgm maximum 65535", PgmFile(Pgm43("P5\n4 3\n65535\n")), 0, EMPTIED},
    {"pgm tabs and carriage returns as separators", PgmFile(Pgm43("P5\t4\r3\t255\r")), 0, EMPTIED},
    {"pgm 10 digits with leading zeros", PgmFile(Pgm43("P5\n0000000004 3\n255\n")), 0, EMPTIED},
    {"pgm digits followed by other characters", PgmFile(Pgm43("P5\n4px 3\n255\n")), 0, EMPTIED},
    {"pgm field of 55 characters", PgmFile(Pgm43("P5\n4" + std::string(54, 'x') + " 3\n255\n")), 0, EMPTIED},
    {"pgm with a region", PgmRegion(Pgm43(), {1, 1, 2, 2}), 0, EMPTIED},
    // PGM entry: refused headers empty the list.
    {"pgm of 8 bytes", PgmFile("P5 1 1 2 "), 3, EMPTIED},
    {"pgm magic P6", PgmFile(Pgm43("P6\n4 3\n255\n")), 3, EMPTIED},
    {"pgm magic p5", PgmFile(Pgm43("p5\n4 3\n255\n")), 3, EMPTIED},
    {"pgm magic without separator", PgmFile(Pgm43("P54 3\n255\n")), 3, EMPTIED},
    {"pgm one pixel byte too many", PgmFile(Pgm43("P5\n4 3\n255\n", 13)), 3, EMPTIED},
    {"pgm one pixel byte too few", PgmFile(Pgm43("P5\n4 3\n255\n", 11)), 3, EMPTIED},
    {"pgm carriage return before the first line feed", PgmFile(Pgm43("P5\r\n4 3\n255\n")), 3, EMPTIED},
    {"pgm two separators after the maximum", PgmFile(Pgm43("P5\n4 3\n255\n\n")), 3, EMPTIED},
    {"pgm width with plus sign", PgmFile(Pgm43("P5\n+4 3\n255\n")), 3, EMPTIED},
    {"pgm width with minus sign", PgmFile(Pgm43("P5\n-4 -3\n255\n")), 3, EMPTIED},
    {"pgm height with minus sign", PgmFile(Pgm43("P5\n4 -3\n255\n")), 3, EMPTIED},
    {"pgm maximum with a sign", PgmFile(Pgm43("P5\n4 3\n+255\n")), 3, EMPTIED},
    {"pgm 11 digits", PgmFile(Pgm43("P5\n00000000004 3\n255\n")), 3, EMPTIED},
    {"pgm field of 56 characters", PgmFile(Pgm43("P5\n4" + std::string(55, 'x') + " 3\n255\n")), 3, EMPTIED},
    {"pgm width above INT_MAX", PgmFile(Pgm43("P5\n2147483648 1\n255\n")), 3, EMPTIED},
    {"pgm maximum above INT_MAX", PgmFile(Pgm43("P5\n4 3\n4294967551\n")), 3, EMPTIED},
    {"pgm width INT_MAX, size not matching", PgmFile(Pgm43("P5\n2147483647 1\n255\n")), 3, EMPTIED},
    {"pgm width x height wrapping to 12 in 32 bits", PgmFile(Pgm43("P5\n4 1073741827\n255\n")), 3, EMPTIED},
    {"pgm width x height wrapping in 64-bit size", PgmFile(Pgm43("P5\n2147483647 2147483647\n255\n")), 3, EMPTIED},
    {"pgm maximum running to the end", PgmFile("P5\n4 3\n255"), 3, EMPTIED},
    {"pgm height running to the end", PgmFile("P5\n4 3333333"), 3, EMPTIED},
    {"pgm field starting at the end", PgmFile("P5\n4 3\n255 "), 3, EMPTIED},
    {"pgm comment running to the end", PgmFile("P5\n# 4 3 255 and no line feed"), 3, EMPTIED},
    {"pgm comment mark in the width field", PgmFile(Pgm43("P5\n#4 3\n255\n", 12)), 3, EMPTIED},
    {"pgm comment mark in the height field", PgmFile(Pgm43("P5\n4 #3\n255\n")), 3, EMPTIED},
    {"pgm bad region", PgmRegion(Pgm43(), {3, 0, 1, 1}), 2, EMPTIED},
    {"pgm region width 0", PgmRegion(Pgm43(), {0, 0, 0, 1}), 2, EMPTIED},
    {"pgm region negative height", PgmRegion(Pgm43(), {0, 0, 1, -1}), 2, EMPTIED},
    // PGM entry: an image without pixels.
    {"pgm width 0", PgmFile("P5 0 3 255 "), 1, EMPTIED},
    {"pgm height 0", PgmFile("P5\n7 0\n255\n"), 1, EMPTIED},
    {"pgm empty width field", PgmFile("P5\n\n3\n255\n"), 1, EMPTIED},
    {"pgm width 0 with a region", PgmRegion("P5 0 3 255 ", {0, 0, 1, 1}), 1, EMPTIED},
};

// Two results, as if an earlier decode had found them.
void SeedResults(CDecoderWrap& w) {
    // Resetting the count directly lets the function be called again on the same object. It needs
    // an engine, so InitLib must have succeeded before.
    EngineOf(w)->results.count = 0;
    AddResult(w, 0x1, "first");
    AddResult(w, 0x40000000, "second", 77);
}

// Looks at the second result because it differs from the first in text and has an explicit
// quality, so a lost, swapped or overwritten entry shows. The ASSERT lines leave only this helper,
// not the calling test.
void ExpectSeedResults(CDecoderWrap& w, const char* what) {
    int n = -1;
    ASSERT_EQ(w.getResNum(&n), 0) << what;
    ASSERT_EQ(n, 2) << what;
    const char* text = nullptr;
    ASSERT_EQ(w.getResHymanData(&text, 1), 0) << what;
    EXPECT_STREQ(text, "second") << what;
    unsigned char q = 0;
    EXPECT_EQ(w.getResDQ(&q, 1), 0);
    EXPECT_EQ(q, 77) << what;
}

// Tells an empty list from a missing engine: getResNum must still return 0, and index 0 must be
// refused with 5, not 4.
void ExpectNoResults(CDecoderWrap& w, const char* what) {
    int n = -1;
    ASSERT_EQ(w.getResNum(&n), 0) << what;
    EXPECT_EQ(n, 0) << what;
    // 123 is a marker: it has to survive, since a refused getter may not write its output.
    unsigned int type = 123;
    EXPECT_EQ(w.getResBarcodeType(&type, 0), 5) << what;
    EXPECT_EQ(type, 123u) << what;
}

}  // namespace

// Every field but the filter list, for comparing settings records.
#define QV_SETTINGS_FIELDS(X)                                                                               \
    X(typeMask) X(polarityMode) X(gaussSigma) X(maxResults) X(timeLimitMs) X(measureSteepness)              \
    X(scanDirections) X(linearAimPrefix) X(maxLinearResults) X(verifyCheckDigit) X(transmitCheckDigit)     \
    X(transmitStartStop) X(linearDoubleRead) X(code39FullAscii) X(upceAsUpca) X(i2of5MinLength)            \
    X(i2of5MaxLength) X(industrial2of5MinLength) X(industrial2of5MaxLength) X(iata2of5) X(code11MinLength) \
    X(code11MaxLength) X(code39MinLength) X(code39MaxLength) X(code128MinLength) X(code128MaxLength)        \
    X(codabarMinLength) X(codabarMaxLength) X(code93MinLength) X(code93MaxLength) X(linearEffort)          \
    X(maxPdf417Results) X(pdf417Effort) X(microPdf417AimPrefix) X(microPdf417) X(microPdf417Escape)        \
    X(pdf417CellRecovery) X(maxDataMatrixResults) X(dataMatrixTolerance) X(dataMatrixPolarity)             \
    X(dataMatrixAimPrefix) X(dataMatrixEscape) X(dataMatrixMirror) X(maxQrResults) X(qrScanMode)           \
    X(qrAimPrefix) X(microQr) X(qrMirror) X(maxAztecResults) X(aztecScanMode) X(aztecAimPrefix)

// Each row gets a new object with two seeded results, so no row depends on the one before it.
// EXPECT is used for the return code, so one failing row does not hide the others.
TEST(Api, DecodeReturnCodesAndWhatTheyLeave) {
    for (const DecodeCase& c : kDecodeCases) {
        CDecoderWrap w;
        ASSERT_EQ(w.InitLib(nullptr), 0);
        SeedResults(w);
        EXPECT_EQ(c.call(w), c.rc) << c.name;
        // Checked before the call is repeated, so that it shows the effect of a single call.
        if (c.effect == KEPT)
            ExpectSeedResults(w, c.name);
        else
            ExpectNoResults(w, c.name);
        // Every refusal is repeatable and a later good call still works.
        EXPECT_EQ(c.call(w), c.rc) << c.name << " (again)";
        // A plain 10 x 10 decode must return 0 even after a refusal, which shows that the refused
        // call left the object in working order.
        EXPECT_EQ(Raw(w, 10, 10), 0) << c.name;
    }
}

// The missing engine is checked before anything else. The cases include arguments that would give
// 1, 2 or 5 after InitLib, such as width 0, null pointers and index -1, and all must give 4.
TEST(Api, EveryCallBeforeInitLibReturns4AndWritesNothing) {
    CDecoderWrap w;
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    // Serves both as the pixel input and as a harmless address for the data and points markers
    // below.
    unsigned char px[4] = {1, 2, 3, 4};
    std::vector<unsigned char> pgm = Bytes(Pgm43());
    // Wrong in all four fields, so a region check made too early could not pass by luck.
    DW_RECT bad{-1, -1, 0, 0};
    // The outputs start with values that no successful call would plausibly write, so that any
    // write is noticed afterwards.
    int n = -7, length = -7;
    unsigned int type = 99;
    const char* text = "unchanged";
    const unsigned char* data = px;
    unsigned char q = 42;
    // Only the address is compared later; the pointer is never followed, so it need not point to
    // real points.
    const DW_POINT* points = reinterpret_cast<const DW_POINT*>(px);
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    // The lambdas capture by reference, so a write by any call reaches the variables checked after
    // the loop.
    const Case cases[] = {
        {"SetDecoderParams", [&] { return w.SetDecoderParams(p); }},
        {"Decode raw", [&] { return w.Decode(px, 2, 2, nullptr); }},
        {"Decode raw, width 0", [&] { return w.Decode(px, 0, 2, nullptr); }},
        {"Decode raw, null pixels", [&] { return w.Decode(nullptr, 2, 2, &bad); }},
        {"Decode pgm", [&] { return w.Decode(pgm.data(), unsigned(pgm.size()), nullptr); }},
        {"Decode pgm, null buffer", [&] { return w.Decode(static_cast<void*>(nullptr), 0u, nullptr); }},
        {"getResNum", [&] { return w.getResNum(&n); }},
        {"getResNum, null", [&] { return w.getResNum(nullptr); }},
        {"getResBarcodeType", [&] { return w.getResBarcodeType(&type, 0); }},
        {"getResBarcodeType, null, -1", [&] { return w.getResBarcodeType(nullptr, -1); }},
        {"getResHymanData", [&] { return w.getResHymanData(&text, 0); }},
        {"getResHymanData, null", [&] { return w.getResHymanData(nullptr, 5); }},
        {"getResData", [&] { return w.getResData(&data, &length, 0); }},
        {"getResData, nulls", [&] { return w.getResData(nullptr, nullptr, -1); }},
        {"getResDQ", [&] { return w.getResDQ(&q, 0); }},
        {"getResDQ, null", [&] { return w.getResDQ(nullptr, 0); }},
        {"getResPoints", [&] { return w.getResPoints(&points, 0); }},
        {"getResPoints, null", [&] { return w.getResPoints(nullptr, 0); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), 4) << c.name;
    // The markers are shared by all cases, so one check after the loop covers every call, though
    // it does not tell which one wrote.
    EXPECT_EQ(n, -7);
    EXPECT_EQ(length, -7);
    EXPECT_EQ(type, 99u);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(data, px);
    EXPECT_EQ(q, 42);
    EXPECT_EQ(points, reinterpret_cast<const DW_POINT*>(px));
    // The input buffers must be untouched too: a refused decode may not start working in place.
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(pgm, Bytes(Pgm43()));

    // The same object is used on purpose: the refused calls must not keep a later InitLib from
    // succeeding.
    EXPECT_EQ(w.InitLib(nullptr), 0);
    EXPECT_EQ(w.getResNum(&n), 0);
    EXPECT_EQ(n, 0);
    // The licence text makes no difference to the return code: null and an arbitrary string both
    // give 0.
    EXPECT_EQ(w.InitLib("any licence text"), 0);
}

// A null output pointer gives 2 and is checked before the index, which gives 5 when out of range.
// Cases with both errors fix that order.
TEST(Api, GetterChecksInOrderAndWriteNothingOnFailure) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    SeedResults(w);
    int n = -7, length = -7;
    unsigned int type = 99;
    const char* text = nullptr;
    const unsigned char* data = nullptr;
    unsigned char q = 42;
    const DW_POINT* points = nullptr;
    struct Case {
        const char* name;
        std::function<int()> call;
        int rc;
    };
    // Two results are seeded, so 0 and 1 are the valid indexes and 2 is the first one past the
    // end. INT_MIN and INT_MAX would expose an index check that overflows or converts the sign
    // carelessly.
    const Case cases[] = {
        {"getResNum null", [&] { return w.getResNum(nullptr); }, 2},
        {"type null", [&] { return w.getResBarcodeType(nullptr, 0); }, 2},
        {"type null, bad index (null checked first)", [&] { return w.getResBarcodeType(nullptr, 9); }, 2},
        {"type index -1", [&] { return w.getResBarcodeType(&type, -1); }, 5},
        {"type index = count", [&] { return w.getResBarcodeType(&type, 2); }, 5},
        {"type index INT_MIN", [&] { return w.getResBarcodeType(&type, INT_MIN); }, 5},
        {"type index INT_MAX", [&] { return w.getResBarcodeType(&type, INT_MAX); }, 5},
        {"text null", [&] { return w.getResHymanData(nullptr, 0); }, 2},
        {"text index -1", [&] { return w.getResHymanData(&text, -1); }, 5},
        {"text index = count", [&] { return w.getResHymanData(&text, 2); }, 5},
        {"data null data", [&] { return w.getResData(nullptr, &length, 0); }, 2},
        {"data null length", [&] { return w.getResData(&data, nullptr, 0); }, 2},
        {"data null both, bad index", [&] { return w.getResData(nullptr, nullptr, -1); }, 2},
        {"data index -1", [&] { return w.getResData(&data, &length, -1); }, 5},
        {"data index = count", [&] { return w.getResData(&data, &length, 2); }, 5},
        {"quality null", [&] { return w.getResDQ(nullptr, 0); }, 2},
        {"quality index -1", [&] { return w.getResDQ(&q, -1); }, 5},
        {"quality index = count", [&] { return w.getResDQ(&q, 2); }, 5},
        {"points null", [&] { return w.getResPoints(nullptr, 0); }, 2},
        {"points index -1", [&] { return w.getResPoints(&points, -1); }, 5},
        {"points index = count", [&] { return w.getResPoints(&points, 2); }, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.rc) << c.name;
    EXPECT_EQ(n, -7);
    EXPECT_EQ(length, -7);
    EXPECT_EQ(type, 99u);
    // Compared as a pointer: text started as null and must still be null.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(q, 42);
    EXPECT_EQ(points, nullptr);
    // Beyond leaving the outputs alone, the failing getters may not disturb the stored results.
    ExpectSeedResults(w, "after failing getters");
}

// Reads type, bytes and points from the seeded results, some at index 0 and some at 1, so a getter
// that ignores its index is caught for the type.
TEST(Api, GettersReadEveryFieldOfAResult) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    SeedResults(w);
    unsigned int type = 0;
    ASSERT_EQ(w.getResBarcodeType(&type, 0), 0);
    EXPECT_EQ(type, 0x1u);
    ASSERT_EQ(w.getResBarcodeType(&type, 1), 0);
    EXPECT_EQ(type, 0x40000000u);
    const unsigned char* data = nullptr;
    int length = 0;
    ASSERT_EQ(w.getResData(&data, &length, 0), 0);
    // Must hold before the comparison below, which reads 5 bytes. The data getter reports a
    // length, so the bytes are compared with memcmp and no terminator is assumed.
    ASSERT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(data, "first", 5), 0);
    const DW_POINT* points = nullptr;
    ASSERT_EQ(w.getResPoints(&points, 1), 0);
    // Index 3 is the fourth point. Its x and y differ, so swapped coordinates would show.
    EXPECT_EQ(points[3].x, 30);
    EXPECT_EQ(points[3].y, 60);
    // The text getter hands out the same terminated copy each time.
    const char* t1 = nullptr;
    const char* t2 = nullptr;
    ASSERT_EQ(w.getResHymanData(&t1, 0), 0);
    ASSERT_EQ(w.getResHymanData(&t2, 0), 0);
    // EXPECT_EQ on two char pointers compares addresses, so this fails if the second call builds a
    // new copy; the text itself is compared on the next line.
    EXPECT_EQ(t1, t2);
    EXPECT_STREQ(t1, "first");
    // A result with no text and no bytes (a located-only report).
    AddResult(w, 0x1000000, "");
    // The new result follows the two seeded ones, so its index is 2. An empty text must come back
    // as a valid pointer to an empty string, so callers can print it without a null check.
    const char* empty = nullptr;
    ASSERT_EQ(w.getResHymanData(&empty, 2), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    ASSERT_EQ(w.getResData(&data, &length, 2), 0);
    // Only the length is fixed for an empty result; what the data pointer holds is left open.
    EXPECT_EQ(length, 0);
}

TEST(Api, DecodeThatFindsNothing) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    // Without earlier results, an empty list after the decode would not show that the decode had
    // cleared it.
    SeedResults(w);
    qvtest::Image blank(64, 48, 255);
    std::vector<unsigned char> pixels = blank.pixels;
    // Finding nothing is not an error: the call returns 0, and the caller learns the outcome from
    // the result count.
    ASSERT_EQ(w.Decode(pixels.data(), 64, 48, nullptr), 0);
    ExpectNoResults(w, "blank image");
    const char* text = nullptr;
    const unsigned char* data = nullptr;
    int length = 0;
    unsigned char q = 0;
    const DW_POINT* points = nullptr;
    // With a count of 0 even index 0 is out of range, so each getter gives 5 rather than an empty
    // value.
    EXPECT_EQ(w.getResHymanData(&text, 0), 5);
    EXPECT_EQ(w.getResData(&data, &length, 0), 5);
    EXPECT_EQ(w.getResDQ(&q, 0), 5);
    EXPECT_EQ(w.getResPoints(&points, 0), 5);
    EXPECT_EQ(w.getResPoints(&points, -1), 5);
}

// Also shows that values are stored as given: polarityMode receives 101 and must read back as 101,
// neither clamped nor refused.
TEST(Api, SetDecoderParamsCopiesEveryField) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    DW_DECODEPARAMS p;
    // Gives every byte a known value first, so a field left out of the assignments below would
    // compare as 0 rather than as leftover stack contents.
    std::memset(&p, 0, sizeof p);
    // Distinct values, so that a field copied from the wrong place shows.
    uint32_t k = 100;
    // The counter hands out 100 to 131 and the literals run from 7 to 24, so the two ranges cannot
    // meet. For example i2of5MinLength gets 106 and i2of5MaxLength 107, and exchanging them in the
    // copy would fail both comparisons. Each k++ stands in its own statement, so the order is
    // defined. A new field needs a value here and an entry in QV_SETTINGS_FIELDS.
    p.typeMask = k++; p.polarityMode = k++; p.gaussSigma = 2.5; p.filters = 3; p.maxResults = k++;
    p.timeLimitMs = k++; p.measureSteepness = 7; p.scanDirections = k++; p.linearAimPrefix = 8;
    p.maxLinearResults = k++; p.verifyCheckDigit = 9; p.transmitCheckDigit = 10; p.transmitStartStop = 11;
    p.code39FullAscii = 12; p.upceAsUpca = 13; p.i2of5MinLength = k++; p.i2of5MaxLength = k++;
    p.industrial2of5MinLength = k++; p.industrial2of5MaxLength = k++; p.iata2of5 = 14;
    p.code11MinLength = k++; p.code11MaxLength = k++; p.code39MinLength = k++; p.code39MaxLength = k++;
    p.code128MinLength = k++; p.code128MaxLength = k++; p.codabarMinLength = k++; p.codabarMaxLength = k++;
    p.code93MinLength = k++; p.code93MaxLength = k++; p.linearEffort = k++; p.linearDoubleRead = 15;
    p.maxPdf417Results = k++; p.pdf417Effort = k++; p.microPdf417AimPrefix = 16; p.microPdf417 = 17;
    p.microPdf417Escape = 18; p.pdf417CellRecovery = 19; p.maxDataMatrixResults = k++;
    p.dataMatrixTolerance = k++; p.dataMatrixAimPrefix = 20; p.dataMatrixPolarity = k++;
    p.dataMatrixEscape = 21; p.dataMatrixMirror = k++; p.maxQrResults = k++; p.qrScanMode = k++;
    p.qrAimPrefix = 22; p.microQr = 23; p.qrMirror = k++; p.maxAztecResults = k++; p.aztecScanMode = k++;
    p.aztecAimPrefix = 24;
    SeedResults(w);
    ASSERT_EQ(w.SetDecoderParams(p), 0);
    ExpectSeedResults(w, "after SetDecoderParams");  // results untouched

    // Refers to the live settings inside the engine, not to a copy, so it shows what a following
    // decode would use.
    const DECODESETTINGS& s = EngineOf(w)->engine.settings;
// The semicolon belongs to the macro because the field list puts nothing between its entries;
// #field names the field that differs. filters is absent from the list because it is a bit mask in
// p but a list in s.
#define SAME(field) EXPECT_EQ(s.field, p.field) << #field;
    QV_SETTINGS_FIELDS(SAME)
#undef SAME
}

// Bits 0 and 1 of the mask turn into entries with the codes 1 and 2, in that order, and higher
// bits are ignored. So 6, binary 110, gives just {2}, and 0xFFFFFFFC gives an empty list.
TEST(Api, FilterBitsBecomeTheFilterList) {
    struct Case {
        uint32_t bits;
        std::vector<uint32_t> list;
    };
    const Case cases[] = {
        {0, {}}, {1, {1}}, {2, {2}}, {3, {1, 2}}, {0xFFFFFFFC, {}}, {0xFFFFFFFF, {1, 2}}, {6, {2}},
    };
    // One object serves all cases, so each call has to replace the list. Going from 3 to
    // 0xFFFFFFFC must shrink it from two entries to none; appending would fail here.
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    for (const Case& c : cases) {
        DW_DECODEPARAMS p = qvtest::DefaultParams();
        p.filters = c.bits;
        ASSERT_EQ(w.SetDecoderParams(p), 0);
        const bdvector<BD_FILTERS>& f = EngineOf(w)->engine.settings.filters;
        // Has to be an ASSERT: the loop below runs to f.count and would read past the end of
        // c.list if the lengths differed.
        ASSERT_EQ(f.count, c.list.size()) << c.bits;
        for (uint32_t i = 0; i < f.count; ++i) EXPECT_EQ(f[i].code, c.list[i]) << c.bits;
    }
}

// Shared by the checks after InitLib, after a second InitLib and after converting DefaultParams,
// with what telling them apart. It uses EXPECT throughout, so one run lists every differing field.
// A changed default has to be changed here, in the engine and in DefaultParams together.
void ExpectInitialSettings(const DECODESETTINGS& s, const char* what) {
    // The initial values, field by field.
    EXPECT_EQ(s.typeMask, 0xBFu) << what;
    EXPECT_EQ(s.polarityMode, 1u) << what;
    EXPECT_EQ(s.gaussSigma, 1.0) << what;
    // The list form of a filter mask of 0.
    EXPECT_EQ(s.filters.count, 0u) << what;
    // The overall maximum starts at 0, while the maximum of each symbol family checked below
    // starts at 1.
    EXPECT_EQ(s.maxResults, 0u) << what;
    EXPECT_EQ(s.timeLimitMs, 0u) << what;
    EXPECT_EQ(s.measureSteepness, 0) << what;
    EXPECT_EQ(s.scanDirections, 3u) << what;
    EXPECT_EQ(s.linearAimPrefix, 0) << what;
    EXPECT_EQ(s.maxLinearResults, 1u) << what;
    EXPECT_EQ(s.verifyCheckDigit, 0) << what;
    // This and pdf417CellRecovery are the on/off settings that start at 1; the prefix, escape and
    // other such switches start at 0.
    EXPECT_EQ(s.transmitCheckDigit, 1) << what;
    EXPECT_EQ(s.transmitStartStop, 0) << what;
    EXPECT_EQ(s.linearDoubleRead, 0) << what;
    EXPECT_EQ(s.code39FullAscii, 0) << what;
    EXPECT_EQ(s.upceAsUpca, 0) << what;
    EXPECT_EQ(s.i2of5MinLength, 4u) << what;
    EXPECT_EQ(s.i2of5MaxLength, 50u) << what;
    EXPECT_EQ(s.industrial2of5MinLength, 4u) << what;
    EXPECT_EQ(s.industrial2of5MaxLength, 50u) << what;
    EXPECT_EQ(s.iata2of5, 0) << what;
    EXPECT_EQ(s.code11MinLength, 4u) << what;
    EXPECT_EQ(s.code11MaxLength, 50u) << what;
    EXPECT_EQ(s.code39MinLength, 1u) << what;
    EXPECT_EQ(s.code39MaxLength, 50u) << what;
    EXPECT_EQ(s.code128MinLength, 1u) << what;
    // 70, where the other maximum lengths start at 50.
    EXPECT_EQ(s.code128MaxLength, 70u) << what;
    EXPECT_EQ(s.codabarMinLength, 1u) << what;
    EXPECT_EQ(s.codabarMaxLength, 50u) << what;
    EXPECT_EQ(s.code93MinLength, 1u) << what;
    EXPECT_EQ(s.code93MaxLength, 50u) << what;
    EXPECT_EQ(s.linearEffort, 0u) << what;
    EXPECT_EQ(s.maxPdf417Results, 1u) << what;
    EXPECT_EQ(s.pdf417Effort, 0u) << what;
    EXPECT_EQ(s.microPdf417AimPrefix, 0) << what;
    EXPECT_EQ(s.microPdf417, 0) << what;
    EXPECT_EQ(s.microPdf417Escape, 0) << what;
    EXPECT_EQ(s.pdf417CellRecovery, 1) << what;
    EXPECT_EQ(s.maxDataMatrixResults, 1u) << what;
    EXPECT_EQ(s.dataMatrixTolerance, 0u) << what;
    EXPECT_EQ(s.dataMatrixPolarity, 1u) << what;
    EXPECT_EQ(s.dataMatrixAimPrefix, 0) << what;
    EXPECT_EQ(s.dataMatrixEscape, 0) << what;
    EXPECT_EQ(s.dataMatrixMirror, 0u) << what;
    EXPECT_EQ(s.maxQrResults, 1u) << what;
    EXPECT_EQ(s.qrScanMode, 0u) << what;
    EXPECT_EQ(s.qrAimPrefix, 0) << what;
    EXPECT_EQ(s.microQr, 0) << what;
    EXPECT_EQ(s.qrMirror, 0u) << what;
    EXPECT_EQ(s.maxAztecResults, 1u) << what;
    EXPECT_EQ(s.aztecScanMode, 0u) << what;
    EXPECT_EQ(s.aztecAimPrefix, 0) << what;
}

// Ties three sources of the same values together: a new engine, the converted DefaultParams and an
// engine initialised again after its settings were changed.
TEST(Api, InitialSettingsAndSecondInitLib) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    ExpectInitialSettings(EngineOf(w)->engine.settings, "after InitLib");

    // The harness's DefaultParams are the initial settings.
    DECODESETTINGS fromDefaults;
    // Calls the conversion directly, with no decoder involved, so a difference here points to
    // DefaultParams or the conversion rather than to InitLib.
    SettingsFromParams(qvtest::DefaultParams(), fromDefaults);
    ExpectInitialSettings(fromDefaults, "from DefaultParams");

    DW_DECODEPARAMS p = qvtest::DefaultParams();
    // Each of the four fields gets a value other than its initial one, among them a filter mask
    // that fills the list. A second InitLib that skipped one of them would leave it visible.
    p.typeMask = 0xFFFFFFFF;
    p.filters = 3;
    p.maxQrResults = 9;
    p.gaussSigma = 0;
    ASSERT_EQ(w.SetDecoderParams(p), 0);
    // Seeded after the settings call, so the empty list at the end can only come from the second
    // InitLib.
    SeedResults(w);
    ASSERT_EQ(w.InitLib(nullptr), 0);
    ExpectInitialSettings(EngineOf(w)->engine.settings, "after a second InitLib");
    ExpectNoResults(w, "after a second InitLib");
}

TEST(Api, SetDecoderParamsAfterDecodeKeepsResults) {
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    SeedResults(w);
    const char* before = nullptr;
    // Fetched before the settings change, so that the terminated copy already exists and its
    // address can be compared afterwards.
    ASSERT_EQ(w.getResHymanData(&before, 1), 0);
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    // Turning every type off must not remove results that were already found; settings apply to
    // later decodes.
    p.typeMask = 0;
    p.filters = 3;
    ASSERT_EQ(w.SetDecoderParams(p), 0);
    ExpectSeedResults(w, "after SetDecoderParams");
    const char* after = nullptr;
    ASSERT_EQ(w.getResHymanData(&after, 1), 0);
    // Compares addresses, not text: a pointer the caller obtained earlier must stay valid, so the
    // settings call may not rebuild or move the stored text.
    EXPECT_EQ(before, after);
}
