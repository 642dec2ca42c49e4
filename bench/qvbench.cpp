// qvbench: decodes each image file R times in one process, with the options of qvdecode,
// and prints per file and in total the processor milliseconds per decode (median and
// minimum) and the peak resident memory.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "HostOptions.h"

namespace {

double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long PeakRssKb() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, true, options, error)) {
        std::fprintf(stderr, "qvbench: %s\n", error.c_str());
        PrintUsage(stderr, "qvbench", true);
        return 1;
    }
    if (options.help) {
        PrintUsage(stdout, "qvbench", true);
        return 0;
    }
    CDecoderWrap decoder;
    int rc = decoder.InitLib(nullptr);
    if (rc == 0) rc = decoder.SetDecoderParams(options.params);
    if (rc != 0) {
        std::fprintf(stderr, "qvbench: cannot start the library: error %d (%s)\n", rc, ReturnCodeMeaning(rc));
        return 2;
    }
    int status = 0;
    std::vector<double> all;
    double sumOfMedians = 0;
    int files = 0;
    std::printf("file\tresults\tmedian_ms\tmin_ms\n");
    for (const std::string& path : options.files) {
        HostImage image;
        std::string note;
        if (!LoadHostImage(path, image, error, note)) {
            std::fprintf(stderr, "qvbench: %s: %s\n", path.c_str(), error.c_str());
            status = 2;
            continue;
        }
        if (!note.empty()) std::fprintf(stderr, "qvbench: %s: %s\n", path.c_str(), note.c_str());
        std::vector<double> times;
        int results = 0;
        bool failed = false;
        for (int r = 0; r < options.repeat; ++r) {
            std::vector<unsigned char> work = image.bytes;  // copied outside the timing
            const DW_RECT* region = options.useRegion ? &options.region : nullptr;
            const double start = CpuMs();
            rc = image.pgm ? decoder.Decode(work.data(), static_cast<unsigned int>(work.size()), region)
                           : decoder.Decode(work.data(), image.width, image.height, region);
            times.push_back(CpuMs() - start);
            if (rc != 0) {
                std::fprintf(stderr, "qvbench: %s: error %d (%s)\n", path.c_str(), rc, ReturnCodeMeaning(rc));
                status = 2;
                failed = true;
                break;
            }
            decoder.getResNum(&results);
        }
        if (failed) continue;
        const double median = Median(times);
        std::printf("%s\t%d\t%.3f\t%.3f\n", path.c_str(), results, median, *std::min_element(times.begin(), times.end()));
        all.insert(all.end(), times.begin(), times.end());
        sumOfMedians += median;
        ++files;
    }
    if (!all.empty())
        std::printf("total\t%d files, %zu decodes\tmedian_ms %.3f\tmin_ms %.3f\tsum_of_medians_ms %.3f\n", files,
                    all.size(), Median(all), *std::min_element(all.begin(), all.end()), sumOfMedians);
    std::printf("peak_rss_kb\t%ld\n", PeakRssKb());
    return status;
}
