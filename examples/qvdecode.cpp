// qvdecode: decodes the barcodes in image files and prints one line per result,
// FILE<TAB>SYMBOLOGY<TAB>TEXT. Exit status 0 when every file was read and something was
// found, 4 when every file was read and nothing was found in any, 2 when a file could not
// be read or the library returned an error, 1 for a usage error.
#include <cstdio>
#include <string>

#include "HostOptions.h"

namespace {

const int kExitFound = 0;
const int kExitUsage = 1;
const int kExitError = 2;
const int kExitNothingFound = 4;

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, false, options, error)) {
        std::fprintf(stderr, "qvdecode: %s\n", error.c_str());
        PrintUsage(stderr, "qvdecode", false);
        return kExitUsage;
    }
    if (options.help) {
        PrintUsage(stdout, "qvdecode", false);
        return kExitFound;
    }
    CDecoderWrap decoder;
    int rc = decoder.InitLib(nullptr);
    if (rc == 0) rc = decoder.SetDecoderParams(options.params);
    if (rc != 0) {
        std::fprintf(stderr, "qvdecode: cannot start the library: error %d (%s)\n", rc, ReturnCodeMeaning(rc));
        return kExitError;
    }
    bool failed = false;
    int found = 0;
    for (const std::string& path : options.files) {
        HostImage image;
        std::string note;
        if (!LoadHostImage(path, image, error, note)) {
            std::fprintf(stderr, "qvdecode: %s: %s\n", path.c_str(), error.c_str());
            failed = true;
            continue;
        }
        if (!note.empty()) std::fprintf(stderr, "qvdecode: %s: %s\n", path.c_str(), note.c_str());
        rc = DecodeHostImage(decoder, image, options);
        if (rc != 0) {
            std::fprintf(stderr, "qvdecode: %s: error %d (%s)\n", path.c_str(), rc, ReturnCodeMeaning(rc));
            failed = true;
            continue;
        }
        found += PrintResults(decoder, path, options.points, stdout);
        std::fflush(stdout);
    }
    if (failed) return kExitError;
    return found > 0 ? kExitFound : kExitNothingFound;
}
