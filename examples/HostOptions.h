// Command-line options, image loading and result printing shared by the example host
// qvdecode and the benchmark program qvbench.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qvdecoder.h"

struct HostOptions {
    DW_DECODEPARAMS params;  // starts as the library's initial settings
    bool useRegion = false;
    DW_RECT region = {0, 0, 0, 0};
    bool points = false;     // print corners and quality
    int repeat = 10;         // qvbench: decodes per file
    bool help = false;
    std::vector<std::string> files;
};

// The library's initial settings, as InitLib sets them.
DW_DECODEPARAMS InitialParams();

// Parses the command line. Returns false with a message for a usage error. bench enables
// --repeat.
bool ParseHostOptions(int argc, char** argv, bool bench, HostOptions& options, std::string& error);
void PrintUsage(FILE* to, const char* program, bool bench);

// One input file, ready for one of the two entries: a PGM file image is kept whole, other
// formats are decoded to grey pixels.
struct HostImage {
    bool pgm = false;
    std::vector<unsigned char> bytes;  // the PGM file, or width x height grey pixels
    int width = 0;
    int height = 0;
};
bool LoadHostImage(const std::string& path, HostImage& image, std::string& error);

// Decodes a copy of the image (the library changes the pixels in place).
int DecodeHostImage(CDecoderWrap& decoder, const HostImage& image, const HostOptions& options);

// The name printed for a result type, "unknown" for a type outside the table.
const char* SymbologyName(unsigned int type);
// What a return code of the library means.
const char* ReturnCodeMeaning(int code);
// Text with backslash, tab, line feed, carriage return and other control bytes escaped.
std::string EscapeText(const char* text);
// Prints every result of the last decode as FILE TAB SYMBOLOGY TAB TEXT lines.
void PrintResults(const CDecoderWrap& decoder, const std::string& path, bool points, FILE* to);
