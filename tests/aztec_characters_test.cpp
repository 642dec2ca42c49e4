// The Aztec character modes, binary shift, FLG(n) with FNC1 and ECI, and the result text
// with its symbology identifier; crafted bit streams and libzint round trips.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AztecMatrix.h"

namespace {

// Fixture that feeds hand-written bit streams straight into DecodeCharacters, bypassing sampling
// and error correction. gtest builds a new one for each test, but within a test a single decoder
// serves all the cases.
class AztecCharacters : public ::testing::Test {
protected:
    qvtest::FamilyRig<CAztecCodeDecoder> rig;
    // An alias into rig, so a change to rig.settings is seen by the same decoder that d names.
    CAztecCodeDecoder& d = rig.dec;

    // Loads `bits` from tokens "count:value" (e.g. "5:28 4:2") and decodes them.
    bool Decode(const char* tokens, std::string& out) {
        // The decoder outlives the call, so bits left from the preceding case would otherwise be
        // decoded in front of this one.
        d.bits.Clear();
        std::istringstream in(tokens);
        std::string token;
        // An empty token string skips the loop and leaves an empty stream, which must decode
        // successfully to nothing.
        while (in >> token) {
            const size_t colon = token.find(':');
            const int count = std::stoi(token.substr(0, colon));
            // Base 0 accepts both the decimal mode codes and the 0x bytes of binary shifts; a
            // decimal value with a leading zero would be read as octal.
            const unsigned value = static_cast<unsigned>(std::stoul(token.substr(colon + 1), nullptr, 0));
            // The 16-bit append is needed because the long binary shift length is 11 bits wide, as
            // in 11:1, which stands for 31 + 1 = 32 bytes.
            d.bits.AppendBits16(static_cast<uint16_t>(value), static_cast<unsigned char>(count));
        }
        bdvector<unsigned char> data;
        const bool ok = d.DecodeCharacters(data);
        // The length is passed explicitly because a binary shift can put zero bytes into the
        // output.
        out.assign(reinterpret_cast<const char*>(data.data), data.count);
        return ok;
    }
};

struct CharacterCase {
    const char* name;
    const char* tokens;
    std::string expected;
    // 1 when FNC1 opens the message, 2 when it follows one letter or two digits. It stays 0 when
    // FNC1 stands elsewhere or follows an ECI, and then appears in the data as GS (0x1D).
    int fnc1Position;
    int eciSeen;
    bool ok;
};

// Codes: Upper 2-27 A-Z, 28 L/L, 29 M/L, 30 D/L, 31 B/S, 0 P/S; Lower 28 U/S; Mixed 29
// U/L, 30 P/L; Punct 0 FLG(n), 31 U/L; Digit 2-11 0-9, 14 U/L, 15 U/S.
const CharacterCase kCases[] = {
    {"upper", "5:9 5:10 5:1 5:27", "HI Z", 0, 0, true},
    {"lower latch", "5:28 5:2 5:1 5:27", "a z", 0, 0, true},
    {"upper shift from lower", "5:28 5:2 5:28 5:2 5:3", "aAb", 0, 0, true},
    {"mixed, backslash doubled", "5:29 5:20 5:21 5:15 5:2 5:27 5:29 5:2", "@\\\\\x1b\x01\x7f" "A", 0, 0, true},
    {"punct shift and pairs", "5:0 5:2 5:9 5:0 5:3 5:0 5:4 5:0 5:5", "\r\nH. , : ", 0, 0, true},
    {"punct latch", "5:29 5:30 5:6 5:27 5:30 5:31 5:2", "![}A", 0, 0, true},
    {"digits", "5:30 4:2 4:11 4:12 4:13 4:1 4:15 5:2 4:3 4:14 5:3", "09,. A1B", 0, 0, true},
    {"punct shift from digit", "5:30 4:0 5:6 4:2", "!0", 0, 0, true},
    {"binary shift", "5:31 5:3 8:0x00 8:0x5c 8:0xff 5:2", std::string("\x00\\\\\xff" "A", 5), 0, 0, true},
    {"binary shift in lower", "5:28 5:31 5:1 8:0x41 5:2", "Aa", 0, 0, true},
    {"binary shift, long length", "5:31 5:0 11:1 8:0x30 8:0x31 8:0x32 8:0x33 8:0x34 8:0x35 8:0x36 8:0x37 8:0x38 8:0x39 "
     "8:0x30 8:0x31 8:0x32 8:0x33 8:0x34 8:0x35 8:0x36 8:0x37 8:0x38 8:0x39 8:0x30 8:0x31 8:0x32 8:0x33 8:0x34 "
     "8:0x35 8:0x36 8:0x37 8:0x38 8:0x39 8:0x30 8:0x31 5:2", "01234567890123456789012345678901A", 0, 0, true},
    {"binary shift cut short", "5:31 5:4 8:0x41 8:0x42", "AB", 0, 0, true},
    {"FNC1 first", "5:0 5:0 3:0 5:30 4:2 4:3", "01", 1, 0, true},
    {"FNC1 after a letter", "5:2 5:0 5:0 3:0 5:3", "AB", 2, 0, true},
    {"FNC1 after two digits", "5:30 4:2 4:3 4:0 5:0 3:0 4:4", "012", 2, 0, true},
    {"FNC1 elsewhere is GS", "5:2 5:3 5:0 5:0 3:0 5:4", "AB\x1d" "C", 0, 0, true},
    {"FNC1 after one digit is GS", "5:30 4:2 4:0 5:0 3:0", "0\x1d", 0, 0, true},
    {"ECI 3", "5:0 5:0 3:1 4:5 5:2", "\\000003A", 0, 1, true},
    {"ECI of six digits", "5:0 5:0 3:6 4:3 4:4 4:5 4:6 4:7 4:11", "\\123459", 0, 1, true},
    {"ECI then FNC1 is GS", "5:0 5:0 3:1 4:5 5:0 5:0 3:0", "\\000003\x1d", 0, 1, true},
    {"ECI digit too low", "5:0 5:0 3:2 4:3 4:1 5:2", "\\00001", 0, 1, false},
    {"ECI digit too high", "5:0 5:0 3:1 4:12 5:2", "\\00000", 0, 1, false},
    {"FLG(7) does nothing", "5:0 5:0 3:7 5:2", "A", 0, 0, true},
    {"trailing bits ignored", "5:2 4:15", "A", 0, 0, true},
    {"empty", "", "", 0, 0, true},
    // A shifted latch ends the shifting mode: from Lower decoding goes on in Upper, from
    // Digit in Digit. A shifted shift stays in the shifted mode until its next latch.
    {"latch after shift from lower", "5:28 5:2 5:28 5:29 5:2", "aA", 0, 0, true},
    {"latch after shift from digit", "5:30 4:15 5:28 4:2", "0", 0, 0, true},
    {"shift inside a shift", "5:28 5:28 5:0 5:6 5:2 5:28 5:2", "!Aa", 0, 0, true},
};

// The rows share one decoder, so they also check that flags do not leak: "FNC1 after two digits"
// leaves fnc1Position at 2 and the next row expects 0.
TEST_F(AztecCharacters, ModesShiftsAndFlags) {
    for (const CharacterCase& k : kCases) {
        std::string out;
        // Decode has to run before the other checks, since it fills out and the decoder fields
        // they read.
        EXPECT_EQ(Decode(k.tokens, out), k.ok) << k.name;
        // Output is compared for failing rows too. In "ECI digit too low", 3:2 announces two
        // digits, so four padding zeros are written, 4:3 adds the digit 1, and 4:1 is refused,
        // leaving \00001.
        EXPECT_EQ(out, k.expected) << k.name;
        EXPECT_EQ(d.fnc1Position, k.fnc1Position) << k.name;
        EXPECT_EQ(d.eciSeen, k.eciSeen) << k.name;
        EXPECT_EQ(d.shiftPending, 0) << k.name;
    }
}

TEST_F(AztecCharacters, IdentifierTable) {
    // ECI adds 3 to the FNC1 position, so ECI with position 2 gives ]z5. The prefix setting
    // matters only when both are absent, choosing between ]z0 and no identifier.
    const struct {
        int eci, fnc1, aim;
        const char* prefix;
    } kIds[] = {
        {1, 0, 0, "]z3"}, {1, 1, 0, "]z4"}, {1, 2, 0, "]z5"}, {1, 0, 1, "]z3"}, {0, 1, 0, "]z1"},
        {0, 2, 1, "]z2"}, {0, 0, 1, "]z0"}, {0, 0, 0, ""},
    };
    bdvector<unsigned char> data;
    // The single backslash must pass through unchanged: DecodeCharacters does the doubling, and
    // BuildText must not repeat it.
    for (char ch : std::string("X\\Y")) data.Add(static_cast<unsigned char>(ch));
    for (const auto& k : kIds) {
        d.eciSeen = static_cast<unsigned char>(k.eci);
        d.fnc1Position = static_cast<unsigned char>(k.fnc1);
        rig.settings.aztecAimPrefix = static_cast<unsigned char>(k.aim);
        bdstring text;
        d.BuildText(text, data);
        EXPECT_EQ(std::string(text.data, text.count), std::string(k.prefix) + "X\\Y") << k.prefix;
    }
}

// ECI, GS1, the prefix setting and structured append through libzint symbols of every
// version they fit.
TEST_F(AztecCharacters, IdentifiersOfRenderedSymbols) {
    const struct {
        const char* name;
        std::string input;
        int inputMode, eci, aim, structIndex, structCount;
        // data is what the character decoder yields, text the same with any identifier in front.
        // The GS1 row loses its brackets and leading FNC1, and keeps a GS only after the
        // variable-length AB12.
        std::string data, text;
    } kSymbols[] = {
        {"ECI 3", "Gr\xfc\xdf" "e", DATA_MODE, 3, 0, 0, 0, "\\000003Gr\xfc\xdf" "e", "]z3\\000003Gr\xfc\xdf" "e"},
        {"ECI 26", "\xe2\x82\xac 5", DATA_MODE, 26, 1, 0, 0, "\\000026\xe2\x82\xac 5", "]z3\\000026\xe2\x82\xac 5"},
        {"GS1", "[01]09501101530003[10]AB12[17]250101", GS1_MODE, 0, 0, 0, 0,
         "0109501101530003" "10AB12\x1d" "17250101", "]z1" "0109501101530003" "10AB12\x1d" "17250101"},
        {"plain with prefix", "Plain 1", DATA_MODE, 0, 1, 0, 0, "Plain 1", "]z0Plain 1"},
        {"plain", "Plain \\ 2", DATA_MODE, 0, 0, 0, 0, "Plain \\\\ 2", "Plain \\\\ 2"},
        {"structured append header kept", "PART", DATA_MODE, 0, 0, 2, 3, "BCPART", "BCPART"},
    };
    for (const auto& k : kSymbols) {
        int rendered = 0;
        for (int version = 1; version <= 36; ++version) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(version));
            aztest::RenderOptions o;
            o.version = version;
            o.inputMode = k.inputMode;
            o.eci = k.eci;
            // Index and count come back as letters ahead of the message: part 2 of 3 yields B and
            // C, hence BCPART.
            o.structIndex = k.structIndex;
            o.structCount = k.structCount;
            const aztest::Matrix m = aztest::Render(k.input, o);
            if (m.size == 0) continue;  // too small for the message
            ++rendered;
            rig.settings.aztecAimPrefix = static_cast<unsigned char>(k.aim);
            std::string data, text;
            // A failed decode ends the whole test here, as the comparisons below would have
            // nothing meaningful to check.
            ASSERT_TRUE(aztest::DecodeSymbol(d, m, data, text));
            EXPECT_EQ(data, k.data);
            EXPECT_EQ(text, k.text);
        }
        // Keeps the skip above from hiding a failure to render: at most 3 of the 36 versions may
        // be too small.
        EXPECT_GE(rendered, 33) << k.name;
    }
}

}  // namespace
