// Command-line options, image loading and result printing shared by the example host
// qvdecode and the benchmark program qvbench.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qvdecoder.h"

struct HostOptions {
    DW_DECODEPARAMS params;  // the library's initial settings with the host's default types
    bool useRegion = false;
    DW_RECT region = {0, 0, 0, 0};
    bool points = false;     // print corners and quality
    int repeat = 10;         // qvbench: decodes per file
    bool help = false;
    std::vector<std::string> files;
};

// The library's initial settings, as InitLib sets them.
DW_DECODEPARAMS InitialParams();
// The host's default types: every symbology and variant but Code 11, Industrial 2 of 5
// and IATA 2 of 5, with Micro QR and MicroPDF417 on. Sets typeMask, microQr,
// microPdf417 and iata2of5.
void SetDefaultTypes(DW_DECODEPARAMS& params);

// Parses the command line. Returns false with a message for a usage error. bench enables
// --repeat.
bool ParseHostOptions(int argc, char** argv, bool bench, HostOptions& options, std::string& error);
void PrintUsage(FILE* to, const char* program, bool bench);

// One input file, ready for one of the two entries: a PGM file that the library's own
// reader takes is kept whole; other formats, and PGM files that the library's reader
// refuses but the host can read, are decoded to grey pixels.
struct HostImage {
    bool pgm = false;
    std::vector<unsigned char> bytes;  // the PGM file, or width x height grey pixels
    int width = 0;
    int height = 0;
};
// Loads a file. note is set (and the image still loaded) when a PGM file was read by the
// host because the library's PGM reader refuses it.
bool LoadHostImage(const std::string& path, HostImage& image, std::string& error, std::string& note);
// Reads binary PGM ("P5") and PPM ("P6") files of any maximum value up to 65535, with
// comments anywhere in the header, into grey pixels scaled to 0..255. False with a
// message for anything else.
bool ReadBinaryPnm(const std::vector<unsigned char>& file, HostImage& image, std::string& error);

// Decodes a copy of the image (the library changes the pixels in place).
int DecodeHostImage(CDecoderWrap& decoder, const HostImage& image, const HostOptions& options);

// The name printed for a result type, "unknown" for a type outside the table.
const char* SymbologyName(unsigned int type);
// What a return code of the library means.
const char* ReturnCodeMeaning(int code);
// Text with backslash, tab, line feed, carriage return and other control bytes escaped.
std::string EscapeText(const std::string& text);
std::string EscapeText(const char* text);  // null gives ""
// A result's whole text. The text getter hands out a C string, which ends at the first
// NUL byte; when the decoded bytes hold a NUL, the text carries on with the bytes from
// there (the text before the NUL ends with the bytes before it, after any identifier).
std::string WholeText(const char* text, const unsigned char* data, int length);
// Prints every result of the last decode as FILE TAB SYMBOLOGY TAB TEXT lines and
// returns how many were printed.
int PrintResults(const CDecoderWrap& decoder, const std::string& path, bool points, FILE* to);
