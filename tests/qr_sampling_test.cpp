// QR Code module sampling: the grey values kept from the first sampling of a grid give, for
// every threshold variant, the matrix that sampling the image again gives.
#include <gtest/gtest.h>
#include <zint.h>

#include <vector>

#include "FamilyRig.h"
#include "Harness.h"
#include "QRCodeDecoder.h"

namespace {

std::vector<unsigned char> Matrix(const CQRCodeDecoder& d) {
    return std::vector<unsigned char>(d.modules.data, d.modules.data + d.modules.count);
}

TEST(QrSampling, KeptSamplesGiveTheMatrixOfAFreshSamplingForEveryVariant) {
    // Blurred, turned and of both shades, so that many samples fall between the levels of
    // the three variants.
    for (bool inverted : {false, true}) {
        qvtest::RenderOptions o;
        o.moduleSize = 4;
        o.quietZone = 4;
        o.option2 = 8;
        const qvtest::Rendered r = qvtest::Render(BARCODE_QRCODE, "SAMPLES KEPT", o);
        ASSERT_TRUE(r.error.empty());
        qvtest::Image img = qvtest::Blur(qvtest::Rotate(r.image, 11), 1.6);
        if (inverted)
            for (unsigned char& v : img.pixels) v = static_cast<unsigned char>(255 - v);
        qvtest::FamilyRig<CQRCodeDecoder> rig;
        rig.SetImage(img);
        rig.settings.typeMask = TYPE_QR;
        rig.settings.polarityMode = 3;
        rig.settings.maxQrResults = 1;
        rig.Decode();
        ASSERT_EQ(rig.results.count, 1u) << inverted;  // the decoder keeps the grid it read last
        CQRCodeDecoder& d = rig.dec;
        std::vector<unsigned char> fresh[3];
        for (int v = 0; v < 3; ++v) {
            d.samplesKept = QRSAMPLES_NONE;
            d.SampleModules(v);
            fresh[v] = Matrix(d);
        }
        EXPECT_NE(fresh[1], fresh[0]) << inverted;
        EXPECT_NE(fresh[2], fresh[0]) << inverted;
        d.samplesKept = QRSAMPLES_NONE;
        d.SampleModules(0);
        EXPECT_EQ(d.samplesKept, QRSAMPLES_KEPT);
        for (int v : {1, 2, 0}) {
            d.SampleModules(v);
            EXPECT_EQ(Matrix(d), fresh[v]) << "variant " << v << " inverted " << inverted;
        }
    }
}

}  // namespace
