// renderbench: times whole bands through RenderBand, single-threaded, on a
// deterministic page (gradients, seeded texture and white stretches; 32040 x
// 2048 pixels, or 4000 x 256 with --small): the page start, then every band
// of 64 rows as the interpreter hands it over, to a driver that takes the
// rows and does nothing. Each line gives megapixels per second and a digest
// of what reached the driver, so two runs can be compared byte for byte.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "BenchPage.h"
#include "colour/BandConversion.h"
#include "colour/JobColourTables.h"
#include "colour/Screening.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

static uint64_t sDigest;

static void Digest(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) sDigest = (sDigest ^ p[i]) * 0x100000001B3ull;
}

// The driver: digests 16 bytes from the middle of every channel of the row
// (packed dots when screened, else interleaved inks).
static int TakeRow(PlaneRow* row, int, int, int, int, int, int screened) {
    size_t bytes = screened ? ((size_t)row->pixelCount + 7) / 8 : (size_t)row->pixelCount * row->step;
    size_t middle = bytes / 2 > 8 ? bytes / 2 - 8 : 0;
    for (int c = 0; c < (screened ? 4 : 1); c++)
        if (row->channel[c]) Digest(row->channel[c] + middle, bytes < 16 ? bytes : 16);
    return 1;
}

// The output job: nothing to open or close.
static int OpenNothing(int, int) { return 1; }
static void CloseNothing(int, int) {}

// The job's tables: gentle curves and full channel maxima.
static void PrepareTables() { CompileJobColorTables(GentleCurveSettings()); }

static const struct {
    const char* name;
    int bytes;      // samples per pixel of the bands
    int32_t finish; // Finish setting
} sRoads[] = {
    {"RenderBand: CMYK bands, unscreened", 4, FINISH_MATTE},
    {"RenderBand: CMYK bands, threshold screening", 4, FINISH_SMOOTH},
    {"RenderBand: RGB bands to inks, threshold screening", 3, FINISH_SMOOTH},
};

// Renders the page once; seconds, or -1 when the page or a band failed.
static double RunRoad(const std::vector<uint8_t>& page, int width, int rows, int bytes, int32_t finish,
                      std::vector<uint8_t>& area, std::vector<uint8_t>& band) {
    memset(&gJobRecord, 0, sizeof gJobRecord);
    memset(&gJobHeader, 0, sizeof gJobHeader);
    gJobRecord.kind = JOB_PAGE_DESCRIPTION;
    gJobRecord.pixelWidth = gJobRecord.outputWidth = gJobHeader.pixelWidth = (uint32_t)width;
    gJobRecord.lines = gJobRecord.outputLines = gJobHeader.lines = (uint32_t)rows;
    gJobRecord.bitsPerPixel = (int16_t)(8 * bytes);
    gJobRecord.bytesPerRow = gJobHeader.bytesPerRow = (uint32_t)(width * bytes);
    gJobRecord.xDpi = gJobRecord.yDpi = 720;
    gJobHeader.planes = (int16_t)bytes;
    if (bytes == 3) gJobHeader.flags = JOBHDR_RGB;
    Finish = finish;
    PassWorkRequest request{};
    request.interpreted = 1;
    request.outputWidth = (uint32_t)width;
    PassWorkPlan plan;
    uint8_t* data[2];
    if (!CarvePassWork(&request, area.data(), (uint32_t)area.size(), data, &plan)) return -1;
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    if (!StartOutputPage()) return -1;
    const int bandRows = 64;
    size_t rowBytes = (size_t)width * bytes;
    for (int first = 0; first < rows; first += bandRows) {
        int n = rows - first < bandRows ? rows - first : bandRows;
        // The interpreter's band memory: the band stage converts in place.
        memcpy(band.data(), &page[(size_t)first * rowBytes], (size_t)n * rowBytes);
        BandBuffer b;
        memset(&b, 0, sizeof b);
        b.flags = BAND_FROM_INTERPRETER;
        b.data = b.cursor = band.data();
        b.size = b.total = (uint32_t)(n * rowBytes);
        b.available = (int32_t)b.size;
        b.planeCount = 1;
        b.rowBytes = (uint32_t)rowBytes;
        b.firstLine = first;
        BandBuffer* pointer = &b;
        if (!RenderBand(&b, &pointer)) return -1;
    }
    EndJobScreening();
    gOutputJobOpen = 0;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    return (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

int main(int argc, char** argv) {
    int small = 0, passes = 3;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--small")) small = 1;
        else if (!strcmp(argv[i], "--passes") && i + 1 < argc) passes = atoi(argv[++i]);
    }
    if (passes < 1) passes = 1;
    int width = small ? 4000 : 32040, rows = small ? 256 : 2048;
    gResourceInstance = GetModuleHandleA(nullptr);
    gOutputResolution[0] = gOutputResolution[1] = 720;
    OutputType = 334; // printer
    CMYK = 354;
    ColorBlind = 0;   // no colour management: the band road itself is timed
    Antialias = 0;
    gPrinterBandWriter = TakeRow;
    gOutputJobOpener = OpenNothing;
    gOutputJobCloser = CloseNothing;
    PrepareTables();
    std::vector<uint8_t> area((size_t)width * 256 + (1 << 20));
    std::vector<uint8_t> band((size_t)width * 4 * 64);
    double megapixels = (double)width * rows / 1e6;
    printf("renderbench: page %d x %d pixels, bands of 64 rows, single thread, best of %d passes\n", width, rows,
           passes);
    int failed = 0;
    for (const auto& road : sRoads) {
        std::vector<uint8_t> page;
        BuildBenchPage(page, width, rows, road.bytes);
        double best = -1;
        uint64_t digest = 0;
        for (int pass = 0; pass < passes; pass++) {
            sDigest = 0xCBF29CE484222325ull;
            double s = RunRoad(page, width, rows, road.bytes, road.finish, area, band);
            if (s < 0) break;
            if (pass > 0 && sDigest != digest) {
                printf("%-52s  output differs between passes\n", road.name);
                failed = 1;
            }
            digest = sDigest;
            if (best < 0 || s < best) best = s;
        }
        if (best < 0) {
            printf("%-52s %10s\n", road.name, "failed");
            failed = 1;
            continue;
        }
        printf("%-52s %8.1f Mpx/s  digest %016llx\n", road.name, megapixels / best, (unsigned long long)digest);
    }
    return failed;
}
