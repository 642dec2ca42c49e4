// MicroPDF417 symbol stages after line reading: row-count votes, the variant from the RAP
// numbers, row assignment, codeword placement and the error-correction count, checked on
// the lines of libzint symbols of every variant and on lines made by hand.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "MicroPDF417Test.h"

namespace {

using microtest::Entry;
using microtest::MicroSymbol;
using microtest::Rig;
using microtest::RowLine;

struct Variant {
    int columns, rows, leftTop, rightTop, centreTop, ec;
};

// The variants as the symbology lists them.
const Variant kVariants[] = {
    {1, 11, 1, 9, 0, 7},    {1, 14, 8, 8, 0, 7},    {1, 17, 36, 36, 0, 7},  {1, 20, 19, 19, 0, 8},
    {1, 24, 9, 17, 0, 8},   {1, 28, 25, 33, 0, 8},  {2, 8, 1, 1, 0, 8},     {2, 11, 1, 9, 0, 9},
    {2, 14, 8, 8, 0, 9},    {2, 17, 36, 36, 0, 10}, {2, 20, 19, 19, 0, 11}, {2, 23, 9, 17, 0, 13},
    {2, 26, 27, 35, 0, 15}, {3, 6, 1, 1, 1, 12},    {3, 8, 7, 7, 7, 14},    {3, 10, 15, 15, 15, 16},
    {3, 12, 25, 25, 25, 18}, {3, 15, 37, 37, 37, 21}, {3, 20, 1, 33, 17, 26}, {3, 26, 1, 17, 9, 32},
    {3, 32, 21, 37, 29, 38}, {3, 38, 15, 47, 31, 44}, {3, 44, 1, 49, 25, 50}, {4, 4, 47, 43, 19, 8},
    {4, 6, 1, 1, 1, 12},    {4, 8, 7, 7, 7, 14},    {4, 10, 15, 15, 15, 16}, {4, 12, 25, 25, 25, 18},
    {4, 15, 37, 37, 37, 21}, {4, 20, 1, 33, 17, 26}, {4, 26, 1, 17, 9, 32},  {4, 32, 21, 37, 29, 38},
    {4, 38, 15, 47, 31, 44}, {4, 44, 1, 49, 25, 50},
};

int RapOfRow(int top, int r) { return (top - 1 + r) % MICROPDF417_RAP_COUNT + 1; }

// One libzint symbol of every variant (random bytes, as long as needed).
std::map<std::pair<int, int>, std::pair<std::string, MicroSymbol>> RenderEveryVariant() {
    std::map<std::pair<int, int>, std::pair<std::string, MicroSymbol>> found;
    std::mt19937 rng(24728);
    for (int columns = 1; columns <= 4; ++columns)
        for (int length = 1; length < 260; ++length) {
            std::string data;
            for (int i = 0; i < length; ++i) data.push_back(char(rng() % 256));
            MicroSymbol s = microtest::ZintMicro(data, columns);
            if (!s.error.empty()) break;  // too long for the column count
            found.emplace(std::make_pair(columns, s.rows), std::make_pair(data, s));
        }
    return found;
}

const std::map<std::pair<int, int>, std::pair<std::string, MicroSymbol>>& EveryVariant() {
    static const auto kAll = RenderEveryVariant();
    return kAll;
}

TEST(MicroPdf417Symbol, LibzintSymbolsFollowTheVariantAndRapTables) {
    ASSERT_EQ(EveryVariant().size(), std::size(kVariants));
    for (const Variant& v : kVariants) {
        auto it = EveryVariant().find({v.columns, v.rows});
        ASSERT_NE(it, EveryVariant().end()) << v.columns << "x" << v.rows;
        const MicroSymbol& s = it->second.second;
        ASSERT_TRUE(s.error.empty()) << v.columns << "x" << v.rows << ": " << s.error;
        for (int r = 0; r < v.rows; ++r) {
            EXPECT_EQ(s.left[size_t(r)], RapOfRow(v.leftTop, r)) << v.columns << "x" << v.rows << " row " << r;
            EXPECT_EQ(s.right[size_t(r)], RapOfRow(v.rightTop, r)) << v.columns << "x" << v.rows << " row " << r;
            if (v.centreTop) {
                EXPECT_EQ(s.centre[size_t(r)], RapOfRow(v.centreTop, r)) << v.columns << "x" << v.rows;
            }
            EXPECT_EQ(s.clusters[size_t(r)], (v.leftTop - 1 + r) % 3) << v.columns << "x" << v.rows << " row " << r;
        }
        EXPECT_EQ(CPDF417DecoderMicro::EcCount(v.rows, v.columns), v.ec) << v.columns << "x" << v.rows;
        const unsigned char* row = CPDF417DecoderMicro::FindVariant(v.rows, v.columns);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[1], v.leftTop);
        EXPECT_EQ(row[3], v.rightTop);
    }
}

// Every line of every variant votes its own row count or nothing.
TEST(MicroPdf417Symbol, RowVotesOfEveryLineAreRightOrAbsent) {
    std::set<std::pair<int, int>> voted;
    for (const Variant& v : kVariants)
        for (int r = 0; r < v.rows; ++r) {
            unsigned char vote = 0;
            if (!CPDF417DecoderMicro::VoteRows(&vote, RapOfRow(v.leftTop, r), RapOfRow(v.rightTop, r), v.columns))
                continue;
            EXPECT_EQ(vote, v.rows) << v.columns << "x" << v.rows << " row " << r;
            voted.insert({v.columns, v.rows});
        }
    EXPECT_EQ(voted.size(), std::size(kVariants));  // every variant gets votes from some lines
}

TEST(MicroPdf417Symbol, RowVoteCases) {
    struct Case {
        const char* what;
        int columns, left, right, vote;  // 0: no vote
    };
    const Case cases[] = {
        {"3x38 after the right RAP's wrap", 3, 21, 1, 38},
        {"3x38 row 5, before the wrap, votes nothing", 3, 20, 52, 0},
        {"3x44 after the wrap", 3, 11, 7, 44},
        {"4x44 after the wrap", 4, 11, 7, 44},
        {"4x4: the right number below the left", 4, 47, 43, 4},
        {"4x4 last row", 4, 50, 46, 4},
        {"3 columns never vote 4", 3, 47, 43, 0},
        {"1x28 after the wrap", 1, 45, 1, 28},
        {"2x26 after the wrap", 2, 46, 2, 26},
        {"1x17, equal numbers", 1, 40, 40, 17},
        {"right number one below counts as one apart", 1, 40, 39, 17},
        {"an unread right RAP", 1, 46, 255, 0},
        {"an unread left RAP", 1, 255, 9, 0},
        {"no rule holds", 1, 5, 30, 0},
    };
    for (const Case& c : cases) {
        unsigned char vote = 0;
        const bool got = CPDF417DecoderMicro::VoteRows(&vote, c.left, c.right, c.columns);
        EXPECT_EQ(got, c.vote != 0) << c.what;
        if (got) {
            EXPECT_EQ(vote, c.vote) << c.what;
        }
    }
}

TEST(MicroPdf417Symbol, RowsAreDecidedByAClearMajorityOfVotes) {
    struct Case {
        std::vector<int> votes;
        int rows;  // 255: undetermined
    };
    const Case cases[] = {
        {{11, 11, 11, 11, 11, 14, 14, 14}, 11},
        {{11, 11, 11, 11, 14}, 255},                  // four are not enough
        {{11, 11, 11, 11, 11, 14, 14, 14, 14, 14}, 255},  // a tie is not above half
        {{14, 14, 14, 14, 14, 11, 11, 11, 11}, 14},
        {{}, 255},
    };
    for (const Case& c : cases) {
        Rig rig;
        SYMBOLDESCR d;
        for (int v : c.votes) rig.micro->votes.Add((unsigned char)v);
        rig.micro->DecideRowsByVotes(&d);
        EXPECT_EQ(d.rows, c.rows) << ::testing::PrintToString(c.votes);
    }
}

TEST(MicroPdf417Symbol, VariantsMatchFromRapNumbersUpToTwoRowsInside) {
    for (const Variant& v : kVariants) {
        const int leftBottom = RapOfRow(v.leftTop, v.rows - 1);
        const int rightBottom = RapOfRow(v.rightTop, v.rows - 1);
        EXPECT_EQ(CPDF417DecoderMicro::MatchVariantLeft(v.leftTop, leftBottom, v.columns), v.rows) << v.columns << "x" << v.rows;
        EXPECT_EQ(CPDF417DecoderMicro::MatchVariantLeft(v.leftTop + 2, leftBottom - 2, v.columns), v.rows)
            << v.columns << "x" << v.rows;
        EXPECT_NE(CPDF417DecoderMicro::MatchVariantLeft(v.leftTop + 3, leftBottom, v.columns), v.rows)
            << v.columns << "x" << v.rows;
        if (rightBottom > v.rightTop) {  // the right numbers do not wrap
            EXPECT_EQ(CPDF417DecoderMicro::MatchVariantRight(v.rightTop, rightBottom, v.columns), v.rows)
                << v.columns << "x" << v.rows;
        }
    }
}

// The RAP chain of the lines' first entries: the first number that the next lines
// continue, repeated numbers and one misread number passed over.
TEST(MicroPdf417Symbol, TopAndBottomLeftRapsFromTheChainOfLines) {
    struct Case {
        const char* what;
        std::vector<int> numbers;  // per line; 0: the line has no RAP entry
        int top, bottom;           // -1: not found
    };
    const Case cases[] = {
        {"clean", {5, 5, 6, 6, 7, 7, 8}, 5, 8},
        {"a misread number passed over", {5, 30, 6, 7, 8, 40, 8, 9}, 5, 9},
        {"a wrong first number restarts the chain", {30, 5, 6, 7}, 5, 7},
        {"lines without a RAP", {0, 0, 5, 0, 6, 7, 0}, 5, 7},
        {"the chain starts beyond the seventh line", {0, 0, 0, 0, 0, 0, 0, 5, 6}, -1, 6},
        {"no continuation", {5, 5, 5}, -1, -1},
    };
    for (const Case& c : cases) {
        bdvector<CODEWORDLINEDESCR> lines;
        for (int n : c.numbers) {
            CODEWORDLINEDESCR line;
            line.fromStart = 1;
            line.codewords.Add(n ? Entry(n, MICROPDF417_RAP_ENTRY) : Entry(0, PDF417_NO_CLUSTER));
            line.codewords.Add(Entry(100, 0));
            lines.Add(line);
        }
        int top = -1, bottom = -1;
        EXPECT_EQ(CPDF417DecoderMicro::FindTopLeftRap(&top, lines), c.top >= 0) << c.what;
        if (c.top >= 0) {
            EXPECT_EQ(top, c.top) << c.what;
        }
        EXPECT_EQ(CPDF417DecoderMicro::FindBottomLeftRap(&bottom, lines), c.bottom >= 0) << c.what;
        if (c.bottom >= 0) {
            EXPECT_EQ(bottom, c.bottom) << c.what;
        }
    }
}

// The lines of every libzint variant (each row from the left RAP, every third row also
// from the right RAP, some entries unread) give back the symbol's codeword matrix, which
// decodes to the symbol's data.
TEST(MicroPdf417Symbol, LinesOfEveryVariantGiveItsMatrixAndMessage) {
    for (const auto& [key, entry] : EveryVariant()) {
        const auto& [data, s] = entry;
        bdvector<CODEWORDLINEDESCR> lines;
        for (int r = 0; r < s.rows; ++r) {
            CODEWORDLINEDESCR left = RowLine(s, r, true, r);
            if (r % 4 == 1) left.codewords[1].cluster = PDF417_NO_CLUSTER;  // unread, mended by the next line
            lines.Add(left);
            if (r % 3 == 0 || r % 4 == 1) lines.Add(RowLine(s, r, false, r));
        }
        Rig rig;
        SYMBOLDESCR d;
        d.columns = (unsigned char)s.columns;
        bdvector<int> list;
        ASSERT_TRUE(rig.micro->MatrixFromLines(&list, &lines, &d)) << key.first << "x" << key.second;
        EXPECT_EQ(d.rows, s.rows);
        EXPECT_EQ(d.isMicro, 1);
        EXPECT_EQ(d.ecLevel, CPDF417DecoderMicro::EcCount(s.rows, s.columns));
        EXPECT_EQ(pdf417test::FromList(list), s.Flat()) << key.first << "x" << key.second;
        ASSERT_EQ(rig.decoder.CorrectAndDecode(&list, &d), 0) << key.first << "x" << key.second;
        EXPECT_EQ(std::string(rig.decoder.messageBytes.begin(), rig.decoder.messageBytes.end()), data);
        EXPECT_EQ(d.quality, 100);
    }
}

// The test's own drawing of a symbol from codewords is libzint's module for module, for
// every variant.
TEST(MicroPdf417Symbol, DrawnSymbolsAreLibzintsForEveryVariant) {
    for (const Variant& v : kVariants) {
        const MicroSymbol& z = EveryVariant().at({v.columns, v.rows}).second;
        std::vector<int> data = z.Flat();
        data.resize(data.size() - size_t(v.ec));
        const MicroSymbol drawn = microtest::DrawMicro(v.columns, v.rows, v.leftTop, v.centreTop, v.rightTop, v.ec, data);
        ASSERT_TRUE(drawn.error.empty()) << drawn.error;
        ASSERT_EQ(drawn.modules.size(), z.modules.size()) << v.columns << "x" << v.rows;
        for (size_t r = 0; r < z.modules.size(); ++r) {
            EXPECT_EQ(drawn.modules[r].size(), z.modules[r].size()) << v.columns << "x" << v.rows << " row " << r;
            EXPECT_TRUE(drawn.modules[r] == z.modules[r]) << v.columns << "x" << v.rows << " row " << r;
        }
    }
}

// Symbols that libzint cannot start with a function codeword, drawn from codewords: the
// Code 128 emulation identifier with microPdf417AimPrefix, the macro header and trailer.
TEST(MicroPdf417Symbol, DrawnFunctionCodewordSymbolsDecode) {
    struct Case {
        const char* what;
        std::vector<int> data;
        bool aimPrefix;
        std::string message;
    };
    const Case cases[] = {
        {"903 with the AIM prefix", {903, 453, 179}, true, "]C1PDF"},
        {"903 without the AIM prefix", {903, 453, 179}, false, "PDF"},
        {"908 with the AIM prefix", {908, 453, 179}, true, "]C2PDF"},
        {"916", {916, 1, 223}, false, "[)>\x1e" "05\x1d" "123\x1e\x04"},
    };
    for (const Case& c : cases)
        for (const Variant& v : {kVariants[23], kVariants[14]}) {  // 4 x 4, 3 x 8
            const MicroSymbol s = microtest::DrawMicro(v.columns, v.rows, v.leftTop, v.centreTop, v.rightTop, v.ec, c.data);
            ASSERT_TRUE(s.error.empty()) << s.error;
            bdvector<CODEWORDLINEDESCR> lines;
            for (int r = 0; r < s.rows; ++r) lines.Add(RowLine(s, r, true, r));
            Rig rig;
            rig.settings.microPdf417AimPrefix = c.aimPrefix;
            SYMBOLDESCR d;
            d.columns = (unsigned char)v.columns;
            bdvector<int> list;
            ASSERT_TRUE(rig.micro->MatrixFromLines(&list, &lines, &d)) << c.what;
            ASSERT_EQ(rig.decoder.CorrectAndDecode(&list, &d), 0) << c.what;
            EXPECT_EQ(std::string(rig.decoder.messageBytes.begin(), rig.decoder.messageBytes.end()), c.message)
                << c.what << " " << v.columns << "x" << v.rows;
        }
}

// Rows from votes: the variant's own top numbers place the lines, right-read ones after the
// right RAP's wrap included.
TEST(MicroPdf417Symbol, RowsFromVotesUseTheVariantsTopNumbers) {
    const MicroSymbol& s = EveryVariant().at({3, 44}).second;
    bdvector<CODEWORDLINEDESCR> lines;
    for (int r = 0; r < s.rows; ++r) lines.Add(RowLine(s, r, false, r));  // right RAPs only
    Rig rig;
    SYMBOLDESCR d;
    d.columns = 3;
    for (int i = 0; i < 9; ++i) rig.micro->votes.Add(44);
    bdvector<int> list;
    ASSERT_TRUE(rig.micro->MatrixFromLines(&list, &lines, &d));
    EXPECT_EQ(d.rows, 44);
    EXPECT_EQ(pdf417test::FromList(list), s.Flat());
    EXPECT_EQ(lines[12].codewords[4].codeword, 12);  // right RAP (49 - 1 + 12) % 52 + 1 = 9: row 12
}

TEST(MicroPdf417Symbol, WithoutABottomLeftRapTheRightRapsAreNotAsked) {
    const MicroSymbol& s = EveryVariant().at({2, 11}).second;
    bdvector<CODEWORDLINEDESCR> lines;
    for (int r = 0; r < s.rows; ++r) lines.Add(RowLine(s, r, r < 3, r));  // left RAPs only at the top
    Rig rig;
    SYMBOLDESCR d;
    d.columns = 2;
    EXPECT_FALSE(rig.micro->ChooseVariant(&d, lines));
    // Right RAPs alone choose the variant.
    bdvector<CODEWORDLINEDESCR> right;
    for (int r = 0; r < s.rows; ++r) right.Add(RowLine(s, r, false, r));
    SYMBOLDESCR d2;
    d2.columns = 2;
    EXPECT_TRUE(rig.micro->ChooseVariant(&d2, right));
    EXPECT_EQ(d2.rows, 11);
}

// Cells: a line follows its row across cluster changes; several candidates are settled by
// count, a tie leaves the cell unread; the candidates keep their line's list position.
TEST(MicroPdf417Symbol, CodewordPlacementAndCellVotes) {
    Rig rig;
    SYMBOLDESCR d;
    d.rows = 6;
    d.columns = 3;  // 3x6: left RAPs 1..6, clusters 0, 1, 2, 0, 1, 2
    auto line = [](int rap, std::vector<std::pair<int, int>> entries) {
        CODEWORDLINEDESCR l;
        l.fromStart = 1;
        l.codewords.Add(Entry(rap, MICROPDF417_RAP_ENTRY));
        for (auto [cw, cluster] : entries) l.codewords.Add(Entry(cw, cluster));
        return l;
    };
    bdvector<CODEWORDLINEDESCR> lines;
    lines.Add(line(1, {{10, 0}, {11, 0}, {12, 0}}));           // row 0
    lines.Add(line(2, {{20, 1}, {21, 2}, {32, 2}}));           // row 1, then crosses into row 2
    lines.Add(line(3, {{30, 2}, {31, 2}, {32, 2}}));           // row 2
    lines.Add(line(3, {{30, 2}, {31, 2}, {98, 2}}));           // row 2 again, one disagreement
    lines.Add(line(4, {{40, 0}, {41, 0}, {42, 0}}));           // row 3
    lines.Add(line(4, {{48, 0}, {41, 0}, {42, 0}}));           // row 3: a 1-1 tie at column 0, equal line scores
    lines.Add(line(6, {{60, 2}, {70, 0}, {71, 0}}));           // row 5, the next cluster leaves the symbol
    lines.Add(line(9, {{90, 2}}));                             // RAP 9 is no row of 3x6
    rig.micro->AssignRows(&lines, d);
    EXPECT_EQ(lines[7].codewords[0].cluster, PDF417_NO_CLUSTER);
    bdvector<int> list;
    rig.micro->PlaceCodewords(&list, lines, d);
    const int E = PDF417_ERASURE;
    // The tie goes to the first line of the best score (the owner's cell rule).
    const std::vector<int> expected = {10, 11, 12,  20, E, E,  30, 31, 32,  40, 41, 42,  E, E, E,  60, E, E};
    EXPECT_EQ(pdf417test::FromList(list), expected);
    const bdvector<CODEWORDINMATRIX>& cell = rig.micro->cellVotes[2 * 3 + 1];
    ASSERT_EQ(cell.count, 3u);
    EXPECT_EQ(cell[0].line, 1);
    EXPECT_EQ(cell[1].line, 2);
    EXPECT_EQ(cell[2].line, 3);
}

}  // namespace
