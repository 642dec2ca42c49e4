// Decimal formatting, text reversal and character classes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Text.h"

// Width is a minimum: short numbers are padded on the left and long ones keep every digit. The
// fill goes before the minus sign, so -5 in width 3 gives "0-5"; a zero or negative width pads
// nothing.
TEST(Text, IntToTextFillsAndNeverCuts) {
    const struct {
        int value;
        char fill;
        int width;
        const char* expected;
    } cases[] = {
        {42, '0', 6, "000042"},   {7, '0', 2, "07"},      {123, '0', 2, "123"},   {-5, '0', 3, "0-5"},
        {0, '0', 0, "0"},         {0, '0', 3, "000"},     {999999, '0', 6, "999999"},
        {1048893, '0', 6, "1048893"},  // the largest Data Matrix ECI
        {1023, '0', 3, "1023"},   {5, ' ', 4, "   5"},    {-12, '0', -3, "-12"},
        {INT_MAX, '0', 0, "2147483647"}, {INT_MIN, '0', 0, "-2147483648"}, {INT_MIN, '0', 11, "-2147483648"},
    };
    for (const auto& c : cases) {
        char buffer[16];
        // Without this fill, a missing terminator could go unnoticed on a stack that happens to
        // hold zeros.
        std::memset(buffer, 'x', sizeof buffer);
        // Compares addresses, not text: the result must be the caller's own buffer.
        EXPECT_EQ(IntToText(c.value, buffer, c.fill, c.width), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.value << " width " << c.width;
    }
    // Twelve bytes hold any int.
    char exact[12];
    // INT_MIN is the longest case: sign, ten digits and terminator fill the array exactly.
    IntToText(INT_MIN, exact, '0', 0);
    EXPECT_EQ(std::string(exact), "-2147483648");
}

TEST(Text, ReverseText) {
    EXPECT_EQ(ReverseText(nullptr), nullptr);
    char empty[1] = "";
    EXPECT_STREQ(ReverseText(empty), "");
    char one[2] = "a";
    EXPECT_STREQ(ReverseText(one), "a");
    char two[3] = "ab";
    EXPECT_STREQ(ReverseText(two), "ba");
    // With an odd length the middle character keeps its place.
    char three[4] = "abc";
    EXPECT_STREQ(ReverseText(three), "cba");
    char four[5] = "abcd";
    EXPECT_STREQ(ReverseText(four), "dcba");
}

TEST(Text, CharacterClassesOnEveryByte) {
    for (int v = 0; v < 256; ++v) {
        // Where char is signed, 128 to 255 become negative here, and must still fall in no class.
        char c = static_cast<char>(v);
        EXPECT_EQ(IsDigitChar(c), v >= '0' && v <= '9') << v;
        EXPECT_EQ(IsUpperChar(c), v >= 'A' && v <= 'Z') << v;
        EXPECT_EQ(IsLowerChar(c), v >= 'a' && v <= 'z') << v;
    }
}
