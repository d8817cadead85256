// The "fileband" option string and raster format words.
#include <catch2/catch.hpp>
#include "pipeline/FilebandDevice.h"
#include "shell/SettingsVariables.h"
#include <string>

// Takes device option strings through two stages: parsing into FilebandOptions, then creation of a
// FilebandDevice from such a string. The parser keeps the sign of sizes and leaves name templates
// unexpanded; creation turns sizes into pixels and points and refuses settings that the pass
// cannot render, even where they parse. Two small mappings, from bit count to raster format word
// and from supersample count to alpha bits, are checked directly and again through a created
// device.
TEST_CASE("fileband raster format words follow the bit count") {
    struct { int bits; uint32_t word; } rows[] = {{24, 0x0C001041u}, {8, 0x04001422u}, {32, 0x10781484u}};
    for (auto& row : rows) CHECK(FilebandRasterFormat(row.bits) == row.word);
}

TEST_CASE("fileband options parse every keyword and refuse unknown ones") {
    FilebandOptions options;
    REQUIRE(ParseFilebandOptions("fileband", &options));
    CHECK(options.bits == 1);
    CHECK(options.dpi == 300);
    CHECK(options.width == 2400);
    CHECK(options.format == FILEBAND_FORMAT_TIFF);
    CHECK(std::string(options.fileName) == "%os%jaws%03d.out");
    CHECK(std::string(options.temp) == "%temp%jaws");

    // A negative size keeps its sign here, since creation reads it as a pixel count. A fractional
    // bit count loses its fraction, so 24.7 gives 24.
    REQUIRE(ParseFilebandOptions("fileband;roll;ignorebbox;autobbox;discardx;width=-5000;height=-7000;dpi=300;bits=24.7;"
                                 "granularity=4;bandsize=9;threshold=1;bufsize=2;totalsize=3;filename=out%d;format=tifflzw;temp=t",
                                 &options));
    CHECK(options.ignoreBBox == 1);
    CHECK(options.autoBBox == 1);
    CHECK(options.discard == 1);
    CHECK(options.width == -5000);
    CHECK(options.height == -7000);
    CHECK(options.bits == 24);
    CHECK(options.format == FILEBAND_FORMAT_TIFFLZW);
    CHECK(std::string(options.fileName) == "out%d");
    CHECK(std::string(options.temp) == "t");

    struct { const char* text; int format; } formats[] = {
        {"fileband;format=sun", FILEBAND_FORMAT_SUN},   {"fileband;format=tiffpackbits", FILEBAND_FORMAT_TIFFPACKBITS},
        {"fileband;format=tiffg3", FILEBAND_FORMAT_TIFFG3}, {"fileband;format=tiffg4", FILEBAND_FORMAT_TIFFG4},
        {"fileband;format=tiff", FILEBAND_FORMAT_TIFF}, {"fileband;format=targa", FILEBAND_FORMAT_TARGA},
        {"fileband;format=jfif", FILEBAND_FORMAT_JFIF}, {"fileband;format=hplj", FILEBAND_FORMAT_HPLJ},
        {"fileband;format=bogus", FILEBAND_FORMAT_TIFF},
    };
    for (auto& row : formats) {
        // An unknown format name is not refused as an unknown keyword is. The bogus row follows
        // hplj in the same struct, so TIFF there is the default and not a leftover.
        REQUIRE(ParseFilebandOptions(row.text, &options));
        CHECK(options.format == row.format);
    }
    // lengths with units, and values that do not parse leave the default
    REQUIRE(ParseFilebandOptions("fileband;width=72p;height=25.4m", &options));
    // Sizes with a unit are stored in inches: 72 points and 25.4 millimetres both come to 1.
    CHECK(options.width == Approx(1.0));
    CHECK(options.height == Approx(1.0));
    REQUIRE(ParseFilebandOptions("fileband;width=abc;dpi=x", &options));
    // The parse before this one left width at 1.0, so 2400 shows that each parse starts again from
    // the defaults.
    CHECK(options.width == 2400);
    CHECK(options.dpi == 300);

    // A keyword must end at a semicolon or the end of the string, and a semicolon must be followed
    // by an option. The supersample option belongs to the antialiased device alone.
    const char* refused[] = {"fileband;colors=4", "fileband;supersample=4", "filebandx", "fileband;", "antialiasedx"};
    for (const char* text : refused) CHECK_FALSE(ParseFilebandOptions(text, &options));
}

TEST_CASE("the antialiased device takes the fileband options and a supersample count") {
    struct {
        const char* text;
        int supersample, alphaBits, bits;
    } rows[] = {
        {"antialiased;bits=32", 2, 2, 32},                 // two samples by default
        {"antialiased;bits=24;supersample=1", 1, 1, 24},   // one sample: no antialiasing
        {"antialiased;bits=8;supersample=3", 3, 2, 8},
        {"antialiased;bits=32;supersample=4", 4, 4, 32},
        {"antialiased;bits=32;supersample=16", 16, 4, 32}, // the interpreter's most is 4 x 4
    };
    for (auto& row : rows) {
        INFO(row.text);
        FilebandOptions options;
        REQUIRE(ParseFilebandOptions(row.text, &options));
        CHECK(options.antialiased == 1);
        CHECK(options.supersample == row.supersample);
        CHECK(options.bits == row.bits);
        // Alpha bits go down to the nearest of 1, 2 and 4, so 3 samples give 2 and 16 give 4,
        // while the options keep the count as written.
        CHECK(FilebandAlphaBits(options.supersample) == row.alphaBits);
    }
}

TEST_CASE("fileband creation sizes the page and refuses what it cannot make") {
    TotalMemory = 24;
    VMMemory = 8;
    FilebandDevice* device = HostCreateFilebandDevice("fileband;width=-5000;height=-7000;dpi=300;bits=32");
    REQUIRE(device);
    CHECK(device->widthPixels == 5000);
    CHECK(device->heightPixels == 7000);
    // The page is measured in points: 5000 pixels / 300 dpi * 72 = 1200, and 7000 gives 1680.
    CHECK(device->pageWidth == Approx(1200));
    CHECK(device->pageHeight == Approx(1680));
    CHECK(device->pixelsPerWord == 1);
    CHECK(device->roll == 1);
    CHECK(device->format == FILEBAND_FORMAT_TIFF);
    CHECK(device->formatLow == (int)(0x10781484u & 0x1f));
    CHECK(gFilebandColorLayout == 4);
    CHECK(std::string(device->fileNameTemplate) == "%os%jaws%03d.out");
    device = HostCreateFilebandDevice("fileband;width=2;height=1;dpi=100;bits=32;format=targa;filename=band%d");
    REQUIRE(device);
    // A positive size is in inches, so 2 at 100 dpi makes 200 pixels.
    CHECK(device->widthPixels == 200);
    CHECK(device->heightPixels == 100);
    CHECK(device->format == FILEBAND_FORMAT_TARGA);
    CHECK(std::string(device->fileNameTemplate) == "band%d");
    // a device the kit of this pass cannot make is an error, not a device
    const char* refused[] = {"fileband;colors=4", "fileband;bits=0", "fileband;bits=64", "fileband;dpi=0",
                             "antialiased;bits=24;supersample=2", "fileband;bits=24" /* the pass renders CMYK */};
    // Refusal can come from either stage: colors=4 already fails in the parser, while bits=24
    // parses and is turned down only by creation.
    for (const char* options : refused) {
        INFO(options);
        CHECK(HostCreateFilebandDevice(options) == nullptr);
    }
    device = HostCreateFilebandDevice("antialiased;bits=32;supersample=4");
    REQUIRE(device);
    CHECK(device->alphaBits == 4);
    device = HostCreateFilebandDevice("fileband;bits=32");
    REQUIRE(device);
    CHECK(device->alphaBits == 1);
    // sun format stores 1 bit per pixel
    FilebandOptions options;
    REQUIRE(ParseFilebandOptions("fileband;format=sun;bits=24", &options));
    CHECK(options.format == FILEBAND_FORMAT_SUN);
}
