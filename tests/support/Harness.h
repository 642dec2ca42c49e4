// Round-trip test support: render symbols with libzint into grey images, transform
// them, and decode them through CDecoderWrap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvdecoder.h"

namespace qvtest {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    Image() = default;
    Image(int w, int h, uint8_t fill = 255) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Point {
    double x = 0;
    double y = 0;
};

struct RenderOptions {
    int moduleSize = 3;     // pixels per module
    int quietZone = 10;     // modules of white around the symbol
    int barHeight = 30;     // modules, for 1D symbols (per data row for stacked 1D ones)
    int rowHeight = 0;      // modules per row of PDF417 / MicroPDF417 (0: zint's own, 3 and 2)
    int option1 = -1;       // zint option_1 (error-correction level, ...)
    int option2 = 0;        // zint option_2 (version, size, columns, ...)
    int option3 = 0;        // zint option_3
    int inputMode = 0;      // zint input_mode (DATA_MODE = 0, UNICODE_MODE, GS1_MODE, ...)
    int eci = 0;
    uint8_t dark = 0;
    uint8_t light = 255;
};

struct Rendered {
    Image image;
    int modulesWide = 0;   // symbol size in modules, quiet zone excluded
    int modulesHigh = 0;
    // Symbol corners in pixels, quiet zone excluded: top-left, top-right, bottom-left, bottom-right.
    // Pixel i covers [i, i+1), so the corners are the outer edges of the symbol area.
    Point corners[4];
    std::vector<std::vector<uint8_t>> modules;  // module rows as zint encoded them (1 = dark)
    std::vector<int> rowHeights;                // height of each module row, in modules
    std::string error;     // empty on success
};

// Renders data with a zint symbology (BARCODE_* constant). Data is taken as bytes. Every
// module is moduleSize x moduleSize pixels (rows moduleSize x row height), exactly aligned.
Rendered Render(int zintSymbology, const std::string& data, const RenderOptions& options = RenderOptions());

// One symbology the library reads, with zint's number for it, the library's type bit and
// data zint accepts for it.
struct SymbologyInfo {
    const char* name;      // as qvdecode prints it
    int zint;              // BARCODE_* constant
    uint32_t type;         // the library's type bit
    const char* sample;    // data that encodes
    int inputMode;         // zint input_mode for the sample
    int option2;           // zint option_2 for the sample (0: zint's choice)
};
// Every symbology the library reads (variants such as Micro QR, MicroPDF417, compact Aztec,
// full-ASCII Code 39 and IATA 2 of 5 included).
const std::vector<SymbologyInfo>& AllSymbologies();

// Geometric and photometric transforms. Rotations are about the centre, bilinear; positive
// degrees turn the picture counterclockwise as seen on screen. The canvas grows to hold the
// whole image; new area is filled with background. Multiples of 90 degrees are exact.
Image Rotate(const Image& src, double degrees, uint8_t background = 255);
// Resizes by factor: bilinear when enlarging, area average when shrinking.
Image Scale(const Image& src, double factor);
// Maps the source's corners (TL, TR, BL, BR) to the given destination corners on a canvas
// (perspective transform, bilinear sampling).
Image Warp(const Image& src, const Point dst[4], int outWidth, int outHeight, uint8_t background = 255);
// Gaussian blur (separable, edges clamped); sigma <= 0 copies.
Image Blur(const Image& src, double sigma);
// Adds Gaussian noise of the given standard deviation; the same seed gives the same noise.
Image AddNoise(const Image& src, double sigma, unsigned seed);
// v' = (v - 128) * contrast + 128 + brightness, clamped to 0..255.
Image AdjustContrast(const Image& src, double contrast, double brightness);
Image Invert(const Image& src);
Image Mirror(const Image& src);  // left-right
// Copies piece onto canvas with its top-left at (x, y); parts outside the canvas are dropped.
void Place(Image& canvas, const Image& piece, int x, int y);
// The pieces side by side, top-aligned, on one white canvas as high as the highest.
Image SideBySide(const std::vector<const Image*>& pieces);

// Maps a point of the source through Rotate's transform, for checking corners.
Point RotatedPoint(const Image& src, double degrees, Point p);
// Maps a point of the source through Warp's transform.
Point WarpedPoint(const Image& src, const Point dst[4], Point p);
// A rendered symbol's corners carried through a transform: TL, TR, BL, BR.
void RotateCorners(const Image& src, double degrees, const Point in[4], Point out[4]);

// Parameters equal to the library's initial settings.
DW_DECODEPARAMS DefaultParams();

struct Decoded {
    uint32_t type = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    DW_POINT points[4] = {};
    int quality = 0;
};

// Decodes a copy of the image (the library changes pixels in place) through CDecoderWrap.
std::vector<Decoded> DecodeImage(const Image& image, const DW_DECODEPARAMS* params = nullptr, int* rc = nullptr,
                                 const DW_RECT* region = nullptr);

// Decodes the image's own pixels through CDecoderWrap, so that what the call paints white
// can be seen in the image afterwards.
std::vector<Decoded> DecodeImageInPlace(Image& image, const DW_DECODEPARAMS* params = nullptr, int* rc = nullptr);

// Decodes a copy of the image as a binary PGM file image through the PGM entry.
std::vector<Decoded> DecodePgmImage(const Image& image, const DW_DECODEPARAMS* params = nullptr, int* rc = nullptr,
                                    const DW_RECT* region = nullptr);

// The image as a binary PGM file image ("P5", maximum 255).
std::vector<uint8_t> PgmBytes(const Image& image);
// Writes a binary PGM file, for looking at failures.
void WritePgm(const Image& image, const std::string& path);

}  // namespace qvtest
