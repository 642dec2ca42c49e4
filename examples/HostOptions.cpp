// Options, image loading and output of the example host and the benchmark program.
#include "HostOptions.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#include "stb_image.h"

namespace {

// Result type bits (the public header has the records and the class only).
const unsigned int kCode11 = 0x40;
// These types have names of their own because ParseTypes and SetDefaultTypes also switch them on
// or off together with a variant or the defaults.
const unsigned int kIndustrial25 = 0x200;
const unsigned int kPdf417 = 0x20000000;
const unsigned int kQr = 0x40000000;
// The 16 low bits are the linear types of the table below and the 4 top bits are Data Matrix,
// PDF417, QR and Aztec.
const unsigned int kAllDecoded = 0xF000FFFFu;
// The union of the five located bits: 0x100000, 0x1000000, 0x2000000, 0x4000000 and 0x8000000.
const unsigned int kAllLocated = 0x0F100000u;

// Serves both directions: ParseTypes looks up bits by name, and SymbologyName looks up the name by
// an exact match of the bits. Names must be lower case, because the input is lowered before the
// comparison.
struct TypeName {
    const char* name;
    unsigned int bits;
};

// Result type bits and the names printed for them.
const TypeName kTypeNames[] = {
    {"code128", 0x1},           {"code39", 0x2},
    {"itf", 0x4},               {"ean13", 0x8},
    {"ean8", 0x10},             {"codabar", 0x20},
    {"code11", kCode11},        {"upca", 0x80},
    {"upce", 0x100},            {"industrial25", kIndustrial25},
    {"code93", 0x400},          {"databar", 0x800},
    {"databar-limited", 0x1000}, {"databar-stacked", 0x2000},
    {"databar-expanded", 0x4000}, {"databar-expanded-stacked", 0x8000},
    {"datamatrix", 0x10000000}, {"pdf417", kPdf417},
    {"qr", kQr},                {"aztec", 0x80000000u},
    {"located-aztec", 0x100000}, {"located-1d", 0x1000000},
    {"located-pdf417", 0x2000000}, {"located-datamatrix", 0x4000000},
    {"located-qr", 0x8000000},
};

// The kind decides how SetField parses a value and how many bytes it writes: four for U32, one for
// BYTE and a whole double for DOUBLE.
enum FieldKind { U32, BYTE, DOUBLE };
struct Field {
    const char* name;
    size_t offset;
    FieldKind kind;
};

// Builds the option name and the offset from the same member name, so a misspelt member does not
// compile. The kind is not checked against the member's type: a U32 entry on a one-byte member
// would overwrite its neighbours.
#define QV_FIELD(name, kind) {#name, offsetof(DW_DECODEPARAMS, name), kind}
// Every field of the parameter record, for --set.
const Field kFields[] = {
    QV_FIELD(typeMask, U32), QV_FIELD(polarityMode, U32), QV_FIELD(gaussSigma, DOUBLE),
    QV_FIELD(filters, U32), QV_FIELD(maxResults, U32), QV_FIELD(timeLimitMs, U32),
    QV_FIELD(measureSteepness, BYTE), QV_FIELD(scanDirections, U32), QV_FIELD(linearAimPrefix, BYTE),
    QV_FIELD(maxLinearResults, U32), QV_FIELD(verifyCheckDigit, BYTE), QV_FIELD(transmitCheckDigit, BYTE),
    QV_FIELD(transmitStartStop, BYTE), QV_FIELD(code39FullAscii, BYTE), QV_FIELD(upceAsUpca, BYTE),
    QV_FIELD(i2of5MinLength, U32), QV_FIELD(i2of5MaxLength, U32), QV_FIELD(industrial2of5MinLength, U32),
    QV_FIELD(industrial2of5MaxLength, U32), QV_FIELD(iata2of5, BYTE), QV_FIELD(code11MinLength, U32),
    QV_FIELD(code11MaxLength, U32), QV_FIELD(code39MinLength, U32), QV_FIELD(code39MaxLength, U32),
    QV_FIELD(code128MinLength, U32), QV_FIELD(code128MaxLength, U32), QV_FIELD(codabarMinLength, U32),
    QV_FIELD(codabarMaxLength, U32), QV_FIELD(code93MinLength, U32), QV_FIELD(code93MaxLength, U32),
    QV_FIELD(linearEffort, U32), QV_FIELD(linearDoubleRead, BYTE), QV_FIELD(maxPdf417Results, U32),
    QV_FIELD(pdf417Effort, U32), QV_FIELD(microPdf417AimPrefix, BYTE), QV_FIELD(microPdf417, BYTE),
    QV_FIELD(microPdf417Escape, BYTE), QV_FIELD(pdf417CellRecovery, BYTE), QV_FIELD(maxDataMatrixResults, U32),
    QV_FIELD(dataMatrixTolerance, U32), QV_FIELD(dataMatrixAimPrefix, BYTE), QV_FIELD(dataMatrixPolarity, U32),
    QV_FIELD(dataMatrixEscape, BYTE), QV_FIELD(dataMatrixMirror, U32), QV_FIELD(maxQrResults, U32),
    QV_FIELD(qrScanMode, U32), QV_FIELD(qrAimPrefix, BYTE), QV_FIELD(microQr, BYTE), QV_FIELD(qrMirror, U32),
    QV_FIELD(maxAztecResults, U32), QV_FIELD(aztecScanMode, U32), QV_FIELD(aztecAimPrefix, BYTE),
};
#undef QV_FIELD

// Base 0 lets the user write decimal, hexadecimal or octal: 16, 0x10 and 020 are the same value. A
// leading sign is refused because strtoull would accept "-1" and turn it into a huge number. The
// output may be written even when the result is false, so callers must test the result first.
bool ParseUnsigned(const char* text, unsigned long long limit, unsigned long long& value) {
    if (!text || !*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    return errno == 0 && *end == '\0' && value <= limit;
}

// Reads decimal and allows a minus sign. Empty text needs its own test, since strtol would return
// 0 with the end pointer on the terminator and look successful. The range test matters where long
// is wider than int. The output changes only on success.
bool ParseInt(const char* text, int& value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

// Checks each character because strtoul alone would stop quietly at the first bad one and return
// the digits before it.
bool IsHex(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::strchr("0123456789abcdefABCDEF", c)) return false;
    return true;
}

// Changes only the letters A to Z, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// --types: names, aliases, "all", "located" or a hex mask, separated by commas, in any
// case. The list replaces the types and variants that were on.
bool ParseTypes(const std::string& list, DW_DECODEPARAMS& p, std::string& error) {
    // Everything is collected in local variables and stored at the end, so a bad name leaves the
    // parameters as they were. For example "qr,iata25" gives the mask 0x40000000 | 0x200 =
    // 0x40000200 with the IATA variant on and both micro variants off.
    unsigned int mask = 0;
    unsigned char microQr = 0, microPdf417 = 0, iata = 0;
    size_t start = 0;
    // The bound includes list.size(), so a trailing comma leads to one more, empty name, which is
    // skipped. The last name moves start to size + 1 and ends the loop.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string given = list.substr(start, comma - start);
        const std::string name = Lower(given);
        start = comma + 1;
        if (name.empty()) continue;
        bool known = false;
        for (const TypeName& t : kTypeNames)
            if (name == t.name) {
                mask |= t.bits;
                known = true;
            }
        if (known) continue;
        // The variants below are not in the table because they are not type bits: each is a
        // separate byte of the record that works beside the bit of its parent symbology.
        if (name == "all") {
            mask |= kAllDecoded;
            microQr = microPdf417 = iata = 1;
        } else if (name == "located") {
            mask |= kAllLocated;
        } else if (name == "microqr") {
            mask |= kQr;
            microQr = 1;
        } else if (name == "micropdf417") {
            mask |= kPdf417;
            microPdf417 = 1;
        } else if (name == "iata25") {
            mask |= kIndustrial25;
            iata = 1;
        } else {
            // The name is already in lower case, so a 0X prefix is recognised too. Eight digits at
            // most keep the value within 32 bits: "0x3" selects Code 128 and Code 39. A hex mask
            // does not switch on a variant.
            std::string hex = name.compare(0, 2, "0x") == 0 ? name.substr(2) : name;
            if (!IsHex(hex) || hex.size() > 8) {
                error = "unknown symbology '" + given + "' (qvdecode --help lists the names)";
                return false;
            }
            mask |= unsigned(std::strtoul(hex.c_str(), nullptr, 16));
        }
    }
    // Assigning instead of adding makes a later --types replace an earlier one, variants included.
    p.typeMask = mask;
    p.microQr = microQr;
    p.microPdf417 = microPdf417;
    p.iata2of5 = iata;
    return true;
}

// Writes one field of the record through its offset in kFields. The value is checked for syntax
// and for the width of the field, not for whether it makes sense to the library.
bool SetField(const std::string& assignment, DW_DECODEPARAMS& p, std::string& error) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        error = "--set needs FIELD=VALUE";
        return false;
    }
    const std::string name = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    for (const Field& f : kFields) {
        if (name != f.name) continue;
        unsigned char* at = reinterpret_cast<unsigned char*>(&p) + f.offset;
        // A double needs the explicit test for an empty value, as strtod would leave its end
        // pointer on the terminator. Overflow such as 1e999 shows up in errno.
        if (f.kind == DOUBLE) {
            errno = 0;
            char* end = nullptr;
            double d = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || errno != 0) break;
            std::memcpy(at, &d, sizeof d);
            return true;
        }
        unsigned long long v = 0;
        // Leaving the loop with break leads to the error text below. With microQr=300 the value
        // exceeds 255, so the field is left unchanged.
        if (!ParseUnsigned(value.c_str(), f.kind == BYTE ? 255 : 0xFFFFFFFFull, v)) break;
        if (f.kind == BYTE) {
            *at = static_cast<unsigned char>(v);
        } else {
            uint32_t u = static_cast<uint32_t>(v);
            // memcpy stores the value without assuming that the byte pointer may be used as a
            // pointer to uint32_t.
            std::memcpy(at, &u, sizeof u);
        }
        return true;
    }
    // The search is repeated because the loop above ends the same way for a bad value and for a
    // name it did not find, and the user should be told which it was.
    bool known = false;
    for (const Field& f : kFields) known = known || name == f.name;
    error = known ? "bad value for " + name + ": '" + value + "'" : "unknown parameter field '" + name + "'";
    return false;
}

// Reads in chunks until fread returns 0 instead of asking for the size first, so it also works on
// input that cannot seek. An end of file and a read failure both stop the loop; ferror tells them
// apart and has to be asked before fclose.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}

}  // namespace

// The starting point for the options and for the PGM probe. The memset gives every field not
// listed here the value 0, so a field added to the record starts at 0 until it gets a line of its
// own.
DW_DECODEPARAMS InitialParams() {
    DW_DECODEPARAMS p;
    std::memset(&p, 0, sizeof p);
    // 0xBF is the low eight type bits without 0x40, that is without Code 11. ParseHostOptions
    // replaces it through SetDefaultTypes.
    p.typeMask = 0xBF;
    p.polarityMode = 1;
    p.gaussSigma = 1.0;
    p.scanDirections = 3;
    p.maxLinearResults = 1;
    p.transmitCheckDigit = 1;
    p.i2of5MinLength = 4;
    p.i2of5MaxLength = 50;
    p.industrial2of5MinLength = 4;
    p.industrial2of5MaxLength = 50;
    p.code11MinLength = 4;
    p.code11MaxLength = 50;
    p.code39MinLength = 1;
    p.code39MaxLength = 50;
    p.code128MinLength = 1;
    p.code128MaxLength = 70;
    p.codabarMinLength = 1;
    p.codabarMaxLength = 50;
    p.code93MinLength = 1;
    p.code93MaxLength = 50;
    p.maxPdf417Results = 1;
    p.pdf417CellRecovery = 1;
    p.maxDataMatrixResults = 1;
    p.dataMatrixPolarity = 1;
    p.maxQrResults = 1;
    p.maxAztecResults = 1;
    return p;
}

// Clearing 0x40 and 0x200 from 0xF000FFFF gives 0xF000FDBF, the mask quoted in the usage text;
// change both together.
void SetDefaultTypes(DW_DECODEPARAMS& p) {
    p.typeMask = kAllDecoded & ~(kCode11 | kIndustrial25);
    p.microQr = 1;
    p.microPdf417 = 1;
    p.iata2of5 = 0;
}

// One format string serves both programs. Its four %s take, in this order, the program name, the
// description, the --repeat line and the exit status text, so the arguments must keep that order,
// and a literal percent sign in the text would have to be doubled.
void PrintUsage(FILE* to, const char* program, bool bench) {
    std::fprintf(to,
                 "usage: %s [options] FILE...\n"
                 "Decodes barcodes in images: binary PGM and PPM, PNG, JPEG, BMP and GIF (colour is\n"
                 "turned into grey).\n"
                 "%s"
                 "options:\n"
                 "  --types LIST        symbologies to look for, names separated by commas, in any case:\n"
                 "                        code128 code39 code93 codabar code11 itf industrial25 iata25\n"
                 "                        ean13 ean8 upca upce databar databar-limited databar-stacked\n"
                 "                        databar-expanded databar-expanded-stacked qr microqr\n"
                 "                        datamatrix pdf417 micropdf417 aztec\n"
                 "                      (microqr, micropdf417 and iata25 also switch on the QR, PDF417\n"
                 "                      and Industrial 2 of 5 types they belong to); located-only reports:\n"
                 "                        located-1d located-pdf417 located-datamatrix located-qr\n"
                 "                        located-aztec, or 'located' for all five;\n"
                 "                      'all' is every symbology with every variant; or a hex mask of\n"
                 "                      type bits. The list replaces the default, which is every\n"
                 "                      symbology and variant except code11, industrial25 and iata25\n"
                 "                      (microqr and micropdf417 on): type mask 0xF000FDBF\n"
                 "  --max N             most results in all (0: no limit; default 0)\n"
                 "  --max-per-family N  most results of each family (1D, PDF417, Data Matrix, QR, Aztec;\n"
                 "                      default 1)\n"
                 "  --time-limit MS     processor-time budget of one decode (default 0: none)\n"
                 "  --roi X,Y,W,H       decode only this rectangle\n"
                 "  --set FIELD=VALUE   set any field of DW_DECODEPARAMS by its name; the fields not\n"
                 "                      set keep the library's initial settings (the types: the\n"
                 "                      default above); options apply in the order given\n"
                 "  --points            also print the four corners and the quality\n"
                 "%s"
                 "  --help              this text\n"
                 "%s",
                 program,
                 bench ? "Decodes each file R times and prints the processor time per decode.\n"
                       : "Prints FILE<TAB>SYMBOLOGY<TAB>TEXT per result (\\\\ \\t \\n \\r \\xHH escapes).\n",
                 bench ? "  --repeat R          decodes per file (default 10)\n" : "",
                 bench ? ""
                       : "exit status: 0 something was read, 4 nothing was found in any file, 2 a file\n"
                         "could not be read or the library returned an error, 1 usage error\n");
}

// Starts from the defaults and applies the options from left to right, so the last one wins:
// --types qr followed by --set typeMask=1 leaves just Code 128 enabled. On failure the error text
// is set and the options may be partly filled in.
bool ParseHostOptions(int argc, char** argv, bool bench, HostOptions& o, std::string& error) {
    o.params = InitialParams();
    SetDefaultTypes(o.params);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Fetches the value of the current option and moves i past it, so that the loop does not
        // read the value as an option or a file name. The value is taken as it is, even if it
        // starts with a dash.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        unsigned long long n = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--types") {
            if (!value(v) || !ParseTypes(v, o.params, error)) return false;
        } else if (arg == "--max") {
            if (!value(v)) return false;
            // The comma expression sets the error text and then returns false.
            if (!ParseUnsigned(v, 0xFFFFFFFFull, n)) return error = "bad --max '" + std::string(v) + "'", false;
            o.params.maxResults = uint32_t(n);
        } else if (arg == "--max-per-family") {
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 0xFFFFFFFFull, n))
                return error = "bad --max-per-family '" + std::string(v) + "'", false;
            // One number goes to all five family limits; a later --set of a single limit can still
            // change that one.
            o.params.maxLinearResults = o.params.maxPdf417Results = o.params.maxDataMatrixResults =
                o.params.maxQrResults = o.params.maxAztecResults = uint32_t(n);
        } else if (arg == "--time-limit") {
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 0xFFFFFFFFull, n)) return error = "bad --time-limit '" + std::string(v) + "'", false;
            o.params.timeLimitMs = uint32_t(n);
        } else if (arg == "--roi") {
            if (!value(v)) return false;
            std::string s = v;
            int parts[4];
            size_t start = 0;
            // The first three numbers must be followed by a comma and the fourth must not, so
            // "10,20,300" and "1,2,3,4,5" are both refused. For the fourth number comma is npos,
            // and substr cuts the oversized length at the end of the string.
            for (int k = 0; k < 4; ++k) {
                size_t comma = s.find(',', start);
                if ((k < 3) != (comma != std::string::npos) || !ParseInt(s.substr(start, comma - start).c_str(), parts[k]))
                    return error = "bad --roi '" + s + "' (X,Y,W,H)", false;
                start = comma + 1;
            }
            o.useRegion = true;
            // Only the syntax has been checked here. Whether the rectangle fits the image is not
            // known until the decode.
            o.region = {parts[0], parts[1], parts[2], parts[3]};
        } else if (arg == "--set") {
            if (!value(v) || !SetField(v, o.params, error)) return false;
        } else if (arg == "--points") {
            o.points = true;
        } else if (bench && arg == "--repeat") {
            // Available in the benchmark only; the example host reports --repeat as an unknown
            // option. Zero is refused because the benchmark takes the minimum of the measured
            // times.
            if (!value(v)) return false;
            if (!ParseUnsigned(v, 1000000, n) || n == 0) return error = "bad --repeat '" + std::string(v) + "'", false;
            o.repeat = int(n);
        } else if (arg == "--") {
            // Everything after "--" is a file name, even if it starts with a dash. The inner loop
            // uses up the remaining arguments, which also ends the outer one.
            for (++i; i < argc; ++i) o.files.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            o.files.push_back(arg);
        }
    }
    // Help is valid without files, so the caller must test the help flag before using the list.
    if (!o.help && o.files.empty()) {
        error = "no image files given";
        return false;
    }
    return true;
}

namespace {

bool IsPnmSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one decimal header number of a PNM file, skipping white space and comments
// ('#' to the end of the line) before it.
bool ReadPnmNumber(const std::vector<unsigned char>& file, size_t& pos, unsigned long& value) {
    // White space and comments can alternate any number of times, so both are skipped in turn
    // until something else appears.
    for (;;) {
        while (pos < file.size() && IsPnmSpace(file[pos])) ++pos;
        if (pos >= file.size() || file[pos] != '#') break;
        while (pos < file.size() && file[pos] != '\n' && file[pos] != '\r') ++pos;
    }
    if (pos >= file.size() || file[pos] < '0' || file[pos] > '9') return false;
    value = 0;
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9') {
        // On success pos stands on the first byte after the digits, which ReadBinaryPnm relies on
        // to check the separator. The limit ensures that an accepted width or height fits an int.
        value = value * 10 + (file[pos++] - '0');
        if (value > 0x7FFFFFFFul) return false;
    }
    return true;
}

// Whether the library's own PGM entry takes the file: with no type enabled a decode reads
// the header and nothing more.
bool LibraryReadsPgm(const std::vector<unsigned char>& file) {
    // Uses a decoder of its own, so the parameters and results of the caller's decoder are not
    // touched.
    CDecoderWrap probe;
    DW_DECODEPARAMS p = InitialParams();
    p.typeMask = 0;
    if (probe.InitLib(nullptr) != 0 || probe.SetDecoderParams(p) != 0) return false;
    // Decode takes a buffer it may write to, while the file bytes are still needed afterwards.
    std::vector<unsigned char> copy = file;
    return probe.Decode(copy.data(), static_cast<unsigned int>(copy.size()), nullptr) == 0;
}

}  // namespace

// Turns a P5 or P6 file into one grey byte per pixel. The header and the size are checked
// completely before the image is touched, so a refused file leaves it unchanged.
bool ReadBinaryPnm(const std::vector<unsigned char>& file, HostImage& image, std::string& error) {
    if (file.size() < 3 || file[0] != 'P' || (file[1] != '5' && file[1] != '6') || !IsPnmSpace(file[2])) {
        error = "not a binary PGM or PPM file";
        return false;
    }
    const int channels = file[1] == '5' ? 1 : 3;
    // Starts at the white space after the two magic bytes; the number reader skips it.
    size_t pos = 2;
    unsigned long width = 0, height = 0, maxValue = 0;
    if (!ReadPnmNumber(file, pos, width) || !ReadPnmNumber(file, pos, height) || !ReadPnmNumber(file, pos, maxValue) ||
        pos >= file.size() || !IsPnmSpace(file[pos])) {
        error = "malformed PNM header";
        return false;
    }
    ++pos;  // the single white-space byte before the pixels
    if (width == 0 || height == 0 || maxValue == 0 || maxValue > 65535) {
        error = "PNM width, height or maximum value out of range";
        return false;
    }
    const size_t sampleBytes = maxValue > 255 ? 2 : 1;
    // The 1ull makes the product 64 bits wide even where unsigned long has 32. Both factors are at
    // most 0x7FFFFFFF, so it cannot overflow.
    const unsigned long long pixels = 1ull * width * height;
    // Capping the pixel count first keeps the second product small. A 640 x 480 P6 file with
    // maximum value 255 needs 640 * 480 * 3 = 921600 bytes after the header; extra bytes at the
    // end are accepted. This test is also what allows the sample reader below to go without bounds
    // checks.
    if (pixels > 0x7FFFFFFFull || pixels * channels * sampleBytes > file.size() - pos) {
        error = "PNM pixel data shorter than its header says";
        return false;
    }
    image = HostImage();
    image.width = int(width);
    image.height = int(height);
    image.bytes.resize(size_t(pixels));
    const unsigned char* at = file.data() + pos;
    // Reads the next sample, limits it to the maximum value and scales it to 0..255. Adding
    // maxValue / 2 rounds to nearest: with a maximum of 1023, a sample of 512 gives (130560 + 511)
    // / 1023 = 128. Each call moves the read position, so the calls must follow the order of the
    // file.
    auto sample = [&]() {
        unsigned long v = *at++;
        if (sampleBytes == 2) v = (v << 8) | *at++;  // most significant byte first
        if (v > maxValue) v = maxValue;
        return (v * 255 + maxValue / 2) / maxValue;
    };
    for (size_t i = 0; i < size_t(pixels); ++i) {
        if (channels == 1) {
            image.bytes[i] = static_cast<unsigned char>(sample());
        } else {
            // The luminance weights stb_image uses for the other formats.
            const unsigned long r = sample(), g = sample(), b = sample();
            // The weights add up to 256, so the shift by 8 keeps white at 255; pure green gives
            // 150 * 255 >> 8 = 149.
            image.bytes[i] = static_cast<unsigned char>((r * 77 + g * 150 + b * 29) >> 8);
        }
    }
    return true;
}

// Picks the reader by the first two bytes of the file, not by its name. The result is either a
// whole PGM file for the library's own reader, marked by the pgm flag, or grey pixels with a width
// and height. The note is filled only when a PGM file had to be converted here.
bool LoadHostImage(const std::string& path, HostImage& image, std::string& error, std::string& note) {
    note.clear();
    std::vector<unsigned char> bytes;
    if (!ReadFile(path, bytes, error)) return false;
    image = HostImage();
    // The size is later passed as unsigned int to the library and as int to stb_image, so it must
    // fit both.
    if (bytes.size() > UINT_MAX || bytes.size() > size_t(INT_MAX)) {
        error = "file too large";
        return false;
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '4') {
        error = "ASCII and bitmap PNM files (P1 to P4) are not read: convert to binary PGM (P5)";
        return false;
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '5') {
        // The order matters: the library is asked first, and ReadBinaryPnm runs only if it
        // refuses. If both refuse, the function still returns true, and the later decode reports
        // the library's error code.
        if (LibraryReadsPgm(bytes) || !ReadBinaryPnm(bytes, image, error)) {
            // Taken whole by the library, or refused by both (the library says why).
            image = HostImage();
            image.pgm = true;
            // Swapping hands over the file contents without a copy; bytes is not used again on
            // this path.
            image.bytes.swap(bytes);
            return true;
        }
        note = "PGM file read by the example host (the library's PGM reader takes one byte per pixel "
               "and at most one comment line right after \"P5\"); decoded as raw pixels";
        return true;
    }
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '6') return ReadBinaryPnm(bytes, image, error);
    int w = 0, h = 0, channels = 0;
    // The last argument asks for one grey channel whatever the file holds, while channels receives
    // the count stored in the file. The buffer therefore has w * h bytes.
    unsigned char* grey = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 1);
    if (!grey) {
        const char* why = stbi_failure_reason();
        error = std::string("not a readable PGM, PPM, PNG, JPEG, BMP or GIF image") +
                (why ? std::string(" (") + why + ")" : "");
        return false;
    }
    image.width = w;
    image.height = h;
    // The pixels are copied into the image so that the buffer can go back to stb_image, which
    // allocated it.
    image.bytes.assign(grey, grey + size_t(w) * size_t(h));
    stbi_image_free(grey);
    return true;
}

// Decodes a fresh copy, so the same image can be decoded again. Only the region is taken from the
// options: the caller must have initialised the decoder and set its parameters before.
int DecodeHostImage(CDecoderWrap& decoder, const HostImage& image, const HostOptions& options) {
    std::vector<unsigned char> work = image.bytes;
    const DW_RECT* region = options.useRegion ? &options.region : nullptr;
    if (image.pgm)
        return decoder.Decode(work.empty() ? nullptr : work.data(), static_cast<unsigned int>(work.size()), region);
    return decoder.Decode(work.empty() ? nullptr : work.data(), image.width, image.height, region);
}

// The match is exact, so a value with several type bits set gives "unknown". The string belongs to
// the static table and must not be freed.
const char* SymbologyName(unsigned int type) {
    for (const TypeName& t : kTypeNames)
        if (t.bits == type) return t.name;
    return "unknown";
}

// Returns a string literal for every code, so the result can go straight into a printf call.
const char* ReturnCodeMeaning(int code) {
    switch (code) {
        case 0: return "success";
        case 1: return "image of zero width or height";
        case 2: return "bad argument, unusable region of interest, or out of memory";
        case 3: return "malformed PGM file";
        case 4: return "library not initialised";
        case 5: return "result index out of range";
        default: return "unknown return code";
    }
}

// Keeps each result on one line with its tabs as separators, whatever the barcode contains. The
// backslash itself is doubled, so an escape cannot be confused with the same characters in the
// text.
std::string EscapeText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // Without the conversion, bytes from 0x80 up would be negative where char is signed and
        // count as control characters. As it is they pass through unchanged, which keeps UTF-8
        // text readable.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            // The two halves of the byte become two digits: 0x1D gives \x1D.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Building a std::string selects the other overload; passing the pointer on would call this
// function again.
std::string EscapeText(const char* text) { return text ? EscapeText(std::string(text)) : std::string(); }

// Restores what a C string loses at a zero byte. If the data holds a zero, the text must end with
// the data bytes before it; the rest, zero included, is then appended. Text "xxAB" with the 5 data
// bytes A, B, 0, C, D becomes the 7 bytes x, x, A, B, 0, C, D.
std::string WholeText(const char* text, const unsigned char* data, int length) {
    std::string whole = text ? text : "";
    if (!data || length <= 0) return whole;
    const void* nul = std::memchr(data, 0, size_t(length));
    if (!nul) return whole;
    const size_t before = size_t(static_cast<const unsigned char*>(nul) - data);
    // Comparing only the end allows the text to carry extra characters in front of the data. If
    // the two do not agree, the text is returned as it is.
    if (whole.size() < before || whole.compare(whole.size() - before, before, reinterpret_cast<const char*>(data),
                                               before) != 0)
        return whole;
    whole.append(reinterpret_cast<const char*>(data) + before, size_t(length) - before);
    return whole;
}

// Prints one line per result of the decoder's last decode and returns how many there were, or 0 if
// the count cannot be read.
int PrintResults(const CDecoderWrap& decoder, const std::string& path, bool points, FILE* to) {
    int count = 0;
    if (decoder.getResNum(&count) != 0) return 0;
    for (int i = 0; i < count; ++i) {
        unsigned int type = 0;
        const char* text = nullptr;
        const unsigned char* data = nullptr;
        int length = 0;
        decoder.getResBarcodeType(&type, i);
        decoder.getResHymanData(&text, i);
        decoder.getResData(&data, &length, i);
        // The escaped text holds no zero byte, because EscapeText writes it as \x00, so %s prints
        // it in full.
        std::fprintf(to, "%s\t%s\t%s", path.c_str(), SymbologyName(type),
                     EscapeText(WholeText(text, data, length)).c_str());
        if (points) {
            const DW_POINT* corners = nullptr;
            unsigned char quality = 0;
            decoder.getResPoints(&corners, i);
            decoder.getResDQ(&quality, i);
            // Without corners the four coordinate columns are left out and the quality follows the
            // text directly.
            for (int k = 0; k < 4 && corners; ++k) std::fprintf(to, "\t%d,%d", corners[k].x, corners[k].y);
            std::fprintf(to, "\t%u", unsigned(quality));
        }
        std::fputc('\n', to);
    }
    return count;
}
