// The strip dispatch: one line's bars and spaces are offered to the enabled symbology
// decoders in a fixed order and the first read is turned into a 1D result. The
// narrow/wide limits that some decoders need are estimated from width histograms.
#include <cmath>

#include "LinearDecoder.h"

namespace {

// Copies the read of the decoder that succeeded into the result.
template <class D>
void TakeRead(DECODERESULT* result, D& decoder) {
    result->type = decoder.GetBarcodeType();
    result->data = decoder.message;
    result->text = decoder.text;
    result->direction = decoder.direction;
    result->quality = 0;
}

}  // namespace

bool CLinearDecoder::DecodeStrips(DECODERESULT* result, unsigned* firstStrip, unsigned* lastStrip,
                                  const bdvector<STRIPDESCR>* strips, double module) {
    const uint32_t count = strips->count;
    if (count < 13) return false;
    const bool everyOffset = settings->polarityMode == 3;
    const uint32_t mask = settings->typeMask;
    unsigned first = 0, last = 0;
    bool taken = false;

    // 1-5: decoders that measure their own modules.
    // 1 UPC-A (0x80), 2 EAN-13 (0x8), 3 EAN-8 (0x10): slots for the UPC/EAN decoders.
    if (!taken && (mask & TYPE_CODE128) && code128.Decode(*strips, first, last, everyOffset, 0, 0) == 0) {
        TakeRead(result, code128);
        taken = true;
    }
    // 5 Code 93 (0x400).

    if (!taken) {
        // The narrow/wide limits for the decoders from here on, estimated once.
        double barThreshold = 0, spaceThreshold = 0;
        if (count >= 36) {
            barThreshold = HistogramThreshold(&histogram, WidthHistogram(&histogram, strips, 40, true, module));
            spaceThreshold = HistogramThreshold(&histogram, WidthHistogram(&histogram, strips, 40, false, module));
        }
        // 6 Code 39 (0x2), 7 UPC-E (0x100), 8 Interleaved 2 of 5 (0x4).
        // 9-11: GS1 DataBar Omnidirectional, Limited, Expanded.
        if (!taken && (mask & TYPE_DATABAR) &&
            dataBarOmni.Decode(*strips, first, last, everyOffset, barThreshold, spaceThreshold) == 0) {
            TakeRead(result, dataBarOmni);
            taken = true;
        }
        if (!taken && (mask & TYPE_DATABAR_LIMITED) &&
            dataBarLim.Decode(*strips, first, last, everyOffset, barThreshold, spaceThreshold) == 0) {
            TakeRead(result, dataBarLim);
            taken = true;
        }
        if (!taken && (mask & TYPE_DATABAR_EXPANDED) &&
            dataBarExp.Decode(*strips, first, last, everyOffset, barThreshold, spaceThreshold) == 0) {
            TakeRead(result, dataBarExp);
            taken = true;
        }
        // 12 Codabar (0x20), 13 Industrial 2 of 5 (0x200), 14 IATA 2 of 5 (0x200 with
        // iata2of5), 15 Code 11 (0x40): a Code 11 read is held back while 16 and 17 are
        // tried; a read of either of those is taken instead.
        // 16-17: one row of GS1 DataBar Stacked or Expanded Stacked.
        if (!taken && (mask & TYPE_DATABAR_STACKED) &&
            dataBarStacked.Decode(*strips, first, last, everyOffset, barThreshold, spaceThreshold) == 0) {
            TakeRead(result, dataBarStacked);
            taken = true;
        }
        if (!taken && (mask & TYPE_DATABAR_EXPANDED_STACKED) &&
            dataBarExpStacked.Decode(*strips, first, last, everyOffset, barThreshold, spaceThreshold) == 0) {
            TakeRead(result, dataBarExpStacked);
            taken = true;
        }
    }
    if (!taken) return false;

    // A decoder may report a last strip one past the list, or a first strip beyond the
    // last; both would make the caller read outside the strips.
    if (last >= count) last = count - 1;
    if (first > last || first >= count) return false;
    *firstStrip = first;
    *lastStrip = last;
    return true;
}

double CLinearDecoder::WidthHistogram(bdvector<unsigned int>* hist, const bdvector<STRIPDESCR>* strips,
                                      unsigned bins, bool bars, double module) const {
    hist->Reserve(bins);
    hist->count = 0;
    for (unsigned i = 0; i < bins; ++i) hist->Add(0);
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
        const double bin = std::floor(w * scale);
        if (bin >= 0 && bin < bins) (*hist)[static_cast<uint32_t>(bin)] += 1;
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
