// The strip dispatch: one line's bars and spaces are offered to the enabled symbology
// decoders in a fixed order and the first read is turned into a 1D result. The
// narrow/wide limits that some decoders need are estimated from width histograms.
#include <cmath>

#include "LinearDecoder.h"

namespace {

// Copies the read of the decoder that succeeded into the result.
void TakeRead(DECODERESULT* result, CSymbologyDecoderBase& decoder) {
    result->type = decoder.GetBarcodeType();
    result->data = decoder.message;
    result->text = decoder.text;
    result->direction = decoder.direction;
    result->quality = 0;
}

// The decoders that read the narrow/wide estimates: Code 39, UPC-E, the 2 of 5 family,
// the DataBar family, Codabar and Code 11.
const uint32_t kEstimateUsers = TYPE_CODE39 | TYPE_UPCE | TYPE_I2OF5 | TYPE_INDUSTRIAL2OF5 | TYPE_MASK_DATABAR |
                                 TYPE_CODABAR | TYPE_CODE11;

}  // namespace

bool CLinearDecoder::DecodeStrips(DECODERESULT* result, unsigned* firstStrip, unsigned* lastStrip,
                                  const bdvector<STRIPDESCR>* strips, double module) {
    const uint32_t count = strips->count;
    if (count < 13) return false;
    const bool everyOffset = settings->polarityMode == 3;
    const uint32_t mask = settings->typeMask;

    CSymbologyDecoderBase* taken = nullptr;
    uint32_t first = 0, last = 0;
    // Tries one decoder when its bit is enabled and no earlier one has read the strips.
    auto attempt = [&](CSymbologyDecoderBase& decoder, uint32_t bit, double barThreshold, double spaceThreshold) {
        if (taken || !(mask & bit)) return;
        uint32_t f = 0, l = 0;
        if (decoder.Decode(*strips, f, l, everyOffset, barThreshold, spaceThreshold) == 0) {
            taken = &decoder;
            first = f;
            last = l;
        }
    };

    // 1-5: decoders that measure their own modules.
    attempt(upca, TYPE_UPCA, 0, 0);
    attempt(ean13, TYPE_EAN13, 0, 0);
    attempt(ean8, TYPE_EAN8, 0, 0);
    attempt(code128, TYPE_CODE128, 0, 0);
    attempt(code93, TYPE_CODE93, 0, 0);

    if (!taken && (mask & kEstimateUsers)) {
        // The narrow/wide limits for the decoders from here on, estimated once.
        double bar = 0, space = 0;
        if (count >= 36) {
            bar = HistogramThreshold(&histogram, WidthHistogram(&histogram, strips, 40, true, module));
            space = HistogramThreshold(&histogram, WidthHistogram(&histogram, strips, 40, false, module));
        }
        attempt(code39, TYPE_CODE39, bar, space);
        attempt(upce, TYPE_UPCE, bar, space);
        attempt(interleaved25, TYPE_I2OF5, bar, space);
        attempt(dataBarOmni, TYPE_DATABAR, bar, space);
        attempt(dataBarLim, TYPE_DATABAR_LIMITED, bar, space);
        attempt(dataBarExp, TYPE_DATABAR_EXPANDED, bar, space);
        attempt(codabar, TYPE_CODABAR, bar, space);
        attempt(industrial25, TYPE_INDUSTRIAL2OF5, bar, space);
        if (settings->iata2of5) attempt(iata25, TYPE_INDUSTRIAL2OF5, bar, space);
        attempt(code11, TYPE_CODE11, bar, space);
        // A Code 11 read is held back while the stacked DataBar decoders are tried; a read
        // of either of those is taken instead.
        const bool code11Read = taken == &code11;
        const uint32_t code11First = first, code11Last = last;
        if (code11Read) taken = nullptr;
        attempt(dataBarStacked, TYPE_DATABAR_STACKED, bar, space);
        attempt(dataBarExpStacked, TYPE_DATABAR_EXPANDED_STACKED, bar, space);
        if (!taken && code11Read) {
            taken = &code11;
            first = code11First;
            last = code11Last;
        }
    }
    if (!taken) return false;

    // A decoder may report a last strip one past the list, or a first strip beyond the
    // last; both would make the caller read outside the strips.
    if (last >= count) last = count - 1;
    if (first > last || first >= count) return false;
    TakeRead(result, *taken);
    *firstStrip = first;
    *lastStrip = last;
    return true;
}

double CLinearDecoder::WidthHistogram(bdvector<unsigned int>* hist, const bdvector<STRIPDESCR>* strips,
                                      unsigned bins, bool bars, double module) const {
    hist->Reserve(bins);
    hist->count = bins;
    for (unsigned i = 0; i < bins; ++i) hist->data[i] = 0;
    const uint32_t firstIndex = bars ? 0 : 1;
    if (strips->count <= firstIndex) return bins / 0.05;

    double widest = 0;
    for (uint32_t i = firstIndex; i < strips->count; i += 2) {
        const double w = (*strips)[i].width;
        if (w < 10 * module && w > widest) widest = w;
    }
    const double scale = bins / (widest + 0.05);
    for (uint32_t i = firstIndex; i < strips->count; i += 2) {
        const double w = (*strips)[i].width;
        if (!(w < 10 * module)) continue;
        // The bin is floor(w scale); for the values kept, 0 <= w scale < bins, the
        // truncation gives the same.
        const double at = w * scale;
        if (at >= 0 && at < bins) (*hist)[static_cast<uint32_t>(at)] += 1;
    }
    return scale;
}

double CLinearDecoder::HistogramThreshold(const bdvector<unsigned int>* hist, double scale) {
    bdvector<double>& centres = histogramCentres;
    centres.Reserve(7);
    centres.count = 0;
    const uint32_t bins = hist->count;
    uint32_t i = 0;
    while (i < bins) {
        if ((*hist)[i] == 0) {
            ++i;
            continue;
        }
        const uint32_t runFirst = i;
        unsigned total = 0;
        while (i < bins && (*hist)[i] != 0) total += (*hist)[i++];
        const uint32_t runLast = i - 1;
        if (total > 2) centres.Add((runFirst + runLast) / 2.0);
    }
    if (centres.count < 2) return 0;
    uint32_t widest = 0;
    double widestGap = centres[1] - centres[0];
    for (uint32_t c = 1; c + 1 < centres.count; ++c) {
        const double gap = centres[c + 1] - centres[c];
        if (gap > widestGap) {
            widestGap = gap;
            widest = c;
        }
    }
    return (centres[widest] + centres[widest + 1]) / 2 / scale;
}
