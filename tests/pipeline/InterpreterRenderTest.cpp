// Interpreted jobs through the real job, RIP and band threads against
// Ghostscript's own rendering of the same file: antialiasing, the resolution
// the page set-up settles (the job's scale), overprint, and the noise of
// screened runs. Also the job thread's preparation of a run.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>
#include "colour/BandExternals.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandNoise.h"
#include "pipeline/BandRender.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/PsHeader.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

namespace {

const int kBandLines = 16; // band height of the runs

struct Raster {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

Raster gPage;      // what the band thread received
int gNextLine = 0; // first line of the next band
bool gBadBand = false;

int RecordBand(BandBuffer* band, BandBuffer**) {
    if (gPage.pixels.empty()) {
        gPage.channels = gJobRecord.bitsPerPixel / 8;
        gPage.width = (int)gJobHeader.pixelWidth - gJobHeader.padX;
        gPage.height = (int)gJobHeader.lines;
        gPage.pixels.assign((size_t)gPage.width * gPage.height * gPage.channels, 0);
    }
    uint32_t rowBytes = gJobHeader.bytesPerRow;
    int rows = rowBytes ? (int)(band->size / rowBytes) : 0;
    if (band->firstLine != gNextLine || band->firstLine + rows > gPage.height) gBadBand = true;
    for (int i = 0; i < rows && band->firstLine + i < gPage.height; i++)
        memcpy(&gPage.pixels[(size_t)(band->firstLine + i) * gPage.width * gPage.channels],
               band->data + (size_t)i * rowBytes, (size_t)gPage.width * gPage.channels);
    gNextLine = band->firstLine + rows;
    return 1;
}

std::string TempPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, &bytes[0], (DWORD)bytes.size(), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// A PAM, PPM or PGM file of 8-bit samples.
bool ReadNetpbm(const std::string& bytes, Raster* raster) {
    size_t pos = 0;
    auto word = [&]() {
        while (pos < bytes.size() && (isspace((unsigned char)bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#') pos = bytes.find('\n', pos);
            if (pos == std::string::npos) return std::string();
            pos++;
        }
        size_t start = pos;
        while (pos < bytes.size() && !isspace((unsigned char)bytes[pos])) pos++;
        return bytes.substr(start, pos - start);
    };
    std::string magic = word();
    if (magic == "P7") {
        for (std::string key = word(); key != "ENDHDR" && !key.empty(); key = word()) {
            std::string value = key == "TUPLTYPE" ? word() : word();
            if (key == "WIDTH") raster->width = atoi(value.c_str());
            if (key == "HEIGHT") raster->height = atoi(value.c_str());
            if (key == "DEPTH") raster->channels = atoi(value.c_str());
        }
    } else if (magic == "P6" || magic == "P5") {
        raster->width = atoi(word().c_str());
        raster->height = atoi(word().c_str());
        word(); // maxval
        raster->channels = magic == "P6" ? 3 : 1;
    } else {
        return false;
    }
    pos++;
    size_t size = (size_t)raster->width * raster->height * raster->channels;
    if (pos + size > bytes.size()) return false;
    raster->pixels.assign(bytes.begin() + pos, bytes.begin() + pos + size);
    return true;
}

// Ghostscript's own rendering of a job (mode 354 CMYK, 355 RGB, 356 grey),
// banded as the kit bands its pages (a slanted edge may fall a pixel apart
// between banded and whole-page rendering).
bool RenderWithGs(const std::string& job, int mode, int xDpi, int yDpi, const char* options, Raster* raster) {
    char extra[256];
    snprintf(extra, sizeof extra, "-dMaxBitmap=0 -dBandHeight=%d %s", kBandLines, options);
    const char* device = mode == 355 ? "ppmraw" : mode == 356 ? "pgmraw" : "pamcmyk32";
    std::string out = TempPath("qm_reference.out");
    DeleteFileA(out.c_str());
    char command[2048];
    snprintf(command, sizeof command, "/usr/bin/gs -q -dSAFER -sDEVICE=%s -r%dx%d %s -o '%s' '%s' >/dev/null 2>&1", device,
             xDpi, yDpi, extra, UnixPath(out).c_str(), UnixPath(job).c_str());
    if (system(command) != 0) return false;
    *raster = Raster();
    return ReadNetpbm(ReadBytes(out), raster);
}

// "" when the two rasters are equal (each sample within tolerance), else what differs.
std::string Difference(const Raster& got, const Raster& want, int tolerance = 0) {
    char text[256];
    if (got.width != want.width || got.height != want.height || got.channels != want.channels) {
        snprintf(text, sizeof text, "size %dx%dx%d, wanted %dx%dx%d", got.width, got.height, got.channels, want.width,
                 want.height, want.channels);
        return text;
    }
    size_t differing = 0, first = 0;
    int x0 = got.width, y0 = got.height, x1 = -1, y1 = -1;
    for (size_t p = 0; p < got.pixels.size(); p += got.channels) {
        bool same = true;
        for (int c = 0; c < got.channels; c++) same = same && abs(got.pixels[p + c] - want.pixels[p + c]) <= tolerance;
        if (same) continue;
        if (!differing++) first = p;
        int x = (int)(p / got.channels % got.width), y = (int)(p / got.channels / got.width);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (!differing) return "";
    snprintf(text, sizeof text, "%zu pixels differ in (%d,%d)-(%d,%d); first got %d %d %d wanted %d %d %d", differing,
             x0, y0, x1, y1, got.pixels[first], got.pixels[first + (got.channels > 1)],
             got.pixels[first + got.channels - 1], want.pixels[first], want.pixels[first + (got.channels > 1)],
             want.pixels[first + got.channels - 1]);
    return text;
}

struct RunSettings { // the settings a run reads, put back after each test
    LineRecorder lines;
    MessageBoxRecorder boxes;
    uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    int32_t printer = Printer, inkLimit = InkLimit[1], sharpness = Sharpness, finish = Finish;
    int16_t overprint = CMYKOverprint, outputType = OutputType, saveAndPrint = SaveAndPrint, layoutDirect = LayoutDirect;
    // The pages go to the band recorder: the output job is recorded, not
    // opened on the printer's port (which the test machine does not have).
    OutputJobOpener opener = gOutputJobOpener;
    OutputJobCloser closer = gOutputJobCloser;
    RunSettings() {
        gOutputJobOpener = RecordOutputJobOpen;
        gOutputJobCloser = RecordOutputJobClose;
        gBandrestInterim.openResult = 1;
        gResourceInstance = GetModuleHandleA(nullptr);
        TotalMemory = 64;
        VMMemory = 16;
        InitialBuffer = 1024;
        gInterpBandLinesLimit = kBandLines;
        CMYK = 354;
        OutputType = OUTPUT_PRINTER;
        Finish = 605; // matte: no screening noise
        Antialias = 0;
        AntialiasSamples = 2;
        CMYKOverprint = 1;
        Printer = PRINTER_HP;
        Sharpness = 0;
        gConvertRun = gDisplayMode = 0;
        gStopRequested = gAbortRequested = 0;
        gJobScaleX = gJobScaleY = 0;
    }
    ~RunSettings() {
        gOutputJobOpener = opener;
        gOutputJobCloser = closer;
        gInterpBandLinesLimit = 0;
        gOutputResolution[0] = resolution[0];
        gOutputResolution[1] = resolution[1];
        gBandRenderer = RenderBand;
        Antialias = 0;
        CMYK = 354;
        gJobScaleX = gJobScaleY = 0;
        Printer = printer;
        InkLimit[1] = inkLimit;
        Sharpness = sharpness;
        Finish = finish;
        CMYKOverprint = overprint;
        OutputType = outputType;
        SaveAndPrint = saveAndPrint;
        LayoutDirect = layoutDirect;
        // what the runs' preparation left for tests that render without the job thread
        gHostScreening = gHostScreeningNormal = 0;
        gJobInkLimit = 1024;
        gTiffPrinterJob = gConvertRun = 0;
    }
};

// Runs page 1 of a job through the job, RIP and band threads into gPage.
bool RunJobPage(const std::string& job, int dpi) {
    gPage = Raster();
    gNextLine = 0;
    gBadBand = false;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;
    gBandRenderer = RecordBand;
    bool ok = RunJobThread(job);
    return ok && !gBadBand && gNextLine == gPage.height;
}

// Text, a fill, a stroke and an image: edges that antialiasing changes.
const char* kFigureJob =
    "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 200 150\n%%EndComments\n<< /PageSize [200 150] >> setpagedevice\n"
    "0.8 0.1 0 0 setcmykcolor 20 10 moveto 180 60 lineto 60 140 lineto closepath fill\n"
    "0 0 1 setrgbcolor 10 120 moveto 190 20 lineto 3 setlinewidth stroke\n"
    "0 setgray /Helvetica findfont 36 scalefont setfont 30 60 moveto (Wave) show\n"
    "gsave 120 90 translate 60 40 scale 4 4 8 [4 0 0 4 0 0] {<00ff40c0ff008040c0ff0040ff8000ff>} image grestore\n"
    "showpage\n";

// ---- stop requests ----

// Jobs that never end by themselves: none draws a band or reads more input
// while it loops, and the PDF's loop is inside its content streams.
struct EndlessJob {
    const char* name;
    const char* text; // PostScript; null: the looping PDF
    int page;         // the page the pass renders
};
const EndlessJob kEndlessJobs[] = {
    {"an endless loop", "%!PS\n{ } loop\n", 1},
    {"endless tail recursion", "%!PS\n/r { r } def r\n", 1},
    {"an endless loop in a PDF content stream", nullptr, 1},
    // page 1 (one band) is drawn, then the job loops before page 2
    {"one band, then a loop",
     "%!PS\n<< /PageSize [72 8] >> setpagedevice 0 0 1 setrgbcolor 0 0 72 8 rectfill showpage\n{ } loop\n", 2},
};

// The endless jobs tell nothing of their pages: opening one would run it to
// count them until the count gives up. The cases that stop their passes
// open them without the count.
struct NoPageCounting {
    PostScriptPageCounter kept = gPostScriptPageCounter;
    NoPageCounting() { gPostScriptPageCounter = nullptr; }
    ~NoPageCounting() { gPostScriptPageCounter = kept; }
};

// The file of an endless job; the PDF is made once by the fixture script.
std::string EndlessJobFile(const EndlessJob& job, int index) {
    char name[64];
    snprintf(name, sizeof name, "qm_endless_%d.%s", index, job.text ? "ps" : "pdf");
    std::string path = TempPath(name);
    if (job.text) {
        WriteBytes(path, job.text);
    } else if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string command = "python3 '" + SourceDir() + "/tests/fixtures/make_loop_pdf.py' '" + UnixPath(path) + "'";
        REQUIRE(system(command.c_str()) == 0);
    }
    return path;
}

// Runs a page of a job and sets the stop request as the stop command does,
// stopAfterMs after the pass started (the interpreter started). Returns the
// milliseconds from the request to the end of the run, -1 when the run ended
// before the request; *stopped: the pass ended stopped.
long RunStoppedJob(const std::string& path, int page, DWORD stopAfterMs, bool* stopped) {
    gPage = Raster();
    gNextLine = 0;
    gBandRenderer = RecordBand;
    REQUIRE(StartJobRun(path, page));
    DWORD start = GetTickCount();
    auto running = [] { return gJobThreadRunning || gWorkerThreadsAlive > 0; };
    while (!gInterpreterStarted && running() && GetTickCount() - start < 20000) Sleep(1);
    DWORD passStart = GetTickCount();
    while (running() && GetTickCount() - passStart < stopAfterMs) Sleep(1);
    long ended = -1;
    if (running()) {
        gStopRequested = 1;
        DWORD stopTick = GetTickCount();
        while (running() && GetTickCount() - stopTick < 20000) Sleep(1);
        ended = (long)(GetTickCount() - stopTick);
    }
    REQUIRE_FALSE(running());
    *stopped = gRipPassFailed != 0;
    return ended;
}

// What the process holds: threads, open descriptors, resident memory (KB),
// interpreter processes among its children and those of them that ended
// without being reaped.
struct ProcessHoldings {
    long threads = 0, descriptors = 0, residentKb = 0, interpreters = 0, unreaped = 0;
};

ProcessHoldings CountHoldings() {
    std::string out = TempPath("qm_holdings.txt");
    // the shell's parent is this process
    std::string command = "{ ls /proc/$PPID/task | wc -l; ls /proc/$PPID/fd | wc -l;"
                          " awk '/^VmRSS/ { print $2 }' /proc/$PPID/status;"
                          " ps --ppid $PPID -o comm= | grep -c '^qminterp' || true;"
                          " ps --ppid $PPID -o stat=,comm= | grep -c '^Z.*qminterp' || true; } > '" +
                          UnixPath(out) + "'";
    REQUIRE(system(command.c_str()) == 0);
    ProcessHoldings h;
    std::string text = ReadBytes(out);
    REQUIRE(sscanf(text.c_str(), "%ld %ld %ld %ld %ld", &h.threads, &h.descriptors, &h.residentKb, &h.interpreters,
                   &h.unreaped) == 5);
    return h;
}

} // namespace

TEST_CASE("antialiased jobs equal Ghostscript's own antialiased rendering") {
    RunSettings settings;
    std::string job = TempPath("qm_antialias_figure.ps");
    WriteBytes(job, kFigureJob);
    struct {
        int mode, samples, alphaBits;
    } rows[] = {{354, 2, 2}, {354, 4, 4}, {355, 4, 4}, {356, 3, 2}, {355, 16, 4}};
    for (auto& row : rows) {
        INFO("mode " << row.mode << ", " << row.samples << " samples");
        CMYK = row.mode;
        Antialias = 1;
        AntialiasSamples = (int16_t)row.samples;
        REQUIRE(RunJobPage(job, 72));
        char extra[80];
        snprintf(extra, sizeof extra, "-dGraphicsAlphaBits=%d -dTextAlphaBits=%d", row.alphaBits, row.alphaBits);
        Raster reference;
        REQUIRE(RenderWithGs(job, row.mode, 72, 72, extra, &reference));
        // Ghostscript's own grey devices round antialiased coverage apart by
        // up to 2 levels (pgmraw against tiffgray); the display's grey is one
        // of them.
        CHECK(Difference(gPage, reference, row.mode == 356 ? 2 : 0) == "");
        // and it is not the plain rendering
        Raster plain;
        REQUIRE(RenderWithGs(job, row.mode, 72, 72, "", &plain));
        CHECK(gPage.pixels != plain.pixels);
    }
}

TEST_CASE("a scaled job renders at the resolution the page set-up settles") {
    RunSettings settings;
    std::string job = TempPath("qm_scaled_figure.ps");
    WriteBytes(job, kFigureJob);
    struct {
        int32_t scaleX, scaleY;
        int xDpi, yDpi; // the resolution the job renders at, from 36 dpi
    } rows[] = {{20000, 20000, 72, 72}, {15000, 10000, 54, 36}, {0, 0, 36, 36}, {12500, 7500, 45, 27}};
    for (auto& row : rows) {
        INFO("scale " << row.scaleX << " x " << row.scaleY);
        gJobScaleX = row.scaleX;
        gJobScaleY = row.scaleY;
        REQUIRE(RunJobPage(job, 36));
        Raster reference;
        REQUIRE(RenderWithGs(job, 354, row.xDpi, row.yDpi, "", &reference));
        CHECK(Difference(gPage, reference) == "");
        CHECK(gJobRecord.xDpi == row.xDpi);
        CHECK(gJobRecord.yDpi == row.yDpi);
    }
}

TEST_CASE("CMYKOverprint honours or knocks out the overprint of PDF pages as Ghostscript does") {
    RunSettings settings;
    // Cyan under a magenta separation set to overprint.
    std::string ps = TempPath("qm_overprint.ps");
    WriteBytes(ps, "%!PS\n<< /PageSize [100 100] >> setpagedevice\n1 0 0 0 setcmykcolor 10 10 80 80 rectfill\n"
                   "true setoverprint [/Separation /Magenta /DeviceCMYK {0 exch 0 0}] setcolorspace 1 setcolor\n"
                   "30 30 40 40 rectfill showpage\n");
    std::string pdf = TempPath("qm_overprint.pdf");
    char command[1024];
    snprintf(command, sizeof command, "/usr/bin/gs -q -dSAFER -sDEVICE=pdfwrite -o '%s' '%s' >/dev/null 2>&1",
             UnixPath(pdf).c_str(), UnixPath(ps).c_str());
    REQUIRE(system(command) == 0);
    struct {
        int mode, overprint;
        const char* gsOption;
    } rows[] = {{354, 1, "-dOverprint=/enable"}, {354, 0, "-dOverprint=/disable"},
                {355, 1, "-dOverprint=/simulate"}, {355, 0, "-dOverprint=/disable"},
                {356, 1, "-dOverprint=/simulate"}};
    for (auto& row : rows) {
        INFO("mode " << row.mode << ", CMYKOverprint " << row.overprint);
        CMYK = row.mode;
        CMYKOverprint = (int16_t)row.overprint;
        REQUIRE(RunJobPage(pdf, 20));
        Raster reference;
        REQUIRE(RenderWithGs(pdf, row.mode, 20, 20, row.gsOption, &reference));
        CHECK(Difference(gPage, reference) == "");
    }
    // The two settings differ where the magenta overprints the cyan.
    CMYK = 354;
    CMYKOverprint = 1;
    REQUIRE(RunJobPage(pdf, 20));
    Raster honoured = gPage;
    CMYKOverprint = 0;
    REQUIRE(RunJobPage(pdf, 20));
    size_t centre = ((size_t)(gPage.height / 2) * gPage.width + gPage.width / 2) * 4;
    CHECK(honoured.pixels[centre] == 255); // cyan kept under the magenta
    CHECK(gPage.pixels[centre] == 0);      // knocked out
}

TEST_CASE("screened runs add bounded noise to the interpreter's bands, never to white") {
    RunSettings settings;
    std::string job = TempPath("qm_noise_figure.ps");
    WriteBytes(job, kFigureJob);
    for (int mode : {354, 355, 356}) {
        INFO("mode " << mode);
        CMYK = mode;
        Finish = 602; // normal: error diffusion on the host
        Sharpness = 8;
        REQUIRE(RunJobPage(job, 72));
        Raster reference;
        REQUIRE(RenderWithGs(job, mode, 72, 72, "", &reference));
        REQUIRE(gPage.pixels.size() == reference.pixels.size());
        int changed = 0, bad = 0;
        int channels = reference.channels, white = channels == 4 ? 0 : 255;
        for (size_t p = 0; p < reference.pixels.size(); p += channels) {
            int level = 0, d = 0, first = 1, agree = 1;
            for (int c = 0; c < channels; c++) {
                int v = reference.pixels[p + c];
                level = std::max(level, channels == 4 ? v : 255 - v);
            }
            for (int c = 0; c < channels; c++) {
                int v = reference.pixels[p + c], got = gPage.pixels[p + c];
                if (v == white) {
                    if (got != v) bad++;
                    continue;
                }
                // one offset per pixel, clamped at the ends of the scale
                if (got != 0 && got != 255 && v != 0 && v != 255) {
                    if (first) d = got - v, first = 0;
                    else if (got - v != d) agree = 0;
                }
                if (abs(got - v) >= std::min(level + 1, 8)) bad++;
                if (got != v) changed++;
            }
            if (!agree) bad++;
        }
        CHECK(bad == 0);
        CHECK(changed > 100);
    }
}

TEST_CASE("row noise passes over white stretches as it does pixel by pixel") {
    // The same noise, pixel by pixel, as the band noise's definition gives it.
    auto reference = [](uint8_t* inks, int count, int sign, uint32_t& state) {
        int amplitude = Sharpness > 50 ? 50 : Sharpness;
        int negative = sign & 1;
        for (int i = 0; i < count; i++) {
            uint8_t* p = inks + 4 * i;
            int level = std::max(std::max(p[0], p[1]), std::max(p[2], p[3]));
            if (level == 0) continue;
            level = std::min(level + 1, amplitude);
            state = state * 1103515245u + 12345u;
            int d = (int)((state >> 16) & 0x7fff) % level;
            if (negative) d = -d;
            for (int c = 0; c < 4; c++)
                if (p[c]) p[c] = (uint8_t)std::min(255, std::max(0, p[c] + d));
            if (d) negative = !negative;
        }
    };
    Sharpness = 12;
    const int count = 203; // not a multiple of four
    uint32_t seed = 99;
    for (int trial = 0; trial < 20; trial++) {
        CAPTURE(trial);
        // White stretches of every length between inked pixels, some at the row's end.
        std::vector<uint8_t> inks((size_t)count * 4, 0);
        for (int i = 0; i < count; i++) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) % 7 < (unsigned)(trial % 5)) continue;
            for (int c = 0; c < 4; c++) inks[(size_t)i * 4 + c] = (seed >> (8 * c)) % 3 ? 0 : (uint8_t)(seed >> 4);
        }
        if (trial % 2) std::fill(inks.begin() + (count - 9) * 4, inks.end(), 0);
        std::vector<uint8_t> expected = inks;
        uint32_t state = 1000u + trial;
        reference(expected.data(), count, trial, state);
        SeedBandNoise(1000u + trial);
        uint8_t* rows[4] = {inks.data(), inks.data() + 1, inks.data() + 2, inks.data() + 3};
        AddRowNoise(rows, count, 4, 4, trial);
        CHECK(inks == expected);
        // The generator stands where the pixel-by-pixel noise left it.
        state = state * 1103515245u + 12345u;
        CHECK(NextBandNoise() == (int)((state >> 16) & 0x7fff));
    }
    Sharpness = 0;
}

TEST_CASE("row noise keeps white, alternates its sign and stays below the amplitude") {
    Sharpness = 20;
    SeedBandNoise(7);
    uint8_t inks[4 * 6] = {0, 0, 0, 0, 100, 100, 100, 100, 0, 200, 0, 0, 1, 0, 0, 0, 50, 50, 50, 50, 255, 255, 255, 255};
    uint8_t before[sizeof inks];
    memcpy(before, inks, sizeof inks);
    uint8_t* rows[4] = {inks, inks + 1, inks + 2, inks + 3};
    AddRowNoise(rows, 6, 4, 4, 1);
    CHECK(memcmp(inks, before, 4) == 0); // a white pixel
    CHECK(inks[8] == 0);                 // white components of a coloured pixel
    CHECK(inks[10] == 0);
    CHECK(inks[11] == 0);
    int sign = -1; // starts negative from an odd row
    for (int p = 1; p < 6; p++) {
        int level = 0;
        for (int c = 0; c < 4; c++) level = std::max(level, (int)before[p * 4 + c]);
        int d = 0;
        for (int c = 0; c < 4; c++)
            if (before[p * 4 + c] != 0 && before[p * 4 + c] != 255) d = inks[p * 4 + c] - before[p * 4 + c];
        CHECK(abs(d) < std::min(level + 1, 20));
        if (d != 0) {
            CHECK((d < 0) == (sign < 0));
            sign = -sign;
        }
    }
    // Light samples (RGB): white is 255.
    uint8_t light[3 * 2] = {255, 255, 255, 10, 255, 200};
    uint8_t* lightRows[3] = {light, light + 1, light + 2};
    AddRowNoise(lightRows, 2, 3, 3, 0);
    CHECK(light[0] == 255);
    CHECK(light[4] == 255);
    Sharpness = 0;
    AddRowNoise(lightRows, 2, 3, 3, 0); // no amplitude, no change
    CHECK(light[4] == 255);
}

TEST_CASE("the job thread prepares the ink limit, the screening switches and TIFF printer runs") {
    RunSettings settings;
    struct {
        int32_t limit;
        int32_t finish;
        int32_t jobLimit, screening, screeningNormal;
    } rows[] = {{20, 602, 128, 1, 1}, {100, 603, 256, 1, 0}, {500, 604, 1024, 1, 0}, {250, 605, 640, 0, 0},
                {400, 606, 1024, 0, 0}};
    for (auto& row : rows) {
        INFO("limit " << row.limit << ", finish " << row.finish);
        InkLimit[1] = row.limit;
        Finish = row.finish;
        PrepareJobRun();
        CHECK(gJobInkLimit == row.jobLimit);
        CHECK(gHostScreening == row.screening);
        CHECK(gHostScreeningNormal == row.screeningNormal);
        RestoreRunSettings();
        // The switches end with the run: band tests after it start unscreened.
        CHECK(gHostScreening == 0);
        CHECK(gHostScreeningNormal == 0);
    }
    // A display run and a conversion are not screened on the host.
    Finish = 602;
    gDisplayMode = 1;
    PrepareJobRun();
    CHECK(gHostScreening == 0);
    gDisplayMode = 0;

    // A printer that takes TIFF files converts with save only, without the
    // direct layout, and gets its settings back at the end of the run.
    Printer = PRINTER_CMYKTIFF;
    OutputType = OUTPUT_PRINTER;
    SaveAndPrint = 337;
    LayoutDirect = 1;
    PrepareJobRun();
    CHECK(gTiffPrinterJob == 1);
    CHECK(gConvertRun == 1);
    CHECK(OutputType == OUTPUT_TIFF);
    CHECK(SaveAndPrint == 335);
    CHECK(LayoutDirect == 0);
    CHECK(gHostScreening == 1); // a TIFF-printer run screens like a print run
    RestoreRunSettings();
    CHECK(gTiffPrinterJob == 0);
    CHECK(gConvertRun == 0);
    CHECK(OutputType == OUTPUT_PRINTER);
    CHECK(SaveAndPrint == 337);
    CHECK(LayoutDirect == 1);
}

TEST_CASE("a PDF with object streams under a name with parentheses is identified through the interpreter") {
    RunSettings settings;
    std::string ps = TempPath("qm_objstm.ps");
    WriteBytes(ps, "%!PS\n<< /PageSize [300 200] >> setpagedevice showpage showpage showpage\n");
    std::string plain = TempPath("qm_objstm_plain.pdf"), pdf = TempPath("qm_objstm a)(b.pdf");
    char command[2048];
    snprintf(command, sizeof command,
             "/usr/bin/gs -q -dSAFER -sDEVICE=pdfwrite -o '%s' '%s' >/dev/null 2>&1 && "
             "/usr/bin/qpdf --object-streams=generate '%s' '%s'",
             UnixPath(plain).c_str(), UnixPath(ps).c_str(), UnixPath(plain).c_str(), UnixPath(pdf).c_str());
    REQUIRE(system(command) == 0);
    char path[MAX_PATH];
    lstrcpynA(path, pdf.c_str(), sizeof path);
    CHECK(IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) ==
          (JOB_PAGE_DESCRIPTION | JOB_PDF));
    CHECK(gJobPageInfo.pageCount == 3);
    CHECK(gJobPageSize.width == 30000);
    CHECK(gJobPageSize.height == 20000);
    // and its second page renders as Ghostscript renders it
    gPage = Raster();
    gNextLine = 0;
    gOutputResolution[0] = gOutputResolution[1] = 36;
    gBandRenderer = RecordBand;
    CHECK(RunJobThread(pdf, 2));
    Raster reference;
    REQUIRE(RenderWithGs(pdf, 354, 36, 36, "-dFirstPage=2 -dLastPage=2", &reference));
    CHECK(Difference(gPage, reference) == "");
}

TEST_CASE("a stop request ends a job that never ends within a second, and the next job renders as Ghostscript does") {
    RunSettings settings;
    NoPageCounting uncounted;
    std::string figure = TempPath("qm_stop_figure.ps");
    WriteBytes(figure, kFigureJob);
    Raster reference;
    REQUIRE(RenderWithGs(figure, 354, 72, 72, "", &reference));
    for (int i = 0; i < (int)(sizeof kEndlessJobs / sizeof kEndlessJobs[0]); i++) {
        const EndlessJob& job = kEndlessJobs[i];
        INFO(job.name);
        bool stopped = false;
        long endedMs = RunStoppedJob(EndlessJobFile(job, i), job.page, 500, &stopped);
        CHECK(stopped);
        CHECK(endedMs >= 0);
        CHECK(endedMs < 1000);
        REQUIRE(RunJobPage(figure, 72));
        CHECK(Difference(gPage, reference) == "");
    }
}

TEST_CASE("stopped jobs leave no thread, descriptor, interpreter process or growing memory") {
    RunSettings settings;
    NoPageCounting uncounted;
    const int kJobs = (int)(sizeof kEndlessJobs / sizeof kEndlessJobs[0]);
    std::vector<std::string> files;
    for (int i = 0; i < kJobs; i++) files.push_back(EndlessJobFile(kEndlessJobs[i], i));
    auto runs = [&](int count) {
        for (int n = 0; n < count; n++) {
            bool stopped = false;
            const EndlessJob& job = kEndlessJobs[n % kJobs];
            INFO(job.name << ", run " << n);
            REQUIRE(RunStoppedJob(files[n % kJobs], job.page, 30, &stopped) >= 0);
            REQUIRE(stopped);
        }
    };
    runs(kJobs); // the first runs fill the caches that stay
    ProcessHoldings before = CountHoldings();
    runs(10);
    ProcessHoldings early = CountHoldings();
    runs(40);
    ProcessHoldings after = CountHoldings();
    INFO("threads " << before.threads << " -> " << after.threads << ", descriptors " << before.descriptors << " -> "
                    << after.descriptors << ", resident KB " << before.residentKb << " -> " << early.residentKb
                    << " -> " << after.residentKb);
    CHECK(after.threads == before.threads);
    CHECK(after.descriptors == before.descriptors);
    CHECK(after.interpreters <= 1); // the fresh one for the next pass
    CHECK(after.unreaped == 0);
    // 40 more runs: the memory stays where the first ten left it
    CHECK(after.residentKb - early.residentKb < 2048);
}

TEST_CASE("a PostScript job that tells nothing of its pages is run to count them; the count gives up at a stop") {
    RunSettings settings;
    REQUIRE(gPostScriptPageCounter);
    struct Row {
        const char* job;
        int pages;
    } rows[] = {
        {"%!PS\n1 1 3 { pop 0 0 10 10 rectfill showpage } for\n", 3},
        // a page size of its own, and a blank page
        {"%!PS\n<< /PageSize [144 72] >> setpagedevice showpage\n<< /PageSize [72 72] >> setpagedevice showpage\n", 2},
        // the pages before an error
        {"%!PS\nshowpage showpage nosuchoperator showpage\n", 2},
        {"%!PS\n0 0 10 10 rectfill\n", 0},
    };
    std::string path = TempPath("qm_count_pages.ps");
    for (const Row& row : rows) {
        INFO(row.job);
        WriteBytes(path, row.job);
        CHECK(gPostScriptPageCounter(path.c_str()) == row.pages);
    }
    // An endless job: a stop request ends the count at once.
    WriteBytes(path, "%!PS\n{ } loop\n");
    gStopRequested = 1;
    DWORD start = GetTickCount();
    CHECK(gPostScriptPageCounter(path.c_str()) == -1);
    CHECK(GetTickCount() - start < 1000);
    gStopRequested = 0;
}

TEST_CASE("a multi-page job stopped in its second page ends within one band") {
    RunSettings settings;
    std::string job = TempPath("qm_stop_pages.ps");
    std::string text = "%!PS\n<< /PageSize [72 200] >> setpagedevice\n";
    for (int page = 1; page <= 3; page++)
        text += "0 0 1 setrgbcolor 0 0 72 200 rectfill 1 setgray 10 10 " + std::to_string(page * 10) +
                " 10 rectfill showpage\n";
    WriteBytes(job, text);
    static int bandsAfterStop;
    static bool stopSent;
    bandsAfterStop = 0;
    stopSent = false;
    // The band thread asks for the stop at the page's first band, as the stop
    // command would while the page is being written.
    gBandRenderer = [](BandBuffer* band, BandBuffer** buffers) {
        if (stopSent) bandsAfterStop++;
        int ok = RecordBand(band, buffers);
        if (!stopSent) {
            stopSent = true;
            gStopRequested = 1;
        }
        return ok;
    };
    gPage = Raster();
    gNextLine = 0;
    REQUIRE(StartJobRun(job, 2));
    DWORD start = GetTickCount();
    while ((gJobThreadRunning || gWorkerThreadsAlive > 0) && GetTickCount() - start < 20000) Sleep(1);
    REQUIRE(gWorkerThreadsAlive == 0);
    CHECK(stopSent);
    CHECK(gRipPassFailed);
    CHECK(bandsAfterStop <= 1);
    CHECK(gNextLine < 200); // the page did not go on to its end
}
