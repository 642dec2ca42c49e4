// QR Code decoding attempt on a sampled matrix: codeword placement, block
// de-interleaving, Reed-Solomon correction per block and the decode quality.
#include <cstring>

#include "QRCodeDecoder.h"
#include "QRTables.h"

// An attempt runs in three steps: sample the matrix, skip it if the same reading has already
// failed, then decode. Different variants can yield identical modules, and the lookup keeps them
// from being decoded twice.
bool CQRCodeDecoder::DecodeAttempt(int variant, bool mirrored) {
    SampleModules(variant);
    if (FailedBefore(mirrored)) return false;
    // The matrix as sampled: the reading changes it.
    QRFAILEDREADING reading;
    reading.modules = modules;
    reading.mirrored = mirrored ? 1 : 0;
    if (DecodeSampledModules(mirrored)) return true;
    // Only failures are remembered. The entry holds the modules as they were before transposing
    // and unmasking, because that is the state FailedBefore compares against.
    failedReadings.Add(reading);
    return false;
}

// A reading matches when the mirrored flag, the module count and all module bytes agree. The count
// is tested for zero before memcmp, so two empty matrices match without their data pointers being
// used.
bool CQRCodeDecoder::FailedBefore(bool mirrored) const {
    for (const QRFAILEDREADING& f : failedReadings)
        if ((f.mirrored != 0) == mirrored && f.modules.count == modules.count &&
            (modules.count == 0 || std::memcmp(f.modules.data, modules.data, modules.count) == 0))
            return true;
    return false;
}

// The order matters. The transposition has to precede the format read, the mask has to be gone
// before bits are collected, and the placement walk relies on bit 0x80 to tell which modules to
// skip. CorrectErrors expects the block order that DeinterleaveBlocks produces, and FillDataBits
// expects codewords to be cut down to the data.
bool CQRCodeDecoder::DecodeSampledModules(bool mirrored) {
    if (mirrored) TransposeModules();
    if (!ReadFormatInfo()) return false;
    RemoveMask();
    MarkFunctionPatterns();
    if (!ReadCodewords(&CQRCodeDecoder::NextDataModule)) return false;
    DeinterleaveBlocks();
    if (!CorrectErrors()) return false;
    FillDataBits();
    return DecodeSegments();
}

namespace {

// One step of the placement walk through column pairs; qr selects the QR rule that
// skips the vertical timing column 6.
void StepPlacement(QRWALKSTATE& s, int n, bool qr) {
    // Within a pair the walk visits the right module, then the left one, and then returns to the
    // right column one row further on.
    if (s.rightColumn) {
        --s.column;
        s.rightColumn = false;
        return;
    }
    ++s.column;
    s.rightColumn = true;
    s.row += s.upward ? -1 : 1;
    if (s.row >= 0 && s.row < n) return;
    // The pair is finished: the next pair two columns to the left, the other way.
    const bool wasUpward = s.upward;
    const int finishedRight = s.column;
    s.upward = !wasUpward;
    s.row = wasUpward ? 0 : n - 1;
    s.column -= 2;
    // After columns 8 and 7 the next pair would start on timing column 6, so it becomes columns 5
    // and 4 instead. Going down, it starts at row 9, since rows 0 to 8 there hold the finder, its
    // separator and format modules.
    if (qr && finishedRight == 8) {
        s.column = 5;
        s.row = wasUpward ? 9 : n - 9;
    }
}

// Steps first and tests afterwards, so the module the state stands on at the call is never
// reported. The walk ends with false once it leaves the matrix: after columns 1 and 0 the next
// column is -1.
bool WalkToDataModule(QRWALKSTATE& s, const bdvector<unsigned char>& modules, int n, bool qr) {
    for (;;) {
        StepPlacement(s, n, qr);
        if (s.column < 0 || s.column >= n || s.row < 0 || s.row >= n) return false;
        if (!(modules[static_cast<uint32_t>(s.row * n + s.column)] & 0x80)) return true;
    }
}

}  // namespace

bool CQRCodeDecoder::NextDataModule(QRWALKSTATE& state) const {
    return WalkToDataModule(state, modules, symbolSize, true);
}

// Micro QR has its timing patterns on the top and left edges, so no column inside the symbol is
// skipped.
bool CQRCodeDecoder::NextMicroDataModule(QRWALKSTATE& state) const {
    return WalkToDataModule(state, modules, symbolSize, false);
}

// Collects bits along the walk, most significant first, until totalCodewords are complete.
// Remainder modules after the last codeword are left unread, and a walk that ends too early makes
// the result false.
bool CQRCodeDecoder::ReadCodewords(DataModuleWalker walker) {
    const int n = symbolSize;
    codewords.count = 0;
    if (totalCodewords <= 0 || n <= 0 || modules.count < static_cast<uint32_t>(n) * static_cast<uint32_t>(n))
        return false;
    const uint32_t total = static_cast<uint32_t>(totalCodewords);
    codewords.Reserve(total);
    codewords.count = 0;

    // The index of the 4-bit codeword of M1 and M3, if any.
    uint32_t shortIndex = 0xFFFFFFFFu;
    // The short codeword is the last data codeword: the third in M1, and in M3 the ninth or
    // eleventh depending on the level. The initial value is never reached by the count, so other
    // versions have no short codeword.
    if (version == MicroQrVersion(1)) shortIndex = 2;
    if (version == MicroQrVersion(3)) shortIndex = ecLevel == 1 ? 8 : 10;

    QRWALKSTATE state;
    state.column = n - 1;
    state.row = n - 1;
    // The bottom right module needs its own test, because the walker moves on before it looks at a
    // module.
    bool more = !(modules[static_cast<uint32_t>(state.row * n + state.column)] & 0x80) || (this->*walker)(state);
    unsigned value = 0;
    int bits = 0;
    while (more && codewords.count < total) {
        value = (value << 1) | (modules[static_cast<uint32_t>(state.row * n + state.column)] & 1u);
        ++bits;
        more = (this->*walker)(state);
        const bool shortWord = codewords.count == shortIndex;
        if (bits == 8 || (shortWord && bits == 4) || !more) {
            // Four bits go to the upper half of the byte, so 1011 is stored as 10110000.
            codewords.Add(static_cast<unsigned char>(shortWord && bits == 4 ? value << 4 : value));
            value = 0;
            bits = 0;
        }
    }
    return codewords.count == total;
}

// The layout stays at its defaults when the version, level or counts are unusable. Otherwise the
// EC total is shared equally and the data remainder goes to the long blocks, one codeword each.
// With 134 codewords, 72 of them EC, in 2 + 2 blocks, this gives 15 and 16 data codewords and 18
// EC codewords per block.
void CQRCodeDecoder::GetBlockLayout(BLOCKLAYOUT& layout) const {
    layout = BLOCKLAYOUT();
    if (version < 1 || version > QR_VERSION_ROWS || ecLevel < 0 || ecLevel > 3) return;
    const int b1 = QR_BLOCK_GROUPS[version - 1][ecLevel][0];
    const int b2 = QR_BLOCK_GROUPS[version - 1][ecLevel][1];
    const int blocks = b1 + b2;
    const int ec = ecCodewords[ecLevel];
    const int data = totalCodewords - ec;
    if (blocks <= 0 || ec <= 0 || data <= 0) return;
    layout.shortBlocks = b1;
    layout.shortDataCodewords = data / blocks;
    layout.ecPerBlock = ec / blocks;
    layout.longBlocks = b2;
    layout.longDataCodewords = b2 > 0 ? layout.shortDataCodewords + 1 : 0;
}

namespace {

// Codewords the layout describes: data of all blocks, then their EC codewords.
int LayoutData(const BLOCKLAYOUT& l) { return l.shortBlocks * l.shortDataCodewords + l.longBlocks * l.longDataCodewords; }
int LayoutBlocks(const BLOCKLAYOUT& l) { return l.shortBlocks + l.longBlocks; }
int BlockData(const BLOCKLAYOUT& l, int b) { return b < l.shortBlocks ? l.shortDataCodewords : l.longDataCodewords; }
// Short blocks come first. With two blocks of 15 and two of 16, block 3 starts at 30 + 16 = 46.
int BlockOffset(const BLOCKLAYOUT& l, int b) {
    return b < l.shortBlocks ? b * l.shortDataCodewords
                             : l.shortBlocks * l.shortDataCodewords + (b - l.shortBlocks) * l.longDataCodewords;
}

bool LayoutFits(const BLOCKLAYOUT& l, uint32_t count) {
    const int blocks = LayoutBlocks(l);
    if (blocks <= 0 || l.ecPerBlock <= 0) return false;
    return static_cast<uint32_t>(LayoutData(l) + blocks * l.ecPerBlock) <= count;
}

}  // namespace

// Turns the interleaved sequence into all data blocks back to back, followed by their EC codewords
// block by block. A single block already has that order. A layout that does not fit leaves the
// codewords unchanged, and CorrectErrors then rejects them by the same check.
void CQRCodeDecoder::DeinterleaveBlocks() {
    GetBlockLayout(blockLayout);
    const BLOCKLAYOUT& l = blockLayout;
    const int blocks = LayoutBlocks(l);
    if (blocks <= 1 || !LayoutFits(l, codewords.count)) return;
    const int data = LayoutData(l);
    const int ec = l.ecPerBlock;
    const int longest = l.longBlocks > 0 ? l.longDataCodewords : l.shortDataCodewords;

    // A second buffer is needed because target positions overlap codewords that have not been read
    // yet.
    bdvector<unsigned char> ordered;
    ordered.Reserve(codewords.count);
    ordered.count = codewords.count;
    for (uint32_t i = 0; i < codewords.count; ++i) ordered[i] = codewords[i];  // remainder stays in place
    uint32_t p = 0;
    // With blocks of 15, 15, 16 and 16, the first four codewords go to positions 0, 15, 30 and 46.
    // In the last round, i = 15, only the two long blocks take a codeword.
    for (int i = 0; i < longest; ++i)
        for (int b = 0; b < blocks; ++b)
            if (i < BlockData(l, b)) ordered[static_cast<uint32_t>(BlockOffset(l, b) + i)] = codewords[p++];
    for (int i = 0; i < ec; ++i)
        for (int b = 0; b < blocks; ++b) ordered[static_cast<uint32_t>(data + b * ec + i)] = codewords[p++];
    for (uint32_t i = 0; i < p; ++i) codewords[i] = ordered[i];
}

bool CQRCodeDecoder::CorrectErrors() {
    GetBlockLayout(blockLayout);
    const BLOCKLAYOUT& l = blockLayout;
    if (!LayoutFits(l, codewords.count)) return false;
    const int blocks = LayoutBlocks(l);
    const int data = LayoutData(l);
    const int ec = l.ecPerBlock;
    // Codewords are 8-bit symbols of the field given by 0x11D, the generator's roots start at
    // exponent 0, and their number equals the EC codewords per block.
    rs_control* code = rs.InitRS(8, 0x11D, 0, 1, ec);
    if (!code) return false;

    unsigned char block[256];
    int corrected = 0;
    for (int b = 0; b < blocks; ++b) {
        const int len = BlockData(l, b);
        const int offset = BlockOffset(l, b);
        // A Reed-Solomon block over 8-bit symbols has at most 255 of them, which also keeps the
        // copies inside the buffer.
        if (len + ec > 255) return false;
        for (int i = 0; i < len; ++i) block[i] = codewords[static_cast<uint32_t>(offset + i)];
        for (int i = 0; i < ec; ++i) block[len + i] = codewords[static_cast<uint32_t>(data + b * ec + i)];
        const int result = rs.DecodeRS8(code, block, block + len, len);
        // One uncorrectable block fails the whole symbol, although blocks before it have already
        // been written back corrected.
        if (result < 0) return false;
        corrected += result;
        for (int i = 0; i < len; ++i) codewords[static_cast<uint32_t>(offset + i)] = block[i];
    }
    // Cutting the count drops the EC codewords and whatever follows them, so only data reaches the
    // bit stream.
    codewords.count = static_cast<uint32_t>(data);
    // Quality from the data codewords, the EC codewords of the symbol and the corrections.
    decodeQuality = SharedDecodeQuality(data, ecCodewords[ecLevel], corrected);
    return true;
}

// Each codeword adds 8 bits, including the short one of M1 and M3. As that is the last data
// codeword, its padding does not shift any other bits.
void CQRCodeDecoder::FillDataBits() {
    dataBits.Clear();
    dataBits.Reserve(codewords.count * 8);
    for (uint32_t i = 0; i < codewords.count; ++i) dataBits.AppendBits(codewords[i], 8);
}
