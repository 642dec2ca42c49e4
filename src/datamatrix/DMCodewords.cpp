// Reed-Solomon error correction of the interleaved blocks and the decode quality.
#include "DataMatrixDecoder.h"

// The Reed-Solomon code of every size: GF(256) over x^8 + x^5 + x^3 + x^2 + 1, first
// consecutive root alpha^1, roots one step apart.
enum : int { DM_RS_BITS = 8, DM_RS_POLYNOMIAL = 0x12D, DM_RS_FIRST_ROOT = 1, DM_RS_ROOT_STEP = 1 };

// The first check codeword of block i, counted from the first check codeword. The
// 144 x 144 size interleaves its check codewords two blocks on.
static int FirstCheckOffset(const BD_DM_SIZE& size, int block) {
    if (size.cols != 144) return block;
    return block < 8 ? block + 2 : block - 8;
}

// A block's corrections are trusted only while they stay below half its check codewords.
static bool CorrectionAccepted(int corrections, int nroots) { return corrections >= 0 && 2 * corrections < nroots; }

bool CDataMatrixDecoder::CorrectErrors(bdvector<unsigned char>& cw, const BD_DM_SIZE& size) {
    const int b = size.blocks;
    const int D = size.dataCodewords;
    const int E = size.checkCodewords;
    const int nroots = b ? E / b : 0;
    rs_control* code = rs.InitRS(DM_RS_BITS, DM_RS_POLYNOMIAL, DM_RS_FIRST_ROOT, DM_RS_ROOT_STEP, nroots);
    if (!code || b == 0 || cw.count < uint32_t(D + E)) return false;
    int total = 0;
    if (b == 1) {
        total = rs.DecodeRS8(code, cw.data, cw.data + D, D);
        if (!CorrectionAccepted(total, nroots)) return false;
    } else {
        bdvector<unsigned char>& block = *byteBuffer2;
        const uint32_t largest = uint32_t((D + b - 1) / b + nroots);
        block.Reserve(largest);
        for (int i = 0; i < b; ++i) {
            int n = 0;
            for (int k = i; k < D; k += b) block[uint32_t(n++)] = cw[uint32_t(k)];
            for (int r = 0; r < nroots; ++r) block[uint32_t(n + r)] = 0;
            int r = 0;
            for (int k = D + FirstCheckOffset(size, i); k < D + E && r < nroots; k += b) block[uint32_t(n + r++)] = cw[uint32_t(k)];
            block.count = uint32_t(n + nroots);
            const int t = rs.DecodeRS8(code, block.data, block.data + n, n);
            if (!CorrectionAccepted(t, nroots)) return false;
            if (t > 0) {
                int j = 0;
                for (int k = i; k < D; k += b) cw[uint32_t(k)] = block[uint32_t(j++)];
            }
            total += t;
        }
    }
    cw.count = uint32_t(D);
    decodeQuality = ComputeQuality(D + E, E, total);
    return true;
}

unsigned char CDataMatrixDecoder::ComputeQuality(int total, int check, int corrections) {
    return SharedDecodeQuality(total, check, corrections);
}
