// Image intake: the PGM reader and its text helpers, the raw entry and the region of interest.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Decode.h"
#include "GreyImage.h"

namespace {

// Copies the whole string, embedded zero bytes included. The images made by ReadPgm point into the
// returned vector, so it has to outlive them.
std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// pixelStart is the header length, so "P5\n4 3\n255\n" gives 3 + 4 + 4 = 11. In rows with a
// non-zero rc only that code is compared; the fields after it are not read.
struct PgmCase {
    const char* name;
    std::string file;
    int rc;
    uint32_t width, height;
    unsigned char maxValue;
    size_t pixelStart;
};

}  // namespace

TEST(Pgm, ReadsHeadersAndBorrowsThePixels) {
    const std::string px12(12, '\x11');
    // The bytes left after the header must equal width times height exactly, so one more or one
    // less is refused. The product needs more than 32 bits: 4 * 1073741827 is 4294967308, which
    // would wrap to 12 and match the 12 bytes present. The maximum keeps only its low byte, so
    // 65535 becomes 255 and 256 becomes 0.
    const PgmCase cases[] = {
        {"4 x 3", "P5\n4 3\n255\n" + px12, 0, 4, 3, 255, 11},
        {"comment", "P5\n# words\n4 3\n255\n" + px12, 0, 4, 3, 255, 19},
        {"comment right after a space", "P5 #x\n4 3\n255\n" + px12, 0, 4, 3, 255, 14},
        {"maximum 65535 kept as its low byte", "P5\n4 3\n65535\n" + px12, 0, 4, 3, 255, 13},
        {"maximum 256 kept as 0", "P5\n4 3\n256\n" + px12, 0, 4, 3, 0, 11},
        {"maximum 1", "P5\n4 3\n1\n" + px12, 0, 4, 3, 1, 9},
        {"empty maximum field", "P5\n4 3\n\n" + px12, 0, 4, 3, 0, 8},
        {"zero width parses", "P5 0 3 255 ", 0, 0, 3, 255, 11},
        {"INT_MAX x 0 parses", "P5\n2147483647 0\n255\n", 0, 2147483647u, 0, 255, 20},
        {"carriage return shifts the fields", "P5\r\n4 3\n255\n" + px12, 3, 0, 0, 0, 0},
        {"one byte more", "P5\n4 3\n255\n" + px12 + "x", 3, 0, 0, 0, 0},
        {"one byte less", "P5\n4 3\n255\n" + px12.substr(1), 3, 0, 0, 0, 0},
        {"size wraps in 32 bits", "P5\n4 1073741827\n255\n" + px12, 3, 0, 0, 0, 0},
        {"8 bytes", "P5 1 1 2", 3, 0, 0, 0, 0},
        {"pixel missing", "P5\n1 1\n2\n", 3, 0, 0, 0, 0},
        {"9 bytes, field to the end", "P5\n1 1\n25", 3, 0, 0, 0, 0},
        {"comment to the end", "P5\n#" + std::string(40, 'c'), 3, 0, 0, 0, 0},
        {"sign", "P5\n4 3\n-255\n" + px12, 3, 0, 0, 0, 0},
        {"more than 10 digits", "P5\n4 3\n00000000255\n" + px12, 3, 0, 0, 0, 0},
        {"above INT_MAX", "P5\n4 3\n2147483648\n" + px12, 3, 0, 0, 0, 0},
    };
    for (const PgmCase& c : cases) {
        std::vector<unsigned char> buffer = Bytes(c.file);
        GREYIMAGE image;
        const int rc = ReadPgm(buffer.data(), buffer.size(), image);
        EXPECT_EQ(rc, c.rc) << c.name;
        if (rc != 0) {
            EXPECT_EQ(image.data, nullptr) << c.name;
            EXPECT_EQ(image.width, 0u) << c.name;
            EXPECT_EQ(image.height, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
        EXPECT_EQ(image.maxValue, c.maxValue) << c.name;
        // The image points straight at the first pixel inside the file buffer; nothing is copied,
        // and borrowed records that the image does not own the memory.
        EXPECT_EQ(image.data, buffer.data() + c.pixelStart) << c.name;
        EXPECT_TRUE(image.borrowed) << c.name;
        EXPECT_EQ(image.kind, 3) << c.name;
        EXPECT_EQ(image.threshold, 0) << c.name;
    }
}

TEST(Pgm, NullBufferAndFailureLeaveAnEmptyImage) {
    GREYIMAGE image;
    EXPECT_EQ(ReadPgm(nullptr, 100, image), 3);
    std::vector<unsigned char> good = Bytes("P5\n4 3\n255\n" + std::string(12, 'a'));
    ASSERT_EQ(ReadPgm(good.data(), good.size(), image), 0);
    std::vector<unsigned char> bad = Bytes("P5\n4 3\n255\n" + std::string(13, 'a'));
    // The image still points into the good buffer from the call before. A failed read has to clear
    // that, or the caller would go on with the old pixels.
    EXPECT_EQ(ReadPgm(bad.data(), bad.size(), image), 3);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.maxValue, 0);
    EXPECT_EQ(image.kind, 3);
}

TEST(Pgm, FieldAtTheEndIsNotReadPastTheBuffer) {
    // Exact-size heap copies, so that ASan sees any read beyond them.
    const char* headers[] = {"P5\n4 3\n255", "P5\n4 3\n255 ", "P5\n4 3 ", "P5\n# no line feed", "P5\n#\n",
                             "P5 123456789", "P5\n4 3\n2550000000000000"};
    // strlen leaves out the terminating zero, so each copy ends with the last header character and
    // reading one byte further leaves the allocation. EXPECT rather than ASSERT lets the loop go
    // on after a failure and reach delete[].
    for (const char* h : headers) {
        const size_t n = std::strlen(h);
        unsigned char* copy = new unsigned char[n];
        std::memcpy(copy, h, n);
        GREYIMAGE image;
        EXPECT_EQ(ReadPgm(copy, n, image), 3) << h;
        delete[] copy;
    }
}

TEST(Pgm, TextHelpers) {
    const unsigned char a[] = "abc", b[] = "abd";
    EXPECT_TRUE(BytesEqual(a, b, 0));
    EXPECT_TRUE(BytesEqual(a, b, 2));
    EXPECT_FALSE(BytesEqual(a, b, 3));
    EXPECT_TRUE(IsLineEnd('\r'));
    EXPECT_TRUE(IsLineEnd('\n'));
    EXPECT_FALSE(IsLineEnd(' '));
    EXPECT_FALSE(IsLineEnd('\t'));
    const unsigned char text[] = {'x', '#', 'a', 'b', '\n', 'y', '#', 'c'};
    // The result is the number of bytes to skip, not a new position, and it includes the line
    // feed. A start at the end of the text gives 0.
    EXPECT_EQ(SkipComment(text, 1, sizeof text), 4u);  // "#ab\n"
    EXPECT_EQ(SkipComment(text, 6, sizeof text), 2u);  // runs to the end
    EXPECT_EQ(SkipComment(text, 8, sizeof text), 0u);
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"0", 0},        {"42", 42},           {"  42", 42},          {"+7", 7},
        {"-7", -7},      {"12ab", 12},         {"", 0},               {"abc", 0},
        {"-", 0},        {"2147483647", INT_MAX}, {"4294967297", 1},  {"4294967295", -1},
    };
    // Parsing stops at the first character that is not a digit and gives 0 when there is none.
    // Large values wrap in 32 bits instead of saturating: 4294967297 is 2^32 + 1 and gives 1.
    for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
}

TEST(Region, CropsMovesRowsAndKeepsKindAndThreshold) {
    struct Case {
        const char* name;
        uint32_t W, H;
        DW_RECT region;
        int rc;
        uint32_t width, height;
    };
    // A region reaching past the image is clipped: at 8 on a side of 10, a width of 100 becomes 2.
    // An origin on the last row or column is refused with 2, so 9 of 10 fails, and so does 0 on a
    // 1 x 1 image. The INT_MAX row needs the clipping done without adding x and width in int.
    const Case cases[] = {
        {"0,0,1,1 on 10 x 10", 10, 10, {0, 0, 1, 1}, 0, 1, 1},
        {"9,0,1,1 on 10 x 10", 10, 10, {9, 0, 1, 1}, 2, 0, 0},
        {"0,9,1,1 on 10 x 10", 10, 10, {0, 9, 1, 1}, 2, 0, 0},
        {"8,8,100,100 on 10 x 10", 10, 10, {8, 8, 100, 100}, 0, 2, 2},
        {"whole image", 10, 10, {0, 0, 10, 10}, 0, 10, 10},
        {"x + w would wrap in int", 10, 10, {5, 5, INT_MAX, INT_MAX}, 0, 5, 5},
        {"negative x", 10, 10, {-1, 0, 3, 3}, 2, 0, 0},
        {"negative y", 10, 10, {0, -5, 3, 3}, 2, 0, 0},
        {"width 0", 10, 10, {0, 0, 0, 3}, 2, 0, 0},
        {"height 0", 10, 10, {0, 0, 3, 0}, 2, 0, 0},
        {"negative width", 10, 10, {4, 4, -2, 3}, 2, 0, 0},
        {"negative height", 10, 10, {4, 4, 3, -1}, 2, 0, 0},
        {"width INT_MIN", 10, 10, {4, 4, INT_MIN, 3}, 2, 0, 0},
        {"1 x 1 image", 1, 1, {0, 0, 1, 1}, 2, 0, 0},
        {"2 x 2 image", 2, 2, {0, 0, 5, 5}, 0, 2, 2},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels(size_t(c.W) * c.H);
        // No image here has more than 100 pixels, so each byte equals its own index and a
        // misplaced one is noticed.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i);
        // The crop works in place, so the expected values must come from a copy taken beforehand.
        const std::vector<unsigned char> original = pixels;
        GREYIMAGE source;
        source.data = pixels.data();
        source.width = c.W;
        source.height = c.H;
        source.maxValue = 99;
        source.borrowed = true;
        GREYIMAGE destination;
        // Both images now share the same pixels. Kind and threshold are then set on the
        // destination alone, which shows that the crop keeps them.
        destination.Borrow(source);
        destination.kind = 0;
        destination.threshold = 127;
        CDecode engine;
        EXPECT_EQ(engine.CropToRect(source, destination, c.region), c.rc) << c.name;
        if (c.rc != 0) {
            // The region is checked before any row is moved, so a refused crop leaves the bytes as
            // they were.
            EXPECT_EQ(pixels, original) << c.name;
            continue;
        }
        EXPECT_EQ(destination.width, c.width) << c.name;
        EXPECT_EQ(destination.height, c.height) << c.name;
        EXPECT_EQ(destination.maxValue, 99) << c.name;
        EXPECT_EQ(destination.kind, 0) << c.name;
        EXPECT_EQ(destination.threshold, 127) << c.name;
        EXPECT_EQ(destination.data, pixels.data()) << c.name;
        // Cropped rows lie packed, with the new width as their stride, while the source is still
        // addressed with the old one. For region 8, 8 on 10 x 10, byte 0 must be the old byte 88.
        for (uint32_t r = 0; r < c.height; ++r)
            for (uint32_t col = 0; col < c.width; ++col)
                ASSERT_EQ(pixels[r * c.width + col],
                          original[(uint32_t(c.region.y) + r) * c.W + uint32_t(c.region.x) + col])
                    << c.name << " " << r << "," << col;
    }
}

TEST(Region, RawEntryMovesTheRectangleToTheFrontOfTheCallersBuffer) {
    // 6 x 4 image, region (2, 1, 3, 2): bytes 0-5 become row 1 columns 2-4, row 2 columns 2-4.
    std::vector<unsigned char> pixels(24);
    for (int i = 0; i < 24; ++i) pixels[size_t(i)] = static_cast<unsigned char>(i);
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    DW_RECT r{2, 1, 3, 2};
    ASSERT_EQ(w.Decode(pixels.data(), 6, 4, &r), 0);
    // Row 1, column 2 is byte 1 * 6 + 2 = 8, and the next row starts 6 further on, at 14.
    const unsigned char expected[6] = {8, 9, 10, 14, 15, 16};
    EXPECT_EQ(std::memcmp(pixels.data(), expected, 6), 0);
    // The rest of the buffer is as it was where no row was moved onto it.
    EXPECT_EQ(pixels[23], 23);

    // A refused region leaves the caller's bytes as they were.
    for (int i = 0; i < 24; ++i) pixels[size_t(i)] = static_cast<unsigned char>(i);
    DW_RECT bad{5, 0, 1, 1};
    // Column 5 is the last of 6, so the origin is refused even though one pixel would fit.
    ASSERT_EQ(w.Decode(pixels.data(), 6, 4, &bad), 2);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pixels[size_t(i)], i);
}

TEST(Region, PgmEntryMovesTheRectangleWithinThePixelArea) {
    std::string file = "P5\n4 3\n255\n";
    for (int i = 0; i < 12; ++i) file += char('a' + i);
    std::vector<unsigned char> buffer = Bytes(file);
    CDecoderWrap w;
    ASSERT_EQ(w.InitLib(nullptr), 0);
    DW_RECT r{1, 1, 2, 2};
    // The pixel rows are abcd, efgh and ijkl. Columns 1 and 2 of the lower two rows give fg and
    // jk, written right after the 11 header bytes. The header still says 4 3, so a later call on
    // this buffer would read the moved pixels as part of a 4 x 3 image.
    ASSERT_EQ(w.Decode(buffer.data(), unsigned(buffer.size()), &r), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 11), "P5\n4 3\n255\n");  // header untouched
    EXPECT_EQ(std::string(buffer.begin() + 11, buffer.begin() + 15), "fgjk");
}

TEST(Intake, EntriesFillTheWorkingImage) {
    CDecode engine;
    bdvector<DECODERESULT> results;
    std::vector<unsigned char> pixels(30, 7);
    GREYIMAGE caller;
    caller.data = pixels.data();
    caller.width = 6;
    caller.height = 5;
    caller.maxValue = 255;
    caller.kind = 3;
    caller.threshold = 127;
    caller.borrowed = true;
    // A return of 0 does not mean that something was found: all 30 pixels are equal, so there is
    // no symbol to read. The caller's threshold of 127 is replaced in the working image.
    ASSERT_EQ(engine.DecodeGrey(caller, results, nullptr), 0);
    EXPECT_EQ(engine.image.data, pixels.data());
    EXPECT_EQ(engine.image.width, 6u);
    EXPECT_EQ(engine.image.height, 5u);
    EXPECT_EQ(engine.image.threshold, 0);  // classified: below 7 x 6 an image is grey
    EXPECT_TRUE(engine.image.borrowed);

    std::vector<unsigned char> pgm = Bytes("P5\n3 2\n65535\n" + std::string(6, 'z'));
    ASSERT_EQ(engine.DecodeBuffer(pgm.data(), pgm.size(), results, nullptr), 0);
    // The header takes 3 + 4 + 6 = 13 bytes, one line at a time.
    EXPECT_EQ(engine.image.data, pgm.data() + 13);
    EXPECT_EQ(engine.image.width, 3u);
    EXPECT_EQ(engine.image.height, 2u);
    EXPECT_EQ(engine.image.maxValue, 255);
    EXPECT_EQ(engine.image.threshold, 0);
    EXPECT_EQ(engine.image.kind, 3);

    DW_RECT r{1, 0, 5, 5};
    // The same buffer can be parsed again because the header is still intact. From column 1 of a 3
    // x 2 image the region is clipped to 2 x 2.
    ASSERT_EQ(engine.DecodeBuffer(pgm.data(), pgm.size(), results, &r), 0);
    EXPECT_EQ(engine.image.width, 2u);
    EXPECT_EQ(engine.image.height, 2u);
    EXPECT_EQ(engine.image.maxValue, 255);
}

TEST(Intake, ResetFreesOwnedPixels) {
    GREYIMAGE image;
    image.data = new unsigned char[16];
    image.width = 4;
    image.height = 4;
    image.maxValue = 255;
    image.threshold = 9;
    image.kind = 0;
    image.Reset();  // ASan reports a leak if the owned pixels were not freed
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.maxValue, 0);
    EXPECT_EQ(image.threshold, 0);
    EXPECT_EQ(image.kind, 3);
    EXPECT_FALSE(image.borrowed);
    // This array is on the stack, so trying to free it would be an error. The flag has to be set
    // again because the Reset before cleared it.
    unsigned char borrowedBytes[4] = {};
    image.data = borrowedBytes;
    image.borrowed = true;
    image.Reset();  // borrowed pixels are not freed
    EXPECT_EQ(image.data, nullptr);
}
