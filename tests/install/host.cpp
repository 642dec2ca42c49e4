// A host built outside the source tree against the installed header and library: it
// gets every return code of the exported calls.
#include <qvdecoder.h>

#include <cstdio>
#include <cstring>

// Mismatches seen so far. Expect only counts and prints them, so one run shows all wrong codes,
// and main turns a non-zero count into exit status 1.
static int failures = 0;

static void Expect(int got, int want, const char* what) {
    if (got != want) {
        std::printf("FAIL %s: %d, expected %d\n", what, got, want);
        ++failures;
    }
}

int main() {
    CDecoderWrap w;
    int n = 0;
    // The same call gives 4 here and 0 near the end, after InitLib and the decodes.
    Expect(w.getResNum(&n), 4, "getResNum before InitLib");
    Expect(w.InitLib(nullptr), 0, "InitLib");
    Expect(w.getResNum(nullptr), 2, "getResNum with null");

    DW_DECODEPARAMS p;
    // Zeroing first gives the fields not set below a defined value.
    std::memset(&p, 0, sizeof p);
    p.typeMask = 0xBF;
    p.polarityMode = 1;
    p.gaussSigma = 1.0;
    p.scanDirections = 3;
    p.maxLinearResults = 1;
    Expect(w.SetDecoderParams(p), 0, "SetDecoderParams");

    unsigned char pixels[64 * 48];
    std::memset(pixels, 255, sizeof pixels);
    Expect(w.Decode(pixels, 64, 48, nullptr), 0, "raw Decode");
    Expect(w.Decode(pixels, 0, 48, nullptr), 1, "raw Decode width 0");
    Expect(w.Decode(pixels, 64, -1, nullptr), 1, "raw Decode height -1");
    Expect(w.Decode(nullptr, 64, 48, nullptr), 2, "raw Decode null pixels");
    DW_RECT bad = {63, 0, 1, 1};
    Expect(w.Decode(pixels, 64, 48, &bad), 2, "raw Decode bad region");
    DW_RECT good = {10, 10, 20, 20};
    Expect(w.Decode(pixels, 64, 48, &good), 0, "raw Decode region");

    // 11 header bytes and 4 x 3 = 12 pixel bytes, with no terminator, so sizeof pgm is the exact
    // file size and one byte less cuts off the last pixel.
    char pgm[11 + 12];
    std::memcpy(pgm, "P5\n4 3\n255\n", 11);
    std::memset(pgm + 11, 0, 12);
    // The cast to void* selects the overload that takes a whole file and its size.
    Expect(w.Decode(static_cast<void*>(pgm), sizeof pgm, nullptr), 0, "PGM Decode");
    Expect(w.Decode(static_cast<void*>(pgm), sizeof pgm - 1, nullptr), 3, "PGM Decode short");
    Expect(w.Decode(static_cast<void*>(nullptr), 10u, nullptr), 2, "PGM Decode null");
    char empty[] = "P5 0 3 255 ";
    Expect(w.Decode(static_cast<void*>(empty), 11u, nullptr), 1, "PGM Decode width 0");

    Expect(w.getResNum(&n), 0, "getResNum");
    unsigned int type = 0;
    const char* text = nullptr;
    const unsigned char* data = nullptr;
    int length = 0;
    unsigned char quality = 0;
    const DW_POINT* points = nullptr;
    // Indexes start at 0, so the count n is itself one past the end.
    Expect(w.getResBarcodeType(&type, n), 5, "getResBarcodeType out of range");
    Expect(w.getResBarcodeType(&type, -1), 5, "getResBarcodeType -1");
    Expect(w.getResHymanData(&text, 0), 5, "getResHymanData");
    Expect(w.getResData(&data, &length, 0), 5, "getResData");
    // Index 0 is out of range as well, so the null pointer is reported ahead of the index.
    Expect(w.getResData(&data, nullptr, 0), 2, "getResData null length");
    Expect(w.getResDQ(&quality, 0), 5, "getResDQ");
    Expect(w.getResPoints(&points, 0), 5, "getResPoints");

    if (failures) return 1;
    std::printf("host: every return code as expected\n");
    return 0;
}
