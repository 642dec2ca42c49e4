// Stacked DataBar rows: the Expanded Stacked row decoder, its row store and the chaining
// of rows into one symbol, and the members of CLinearDecoder that pair DataBar Stacked
// rows and combine Expanded Stacked rows after each routed result.
#include <utility>

#include "LinearDecoder.h"
#include "ResultCleanup.h"

namespace {

// Writes the low byte first whatever the host's byte order: 260 becomes 4, 1, 0, 0. GetLE32 reads
// the same layout.
void PutLE32(bdvector<unsigned char>& d, uint32_t v) {
    for (int k = 0; k < 4; ++k) d.Add(static_cast<unsigned char>(v >> (8 * k)));
}

bool GetLE32(const bdvector<unsigned char>& d, uint32_t at, uint32_t* v) {
    // On a short record this returns before *v is written, so the caller must not use the value
    // after a false return.
    if (at + 4 > d.count) return false;
    *v = static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Expanded Stacked rows

CDecodeDataBarExpStacked::CDecodeDataBarExpStacked() = default;
CDecodeDataBarExpStacked::~CDecodeDataBarExpStacked() = default;

bool CDecodeDataBarExpStacked::NeighboursFit(const bdvector<STRIPDESCR>& strips, int p) const {
    const int n = static_cast<int>(strips.count);
    if (p < 0 || p + 5 >= n) return false;
    const double W = strips[p + 5].start - strips[p].start;
    if (!(W > 0)) return false;
    bool any = false;
    if (p - 8 >= 0) {
        const double r = (strips[p].start - strips[p - 8].start) / W;
        if (r < 31.0 / 30 || r > 37.0 / 30) return false;
        any = true;
    }
    if (p + 13 < n) {
        const double r = (strips[p + 13].start - strips[p + 5].start) / W;
        if (r < 31.0 / 30 || r > 37.0 / 30) return false;
        any = true;
    }
    return any;
}

// Unlike the single-row decoder, this one cannot expect finder A at an end, because a row may
// start anywhere in the sequence. It therefore tries each strip, forward first and then mirrored,
// and leaves the order of the finders to be tested when the rows are joined.
int CDecodeDataBarExpStacked::FindRowFinders(const bdvector<STRIPDESCR>& strips) {
    const int n = static_cast<int>(strips.count);
    finders.count = 0;
    rowFinderPositions.count = 0;
    int p = 1;
    while (p + 5 < n && finders.count <= 10) {
        if (!FinderMayStartAt(strips, p)) {
            ++p;  // neither reading below could find a finder here
            continue;
        }
        int v = ReadFinder(strips, p, true);
        // A forward reading whose neighbours do not fit is dropped without trying the mirrored
        // one. The mirrored reading is tried only when the forward one finds nothing.
        if (v >= 0) {
            if (!NeighboursFit(strips, p)) v = -1;
        } else {
            v = ReadFinder(strips, p + 4, false);
            if (v >= 0 && NeighboursFit(strips, p))
                v += 6;
            else
                v = -1;
        }
        if (v >= 0) {
            finders.Add(static_cast<unsigned char>(v));
            rowFinderPositions.Add(static_cast<unsigned int>(p));
            // Jumps over this finder, its right character and the next finder's left character, 5
            // + 8 + 8 strips, to where the next finder should start. If it is not there, the
            // search goes on strip by strip.
            p += 21;
        } else {
            ++p;
        }
    }
    if (finders.count < 1 || finders.count > 10) return SYMBOLOGY_BAD_CHARACTER;
    // This is only a starting assumption: Decode sets direction to 0 when the last finder shows
    // that the row was scanned from its end.
    direction = 1;
    return SYMBOLOGY_DECODED;
}

// Reads the characters on both sides of each finder in scan order. One that fails is left out
// rather than ending the row, and the count test in AssembleRows catches the gap later. Decode
// zeroes both checksums beforehand.
int CDecodeDataBarExpStacked::ReadRowCharacters(const bdvector<STRIPDESCR>& strips) {
    const int n = static_cast<int>(strips.count);
    rowChars.count = 0;
    bool firstLeft = false, lastRight = false;
    for (uint32_t k = 0; k < finders.count; ++k) {
        const int s = static_cast<int>(rowFinderPositions[k]);
        const double W = strips[s + 5].start - strips[s].start;
        // The left character needs its eight strips and the finder's start, as the right
        // one needs its eight strips and the start after them: a row whose guard bar was
        // lost at the image border still reads its first character.
        if (s >= 8) {
            const int v = ReadCharacter(strips, s - 8, true, false, finders[k], W);
            if (v >= 0) {
                rowChars.Add(static_cast<unsigned short>(v));
                if (k == 0) firstLeft = true;
            }
        }
        // Reset for each finder, so after the loop it describes the last one alone and tells
        // whether the row's end includes a right character.
        lastRight = false;
        if (s + 13 < n) {
            const int v = ReadCharacter(strips, s + 5, false, true, finders[k], W);
            if (v >= 0) {
                rowChars.Add(static_cast<unsigned short>(v));
                lastRight = true;
            }
        }
    }
    const int s0 = static_cast<int>(rowFinderPositions[0]);
    const int sl = static_cast<int>(rowFinderPositions[finders.count - 1]);
    // A left character puts eight strips before the finder and a guard strip before those, hence
    // s0 - 9. On the other end the right character covers sl + 5..sl + 12, so sl + 13 is the strip
    // after it. Without a character the finder itself bounds the row.
    rowStart = firstLeft ? s0 - 9 : s0;
    rowEnd = lastRight ? sl + 13 : sl + 5;
    if (rowStart < 0) rowStart = 0;
    if (rowEnd > n - 1) rowEnd = n - 1;
    return rowChars.count < 2 ? SYMBOLOGY_NOT_FOUND : SYMBOLOGY_DECODED;
}

// Rewrites a finder list as it would read from the other end: the order reverses and each
// orientation changes. {0, 7, 1} becomes {7, 1, 6}, while {0, 6} stays {0, 6}. Applying it twice
// restores the list, which AssembleRows uses to undo a trial.
void CDecodeDataBarExpStacked::FlipFinders(unsigned char* list, uint32_t count) {
    for (uint32_t a = 0, b = count; a + 1 < b; ++a, --b) std::swap(list[a], list[b - 1]);
    for (uint32_t k = 0; k < count; ++k) list[k] = static_cast<unsigned char>(list[k] < 6 ? list[k] + 6 : list[k] - 6);
}

// Decodes one row, not a symbol. The result in message is a binary record that AddRow stores and
// ParseRow splits, and text stays empty until CombineRows has a complete chain.
int CDecodeDataBarExpStacked::Decode(const bdvector<STRIPDESCR>& strips, uint32_t& first, uint32_t& last, bool,
                                     double, double) {
    message.count = 0;
    text.count = 0;
    finders.count = 0;
    if (strips.count <= 22) return SYMBOLOGY_BAD_CHARACTER;
    int rc = FindRowFinders(strips);
    if (rc != SYMBOLOGY_DECODED) return rc;
    checksum = 0;
    flippedChecksum = 0;
    rc = ReadRowCharacters(strips);
    if (rc != SYMBOLOGY_DECODED) return rc;
    if (finders[finders.count - 1] == 6 && rowFinderPositions[finders.count - 1] % 2 == 1) {
        // Finder A mirrored ends the row: it was scanned from its end.
        direction = 0;
        // Finders, characters and checksums must turn together, because the weights depend on
        // orientation and side. After the flip the record starts with finder 0, which FindRowChain
        // looks for. Rows without finder A at an end keep their scan order and carry both sums, so
        // the choice can be made later.
        FlipFinders(finders.begin(), finders.count);
        for (uint32_t a = 0, b = rowChars.count; a + 1 < b; ++a, --b) std::swap(rowChars[a], rowChars[b - 1]);
        std::swap(checksum, flippedChecksum);
    }
    // The record holds the finder count, one byte a finder, the character count, two bytes a
    // character with the low byte first, then the two checksums. Two finders and four characters
    // take 4 + 2 + 4 + 8 + 8 = 26 bytes.
    PutLE32(message, finders.count);
    for (uint32_t k = 0; k < finders.count; ++k) message.Add(finders[k]);
    PutLE32(message, rowChars.count);
    for (uint32_t k = 0; k < rowChars.count; ++k) {
        message.Add(static_cast<unsigned char>(rowChars[k] & 0xFF));
        message.Add(static_cast<unsigned char>(rowChars[k] >> 8));
    }
    PutLE32(message, static_cast<uint32_t>(checksum));
    PutLE32(message, static_cast<uint32_t>(flippedChecksum));
    first = static_cast<uint32_t>(rowStart);
    last = static_cast<uint32_t>(rowEnd);
    return SYMBOLOGY_DECODED;
}

bool CDecodeDataBarExpStacked::ParseRow(const bdvector<unsigned char>& record, bdvector<unsigned char>* rowFinders,
                                        bdvector<unsigned short>* chars, int32_t* rowChecksum, int32_t* rowFlipped) {
    uint32_t F, C, a, b;
    // The counts are limited before they are used in offsets, so the sums below stay small. With F
    // = 2 and C = 4 the character count is at 6, the characters start at 10 and the checksums are
    // at 18 and 22.
    if (!GetLE32(record, 0, &F) || F < 1 || F > 11) return false;
    if (!GetLE32(record, 4 + F, &C) || C > 22) return false;
    const uint32_t at = 8 + F + 2 * C;
    // Reading the two trailing checksums also proves that the finders and characters before them
    // lie inside the record. Outputs are written only after this point, and a null output is
    // skipped.
    if (!GetLE32(record, at, &a) || !GetLE32(record, at + 4, &b)) return false;
    if (rowFinders) {
        rowFinders->count = 0;
        for (uint32_t k = 0; k < F; ++k) rowFinders->Add(record[4 + k]);
    }
    if (chars) {
        chars->count = 0;
        for (uint32_t k = 0; k < C; ++k)
            chars->Add(static_cast<unsigned short>(record[8 + F + 2 * k] | (record[9 + F + 2 * k] << 8)));
    }
    if (rowChecksum) *rowChecksum = static_cast<int32_t>(a);
    if (rowFlipped) *rowFlipped = static_cast<int32_t>(b);
    return true;
}

void CDecodeDataBarExpStacked::AddRow(bdvector<DECODERESULT>* rows, const DECODERESULT& row) {
    BD_POINT q[4];
    ResultQuad(row, q);
    const BD_POINT c = QuadCentre(q);
    for (uint32_t e = 0; e < rows->count; ++e) {
        BD_POINT eq[4];
        ResultQuad((*rows)[e], eq);
        if (!IsPixelInQuad(c, eq[0], eq[1], eq[2], eq[3])) continue;
        // ParseRow leaves its outputs alone when it fails, so the count is cleared first and a
        // malformed record counts as having no characters.
        parsedChars.count = 0;
        ParseRow((*rows)[e].data, nullptr, &parsedChars, nullptr, nullptr);
        const uint32_t existing = parsedChars.count;
        parsedChars.count = 0;
        ParseRow(row.data, nullptr, &parsedChars, nullptr, nullptr);
        // Only the first stored row that covers the new row's centre is considered. On a tie the
        // stored row stays; a longer new row goes to the end of the list and the old one is
        // removed.
        if (existing < parsedChars.count) {
            rows->Add(row);
            rows->RemoveAt(e);
        }
        return;
    }
    rows->Add(row);
}

bool CDecodeDataBarExpStacked::FitsSequence(const bdvector<unsigned char>& accumulated,
                                            const bdvector<unsigned char>& row, bool asRead) {
    const uint32_t total = accumulated.count + row.count;
    // Keeps the joined list within its twelve entries and within the eleven finders of the longest
    // sequence.
    if (total >= 12) return false;
    unsigned char list[12];
    for (uint32_t k = 0; k < accumulated.count; ++k) list[k] = accumulated[k];
    for (uint32_t k = 0; k < row.count; ++k) list[accumulated.count + k] = row[k];
    // Only the copied tail is flipped, so the caller's row is unchanged. After {0, 7} a row {7}
    // does not fit as read, but flipped it becomes {1} and gives {0, 7, 1}.
    if (!asRead) FlipFinders(list + accumulated.count, row.count);
    return StartsSequence(list, static_cast<int>(total));
}

// Joins the chain from entry at onward by recursion, testing both orientations of each row. On
// success finders, rowChars and checksum hold the whole symbol for DecodeChain; on failure they
// are as they were on entry.
bool CDecodeDataBarExpStacked::AssembleRows(const bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows,
                                            uint32_t at) {
    if (at == chain->count) {
        // The whole finder sequence of its length, with one or two characters a finder.
        const int F = static_cast<int>(finders.count);
        const unsigned char* sequence = FinderSequence(F);
        if (!sequence) return false;
        for (int k = 0; k < F; ++k)
            if (finders[k] != sequence[k]) return false;
        const int n = static_cast<int>(rowChars.count);
        if (n < 2 * F - 1 || n > 2 * F) return false;
        // rowChars[0] is the check character. Eight characters and a sum of 500 give 211 * 4 + 78
        // = 922, which it must equal. This also catches a wrong choice of orientation that
        // happened to fit the finder sequence.
        const int64_t value = 211ll * (n - 4) + static_cast<uint32_t>(checksum) % 211;
        return value == rowChars[0];
    }
    bdvector<unsigned char> rowFinders;
    bdvector<unsigned short> chars;
    int32_t sum = 0, flipped = 0;
    if (!ParseRow((*rows)[(*chain)[at]].data, &rowFinders, &chars, &sum, &flipped)) return false;
    const uint32_t keepF = finders.count, keepC = rowChars.count;
    const int32_t keepSum = checksum;
    // Rows such as A1 A2 fit the sequence both ways: each way that fits is tried.
    for (int way = 0; way < 2; ++way) {
        const bool asRead = way == 0;
        if (!FitsSequence(finders, rowFinders, asRead)) continue;
        if (!asRead) FlipFinders(rowFinders.begin(), rowFinders.count);
        for (uint32_t k = 0; k < rowFinders.count; ++k) finders.Add(rowFinders[k]);
        for (uint32_t k = 0; k < chars.count; ++k) rowChars.Add(chars[asRead ? k : chars.count - 1 - k]);
        // The row recorded its sum for both orientations, so turning it needs no widths, only the
        // other sum. The characters were added in reverse order to match.
        checksum += asRead ? sum : flipped;
        if (AssembleRows(chain, rows, at + 1)) return true;
        if (!asRead) FlipFinders(rowFinders.begin(), rowFinders.count);
        // Entries were only appended, so cutting the counts back removes exactly this trial. The
        // finder row is flipped back as well before the loop goes on.
        finders.count = keepF;
        rowChars.count = keepC;
        checksum = keepSum;
    }
    return false;
}

// Reuses the members that row decoding fills, so they are cleared before the rows are joined. The
// check character is left out of bits but counted in charCount, which must be set before
// DecodeBits is called.
bool CDecodeDataBarExpStacked::DecodeChain(const bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows) {
    message.count = 0;
    bits.Clear();
    finders.count = 0;
    rowChars.count = 0;
    checksum = 0;
    if (!AssembleRows(chain, rows, 0)) return false;
    for (uint32_t k = 1; k < rowChars.count; ++k) bits.AppendBits16(rowChars[k], 12);
    charCount = static_cast<int32_t>(rowChars.count);
    return bits.size >= 20 && DecodeBits(message);
}

// Gathers the rows that adjoin or overlap row f, sorts them by distance from it and follows them
// outward. Distances are measured from f, not from row to row, so the walk below tests each step
// on its own.
bool CDecodeDataBarExpStacked::ChainRows(bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows,
                                         uint32_t f) {
    belowRows.count = 0;
    BD_POINT fq[4];
    ResultQuad((*rows)[f], fq);
    for (uint32_t j = 0; j < rows->count; ++j) {
        if (j == f) continue;
        BELOWDESCR b;
        b.row = j;
        double d = 0;
        BD_POINT jq[4];
        ResultQuad((*rows)[j], jq);
        if (RowsAdjoin(&d, (*rows)[f], (*rows)[j], false)) {
            b.distance = d;
        } else if (QuadsOverlapByCentre(fq, jq)) {
            b.distance = 0;
        } else {
            continue;
        }
        belowRows.Add(b);
    }
    if (belowRows.count == 0) return false;
    // Nearest first; equal distances keep their order.
    for (uint32_t a = 1; a < belowRows.count; ++a)
        for (uint32_t b = a; b > 0 && belowRows[b].distance < belowRows[b - 1].distance; --b)
            std::swap(belowRows[b], belowRows[b - 1]);
    uint32_t current = f;
    for (uint32_t k = 0; k < belowRows.count; ++k) {
        BD_POINT cq[4], nq[4];
        ResultQuad((*rows)[current], cq);
        ResultQuad((*rows)[belowRows[k].row], nq);
        const double height = PerpendicularCrossingDistance(cq[0], cq[1], cq[2], cq[3]);
        // Each row must lie within 0.8 of the current row's height: with a height of 50 a gap of
        // 41 fails. One gap rejects the whole chain, and the entries already added are discarded
        // when FindRowChain resets it.
        if (MinPairedDistance(cq, nq) > 0.8 * height) return false;
        chain->Add(belowRows[k].row);
        current = belowRows[k].row;
    }
    return true;
}

bool CDecodeDataBarExpStacked::FindRowChain(bdvector<uint32_t>* chain, const bdvector<DECODERESULT>* rows) {
    if (rows->count < 2) return false;
    for (uint32_t i = 0; i < rows->count; ++i) {
        const bdvector<unsigned char>& d = (*rows)[i].data;
        // Byte 4 is the first finder, right after the four-byte count. It is 0 only in a row that
        // starts with finder A in reading order, which is where a symbol begins. The length test
        // keeps the index inside the record.
        if (d.count < 5 || d[4] != 0) continue;
        chain->count = 0;
        chain->Add(i);
        if (ChainRows(chain, rows, i)) return true;
    }
    return false;
}

bool CDecodeDataBarExpStacked::CombineRows(bdvector<DECODERESULT>* results, bdvector<DECODERESULT>* rows) {
    bdvector<uint32_t> chain;
    // Rows are not changed until the chain has decoded, so after a failure they stay in the store
    // and can be tried again when another row arrives.
    if (!FindRowChain(&chain, rows) || chain.count < 2) return false;
    if (!DecodeChain(&chain, rows)) return false;
    MakeText();
    MergeResults(rows, chain[0], chain[chain.count - 1], false);
    // The copy is taken after MergeResults has updated the first row of the chain and before the
    // rows are removed. Type, data and text then replace those of the single row.
    DECODERESULT combined = (*rows)[chain[0]];
    combined.type = TYPE_DATABAR_EXPANDED_STACKED;
    combined.data = message;
    combined.text = text;
    results->Add(combined);
    // Remove the chain's rows, highest index first.
    for (uint32_t a = 1; a < chain.count; ++a)
        for (uint32_t b = a; b > 0 && chain[b] > chain[b - 1]; --b) std::swap(chain[b], chain[b - 1]);
    // Going from the highest index down keeps the remaining indexes valid. For a chain {2, 0, 5}
    // the order is 5, 2, 0; removing 0 first would move row 2 to index 1.
    for (uint32_t k = 0; k < chain.count; ++k) rows->RemoveAt(chain[k]);
    return true;
}

// ---------------------------------------------------------------- CLinearDecoder members

uint32_t CLinearDecoder::RouteStackedRow(const DECODERESULT* row) {
    // The return value is the type of the row that was stored, or 0 when the result is not a
    // stacked row and nothing was kept.
    if (row->type == TYPE_DATABAR_STACKED) {
        stackedRows.Add(*row);
        return TYPE_DATABAR_STACKED;
    }
    if (row->type == TYPE_DATABAR_EXPANDED_STACKED) {
        StoreExpandedStackedRow(row);
        return TYPE_DATABAR_EXPANDED_STACKED;
    }
    return 0;
}

void CLinearDecoder::StoreExpandedStackedRow(const DECODERESULT* row) {
    dataBarExpStacked.AddRow(&expandedStackedRows, *row);
}

void CLinearDecoder::CombineStackedRows() {
    if (!(settings->typeMask & TYPE_DATABAR_STACKED) || stackedRows.count < 2) return;
    for (uint32_t i = 0; i < stackedRows.count; ++i) {
        for (uint32_t j = i + 1; j < stackedRows.count; ++j) {
            const STACKEDROWVIEW a = ParseStackedRow(stackedRows[i].data);
            const STACKEDROWVIEW b = ParseStackedRow(stackedRows[j].data);
            // A symbol needs one upper and one lower row, and they may have been found in either
            // order, so T and B are assigned by the upperRow flag and not by index.
            if (!a.valid || !b.valid || (a.upperRow != 0) == (b.upperRow != 0)) continue;
            const STACKEDROWVIEW& T = a.upperRow ? a : b;
            const STACKEDROWVIEW& B = a.upperRow ? b : a;
            if (!CDecodeDataBarStacked::RowsMatch(stackedRows[i], stackedRows[j])) continue;
            const int K = static_cast<unsigned char>(9 * T.finder + B.finder);
            if (K == 8 || K == 72) continue;
            // The two finders give K from 0 to 80, with 8 and 72 unused, while the remainder runs
            // from 0 to 78. The steps open those two gaps: 8 becomes 9, 71 becomes 72 and then 73,
            // and 78 becomes 80. The test for 72 must follow the first step, because it works on
            // the shifted value.
            int v = static_cast<int>((static_cast<uint64_t>(T.checksum) + B.checksum) % 79);
            if (v >= 8) ++v;
            if (v >= 72) ++v;
            if (v != K) continue;
            bdvector<unsigned char> symbol;
            unsigned char linkage = 0;
            // The lower row's characters are passed second before first, the reverse of the upper
            // row. Exchanging them would build a different number from a pair whose check has
            // passed.
            CDecodeDataBarOmni::MakeGtinMessage(symbol, &linkage, static_cast<int>(T.first),
                                                static_cast<int>(T.second), static_cast<int>(B.second),
                                                static_cast<int>(B.first));
            bdstring symbolText;
            CDecodeDataBarStacked::MakeText(symbolText, symbol, settings->linearAimPrefix != 0);
            stackedRows[i].data = symbol;
            stackedRows[i].text = symbolText;
            stackedRows[j].data = symbol;
            stackedRows[j].text = symbolText;
            MergeResults(&stackedRows, i, j, true);
            // Row i now holds a finished symbol in place of its row record, so it must not be
            // paired again.
            break;
        }
    }
    for (uint32_t k = 0; k < stackedRows.count; ++k) {
        const bdvector<unsigned char>& d = stackedRows[k].data;
        // Entries whose data begins with 1 are passed over and stay in the list. The first other
        // entry is moved to results, and the loop ends there, so a call delivers at most one
        // symbol and the index is not used after the removal.
        if (d.count > 0 && d[0] == 1) continue;
        results->Add(stackedRows[k]);
        if (ExpectedResultCount() != 1 || (settings->typeMask & TYPE_LOCATED_LINEAR)) {
            BD_POINT q[4];
            ResultQuad(stackedRows[k], q);
            EraseQuad(q);
        }
        stackedRows.RemoveAt(k);
        break;
    }
}

void CLinearDecoder::CombineExpandedStackedRows() {
    if (!(settings->typeMask & TYPE_DATABAR_EXPANDED_STACKED) || expandedStackedRows.count <= 1) return;
    // CombineRows appends its symbol at the end of results, so the last entry is the new one and
    // its area is the one to erase. When it fails, nothing was appended and the last entry would
    // belong to another symbol.
    if (!dataBarExpStacked.CombineRows(results, &expandedStackedRows)) return;
    if (ExpectedResultCount() != 1 || (settings->typeMask & TYPE_LOCATED_LINEAR)) {
        BD_POINT q[4];
        ResultQuad((*results)[results->count - 1], q);
        EraseQuad(q);
    }
}
