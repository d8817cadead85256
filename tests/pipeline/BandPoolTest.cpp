// The band pool converts and screens rows on worker threads: a PostScript
// page through the job, RIP and band threads gives the same screened rows,
// byte for byte, with the pool as with the band thread alone, on the default
// road (error diffusion) with and without colour management and on the
// others (threshold screening, mirroring, bands of a few rows); an RGB image
// with colour management (the workers convert its RGB rows), printed as it
// is and scaled (the interpreter renders the wrapped image as RGB).
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstring>
#include <string>
#include "colour/ErrorDiffusion.h"
#include "colour/ProfileSlots.h"
#include "colour/Screening.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandPool.h"
#include "pipeline/BandRender.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

// FNV-1a over every screened row the driver takes, and the rows' count.
struct ScreenedDigest {
    uint64_t hash;
    int rows, inked;
};
ScreenedDigest gDigest;

int DigestScreenedRow(PlaneRow* row, int, int, int, int, int, int screened) {
    int perByte = Finish == FINISH_NORMAL ? gDiffusionPixelsPerByte : 8;
    int bytes = (row->pixelCount + perByte - 1) / perByte;
    for (int c = 0; c < 4; c++) {
        if (!row->channel[c]) continue;
        for (int k = 0; k < bytes; k++) {
            uint8_t b = row->channel[c][(size_t)k * row->step];
            gDigest.hash = (gDigest.hash ^ b) * 0x100000001B3ull;
            gDigest.inked += b != 0;
        }
    }
    gDigest.hash = (gDigest.hash ^ (uint64_t)screened) * 0x100000001B3ull;
    gDigest.rows++;
    return 1;
}

// A page of what real pages hold: blank paper, flat tints, ramps, text and
// a noisy CMYK image, 720 x 300 pixels at 72 dpi.
const char kPage[] =
    "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 720 300\n<< /PageSize [720 300] >> setpagedevice\n"
    "0 1 99 { /i exch def i 100 div 0 0 0 setcmykcolor i 3 mul 200 3 100 rectfill } for\n"
    "0 1 99 { /i exch def 0 i 100 div 0.3 i 200 div setcmykcolor 300 i 100 add 100 1 rectfill } for\n"
    "0.25 0.5 0.75 0.1 setcmykcolor 420 200 120 80 rectfill\n"
    "/Helvetica findfont 18 scalefont setfont 0 0 0 1 setcmykcolor\n"
    "20 150 moveto (The quick brown fox jumps over the lazy dog 0123456789) show\n"
    "0.8 0.1 0 0 setcmykcolor 20 120 moveto (Quillmarch band pool: the same dots from every thread.) show\n"
    "/seed 12345 def /rnd { /seed seed 1103515245 mul 12345 add 2147483647 and def seed -16 bitshift 255 and } def\n"
    "/row 160 4 mul string def\n"
    "gsave 540 10 translate 160 100 scale /DeviceCMYK setcolorspace\n"
    "<< /ImageType 1 /Width 160 /Height 100 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]\n"
    "   /ImageMatrix [160 0 0 -100 0 100]\n"
    "   /DataSource { 0 1 639 { row exch rnd put } for row } >> image grestore\n"
    "showpage\n";

// The settings a first start takes (no settings file) in every variable.
void UseFirstStartSettings() {
    static std::string folder = MakeScratchFolder("bandpool_first_start");
    char saved[sizeof gProgramDir];
    lstrcpynA(saved, gProgramDir, sizeof saved);
    lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
    REQUIRE(LoadOrSaveSettings(0) == 1);
    lstrcpynA(gProgramDir, saved, sizeof gProgramDir);
}

// The colour stage's profiles of the benchmark: CMYK data from
// Ghostscript's default CMYK to its PostScript CMYK, perceptual.
bool UseCmykToCmykProfiles() {
    return UseSlotProfiles({{SLOT_CMYK_IMAGE, WinPath("/usr/share/color/icc/ghostscript/default_cmyk.icc"), 1},
                            {SLOT_OUT_CMYK, WinPath("/usr/share/color/icc/ghostscript/ps_cmyk.icc"), 1}});
}

// The colour stage's profiles for RGB images: sRGB to Ghostscript's
// PostScript CMYK, perceptual.
bool UseRgbToCmykProfiles() {
    return UseSlotProfiles({{SLOT_RGB_IMAGE, WinPath("/usr/share/color/icc/ghostscript/srgb.icc"), 1},
                            {SLOT_OUT_CMYK, WinPath("/usr/share/color/icc/ghostscript/ps_cmyk.icc"), 1}});
}

// A 360 x 300 RGB image (72 dpi): ramps, seeded noise and a white stretch.
std::string RgbImagePpm() {
    std::string ppm = "P6\n360 300\n255\n";
    uint32_t seed = 12345;
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 360; x++) {
            seed = seed * 1103515245u + 12345u;
            bool white = x > 240 && y < 150;
            uint8_t rgb[3] = {(uint8_t)(x * 255 / 359), (uint8_t)(y * 255 / 299), (uint8_t)(seed >> 24)};
            for (uint8_t v : rgb) ppm += (char)(white ? 255 : v);
        }
    return ppm;
}

} // namespace

TEST_CASE("the band pool screens rows byte for byte as the band thread alone", "[bandpool]") {
    std::string path = WriteTempFile("qm_bandpool_page.ps", kPage);
    struct Case {
        const char* name;
        int32_t finish;
        bool managed;   // colour management with the benchmark's profiles
        bool mirror;
        int bandLines;  // the interpreter's band height limit (0: its own)
        int rgbScale;   // the RGB image at this scale (1/100 %; 0: the PostScript page)
    } cases[] = {
        {"error diffusion", FINISH_NORMAL, false, false, 0, 0},
        {"error diffusion, colour-managed", FINISH_NORMAL, true, false, 0, 0},
        {"error diffusion, bands of 5 rows", FINISH_NORMAL, true, false, 5, 0},
        {"error diffusion, mirrored", FINISH_NORMAL, false, true, 0, 0},
        {"threshold screening", FINISH_SMOOTH, true, false, 7, 0},
        {"RGB image, colour-managed", FINISH_NORMAL, true, false, 0, 10000},
        {"RGB image scaled 200 %, colour-managed", FINISH_NORMAL, true, false, 0, 20000},
    };
    std::string rgbPath = WriteTempFile("qm_bandpool_rgb.ppm", RgbImagePpm());
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        if (c.managed && !(c.rgbScale ? UseRgbToCmykProfiles() : UseCmykToCmykProfiles()))
            FAIL("the colour library could not be loaded");
        ScreenedDigest digests[3];
        int32_t threads[3] = {1, 0, 3}; // the band thread alone, the pool by the processors, three workers
        for (int t = 0; t < 3; t++) {
            CAPTURE(threads[t]);
            LineRecorder lines;
            MessageBoxRecorder boxes;
            UseFirstStartSettings();
            SetPlainRunSettings(72);
            TotalMemory = 64;
            VMMemory = 16;
            gInterpBandLinesLimit = c.bandLines;
            Finish = c.finish;
            Sharpness = 0;     // no screening noise
            ColorBlind = c.managed ? 1 : 0;
            MirrorImage = c.mirror ? 1 : 0;
            CropMarks = 0;
            gBandPoolThreads = threads[t];
            gBandRenderer = RenderBand;
            gPrinterBandWriter = DigestScreenedRow;
            ResetBandrestInterim();
            gDigest = {0xCBF29CE484222325ull, 0, 0};
            int32_t itemsBefore = gBandPoolItemsRun;
            gJobScaleX = gJobScaleY = c.rgbScale == 10000 ? 0 : c.rgbScale;
            bool ok = RunJobThread(c.rgbScale ? rgbPath : path);
            gJobScaleX = gJobScaleY = 0;
            // The pool converted the page's rows (the band thread alone: none).
            if (threads[t] == 1) CHECK(gBandPoolItemsRun == itemsBefore);
            else CHECK(gBandPoolItemsRun - itemsBefore >= 300);
            gPrinterBandWriter = nullptr;
            gInterpBandLinesLimit = 0;
            gBandPoolThreads = 0;
            MirrorImage = 0;
            ColorBlind = 0;
            REQUIRE(ok);
            digests[t] = gDigest;
        }
        CHECK(digests[0].rows >= 300);
        CHECK(digests[0].inked > 1000);
        for (int t = 1; t < 3; t++) {
            CHECK(digests[t].rows == digests[0].rows);
            CHECK(digests[t].hash == digests[0].hash);
        }
    }
    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
    Finish = FINISH_MATTE;
    DeleteFileA(path.c_str());
    DeleteFileA(rgbPath.c_str());
}
