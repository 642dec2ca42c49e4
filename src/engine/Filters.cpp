// Engine pre-filters, run in place on the working image (so on the caller's bytes).
#include <cmath>
#include <cstddef>

#include "Decode.h"

namespace {

inline unsigned char Min(unsigned char a, unsigned char b) { return a < b ? a : b; }
inline unsigned char Max(unsigned char a, unsigned char b) { return a < b ? b : a; }

// The third smallest of five: the median of e and the two middle values of the pairs.
inline unsigned char Median5(unsigned char a, unsigned char b, unsigned char c, unsigned char d, unsigned char e) {
    const unsigned char f = Max(Min(a, b), Min(c, d));
    const unsigned char g = Min(Max(a, b), Max(c, d));
    return Max(Min(e, f), Min(Max(e, f), g));
}

}  // namespace

void CDecode::ApplyFilters(GREYIMAGE& workImage) {
    for (const BD_FILTERS& f : settings.filters) {
        if (f.code == FILTER_MEDIAN)
            MedianFilter(workImage);
        else if (f.code == FILTER_GAUSSIAN)
            GaussianFilter(workImage, settings.gaussSigma);
    }
}

// Each inner pixel becomes the median of itself and its four neighbours; the pass works in
// place, so the upper and left neighbours are already filtered. Borders stay.
void CDecode::MedianFilter(GREYIMAGE& workImage) {
    const size_t w = workImage.width, h = workImage.height;
    if (h < 3 || w < 3) return;
    unsigned char* p = workImage.data;
    for (size_t y = 1; y + 1 < h; ++y) {
        for (size_t x = 1; x + 1 < w; ++x) {
            const size_t i = y * w + x;
            p[i] = Median5(p[i], p[i - 1], p[i + 1], p[i - w], p[i + w]);
        }
    }
}

// Separable Gaussian: every row, then every column of the row-filtered values. Each value
// is the weighted sum over the kernel taps that fall inside the line, divided by the sum
// of those weights, truncated. The radius is int(3 sigma) + 1, at most max(W, H) - 1 (no
// tap reaches further inside the image). Columns are filtered in blocks of neighbouring
// columns so that the pass reads the image row by row; each value is summed in the same
// tap order as a single column would be.
void CDecode::GaussianFilter(GREYIMAGE& workImage, double sigma) {
    if (!(sigma > 0)) return;
    const size_t w = workImage.width, h = workImage.height;
    if (w == 0 || h == 0) return;
    const size_t longest = w > h ? w : h;
    const double wanted = std::floor(3.0 * sigma) + 1.0;
    const size_t radius = wanted >= static_cast<double>(longest - 1) ? longest - 1 : static_cast<size_t>(wanted);
    bdvector<double> weights;
    weights.Allocate(static_cast<uint32_t>(radius + 1));
    weights.data[0] = 1.0;
    for (size_t k = 1; k <= radius; ++k) weights.data[k] = std::exp(-double(k) * double(k) / (2.0 * sigma * sigma));
    // The kernel by tap offset + R, and the sum of all its weights in tap order.
    bdvector<double> kernel;
    kernel.Allocate(static_cast<uint32_t>(2 * radius + 1));
    double fullWeight = 0;
    for (size_t t = 0; t <= 2 * radius; ++t) {
        kernel.data[t] = weights.data[t > radius ? t - radius : radius - t];
        fullWeight += kernel.data[t];
    }
    const double* centre = kernel.data + radius;  // centre[k] for k = -R .. R
    // The taps of position c in a line of n values, and the sum of their weights.
    auto taps = [&](size_t c, size_t n, size_t* lo, size_t* hi) {
        *lo = c >= radius ? c - radius : 0;
        *hi = c + radius < n ? c + radius : n - 1;
        if (*hi - *lo == 2 * radius) return fullWeight;
        double weight = 0;
        for (size_t i = *lo; i <= *hi; ++i) weight += weights.data[i > c ? i - c : c - i];
        return weight;
    };
    unsigned char* p = workImage.data;

    bdvector<unsigned char> line;
    line.Allocate(static_cast<uint32_t>(w));
    for (size_t y = 0; y < h; ++y) {
        unsigned char* row = p + y * w;
        for (size_t c = 0; c < w; ++c) {
            size_t lo, hi;
            const double weight = taps(c, w, &lo, &hi);
            double sum = 0;
            const double* tap = centre - (c - lo);
            for (size_t i = lo; i <= hi; ++i) sum += *tap++ * row[i];
            line.data[c] = static_cast<unsigned char>(sum / weight);
        }
        for (size_t c = 0; c < w; ++c) row[c] = line.data[c];
    }

    const size_t kBlock = 64;
    const size_t block = w < kBlock ? w : kBlock;
    bdvector<unsigned char> columns;  // the filtered block, row after row
    columns.Allocate(static_cast<uint32_t>(block * h));
    double sums[kBlock];
    for (size_t x0 = 0; x0 < w; x0 += block) {
        const size_t bw = w - x0 < block ? w - x0 : block;
        for (size_t y = 0; y < h; ++y) {
            size_t lo, hi;
            const double weight = taps(y, h, &lo, &hi);
            for (size_t j = 0; j < bw; ++j) sums[j] = 0;
            for (size_t i = lo; i <= hi; ++i) {
                const double wk = centre[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(y)];
                const unsigned char* row = p + i * w + x0;
                for (size_t j = 0; j < bw; ++j) sums[j] += wk * row[j];
            }
            unsigned char* out = columns.data + y * bw;
            for (size_t j = 0; j < bw; ++j) out[j] = static_cast<unsigned char>(sums[j] / weight);
        }
        for (size_t y = 0; y < h; ++y)
            for (size_t j = 0; j < bw; ++j) p[y * w + x0 + j] = columns.data[y * bw + j];
    }
}
