// Hostile pictures that hold no barcode but look like many (the set qvbench times, at
// small sizes): decoded with no time limit, every search runs to its end, and what they
// leave is checked: how many results, of which kinds, and that the QR Code located-only
// reports kept are not centred in one another. The budget of the QR candidate pass is
// checked through the test clock.
#include <gtest/gtest.h>

#include <vector>

#include "../bench/AdversarialImages.h"
#include "FamilyRig.h"
#include "Geometry.h"
#include "Harness.h"
#include "QRCodeDecoder.h"
#include "Result.h"
#include "ResultCleanup.h"

namespace {

struct HostileCase {
    const char* recipe;  // a name of adversarial::kRecipes
    int width, height;
    int decoded;         // decoded results of any family
    int locatedQr;       // QR Code located-only reports
    int located;         // located-only reports of every family
};

const HostileCase kCases[] = {
    {"finders-2px", 200, 150, 0, 4, 4},      {"finders-4px", 320, 240, 0, 3, 4},
    {"finders-inv-2px", 200, 150, 0, 4, 4},  {"noise", 400, 300, 0, 0, 21},
    {"dense-bars", 400, 300, 0, 0, 1},       {"checkerboard-2px", 400, 300, 0, 0, 3},
};
// (The located-only reports of noise and of the checkerboard are Data Matrix's: L-shaped
// corners that size and sample but do not correct.)

adversarial::Picture MakePicture(const HostileCase& c) {
    for (const adversarial::Recipe& r : adversarial::kRecipes)
        if (std::string(r.name) == c.recipe) return adversarial::Make(r, c.width, c.height);
    ADD_FAILURE() << "no recipe " << c.recipe;
    return adversarial::Picture();
}

// Every family and every located-only report, both shades, several results per family,
// mirrored QR Code reading too, no time limit.
DW_DECODEPARAMS HostileParams() {
    DW_DECODEPARAMS p = qvtest::DefaultParams();
    p.typeMask = TYPE_MASK_DECODED | TYPE_MASK_LOCATED;
    p.polarityMode = 3;
    p.maxLinearResults = p.maxPdf417Results = p.maxDataMatrixResults = p.maxQrResults = p.maxAztecResults = 8;
    p.microQr = 1;
    p.microPdf417 = 1;
    p.qrMirror = 2;
    p.timeLimitMs = 0;
    return p;
}

TEST(RobustnessHostile, PicturesOfFalsePatternsLeaveTheirKnownResults) {
    const DW_DECODEPARAMS params = HostileParams();
    for (const HostileCase& c : kCases) {
        const adversarial::Picture picture = MakePicture(c);
        qvtest::Image image(picture.width, picture.height);
        image.pixels = picture.pixels;
        int rc = -1;
        const std::vector<qvtest::Decoded> found = qvtest::DecodeImage(image, &params, &rc);
        EXPECT_EQ(rc, 0) << c.recipe;
        int decoded = 0, located = 0;
        int locatedQr = 0;
        for (const qvtest::Decoded& d : found) {
            if (IsLocatedOnlyType(d.type)) {
                ++located;
                if (d.type == TYPE_LOCATED_QR) ++locatedQr;
            } else {
                ++decoded;
            }
        }
        EXPECT_EQ(decoded, c.decoded) << c.recipe;
        EXPECT_EQ(locatedQr, c.locatedQr) << c.recipe;
        EXPECT_EQ(located, c.located) << c.recipe;
        // Right after the QR Code pass, no report of it is centred in another (the engine's
        // clean-up may merge results later and move their corners).
        qvtest::FamilyRig<CQRCodeDecoder> rig;
        rig.pixels = picture.pixels;
        rig.AttachPixels(picture.width, picture.height);
        rig.settings.typeMask = params.typeMask;
        rig.settings.polarityMode = params.polarityMode;
        rig.settings.maxQrResults = params.maxQrResults;
        rig.settings.microQr = params.microQr;
        rig.settings.qrMirror = params.qrMirror;
        rig.Decode();
        for (uint32_t i = 0; i < rig.results.count; ++i)
            for (uint32_t k = 0; k < rig.results.count; ++k) {
                if (i == k || rig.results[i].type != TYPE_LOCATED_QR) continue;
                BD_POINT quad[4];
                ResultQuad(rig.results[k], quad);
                EXPECT_FALSE(IsPixelInQuad(ResultCentre(rig.results[i]), quad[0], quad[1], quad[2], quad[3]))
                    << c.recipe << " report " << i << " in result " << k;
            }
    }
}

// The tiled finders give the candidate pass many triples. With a clock that is past the
// budget from its second reading on, the pass asks the budget before its first triple
// (not spent), tries it, asks again before the next one and stops: one triple tried, at
// most one report, where the pass without a limit leaves many.
TEST(RobustnessHostile, QrCandidatePassStopsBeforeItsNextTripleWhenTheBudgetIsSpent) {
    const adversarial::Picture picture = adversarial::Make(adversarial::kRecipes[1], 240, 180);  // finders-4px
    auto candidatePass = [&](bool limited, long& reads) {
        qvtest::FamilyRig<CQRCodeDecoder> rig;
        rig.pixels = picture.pixels;
        rig.AttachPixels(picture.width, picture.height);
        rig.settings.typeMask = TYPE_QR | TYPE_LOCATED_QR;
        rig.settings.polarityMode = 3;
        rig.settings.maxQrResults = 5;
        rig.dec.candidates.count = 0;
        rig.dec.ScanImage(0);  // no limit: every row, so the candidate list is full
        EXPECT_GT(rig.dec.candidates.count, 10u);
        rig.results.count = 0;
        reads = 0;
        if (limited) {
            rig.settings.timeLimitMs = 1000;
            rig.clock = [&] { return ++reads == 1 ? int64_t(0) : int64_t(2000000000); };
            rig.Attach();
        }
        rig.dec.DecodeFromCandidates();
        return rig.results.count;
    };
    long reads = 0;
    const uint32_t unlimited = candidatePass(false, reads);
    EXPECT_GT(unlimited, 2u);
    const uint32_t limited = candidatePass(true, reads);
    EXPECT_EQ(reads, 2);
    EXPECT_LE(limited, 1u);
}

}  // namespace
