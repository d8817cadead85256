// layoutcheck: places raster jobs on a layout page, processes the layout as
// the job thread does and runs its output pass through the real job, RIP and
// band threads as a conversion run; the rows the raster file writer receives
// (CMYK) are written as a PAM file.
//   layoutcheck [--dpi N] [--marks] [--crop X,Y,W,H] OUT.pam JOB X Y [JOB X Y ...]
// X and Y are the item's top left corner in device pixels (its mark bands
// included); --crop gives the first item a crop box (1/100 % of the image).
// Prints one line per item: "item X Y WIDTH LINES CROPX CROPY" (the size
// composed, the crop offsets) and, with
// marks, "marks LEFT TOP RIGHT BOTTOM TOPROW BOTTOMROW LEFTCOLUMN RIGHTCOLUMN
// THICKX THICKY MARKX" (bands, tile rows and columns, sizes in pixels).
// Exits non-zero with the job's messages on stderr when the run fails.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "colour/Screening.h"
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutJob.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"

static std::vector<std::string> gMessageLines;
static void RecordLine(int, const char* text) { gMessageLines.push_back(text ? text : ""); }
static int RecordBox(UINT textId, UINT, const char* extraText, UINT) {
    char text[512];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
    gMessageLines.push_back(std::string(text) + (extraText ? extraText : ""));
    return IDOK;
}

static std::vector<uint8_t> gPage; // the rows the driver received, CMYK
static int gRows, gWidth, gBadRow;

static int RecordFileRow(BandBuffer*, PlaneRow* row) {
    if (gPage.empty()) gWidth = row->pixelCount;
    if (row->step != 4 || row->pixelCount != gWidth || !row->channel[0]) {
        gBadRow = 1;
        return 1;
    }
    gPage.insert(gPage.end(), row->channel[0], row->channel[0] + (size_t)gWidth * 4);
    gRows++;
    return 1;
}

static std::string Win32Path(const char* path) {
    std::string result = path;
    if (!result.empty() && result[0] == '/') result = "Z:" + result;
    for (char& c : result)
        if (c == '\\' || c == '/') c = '\\';
    return result;
}

static bool WritePam(const char* path) {
    char header[160];
    int n = snprintf(header, sizeof header, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", gWidth,
                     gRows);
    HANDLE out = CreateFileA(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(out, header, (DWORD)n, &written, nullptr) &&
              WriteFile(out, gPage.data(), (DWORD)gPage.size(), &written, nullptr) && written == gPage.size();
    CloseHandle(out);
    return ok != 0;
}

static int Fail(const char* what) {
    for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
    fprintf(stderr, "layoutcheck: %s\n", what);
    return 1;
}

int main(int argc, char** argv) {
    int dpi = 100, marks = 0;
    unsigned crop[4] = {0, 0, 0, 0};
    std::vector<const char*> args;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc) dpi = atoi(argv[++i]);
        else if (arg == "--marks") marks = 1;
        else if (arg == "--crop" && i + 1 < argc) sscanf(argv[++i], "%u,%u,%u,%u", &crop[0], &crop[1], &crop[2], &crop[3]);
        else args.push_back(argv[i]);
    }
    if (args.size() < 4 || (args.size() - 1) % 3 != 0 || dpi <= 0) {
        fprintf(stderr, "usage: layoutcheck [--dpi N] [--marks] OUT.pam JOB X Y [JOB X Y ...]\n");
        return 2;
    }
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    TotalMemory = 64;
    VMMemory = 16;
    InitialBuffer = 1024;
    CMYK = 354;
    OutputType = 334;
    SaveAndPrint = 337;
    LayoutDelete = 0;
    LayoutDirect = 1;
    ColorBlind = 0;
    MirrorImage = 0;
    bUseStandardSize = 0;
    PermanentOffset[0] = PermanentOffset[1] = 0;
    LayoutMargin[0] = LayoutMargin[1] = 0;
    CurrImageArea[0] = 320400;
    CurrImageArea[1] = 7200 * 100;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)dpi;
    CropMarks = (int16_t)marks;
    CropMarkSize[0] = CropMarkSize[1] = 1728; // 0.24 in
    for (int i = 0; i < 4; i++) CropMarkSpace[i] = 720;
    CropMarkThickness = 2;
    CropUseMeasure = 0;
    CropCutOrCorner = 1308;
    CropBox = 0;

    // A layout buffer as start-up makes it.
    gLayoutBufferKB = 4096;
    gLayoutBuffer = (unsigned char*)calloc(1, (size_t)gLayoutBufferKB * 1024);
    gLayoutBufferFill = gLayoutBuffer;
    ResetLayout();
    for (size_t i = 1; i + 2 < args.size(); i += 3) {
        int n = ReserveLayoutItem(gCurrentLayout->itemCount, LAYOUT_ITEM_BYTES);
        if (n < 0) return Fail("the layout buffer is full");
        gCurrentLayout->itemCount++;
        LayoutItem* item = LayoutItemAt(n);
        std::string path = Win32Path(args[i]);
        lstrcpynA(item->path, path.c_str(), sizeof item->path);
        const char* slash = strrchr(item->path, '\\');
        item->nameOffset = (uint8_t)(slash ? slash - item->path + 1 : 0);
        char file[256];
        lstrcpynA(file, item->path, sizeof file);
        if (!IdentifyJobFile(file, &item->jobHeader, &item->jobRecord, &gJobPageInfo, &item->pageExtent, 0))
            return Fail("a job file is not recognised");
        item->x = atoi(args[i + 1]);
        item->y = atoi(args[i + 2]);
        item->flags |= ITEM_POSITIONED;
        if (i == 1 && crop[2] && crop[3]) {
            item->crop = ImageCropBox{(uint16_t)crop[0], (uint16_t)crop[1], (uint16_t)crop[2], (uint16_t)crop[3]};
            item->flags |= ITEM_CROPPED;
        }
    }

    // A conversion run: raster items need no pass of their own with threshold
    // screening, and the output pass hands the file writer unscreened rows.
    Finish = FINISH_SMOOTH;
    OutputType = 331;
    gConvertRun = 1;
    gStopRequested = 0;
    gRasterFileBandWriter = RecordFileRow;
    if (!StartJobThread(nullptr)) return Fail("the job thread did not start");
    while (gJobThreadRunning == 0 && gWorkerThreadsAlive > 0) Sleep(1);
    while (gJobThreadRunning || gWorkerThreadsAlive > 0) Sleep(2);
    if (gRipPassFailed || gPage.empty() || gBadRow) return Fail("the layout page did not reach the file writer whole");
    for (int n = 0; n < gCurrentLayout->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        printf("item %d %d %d %d %d %d\n", item->x - gLayoutOriginPx[0], item->y - gLayoutOriginPx[1],
               item->processing[ITEMWORK_WIDTH], item->processing[ITEMWORK_LINES], item->processing[ITEMWORK_CROP_X],
               item->processing[ITEMWORK_CROP_Y]);
        const CutMarkSettings* m = &item->cutMarks;
        if (m->flags & CUTMARK_ACTIVE)
            printf("marks %d %d %d %d %d %d %d %d %d %d %d\n", m->leftBand, m->topBand, m->rightBand, m->bottomBand,
                   m->topTileRow, m->bottomTileRow, m->leftTileColumn, m->rightTileColumn, m->thicknessPx[0],
                   m->thicknessPx[1], m->markSizePx[0]);
    }
    if (getenv("LAYOUTCHECK_LINES"))
        for (const std::string& line : gMessageLines) fprintf(stderr, "%s\n", line.c_str());
    return WritePam(args[0]) ? 0 : Fail("cannot write the page");
}
