// Engine pre-filters, run in place on the working image (so on the caller's bytes).
#include <cmath>

#include "Decode.h"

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
            unsigned char v[5] = {p[i], p[i - 1], p[i + 1], p[i - w], p[i + w]};
            // Partial selection sort up to the third smallest.
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 5; ++b)
                    if (v[b] < v[a]) {
                        const unsigned char t = v[a];
                        v[a] = v[b];
                        v[b] = t;
                    }
            p[i] = v[2];
        }
    }
}

// Separable Gaussian: every row, then every column of the row-filtered values. Each value
// is the weighted sum over the kernel taps that fall inside the line, divided by the sum
// of those weights, truncated. The radius is int(3 sigma) + 1, at most max(W, H) - 1 (no
// tap reaches further inside the image).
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
    bdvector<unsigned char> line;
    line.Allocate(static_cast<uint32_t>(longest));
    unsigned char* p = workImage.data;
    // One line of n values at stride step from base.
    auto filterLine = [&](unsigned char* base, size_t n, size_t step) {
        for (size_t c = 0; c < n; ++c) {
            const size_t lo = c >= radius ? c - radius : 0;
            const size_t hi = c + radius < n ? c + radius : n - 1;
            double sum = 0, weight = 0;
            for (size_t i = lo; i <= hi; ++i) {
                const double wk = weights.data[i > c ? i - c : c - i];
                sum += wk * base[i * step];
                weight += wk;
            }
            line.data[c] = static_cast<unsigned char>(sum / weight);
        }
        for (size_t c = 0; c < n; ++c) base[c * step] = line.data[c];
    };
    for (size_t y = 0; y < h; ++y) filterLine(p + y * w, w, 1);
    for (size_t x = 0; x < w; ++x) filterLine(p + x, h, w);
}
