// A PostScript job end to end through the job, RIP and band threads and the
// band renderer to a recording printer driver: every row of every band
// arrives once, in order, with the page's width and ink layout.
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "colour/BandConversion.h"
#include "colour/Screening.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/Commands.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/Interim_bandrest.h"
#include "support/TestFiles.h"
#include "support/JobRuns.h"
#include "support/TestWindows.h"


namespace {

struct DriverRow {
    int pixelCount, step, screened;
    bool cmykPresent, extraAbsent;
    std::vector<uint8_t> first; // channels 0..3 of pixel 0
};
std::vector<DriverRow> gDriverRows;
int gDriverFailAt = -1;

int RecordPrinterBand(PlaneRow* row, int, int, int, int, int, int screened) {
    DriverRow r{row->pixelCount, row->step, screened, true, true, {}};
    for (int c = 0; c < 4; c++) {
        r.cmykPresent = r.cmykPresent && row->channel[c];
        if (row->channel[c]) r.first.push_back(row->channel[c][0]);
    }
    for (int c = gPageInkCount; c < 8; c++) r.extraAbsent = r.extraAbsent && !row->channel[c];
    gDriverRows.push_back(r);
    return 1;
}

int RecordFileRow(BandBuffer*, PlaneRow* row) {
    return RecordPrinterBand(row, 0, 0, 0, 0, 0, 0);
}

} // namespace


TEST_CASE("a PostScript page reaches the driver whole, row by row", "[bandrender]") {
    // A vertical ramp: row y of the 100 x 100 page has y / 99 black.
    std::string job =
        "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n<< /PageSize [100 100] >> setpagedevice\n"
        "0 1 99 { /y exch def 0 0 0 y 99 div setcmykcolor 0 y 100 1 rectfill } for showpage\n";
    std::string path = WriteTempFile("qm_bandrender_ramp.ps", job);
    struct Case {
        const char* name;
        int32_t mode;  // CMYK setting: 354 cmyk, 355 rgb
        bool convert;  // converted to a TIFF file (rows as rendered) instead of printed
    } cases[] = {{"CMYK bands", 354, false}, {"RGB bands", 355, false}, {"CMYK bands to a file", 354, true}};
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        LineRecorder lines;
        MessageBoxRecorder boxes;
        SetPlainRunSettings(72);
        TotalMemory = 64;
        VMMemory = 16;
        gInterpBandLinesLimit = 16;
        CMYK = c.mode;
        Antialias = 0;
        gBandRenderer = RenderBand;
        gPrinterBandWriter = RecordPrinterBand;
        gRasterFileBandWriter = RecordFileRow;
        ResetBandrestInterim();
        if (c.convert) {
            gConvertRun = 1;
            OutputType = OUTPUT_TIFF;
        }
        gDriverRows.clear();
        gDriverFailAt = -1;
        bool ok = RunJobThread(path);
        gPrinterBandWriter = nullptr;
        gRasterFileBandWriter = nullptr;
        gInterpBandLinesLimit = 0;
        gConvertRun = 0;
        OutputType = OUTPUT_PRINTER;
        CMYK = 354;
        REQUIRE(ok);
        REQUIRE(gDriverRows.size() == 100);
        // The output job opens once for the page and closes once, without failure.
        CHECK(gBandrestInterim.opens == (c.convert ? 0 : 1));
        CHECK(gBandrestInterim.closes == (c.convert ? 0 : 1));
        if (!c.convert) CHECK(gBandrestInterim.lastCloseStatus == 0);
        CHECK(gPageInkCount == 4);
        if (c.convert) {
            // Rows as rendered: the ramp's black falls from the top row to the
            // bottom one with every row, so every row came once and in order.
            CHECK(gDriverRows.front().first[3] >= 250);
            CHECK(gDriverRows.back().first[3] <= 5);
            for (int y = 0; y < 100; y++) {
                CAPTURE(y);
                CHECK(gDriverRows[y].step == 4);
                if (y > 0) CHECK(gDriverRows[y].first[3] < gDriverRows[y - 1].first[3]);
            }
            continue;
        }
        // Ink of the first pixel of each row: black for CMYK bands, the
        // grey's converted cyan for RGB bands; a ramp from one edge to the other.
        int channel = c.mode == 354 ? 3 : 0;
        int top = gDriverRows.front().first[channel], bottom = gDriverRows.back().first[channel];
        bool rising = bottom > top;
        for (int y = 0; y < 100; y++) {
            const DriverRow& r = gDriverRows[y];
            CAPTURE(y);
            CHECK(r.pixelCount == 100);
            // Unscreened (matte CMYK) rows keep four interleaved inks; screened
            // rows (the RGB run screens) are planar packed dots.
            CHECK(r.screened == (c.mode == 354 ? 0 : 1));
            CHECK(r.step == (r.screened ? 1 : 4));
            CHECK(r.cmykPresent);
            CHECK(r.extraAbsent);
            if (r.screened || y == 0) continue;
            // Ink correction keeps the ramp's order.
            int previous = gDriverRows[y - 1].first[channel];
            if (rising) CHECK(r.first[channel] >= previous);
            else CHECK(r.first[channel] <= previous);
        }
    }
    gBandRenderer = RenderBand;
    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
}

namespace {
// A main window on the test thread whose commands go to the dispatcher, as
// the program's do: the workers ask it for the names of their output files.
LRESULT CALLBACK NamingMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return DispatchMainCommand(window, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

TEST_CASE("a print whose output type is a file writes the file its template names", "[bandrender]") {
    std::string job = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 40 20\n<< /PageSize [40 20] >> setpagedevice\n"
                      "0 0 0 1 setcmykcolor 5 5 20 10 rectfill showpage\n";
    std::string path = WriteTempFile("qm_fileprint.ps", job);
    struct Case {
        short outputType;
        const char* extension;
        const char* magic; // the file's first bytes
        size_t magicLength;
        bool driver; // the printer driver writes the file as its one destination
    } cases[] = {{331, ".tif", "II*\0", 4, false}, {332, ".CT", nullptr, 0, false}, {333, ".rtl", nullptr, 0, true}};
    HWND window = CreateTestWindow("QMTEST:FILEPRINT", NamingMainWndProc, WS_OVERLAPPEDWINDOW, 100, 100);
    REQUIRE(window);
    HWND savedMain = gMainWindow;
    short savedSave = SaveAndPrint, savedPrompt = PromptForName;
    char savedOut[256], savedTemplate[256];
    lstrcpynA(savedOut, OutputDirectory, sizeof savedOut);
    lstrcpynA(savedTemplate, Template, sizeof savedTemplate);
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    std::string folder = MakeScratchFolder("fileprint");
    for (const Case& c : cases) {
        CAPTURE(c.outputType);
        MessageBoxRecorder boxes;
        SetPlainRunSettings(72);
        TotalMemory = 64;
        VMMemory = 16;
        gBandRenderer = RenderBand;
        ResetBandrestInterim();
        OutputType = c.outputType;
        SaveAndPrint = 335; // the file is kept, not printed
        PromptForName = 0;
        lstrcpynA(OutputDirectory, folder.c_str(), sizeof OutputDirectory);
        lstrcpynA(Template, "%f.%x", sizeof Template);
        gOutputFilePath[0] = 0;
        gMainWindow = window;
        // Started as StartJobRun starts it, with the title the open command gives.
        lstrcpynA(gJobFilePath, path.c_str(), sizeof gJobFilePath);
        REQUIRE(IdentifyJobFile(gJobFilePath, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
        lstrcpynA(gJobFileTitle, "qm_fileprint.ps", sizeof gJobFileTitle);
        gJobPageInfo.currentPage = 0;
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        gRipPassFailed = 0;
        bool started = StartJobThread(nullptr) != 0;
        bool ended = PumpUntilDone([] { return !gJobThreadRunning && gWorkerThreadsAlive <= 0; }, 60000);
        gMainWindow = savedMain;
        OutputType = OUTPUT_PRINTER;
        REQUIRE(started);
        REQUIRE(ended);
        CHECK(gRipPassFailed == 0);
        CHECK(boxes.boxes.empty()); // no "Write Error" of a file without a name
        // The job's title named the file in the output folder.
        std::string expected = folder + "qm_fileprint" + c.extension;
        CAPTURE(gOutputFilePath, expected);
        CHECK(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, gOutputFilePath, -1, expected.c_str(), -1) ==
              CSTR_EQUAL);
        if (c.driver) {
            // The output job of the driver (a stand-in here) opens on the RTL file.
            CHECK(gBandrestInterim.opens == 1);
            CHECK(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, gRtlFilePath, -1, expected.c_str(), -1) ==
                  CSTR_EQUAL);
            continue;
        }
        CHECK(gBandrestInterim.opens == 0);
        std::vector<uint8_t> bytes = ReadFileBytes(expected);
        CHECK(bytes.size() > 40u * 20u);
        if (c.magic && bytes.size() >= c.magicLength) CHECK(memcmp(bytes.data(), c.magic, c.magicLength) == 0);
    }
    RemoveFolderTree(folder);
    SaveAndPrint = savedSave;
    PromptForName = savedPrompt;
    lstrcpynA(OutputDirectory, savedOut, sizeof OutputDirectory);
    lstrcpynA(Template, savedTemplate, sizeof Template);
    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
    gOutputFilePath[0] = 0;
    DestroyWindow(window);
}
