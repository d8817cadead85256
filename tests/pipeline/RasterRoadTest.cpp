// The raster road of the RIP pass: a PPM job file rendered row by row to a
// recording printer driver without the interpreter, a file that ends in the
// middle of its rows, and grey rows that find no colour transform.
#include <catch2/catch.hpp>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "colour/BandConversion.h"
#include "colour/Screening.h"
#include "pipeline/BandRender.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/Interim_bandrest.h"
#include "support/JobRuns.h"
#include "support/TestFiles.h"


namespace {

// Runs small job files through RipJobFile with RecordRoadRow hooked in as the printer driver, so
// what would be printed lands in gRoadRows and can be checked once the pass returns. Each test
// writes a temporary file, lets IdentifyJobFile fill the global job records, runs the pass and
// compares rows, output openings and messages. Records, settings and hooks are globals shared with
// the pass: identification must come first, and the recorders are emptied before each run.
struct RoadRow {
    int pixelCount, step;
    bool extraAbsent;
    std::vector<uint8_t> first; // channels 0..3 of pixel 0
};
std::vector<RoadRow> gRoadRows;

// Copies values out of the row, so the later checks do not depend on its buffers. A null ink is
// stored as 0, which gives `first` four entries for any row, and extraAbsent stays true only if
// channels 4 to 7 are all null.
int RecordRoadRow(PlaneRow* row, int, int, int, int, int, int) {
    RoadRow r{row->pixelCount, row->step, true, {}};
    for (int c = 4; c < 8; c++) r.extraAbsent = r.extraAbsent && !row->channel[c];
    for (int c = 0; c < 4; c++) r.first.push_back(row->channel[c] ? row->channel[c][0] : 0);
    gRoadRows.push_back(r);
    return 1;
}

// A P6 file of width x height whose row y is grey 10 + y; `rows` rows of data.
std::string WritePpm(const char* name, int width, int height, int rows) {
    char head[64];
    int n = snprintf(head, sizeof head, "P6\n%d %d\n255\n", width, height);
    std::string bytes(head, (size_t)n);
    // Equal red, green and blue bytes make the row grey. The header still promises the full
    // height, so 5 rows of a 30 x 12 image leave 450 of 1080 data bytes and the file ends early.
    for (int y = 0; y < rows; y++) bytes.append((size_t)width * 3, (char)(10 + y));
    return WriteTempFile(name, bytes);
}

void PrintingRun() { SetPlainRunSettings(72); }

} // namespace

TEST_CASE("raster jobs take the raster road to the driver", "[bandrender]") {
    struct Case {
        const char* name;
        int rows; // rows in the file of a 30 x 12 image
        int ok;
    } cases[] = {{"whole file", 12, 1}, {"file cut in the middle", 5, 0}};
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::string path = WritePpm("qm_bandrender_road.ppm", 30, 12, c.rows);
        PrintingRun();
        char file[MAX_PATH];
        // Identification gets a writable copy because it empties the path of a file it refuses.
        lstrcpynA(file, path.c_str(), sizeof file);
        REQUIRE(IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
        REQUIRE((gJobRecord.kind & JOB_RASTER));
        // An error mark left by an earlier job would keep this one's message from being shown.
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        LineRecorder lines;
        MessageBoxRecorder boxes;
        gPrinterBandWriter = RecordRoadRow;
        gRoadRows.clear();
        ResetBandrestInterim();
        HWND savedBar = gProgressBar;
        gProgressBar = (HWND)(intptr_t)1; // progress requests are recorded
        int result = RipJobFile(file, file);
        gProgressBar = savedBar;
        gPrinterBandWriter = nullptr;
        // UNSCOPED_INFO outlives the loop body, so the recorded lines are printed if the next
        // check, the one on the result, fails.
        for (const RecordedLine& line : lines.lines) UNSCOPED_INFO(line.text);
        CHECK(result == c.ok);
        // The page opens the output once; the pass closes it once, failed or not.
        CHECK(gBandrestInterim.opens == 1);
        CHECK(gBandrestInterim.closes == 1);
        CHECK(gBandrestInterim.lastCloseStatus == (c.ok ? 0 : 1));
        CHECK(gOutputJobOpen == 0);
        if (c.ok) CHECK(gBandrestInterim.progressDone == gBandrestInterim.progressTotal);
        // The whole file must give exactly 12 rows. For the cut file just an upper bound is set,
        // since how many rows get out before the failure is not fixed here.
        if (c.ok) REQUIRE(gRoadRows.size() == 12);
        else CHECK(gRoadRows.size() < 12);
        for (size_t y = 0; y < gRoadRows.size(); y++) {
            CAPTURE(y);
            CHECK(gRoadRows[y].pixelCount == 30);
            CHECK(gRoadRows[y].extraAbsent);
            CHECK(gRoadRows[y].step == 4);
            // Lighter grey rows further down: cyan ink never rises.
            if (y > 0) CHECK(gRoadRows[y].first[0] <= gRoadRows[y - 1].first[0]);
        }
        if (!c.ok) {
            bool said = false;
            char text[256];
            // The wording is loaded from the string table, so the check follows the resource text.
            LoadStringA(GetModuleHandleA(nullptr), IDS_EARLY_END_OF_FILE, text, sizeof text);
            for (const RecordedLine& line : lines.lines) said = said || line.text.find(text) != std::string::npos;
            CHECK(said);
        }
        // A stop request raised in this case must not carry over into the next one.
        gStopRequested = 0;
        FreeJobHeader(&gJobHeader);
        DeleteFileA(file);
    }
    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
}

TEST_CASE("A printer-ready job is refused for a conversion with its message, nothing opened", "[bandrender]") {
    // A small RTL stream (PJL job, raster width, four empty planes of one row).
    std::string stream = "\x1b%-12345X@PJL JOB NAME=\"ready\"\r\n\x1b*r16S\x1b*r1T\x1b*r-4U\x1b*r0A\x1b*b0M"
                         "\x1b*b2V\x01\x02\x1b*b2V\x01\x02\x1b*b2V\x01\x02\x1b*b2W\x01\x02\x1b*rC";
    std::string path = WriteTempFile("qm_ready_convert.rtl", stream);
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    PrintingRun();
    char file[MAX_PATH];
    lstrcpynA(file, path.c_str(), sizeof file);
    REQUIRE(IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0));
    REQUIRE((gJobRecord.kind & JOB_PRINTER_READY));
    // One identification serves both runs: the refused conversion comes first, and the same
    // records must then still print.
    for (int convert : {1, 0}) {
        CAPTURE(convert);
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        MessageBoxRecorder boxes;
        LineRecorder lines;
        gPrinterBandWriter = RecordRoadRow;
        gRoadRows.clear();
        ResetBandrestInterim();
        gConvertRun = convert;
        int result = RipJobFile(file, file);
        gConvertRun = 0;
        gPrinterBandWriter = nullptr;
        char text[256];
        LoadStringA(GetModuleHandleA(nullptr), IDS_INTERP_CANNOT_CONVERT, text, sizeof text);
        // The refusal counts as shown whether it came as a box or as a line in the messages
        // window.
        bool said = boxes.Saw(IDS_INTERP_CANNOT_CONVERT);
        for (const RecordedLine& line : lines.lines) said = said || line.text.find(text) != std::string::npos;
        CHECK(said == (convert == 1));
        CHECK(result == (convert ? 0 : 1));
        CHECK(gBandrestInterim.opens == (convert ? 0 : 1));
        // Three plane transfers and the closing one make up a single raster row, so printing
        // records 1 row and the refused conversion 0.
        CHECK(gRoadRows.size() == (convert ? 0u : 1u));
        gStopRequested = 0;
    }
    FreeJobHeader(&gJobHeader);
    DeleteFileA(file);
    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
}
