// qvdecode: decodes the barcodes in image files and prints one line per result,
// FILE<TAB>SYMBOLOGY<TAB>TEXT. Exit status 0 when every file was read, 2 when a file
// could not be read or the library returned an error, 1 for a usage error.
#include <cstdio>
#include <string>

#include "HostOptions.h"

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, false, options, error)) {
        std::fprintf(stderr, "qvdecode: %s\n", error.c_str());
        PrintUsage(stderr, "qvdecode", false);
        return 1;
    }
    if (options.help) {
        PrintUsage(stdout, "qvdecode", false);
        return 0;
    }
    CDecoderWrap decoder;
    int rc = decoder.InitLib(nullptr);
    if (rc == 0) rc = decoder.SetDecoderParams(options.params);
    if (rc != 0) {
        std::fprintf(stderr, "qvdecode: cannot start the library: error %d (%s)\n", rc, ReturnCodeMeaning(rc));
        return 2;
    }
    int status = 0;
    for (const std::string& path : options.files) {
        HostImage image;
        if (!LoadHostImage(path, image, error)) {
            std::fprintf(stderr, "qvdecode: %s: %s\n", path.c_str(), error.c_str());
            status = 2;
            continue;
        }
        rc = DecodeHostImage(decoder, image, options);
        if (rc != 0) {
            std::fprintf(stderr, "qvdecode: %s: error %d (%s)\n", path.c_str(), rc, ReturnCodeMeaning(rc));
            status = 2;
            continue;
        }
        PrintResults(decoder, path, options.points, stdout);
        std::fflush(stdout);
    }
    return status;
}
