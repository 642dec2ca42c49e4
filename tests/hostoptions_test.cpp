// The example host: its options, image loading, names and text escapes, and qvdecode run
// as a user runs it on rendered symbols.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Harness.h"
#include "HostOptions.h"
#include "ParamFields.h"
#include "Result.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

// Runs the parser on a made-up command line. The arguments are taken by value because argv points
// into these strings and needs them writable and alive until ParseHostOptions returns.
bool Parse(std::vector<std::string> args, HostOptions& o, std::string& error, bool bench = false) {
    // The program name takes slot 0 as in a real argv. It has to go in before the pointers are
    // collected, since an insertion moves the strings.
    args.insert(args.begin(), "qvdecode");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return ParseHostOptions(int(argv.size()), argv.data(), bench, o, error);
}

// The process id keeps test processes that run at the same time apart. Within one process the same
// name gives the same path, so a file can be written, passed on and removed by name alone.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "qvhost-" + std::to_string(getpid()) + "-" + name;
}

// Returns void because ASSERT_NE needs that. The byte count comes from the string, so NUL bytes in
// the contents are written too.
void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as empty and is not a failure here.
std::string ReadBytes(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    std::fclose(f);
    return out;
}

// A grey image as a binary PGM file with the given header text before the pixels, each
// pixel as one byte or (sixteen) as two bytes, most significant first, scaled to 65535.
std::string PgmFile(const qvtest::Image& image, const std::string& header, bool sixteen) {
    std::string file = header;
    for (uint8_t v : image.pixels) {
        if (sixteen) {
            // 257 maps the byte range exactly onto 16 bits, as 255 * 257 = 65535. It also repeats
            // the byte: 0x80 becomes 0x8080, so scaling back down gives the original pixel.
            const unsigned wide = v * 257u;
            file += char(wide >> 8);
            file += char(wide & 0xFF);
        } else {
            file += char(v);
        }
    }
    return file;
}

std::string Dimensions(const qvtest::Image& image) {
    return std::to_string(image.width) + " " + std::to_string(image.height);
}

std::string PlainPgm(const qvtest::Image& image) {
    return PgmFile(image, "P5\n" + Dimensions(image) + "\n255\n", false);
}

// The check is not fatal because ASSERT macros cannot be used in a function that returns a value.
// The name is also that of the harness's result type, which is why the type is written with its
// namespace.
qvtest::Image Rendered(int symbology, const std::string& data) {
    qvtest::Rendered r = qvtest::Render(symbology, data);
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.image;
}

// Status stays at -1 if the host could not be started or did not exit normally, a value no exit
// status takes.
struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the example host with the arguments (quoted for the shell).
HostRun RunQvdecode(const std::vector<std::string>& args) {
    std::string command = "'" QVDECODE_PATH "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // popen hands over standard output alone, so standard error takes a detour through a file.
    // That keeps the two apart, and the tests can demand that one of them is empty.
    const std::string errPath = TempPath("stderr.txt");
    command += " 2>'" + errPath + "'";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, n);
    // Called after the output has been read to its end, so the host cannot block on a full pipe.
    // It also waits for the host to finish, which makes the error file complete before it is read.
    const int status = pclose(pipe);
    // pclose returns a wait status and not the exit code, so it has to be unpacked. A host ended
    // by a signal has no exit code and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadBytes(errPath);
    std::remove(errPath.c_str());
    return run;
}

}  // namespace

TEST(HostOptions, Types) {
    // One command line with the expected mask and variant flags. The flags are separate because a
    // variant shares the mask bit of its family: microqr gives TYPE_QR with microQr 1, while qr
    // gives the same bit with microQr 0.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        uint32_t mask;
        unsigned char microQr, microPdf417, iata;
    };
    // Names match in either case, and a list adds up its bits. A number is hexadecimal with or
    // without 0x, so bf and 0XBF agree. Adding located to all brings in the five located bits,
    // 0x0F100000. The refused cases are an unknown name, a number wider than 32 bits and an option
    // without its value.
    const Case cases[] = {
        // Every symbology but Code 11, Industrial and IATA 2 of 5; Micro QR and MicroPDF417 on.
        {{"f"}, true, (TYPE_MASK_LINEAR & ~(TYPE_CODE11 | TYPE_INDUSTRIAL2OF5)) | TYPE_DATAMATRIX | TYPE_PDF417 | TYPE_QR |
             TYPE_AZTEC, 1, 1, 0},
        {{"--types", "qr", "f"}, true, TYPE_QR, 0, 0, 0},
        {{"--types", "QR,Code128,MicroPDF417", "f"}, true, TYPE_QR | TYPE_CODE128 | TYPE_PDF417, 0, 1, 0},
        {{"--types", "0XBF", "f"}, true, 0xBF, 0, 0, 0},
        {{"--types", "code128,ean13,upca", "f"}, true, TYPE_CODE128 | TYPE_EAN13 | TYPE_UPCA, 0, 0, 0},
        {{"--types", "all", "f"}, true, 0xF000FFFF, 1, 1, 1},
        {{"--types", "all,located", "f"}, true, 0xFF10FFFF, 1, 1, 1},
        {{"--types", "microqr", "f"}, true, TYPE_QR, 1, 0, 0},
        {{"--types", "micropdf417,iata25", "f"}, true, TYPE_PDF417 | TYPE_INDUSTRIAL2OF5, 0, 1, 1},
        {{"--types", "located-1d,located-aztec", "f"}, true, TYPE_LOCATED_LINEAR | TYPE_LOCATED_AZTEC, 0, 0, 0},
        {{"--types", "0x40000001", "f"}, true, 0x40000001, 0, 0, 0},
        {{"--types", "bf", "f"}, true, 0xBF, 0, 0, 0},
        {{"--types", "databar-expanded-stacked", "f"}, true, TYPE_DATABAR_EXPANDED_STACKED, 0, 0, 0},
        {{"--types", "qrcode", "f"}, false, 0, 0, 0, 0},
        {{"--types", "0x123456789", "f"}, false, 0, 0, 0, 0},
        {{"--types"}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string error;
        std::string what = c.args.size() > 1 ? c.args[1] : "(none)";
        ASSERT_EQ(Parse(c.args, o, error), c.ok) << what << ": " << error;
        // A refused command line must explain itself. The options are not compared then, as the
        // expected values in those rows are only fillers.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.params.typeMask, c.mask) << what;
        EXPECT_EQ(o.params.microQr, c.microQr) << what;
        EXPECT_EQ(o.params.microPdf417, c.microPdf417) << what;
        EXPECT_EQ(o.params.iata2of5, c.iata) << what;
    }
}

TEST(HostOptions, LimitsRegionSetAndFiles) {
    HostOptions o;
    std::string error;
    // The bare -- ends the options, so the name after it is taken as a file despite its dashes.
    // Set values may be hexadecimal: 0x20 is 32. The negative region offset is accepted, so
    // parsing does not judge whether the region fits an image.
    ASSERT_TRUE(Parse({"--max", "3", "--max-per-family", "8", "--time-limit", "250", "--roi", "1,-2,30,40",
                       "--set", "gaussSigma=0.5", "--set", "qrAimPrefix=1", "--set", "i2of5MaxLength=0x20",
                       "--points", "a.pgm", "--", "--odd-name.png"},
                      o, error))
        << error;
    // --max sets the overall limit alone, while --max-per-family sets the five family limits
    // together.
    EXPECT_EQ(o.params.maxResults, 3u);
    EXPECT_EQ(o.params.maxLinearResults, 8u);
    EXPECT_EQ(o.params.maxPdf417Results, 8u);
    EXPECT_EQ(o.params.maxDataMatrixResults, 8u);
    EXPECT_EQ(o.params.maxQrResults, 8u);
    EXPECT_EQ(o.params.maxAztecResults, 8u);
    EXPECT_EQ(o.params.timeLimitMs, 250u);
    EXPECT_TRUE(o.useRegion);
    EXPECT_EQ(o.region.x, 1);
    EXPECT_EQ(o.region.y, -2);
    EXPECT_EQ(o.region.width, 30);
    EXPECT_EQ(o.region.height, 40);
    EXPECT_EQ(o.params.gaussSigma, 0.5);
    EXPECT_EQ(o.params.qrAimPrefix, 1);
    EXPECT_EQ(o.params.i2of5MaxLength, 32u);
    EXPECT_TRUE(o.points);
    ASSERT_EQ(o.files.size(), 2u);
    EXPECT_EQ(o.files[1], "--odd-name.png");

    // Each line breaks one rule: no file, a negative or non-numeric limit, too few or too many
    // region numbers, an unknown field, a missing value or a missing equals sign. 256 is one more
    // than a byte holds, and 4294967296 is one more than 32 bits hold.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--max", "-1", "f"},
        {"--max", "x", "f"},
        {"--roi", "1,2,3", "f"},
        {"--roi", "1,2,3,4,5", "f"},
        {"--roi", "a,b,c,d", "f"},
        {"--set", "noSuchField=1", "f"},
        {"--set", "microQr=256", "f"},
        {"--set", "maxQrResults=4294967296", "f"},
        {"--set", "gaussSigma=", "f"},
        {"--set", "typeMask", "f"},
        {"--unknown", "f"},
        {"--repeat", "3", "f"},  // qvbench only
    };
    for (const auto& args : bad) {
        // Fresh options for each line, so nothing set before one refusal can affect the next.
        HostOptions b;
        EXPECT_FALSE(Parse(args, b, error)) << (args.empty() ? "(no args)" : args[0]);
    }
    HostOptions bench;
    // The same arguments were refused above. Only the bench flag differs, so this pins the option
    // to that mode.
    ASSERT_TRUE(Parse({"--repeat", "3", "f"}, bench, error, true)) << error;
    EXPECT_EQ(bench.repeat, 3);
    HostOptions help;
    // Help is accepted without a file, although an empty command line is refused.
    ASSERT_TRUE(Parse({"--help"}, help, error));
    EXPECT_TRUE(help.help);
}

TEST(HostOptions, InitialParamsAreTheLibrarys) {
    // The harness's DefaultParams are checked against the library's initial settings in
    // api_test; the host's must equal them in every field.
    const DW_DECODEPARAMS a = InitialParams(), b = qvtest::DefaultParams();
// QV_PARAM_FIELDS applies the macro to each field in its list, so a field added there is compared
// here with no change to this test. Going field by field also leaves out padding bytes and names
// the field that differs.
#define QV_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f;
    QV_PARAM_FIELDS(QV_EXPECT_FIELD)
#undef QV_EXPECT_FIELD

    // The host's defaults differ from them in the types and variants only.
    HostOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"f"}, o, error));
    DW_DECODEPARAMS c = o.params;
    // Applies the defaults a second time, then puts the three fields they may change back to the
    // initial values. If SetDefaultTypes or the parser altered another field, the comparison below
    // names it.
    SetDefaultTypes(c);
    c.typeMask = a.typeMask;
    c.microQr = a.microQr;
    c.microPdf417 = a.microPdf417;
#define QV_EXPECT_FIELD(f) EXPECT_EQ(c.f, a.f) << #f;
    QV_PARAM_FIELDS(QV_EXPECT_FIELD)
#undef QV_EXPECT_FIELD
}

TEST(HostOptions, NamesAndEscapes) {
    struct Name {
        unsigned int type;
        const char* name;
    };
    // The whole value has to match one type. 0x3 holds the bits of two known types and still gives
    // unknown, as does 0.
    const Name names[] = {
        {0x1, "code128"}, {0x2, "code39"}, {0x4, "itf"}, {0x8, "ean13"}, {0x10, "ean8"}, {0x20, "codabar"},
        {0x40, "code11"}, {0x80, "upca"}, {0x100, "upce"}, {0x200, "industrial25"}, {0x400, "code93"},
        {0x800, "databar"}, {0x1000, "databar-limited"}, {0x2000, "databar-stacked"},
        {0x4000, "databar-expanded"}, {0x8000, "databar-expanded-stacked"}, {0x10000000, "datamatrix"},
        {0x20000000, "pdf417"}, {0x40000000, "qr"}, {0x80000000u, "aztec"}, {0x1000000, "located-1d"},
        {0x2000000, "located-pdf417"}, {0x4000000, "located-datamatrix"}, {0x8000000, "located-qr"},
        {0x100000, "located-aztec"}, {0x3, "unknown"}, {0, "unknown"},
    };
    for (const Name& n : names) EXPECT_STREQ(SymbologyName(n.type), n.name) << std::hex << n.type;

    EXPECT_EQ(EscapeText("plain text 123"), "plain text 123");
    EXPECT_EQ(EscapeText("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re");
    // Control characters without a short form become \x and two upper-case hex digits; 0x7F counts
    // as one of them.
    EXPECT_EQ(EscapeText("\x01\x1f\x7f"), "\\x01\\x1F\\x7F");
    // The literal is split because a hex escape takes in all the hex digits that follow, so the 01
    // would otherwise become part of the escape.
    EXPECT_EQ(EscapeText("\x1d" "01"), "\\x1D01");
    EXPECT_EQ(EscapeText("caf\xc3\xa9 \x80"), "caf\xc3\xa9 \x80");  // bytes from 0x80 as they are
    EXPECT_EQ(EscapeText(""), "");
    EXPECT_EQ(EscapeText(nullptr), "");
    // A std::string carries its length, so the NUL is escaped and the text after it is kept.
    EXPECT_EQ(EscapeText(std::string("A\0B\tC", 5)), "A\\x00B\\tC");

    // The whole text of a result whose bytes hold a NUL: the C text stops there.
    struct Whole {
        const char* text;
        std::string data;
        std::string whole;
    };
    // The rest of the bytes is added when the text ends with what stands before the first NUL. For
    // ]Q1A and the bytes A, NUL, B, the text ends in A, so NUL and B are appended and 4 + 2 = 6
    // characters result. XY and the empty text do not end in A and stay as they are.
    const Whole wholes[] = {
        {"A", std::string("A\0B\tC", 5), std::string("A\0B\tC", 5)},
        {"]Q1A", std::string("A\0B", 3), std::string("]Q1A\0B", 6)},      // identifier in front
        {"", std::string("\0\0x", 3), std::string("\0\0x", 3)},            // NUL first
        {"plain", "plain", "plain"},                                       // no NUL: the text
        {"0123456789", "012345678", "0123456789"},                         // text longer than the bytes
        {"XY", std::string("A\0B", 3), "XY"},                              // text not from the bytes
        {"", std::string("A\0B", 3), ""},
    };
    for (const Whole& w : wholes)
        EXPECT_EQ(WholeText(w.text, reinterpret_cast<const unsigned char*>(w.data.data()), int(w.data.size())), w.whole)
            << w.text;
    EXPECT_EQ(WholeText(nullptr, nullptr, 0), "");
    EXPECT_EQ(WholeText("abc", nullptr, 0), "abc");
    // Any code from 0 to 5 must have a meaning of its own, not the fallback text.
    for (int code = 0; code <= 5; ++code) EXPECT_STRNE(ReturnCodeMeaning(code), "unknown return code");
}

TEST(HostOptions, LoadsPgmWholeAndOtherFormatsAsGrey) {
    const std::string pgm = TempPath("a.pgm");
    {
        FILE* f = std::fopen(pgm.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("P5\n2 2\n255\n", f);
        // Written with a count because the first pixel is a NUL byte, at which fputs would stop.
        std::fwrite("\x00\x40\x80\xff", 1, 4, f);
        std::fclose(f);
    }
    HostImage image;
    std::string error, note;
    ASSERT_TRUE(LoadHostImage(pgm, image, error, note)) << error;
    EXPECT_TRUE(image.pgm);
    EXPECT_EQ(note, "");
    // A PGM is kept as the whole file: 11 header bytes and 4 pixels. The first pixel is therefore
    // at index 11, the one looked at after decoding.
    EXPECT_EQ(image.bytes.size(), 15u);
    CDecoderWrap w;
    // The library is initialised once, and the same wrapper then decodes the PGM and the colour
    // images below.
    ASSERT_EQ(w.InitLib(nullptr), 0);
    HostOptions o;
    o.params = InitialParams();
    // There is no symbol in four pixels, yet the result is 0: the return value reports whether
    // decoding ran, not whether it found something.
    EXPECT_EQ(DecodeHostImage(w, image, o), 0);
    EXPECT_EQ(image.bytes[11], 0x00);  // decoded from a copy

    // Colour PNG and BMP come back as grey pixels of the same size.
    const unsigned char rgb[2 * 3 * 3] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255};
    const std::string png = TempPath("b.png"), bmp = TempPath("c.bmp");
    // The 9 is the length of a pixel row in bytes, 3 pixels of 3 channels. The BMP writer takes no
    // such argument and expects packed rows.
    ASSERT_NE(stbi_write_png(png.c_str(), 3, 2, 3, rgb, 9), 0);
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 3, 2, 3, rgb), 0);
    for (const std::string& path : {png, bmp}) {
        HostImage colour;
        ASSERT_TRUE(LoadHostImage(path, colour, error, note)) << path << ": " << error;
        EXPECT_FALSE(colour.pgm);
        EXPECT_EQ(colour.width, 3);
        EXPECT_EQ(colour.height, 2);
        // Other formats hold bare pixels, one byte each and no header: 3 * 2 = 6. Width and height
        // then have to be carried separately.
        ASSERT_EQ(colour.bytes.size(), 6u);
        EXPECT_EQ(colour.bytes[0], 0);
        EXPECT_EQ(colour.bytes[1], 255);
        // A range, so the test does not depend on exact grey weights. With the usual 0.299 for red
        // the value is about 76.
        EXPECT_GT(colour.bytes[2], 30);  // red is mid grey
        EXPECT_LT(colour.bytes[2], 130);
        EXPECT_EQ(DecodeHostImage(w, colour, o), 0);
    }

    // A two-pixel GIF, white then black.
    const std::string gif = TempPath("e.gif");
    // The length is given because the data contains NUL bytes, at which a plain C string would
    // end.
    WriteBytes(gif, std::string("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;",
                                35));
    HostImage twoPixels;
    ASSERT_TRUE(LoadHostImage(gif, twoPixels, error, note)) << error;
    EXPECT_EQ(twoPixels.bytes, (std::vector<unsigned char>{255, 0}));
    EXPECT_EQ(twoPixels.width, 2);
    std::remove(gif.c_str());

    const std::string junk = TempPath("d.txt");
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not an image", f);
        std::fclose(f);
    }
    HostImage none;
    // Both ways to fail are tried: a file that exists but is no image, and a path that does not
    // exist.
    EXPECT_FALSE(LoadHostImage(junk, none, error, note));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(LoadHostImage(TempPath("missing.png"), none, error, note));
    for (const std::string& p : {pgm, png, bmp, junk}) std::remove(p.c_str());
}

TEST(HostOptions, ReadsBinaryPnmTheLibraryRefuses) {
    struct Case {
        const char* what;
        // loads says whether LoadHostImage accepts the file. If it does, whole tells the two
        // routes apart: the file kept as it is for the library, or pixels unpacked by the host
        // into grey.
        std::string file;
        bool loads;
        bool whole;                      // kept whole for the library's PGM entry
        std::vector<unsigned char> grey;  // pixels read by the host
    };
    // The explicit length matters, since the first pixel is a NUL byte.
    const std::string quad("\x00\x40\x80\xff", 4);
    // Wider samples are scaled by their maximum. 0x1234 is 4660, and 4660 * 255 / 65535 gives 18;
    // in the 10-bit file 512 * 255 / 1023 = 127.6 rounds to 128. Pure red and pure green give 76
    // and 149, in line with the common weights 0.299 and 0.587. A PGM that is too short still
    // loads, kept whole, while a short PPM is refused at once.
    const Case cases[] = {
        {"plain PGM", "P5\n2 2\n255\n" + quad, true, true, {}},
        {"one comment after P5", "P5\n# one\n2 2\n255\n" + quad, true, true, {}},
        {"two comment lines", "P5\n# one\n# two\n2 2\n255\n" + quad, true, false, {0x00, 0x40, 0x80, 0xff}},
        {"comment between fields", "P5 2 # width\n2 255\n" + quad, true, false, {0x00, 0x40, 0x80, 0xff}},
        {"16-bit", std::string("P5\n2 1\n65535\n\x12\x34\xff\x00", 17), true, false, {18, 254}},
        {"10-bit", std::string("P5\n2 1\n1023\n\x03\xff\x02\x00", 16), true, false, {255, 128}},
        {"PPM", std::string("P6\n2 1\n255\n\xff\x00\x00\xff\xff\xff", 17), true, false, {76, 255}},
        {"16-bit PPM", std::string("P6\n1 1\n65535\n\x00\x00\xff\xff\x00\x00", 19), true, false, {149}},
        {"short, refused by both", "P5\n# a\n# b\n2 2\n255\n" + quad.substr(0, 3), true, true, {}},
        {"short PPM", "P6\n2 2\n255\n" + quad, false, false, {}},
        {"ASCII PGM", "P2\n2 1\n255\n0 255\n", false, false, {}},
        {"bitmap PBM", std::string("P4\n8 1\n\x0f", 8), false, false, {}},
    };
    const std::string path = TempPath("pnm");
    for (const Case& c : cases) {
        // One path serves all cases, as opening it for writing discards the previous contents.
        WriteBytes(path, c.file);
        HostImage image;
        std::string error, note;
        ASSERT_EQ(LoadHostImage(path, image, error, note), c.loads) << c.what << ": " << error;
        if (!c.loads) {
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(image.pgm, c.whole) << c.what;
        if (c.whole) {
            EXPECT_EQ(note, "") << c.what;
            // Equal sizes show that the header is still there and nothing was unpacked.
            EXPECT_EQ(image.bytes.size(), c.file.size()) << c.what;
            continue;
        }
        EXPECT_EQ(image.bytes, c.grey) << c.what;
        EXPECT_EQ(image.width * image.height, int(c.grey.size())) << c.what;
        // The character after P tells the formats apart: 5 is PGM, 6 is PPM.
        EXPECT_EQ(note.empty(), c.file[1] == '6') << c.what;  // a note for PGM files only
    }
    WriteBytes(path, "P2\n1 1\n255\n0\n");
    HostImage none;
    std::string error, note;
    EXPECT_FALSE(LoadHostImage(path, none, error, note));
    // The message has to name the formats that are not read, so the user learns why the file was
    // refused.
    EXPECT_NE(error.find("P1 to P4"), std::string::npos) << error;
    std::remove(path.c_str());
}

// qvdecode as a user runs it: default types, whole texts, exit statuses and the PGM files
// that the library's own reader refuses.
TEST(Qvdecode, ReadsWhatItIsGiven) {
    // Rendered once and written in two forms below, with 16-bit pixels and with two comment lines,
    // so both must decode to the same text.
    const qvtest::Image code128 = Rendered(BARCODE_CODE128, "Code128-test");
    const qvtest::Image blank(200, 100);
    struct File {
        const char* name;
        std::string bytes;
    };
    // All inputs are written before the first run, because some cases share them. missing.pgm is
    // left out on purpose of this list, and a case below asks for it.
    const std::vector<File> files = {
        {"qr.pgm", PlainPgm(Rendered(BARCODE_QRCODE, "https://example.com/qr"))},
        {"databar.pgm", PlainPgm(Rendered(BARCODE_DBAR_OMN, "2001234567890"))},
        {"upce.pgm", PlainPgm(Rendered(BARCODE_UPCE, "0425261"))},
        {"code11.pgm", PlainPgm(Rendered(BARCODE_CODE11, "123-45"))},
        {"nul.pgm", PlainPgm(Rendered(BARCODE_QRCODE, std::string("A\0B\tC", 5)))},
        {"blank.pgm", PlainPgm(blank)},
        {"wide.pgm", PgmFile(code128, "P5\n" + Dimensions(code128) + "\n65535\n", true)},
        {"comments.pgm", PgmFile(code128, "P5\n# one\n# two\n" + Dimensions(code128) + "\n255\n", false)},
        {"ascii.pgm", "P2\n2 1\n255\n0 255\n"},
    };
    for (const File& f : files) WriteBytes(TempPath(f.name), f.bytes);
    const std::string hostNote = "read by the example host";

    // Status 0 means something was read, 4 that nothing was found and 2 that a file could not be
    // loaded. With several files one success is enough for 0, while a blank file next to a missing
    // one gives 2.
    struct Case {
        std::vector<std::string> args;  // file names are put in the temporary folder
        int status;
        std::string out;  // lines without the file column
        std::string errHas;
    };
    // Some texts are longer than the data that was encoded. DataBar gains the prefix 01 and the
    // check digit 9, UPC-E the check digit 4, and Code 11 the two check characters 52. The NUL and
    // the tab in the QR text appear as escapes.
    const Case cases[] = {
        {{"qr.pgm"}, 0, "qr\thttps://example.com/qr\n", ""},
        {{"databar.pgm"}, 0, "databar\t0120012345678909\n", ""},
        {{"upce.pgm"}, 0, "upce\t04252614\n", ""},
        {{"nul.pgm"}, 0, "qr\tA\\x00B\\tC\n", ""},
        // Code 11 is left out by default.
        {{"code11.pgm"}, 4, "", ""},
        {{"--types", "CODE11", "code11.pgm"}, 0, "code11\t123-4552\n", ""},
        {{"blank.pgm"}, 4, "", ""},
        {{"blank.pgm", "qr.pgm"}, 0, "qr\thttps://example.com/qr\n", ""},
        {{"blank.pgm", "missing.pgm"}, 2, "", "missing.pgm"},
        {{"wide.pgm"}, 0, "code128\tCode128-test\n", hostNote},
        {{"comments.pgm"}, 0, "code128\tCode128-test\n", hostNote},
        {{"ascii.pgm"}, 2, "", "P1 to P4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        std::string what;
        for (const std::string& a : c.args) {
            // Arguments that contain .pgm become temporary paths, and options pass unchanged. This
            // also gives missing.pgm a path, at which no file was written.
            args.push_back(a.find(".pgm") != std::string::npos ? TempPath(a.c_str()) : a);
            what += a + " ";
        }
        const HostRun run = RunQvdecode(args);
        EXPECT_EQ(run.status, c.status) << what << run.err;
        // Drop the file column.
        std::string out;
        // The paths hold the process id and change from run to run, so the column in front of the
        // first tab is cut off. Later tabs stay, which leaves the type, a tab and the text.
        size_t start = 0;
        while (start < run.out.size()) {
            size_t end = run.out.find('\n', start);
            // A last line without a newline is still taken. The newline added to each line below
            // then makes the comparison uniform.
            if (end == std::string::npos) end = run.out.size();
            const std::string line = run.out.substr(start, end - start);
            const size_t tab = line.find('\t');
            out += (tab == std::string::npos ? line : line.substr(tab + 1)) + "\n";
            start = end + 1;
        }
        EXPECT_EQ(out, c.out) << what;
        // An empty expectation means that standard error must be wholly empty, so an unexpected
        // warning fails the case. Otherwise it is enough for the given words to occur somewhere in
        // it.
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "") << what;
        } else {
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << what << run.err;
        }
    }
    for (const File& f : files) std::remove(TempPath(f.name).c_str());
}
