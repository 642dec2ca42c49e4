// GS1 DataBar Expanded and Expanded Stacked rows read from width lists of libzint renders.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "DataBarExpanded.h"
#include "Settings.h"
#include "WidthList.h"

using namespace qvtest;

namespace {

std::string Message(const CSymbologyDecoderBase& d) {
    return std::string(d.message.begin(), d.message.end());
}

// The element string of a bracketed GS1 input: AIs and data run together, a GS after
// every variable-length field that is followed by another.
std::string ElementString(const std::string& input) {
    // Only the first two digits of an identifier are compared, so 3103 matches "31" and needs no
    // separator, while 422 and 3922 match nothing and do.
    static const char* fixed[] = {"00", "01", "02", "11", "12", "13", "15", "16", "17", "20", "31", "32", "33",
                                  "34", "35", "36", "41"};
    std::string out;
    size_t i = 0;
    bool needGs = false;
    while (i < input.size()) {
        // The input must start with a bracket, and field data must not contain an opening bracket,
        // since the next one found is taken as the start of the next field.
        const size_t close = input.find(']', i);
        const std::string ai = input.substr(i + 1, close - i - 1);
        size_t next = input.find('[', close);
        if (next == std::string::npos) next = input.size();
        // The separator is held back until another field really follows, so the last field never
        // gets one: "[21]12345[10]A1" becomes 2112345, GS, 10A1.
        if (needGs) out += '\x1d';
        out += ai + input.substr(close + 1, next - close - 1);
        needGs = true;
        for (const char* f : fixed)
            if (ai.compare(0, 2, f) == 0) needGs = false;
        i = next;
    }
    return out;
}

bdvector<STRIPDESCR> ExpandedStrips(const std::string& input, const WidthOptions& o = WidthOptions()) {
    ZintSymbol z = EncodeRow(BARCODE_DBAR_EXP, input, -1, 0, 0, GS1_MODE);
    // A failed encoding comes back as an empty list. Callers check the count first, so that an
    // encoder problem is not mistaken for a decoder failure.
    if (!z.error.empty()) return bdvector<STRIPDESCR>();
    return ToStrips(RunLengths(z.modules), o);
}

// The data rows of an Expanded Stacked symbol with the given segments per row.
std::vector<std::vector<uint8_t>> StackedRows(const std::string& input, int segments) {
    std::vector<std::vector<uint8_t>> rows;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_DBAR_EXPSTK;
    s->input_mode = GS1_MODE;
    s->option_2 = segments;
    // Codes below ZINT_ERROR include warnings, for which the symbol is still usable. On an error
    // the row list stays empty and the callers' size checks stop the test.
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(input.data()), int(input.size())) < ZINT_ERROR) {
        for (int r = 0; r < s->rows; ++r) {
            // Rows one module high are the separators between data rows and carry no characters,
            // so they are left out.
            if (s->row_height[r] == 1.0f) continue;
            std::vector<uint8_t> m;
            // Eight modules are packed in a byte, lowest bit first: module 10 is bit 2 of byte 1.
            for (int x = 0; x < s->width; ++x) m.push_back((s->encoded_data[r][x >> 3] >> (x & 7)) & 1);
            rows.push_back(m);
        }
    }
    ZBarcode_Delete(s);
    return rows;
}

// The decoder points at the settings member beside it, so a test can change r.settings after
// construction and the next Decode sees it. Do not copy a Reader: the copy's decoder would still
// point at the settings of the first one.
struct Reader {
    DECODESETTINGS settings;
    CDecodeDataBarExp d;
    Reader() {
        settings.linearAimPrefix = 0;
        d.settings = &settings;
    }
};

}  // namespace

TEST(DataBarExpanded, ElementStringOfEveryMethodBothWays) {
    const char* inputs[] = {
        "[01]00012345678905[10]ABC",                  // method 1 with a general-purpose field
        "[01]00012345678905",                         // method 1 alone
        "[10]ABC123",                                 // method 00
        "[21]12345[10]A1",                            // method 00, FNC1 between fields
        "[01]90012345678908[3103]001234",             // 0100
        "[01]90012345678908[3202]001234",             // 0101
        "[01]90012345678908[3203]022767",             // 0101 above 9999
        "[01]90012345678908[3922]123",                // 01100
        "[01]90012345678908[3932]978123",             // 01101
        "[01]90012345678908[3100]012345[11]100101",   // 0111000
        "[01]90012345678908[3200]012345[11]100101",   // 0111001
        "[01]90012345678908[3105]012345[13]991231",   // 0111010
        "[01]90012345678908[3205]012345[15]000131",   // 0111101
        "[01]90012345678908[3101]012345[17]201231",   // 0111110
        "[01]90012345678908[3100]012345",             // 0111000 without a date
        "[91]abc%&!\"*+,-./:;<=>?_XYZ'()",            // ISO/IEC 646
        "[10]A*,-./B[21]9Z",                          // alphanumeric
        "[91]1",
        "[10]123456A1234A[15]991231",                 // FNC1 in alphanumeric mode
        "[01]98898765432106[15]991231[3103]001750[10]12A[422]123[21]123456[423]0123456789012",
    };
    // One decoder reads all inputs in turn, so anything left over from the previous symbol would
    // show up as a wrong message.
    Reader r;
    for (const char* in : inputs) {
        for (bool reversed : {false, true}) {
            WidthOptions o;
            o.reversed = reversed;
            o.jitter = 0.3;
            bdvector<STRIPDESCR> strips = ExpandedStrips(in, o);
            ASSERT_GT(strips.count, 0u) << in;
            // Both start at a value that the checks below cannot accept, which proves that Decode
            // sets them.
            uint32_t first = 999, last = 999;
            ASSERT_EQ(r.d.Decode(strips, first, last, false, 0, 0), 0) << in << " reversed " << reversed;
            EXPECT_EQ(Message(r.d), ElementString(in)) << in;
            EXPECT_EQ(r.d.direction, reversed ? 0 : 1);
            EXPECT_EQ(first, 0u) << in;
            // The reported range must cover the whole list, guards included, whichever way the
            // symbol was scanned.
            EXPECT_EQ(last, strips.count - 1) << in;
        }
    }
}

TEST(DataBarExpanded, AI91WithOneTo68Digits) {
    Reader r;
    r.settings.linearAimPrefix = 1;
    std::string digits;
    for (int n = 1; n <= 68; ++n) {
        // The string grows by one digit per round, so odd and even lengths alternate. The digits
        // run 7, 4, 1, 8, 5, 2, 9, 6, 3, 0 and then repeat, so every digit value occurs.
        digits += char('0' + (n * 7) % 10);
        const std::string in = "[91]" + digits;
        for (bool reversed : {false, true}) {
            WidthOptions o;
            o.reversed = reversed;
            bdvector<STRIPDESCR> strips = ExpandedStrips(in, o);
            ASSERT_GT(strips.count, 0u) << in;
            uint32_t first, last;
            ASSERT_EQ(r.d.Decode(strips, first, last, false, 0, 0), 0) << in << " reversed " << reversed;
            EXPECT_EQ(std::string(r.d.text.begin(), r.d.text.end()), "]e091" + digits);
        }
    }
}

TEST(DataBarExpanded, DamagedCheckCharacterFails) {
    Reader r;
    ZintSymbol z = EncodeRow(BARCODE_DBAR_EXP, "[01]00012345678905[10]ABC", -1, 0, 0, GS1_MODE);
    std::vector<int> runs = RunLengths(z.modules);
    // Move one edge inside the check character (strips 1..8 after the guard bar).
    runs[3] += 1;
    // What one strip gains its neighbour loses, so the character keeps its total width and the
    // damage cannot be noticed from the width alone. Any nonzero code is accepted.
    runs[4] -= 1;
    bdvector<STRIPDESCR> strips = ToStrips(runs);
    uint32_t first, last;
    EXPECT_NE(r.d.Decode(strips, first, last, false, 0, 0), 0);
}

TEST(DataBarExpandedStacked, RowsChainIntoTheSymbol) {
    // Rows read one by one (both ways), then assembled as the line decoder would.
    const char* inputs[] = {"[01]00012345678905[10]ABC123", "[91]1234567890123456789012345678901234567890",
                            "[01]90012345678908[3103]001234", "[10]A1B2C3[21]xyz"};
    DECODESETTINGS settings;
    settings.linearAimPrefix = 0;
    CDecodeDataBarExpStacked d;
    d.settings = &settings;
    for (const char* in : inputs) {
        for (int segments = 1; segments <= 5; ++segments) {
            auto rows = StackedRows(in, segments);
            ASSERT_GE(rows.size(), 1u);
            // With enough segments per row a short input fits on one row, which leaves nothing to
            // chain.
            if (rows.size() < 2) continue;
            // way 0: the symbol upright; way 1: turned by 180 degrees, so the rows come
            // in the other order and every row is scanned from its other end.
            for (int way = 0; way < 2; ++way) {
                bdvector<DECODERESULT> rowList;
                const int R = int(rows.size());
                for (int k = 0; k < R; ++k) {
                    WidthOptions o;
                    o.reversed = way == 1;
                    bdvector<STRIPDESCR> strips = ToStrips(RunLengths(rows[k]), o);
                    uint32_t first, last;
                    ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0)
                        << in << " segments " << segments << " row " << k;
                    DECODERESULT row;
                    row.type = d.GetBarcodeType();
                    // For a stacked row the message is the record that AddRow and CombineRows work
                    // on. The element string exists only in the combined result.
                    row.data = d.message;
                    row.direction = d.direction;
                    // Rows 40 pixels high; corners 0-1 run in the row's reading direction.
                    const int top = (way == 0 ? k : R - 1 - k) * 44, bottom = top + 40;
                    // The direction comes from the decoder and not from way, so the corners follow
                    // how this row was actually read. A row read backwards has corner 0 at x =
                    // 300.
                    const bool rev = d.direction == 0;
                    row.points[0] = {rev ? 300 : 0, top};
                    row.points[1] = {rev ? 0 : 300, top};
                    row.points[2] = {rev ? 300 : 0, bottom};
                    row.points[3] = {rev ? 0 : 300, bottom};
                    d.AddRow(&rowList, row);
                }
                // Each row has its own position and content, so none may be merged with or dropped
                // in favour of another before combining.
                ASSERT_EQ(rowList.count, rows.size());
                bdvector<DECODERESULT> results;
                ASSERT_TRUE(d.CombineRows(&results, &rowList)) << in << " segments " << segments << " way " << way;
                ASSERT_EQ(results.count, 1u);
                EXPECT_EQ(std::string(results[0].data.begin(), results[0].data.end()), ElementString(in));
                EXPECT_EQ(results[0].type, 0x8000u);
                // Combining also consumes the rows used. Any left behind could be joined again
                // into a second result.
                EXPECT_EQ(rowList.count, 0u);
            }
        }
    }
}

TEST(DataBarExpandedStacked, ASingleRowWithOneCharacterFails) {
    DECODESETTINGS settings;
    CDecodeDataBarExpStacked d;
    d.settings = &settings;
    auto rows = StackedRows("[01]00012345678905[10]ABC123", 2);
    ASSERT_GE(rows.size(), 2u);
    std::vector<int> runs = RunLengths(rows[0]);
    // Keep the guard, the check character, the finder and part of the next character.
    runs.resize(1 + 8 + 5 + 3);
    bdvector<STRIPDESCR> strips = ToStrips(runs);
    uint32_t first, last;
    EXPECT_NE(d.Decode(strips, first, last, false, 0, 0), 0);
}

TEST(DataBarExpandedStacked, RowStoreKeepsTheRicherRecord) {
    DECODESETTINGS settings;
    CDecodeDataBarExpStacked d;
    d.settings = &settings;
    auto rows = StackedRows("[01]00012345678905[10]ABC123", 2);
    bdvector<STRIPDESCR> strips = ToStrips(RunLengths(rows[0]));
    uint32_t first, last;
    ASSERT_EQ(d.Decode(strips, first, last, false, 0, 0), 0);
    DECODERESULT full;
    full.data = d.message;
    full.points[0] = {0, 0};
    full.points[1] = {300, 0};
    full.points[2] = {0, 40};
    full.points[3] = {300, 40};
    // A partial scan of the same row: only its first pair.
    std::vector<int> runs = RunLengths(rows[0]);
    // These 23 strips hold the guard, the check character, the finder, one whole data character
    // and a single strip beyond it, enough for one pair and so for a successful read.
    runs.resize(1 + 8 + 5 + 8 + 1);
    bdvector<STRIPDESCR> partialStrips = ToStrips(runs);
    // Copying the full record gives both the same corners, so the store sees two scans of one row
    // and not two rows.
    DECODERESULT partial = full;
    ASSERT_EQ(d.Decode(partialStrips, first, last, false, 0, 0), 0);
    partial.data = d.message;
    bdvector<DECODERESULT> list;
    d.AddRow(&list, partial);
    // The poorer record goes in first, so the richer one has to replace it without adding a second
    // entry.
    d.AddRow(&list, full);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list[0].data.count, full.data.count);
    // In the opposite order the stored record must survive, so the outcome does not depend on
    // which scan line came first.
    d.AddRow(&list, partial);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list[0].data.count, full.data.count);
}
