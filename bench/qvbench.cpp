// qvbench: decodes each image file R times in one process, with the options of qvdecode,
// and prints per file and in total the processor milliseconds per decode (median and
// minimum) and the peak resident memory.
//
// --adversarial WxH (repeatable) decodes the hostile pictures of AdversarialImages.h at
// that size instead of files: each R times with the options given (no limit unless
// --time-limit), then once under each of the limits 1, 5 and 20 ms, printing how far
// each call ran past its limit. --limits-only skips the runs without a limit.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "AdversarialImages.h"
#include "HostOptions.h"

namespace {

// Processor time of the whole process in milliseconds, summed over its threads, so time spent
// waiting does not count. Seconds and nanoseconds are joined: 2 s and 500000000 ns give 2500.
// Callers use the difference of two readings.
double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Takes the vector by value because sorting would otherwise reorder the caller's times. An even
// count averages the two middle values: 1, 2, 3, 10 gives 2.5. An empty vector gives 0, which
// RunAdversarial needs when the runs without a limit are skipped.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ru_maxrss is a high-water mark, in kilobytes on Linux. It does not fall when memory is freed, so
// one large picture sets the figure for the whole run.
long PeakRssKb() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Pulls the --adversarial WxH pairs out of the arguments; false for a bad size.
bool TakeAdversarialSizes(std::vector<char*>& args, std::vector<std::pair<int, int>>& sizes, bool& limitsOnly,
                          std::string& error) {
    // ParseHostOptions would refuse these options as unknown, so they are taken out before it
    // runs. The program name at index 0 passes through to rest, which keeps the argv layout the
    // parser expects.
    std::vector<char*> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (std::string(args[i]) == "--limits-only") {
            limitsOnly = true;
            continue;
        }
        if (std::string(args[i]) != "--adversarial") {
            rest.push_back(args[i]);
            continue;
        }
        int w = 0, h = 0;
        // The test for a missing value comes first, so that args[i + 1] is not read past the end.
        // The cap of 20000 a side keeps one picture at 400000000 pixels or fewer.
        if (i + 1 >= args.size() || std::sscanf(args[i + 1], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 ||
            w > 20000 || h > 20000) {
            error = "--adversarial needs WIDTHxHEIGHT";
            return false;
        }
        sizes.emplace_back(w, h);
        ++i;
    }
    args = rest;
    return true;
}

// Decodes one picture (a copy: the library paints in place) and gives the processor time.
double TimedDecode(CDecoderWrap& decoder, const adversarial::Picture& picture, int& results) {
    // Copying before the clock starts keeps the copy out of the measurement and leaves the picture
    // intact for the next run.
    std::vector<unsigned char> work = picture.pixels;
    const double start = CpuMs();
    decoder.Decode(work.data(), picture.width, picture.height, nullptr);
    const double ms = CpuMs() - start;
    decoder.getResNum(&results);
    return ms;
}

// One decoder serves every picture, so its parameters must be set again before each group of runs:
// the limited runs of the previous picture leave their time limit behind.
int RunAdversarial(const HostOptions& options, const std::vector<std::pair<int, int>>& sizes, bool limitsOnly) {
    static const uint32_t kLimits[3] = {1, 5, 20};
    CDecoderWrap decoder;
    if (decoder.InitLib(nullptr) != 0) return 2;
    std::printf("picture\tsize\tresults\tmedian_ms\tover_1ms\tover_5ms\tover_20ms\n");
    // Starting from 0 means the worst figure cannot go negative, while the per-picture columns
    // can: a decode that takes 3 ms under the 5 ms limit prints -2.00 there.
    double worst[3] = {0, 0, 0};
    for (const std::pair<int, int>& size : sizes) {
        for (const adversarial::Recipe& recipe : adversarial::kRecipes) {
            const adversarial::Picture picture = adversarial::Make(recipe, size.first, size.second);
            decoder.SetDecoderParams(options.params);
            std::vector<double> times;
            int results = 0;
            // With --limits-only this loop does not run, so the row shows 0 results and a median
            // of 0.0.
            for (int r = 0; r < (limitsOnly ? 0 : options.repeat); ++r)
                times.push_back(TimedDecode(decoder, picture, results));
            double over[3];
            for (int l = 0; l < 3; ++l) {
                DW_DECODEPARAMS limited = options.params;
                limited.timeLimitMs = kLimits[l];
                decoder.SetDecoderParams(limited);
                int ignored = 0;
                over[l] = TimedDecode(decoder, picture, ignored) - kLimits[l];
                worst[l] = std::max(worst[l], over[l]);
            }
            std::printf("%s\t%dx%d\t%d\t%.1f\t%.2f\t%.2f\t%.2f\n", picture.name.c_str(), size.first, size.second,
                        results, Median(times), over[0], over[1], over[2]);
            std::fflush(stdout);
        }
    }
    std::printf("worst_overshoot_ms\t1ms %.2f\t5ms %.2f\t20ms %.2f\n", worst[0], worst[1], worst[2]);
    std::printf("peak_rss_kb\t%ld\n", PeakRssKb());
    return 0;
}

}  // namespace

// Runs in one of two modes after the shared option parsing: hostile pictures if a size was given,
// image files otherwise. Returns 1 for a usage error, 2 if the library cannot start or a file
// fails, and 0 otherwise.
int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    std::vector<char*> args(argv, argv + argc);
    std::vector<std::pair<int, int>> sizes;
    bool limitsOnly = false;
    if (!TakeAdversarialSizes(args, sizes, limitsOnly, error)) {
        std::fprintf(stderr, "qvbench: %s\n", error.c_str());
        return 1;
    }
    // The pictures stand in for files.
    if (!sizes.empty()) args.push_back(const_cast<char*>("adversarial"));
    // The parser demands at least one file name, hence the placeholder added above; RunAdversarial
    // does not look at the file list.
    if (!ParseHostOptions(int(args.size()), args.data(), true, options, error)) {
        std::fprintf(stderr, "qvbench: %s\n", error.c_str());
        PrintUsage(stderr, "qvbench", true);
        return 1;
    }
    if (options.help) {
        PrintUsage(stdout, "qvbench", true);
        return 0;
    }
    if (!sizes.empty()) return RunAdversarial(options, sizes, limitsOnly);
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
        // The parser refuses --repeat 0, and min_element further down needs at least one time in
        // the vector.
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
        // A file with a failed decode is left out of the totals entirely, including the times of
        // its earlier good runs, but the exit status stays 2.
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
