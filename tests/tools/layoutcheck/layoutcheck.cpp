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
#include "display/Display.h"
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
#include "shell/Startup.h"
#include "shell/Units.h"
#include "shell/Screen.h"
#include "resources/plovadlg.h"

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

// ---- layoutcheck draw ----
// layoutcheck draw [--grid COLUMNS ROWS] [--window UNTIL] --size W H OUT.bmp JOB[@crop|@scale|@thumb]...
// Adds the jobs to the layout as opening them does (with a grid: one per
// cell), makes the last one current, draws the layout into a W x H DIB
// (written as a 32-bit BMP) and lists the sheet ("sheet MX MY W H") and each
// drawn item ("window N KIND LABEL PEN FRAME L T R B": kind image or cell,
// colours of the label and the frame, frame solid or dashed). A job marked
// @thumb gets a display cache file of its size first (red rising to the
// right, green to the top, blue 128) and is drawn as its thumbnail:
// "thumb N L T W H BW BH" gives where and how large it is drawn, from a
// bitmap of BW x BH. With --window the layout window itself opens with a
// client of W x H, painted by RepaintLayoutWindow, found by its class and
// title ("client X Y W H" in screen coordinates); it stays until the file
// UNTIL exists.

// A display cache file for job, as a display run writes it.
static bool WriteThumbnailCache(const char* job, int w, int h) {
    FreeJobHeader(&gJobHeader);
    memset(&gJobRecord, 0, sizeof gJobRecord);
    gJobRecord.pixelWidth = gJobRecord.outputWidth = (uint32_t)w;
    gJobRecord.lines = gJobRecord.outputLines = (uint32_t)h;
    gJobRecord.xDpi = gJobRecord.yDpi = 100;
    gJobHeader.planes = 3;
    for (int i = 0; i < 3; i++) gJobHeader.bitsPerPlane[i] = 8;
    gJobPageInfo.pageCount = 1;
    gJobPageInfo.currentPage = 0;
    gJobRotation = 0;
    lstrcpynA(gJobFilePath, job, sizeof gJobFilePath);
    memset(&gSubstituteDisplayRecord, 0, sizeof gSubstituteDisplayRecord);
    MakeDisplayFileName(gOutputFilePath, job, 0, 0);
    if (WriteDisplayFileHeader() != 1) return false;
    std::vector<uint8_t> row((size_t)w * 3);
    // The writer takes the page's rows top one first; y counts the file's
    // rows from the bottom.
    for (int line = 0; line < h; line++) {
        int y = h - 1 - line;
        for (int x = 0; x < w; x++) {
            row[(size_t)x * 3] = (uint8_t)(x * 255 / (w - 1 ? w - 1 : 1));
            row[(size_t)x * 3 + 1] = (uint8_t)(y * 255 / (h - 1 ? h - 1 : 1));
            row[(size_t)x * 3 + 2] = 128;
        }
        PlaneRow plane{};
        plane.pixelCount = w;
        plane.step = 3;
        for (int c = 0; c < 3; c++) plane.channel[c] = row.data() + c;
        if (WriteDisplayRow(&plane) != 1) return false;
    }
    CloseDisplayFile();
    return true;
}

static bool WriteBmp(const char* path, const void* bits, int width, int height) {
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    DWORD bytes = (DWORD)width * height * 4;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    HANDLE out = CreateFileA(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(out, &file, sizeof file, &written, nullptr) && WriteFile(out, &info, sizeof info, &written, nullptr) &&
              WriteFile(out, bits, bytes, &written, nullptr) && written == bytes;
    CloseHandle(out);
    return ok != 0;
}

static int DrawCommand(int argc, char** argv) {
    int width = 0, height = 0, columns = 0, rows = 0;
    bool rulers = false;
    int zoomSteps = 0; // Zoom Up presses, then a line down and right
    const char* until = nullptr;
    std::vector<std::string> args;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 2 < argc) width = atoi(argv[++i]), height = atoi(argv[++i]);
        else if (arg == "--grid" && i + 2 < argc) columns = atoi(argv[++i]), rows = atoi(argv[++i]);
        else if (arg == "--window" && i + 1 < argc) until = argv[++i];
        else if (arg == "--rulers") rulers = true;
        else if (arg == "--zoom-up" && i + 1 < argc) zoomSteps = atoi(argv[++i]);
        else args.push_back(arg);
    }
    if (args.size() < 2 || width <= 0 || height <= 0) {
        fprintf(stderr, "usage: layoutcheck draw [--grid C R] [--rulers] [--zoom-up N] [--window UNTIL] --size W H OUT.bmp JOB...\n");
        return 2;
    }
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gMessageLineRecorder = RecordLine;
    PermanentOffset[0] = PermanentOffset[1] = 0;
    LayoutMargin[0] = LayoutMargin[1] = 1440; // 0.2 in
    CurrImageArea[0] = 7200 * 12;             // 12 x 16 in
    CurrImageArea[1] = 7200 * 16;
    gOutputResolution[0] = gOutputResolution[1] = 100;
    LayoutTop = 478, LayoutOrder = 480;
    CropMarks = 0, Slugs = 0, TooBigError = 0;
    if (columns > 0) {
        GridOn = 1, GridNum[0] = columns, GridNum[1] = rows;
        GridSize[0] = GridSize[1] = 7200 * 3;
        GridColMargins[0] = GridColMargins[1] = 3600;
        GridRowMargins[0] = GridRowMargins[1] = 3600;
        GridPosition = 5077, GridTooBig = 5091;
    }
    SetLayoutMediaResolution(100, 100, 0);
    gLayoutBufferKB = 4096;
    gLayoutBuffer = (unsigned char*)calloc(1, (size_t)gLayoutBufferKB * 1024);
    gLayoutBufferFill = gLayoutBuffer;
    // Opened files join the current layout while a layout window is open.
    HWND standIn = CreateWindowA("STATIC", "layout", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    gLayoutWindow = standIn;
    ResetLayout();
    std::vector<int> thumbs;
    gBitmapHeaderBuffers = (unsigned char*)calloc(2, DISPLAY_HEADER_BUFFER);
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string out = Win32Path(args[0].c_str());
    size_t slash = out.rfind('\\');
    lstrcpynA(gBitmapsFolder, slash == std::string::npos ? folder : out.substr(0, slash + 1).c_str(),
              sizeof gBitmapsFolder);
    for (size_t j = 1; j < args.size(); j++) {
        std::string job = args[j], mark;
        size_t at = job.rfind('@');
        if (at != std::string::npos) mark = job.substr(at + 1), job = job.substr(0, at);
        char file[256];
        lstrcpynA(file, Win32Path(job.c_str()).c_str(), sizeof file);
        if (!IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0))
            return Fail("a job file is not recognised");
        int n = AddFileToLayout(file, false, false, nullptr, 0, false, false, false, true, nullptr);
        if (n < 0) return Fail("a job was not added to the layout");
        LayoutItem* item = LayoutItemAt(n);
        if (mark == "crop") {
            item->crop = item->appliedCrop = ImageCropBox{0, 0, 6000, 6000};
            item->flags |= ITEM_CROPPED;
        } else if (mark == "thumb") {
            thumbs.push_back(n);
        } else if (mark == "scale") {
            item->scaleX = item->scaleXSet = item->scaleY = item->scaleYSet = 7000;
        }
    }
    if (!AutoPlaceLayout(false, false, true, LayoutTop, LayoutOrder)) return Fail("the layout was not placed");
    gCurrentLayoutItem = gCurrentLayout->itemCount - 1;
    JobRecord currentRecord = gJobRecord;
    for (int n : thumbs) {
        LayoutItem* item = LayoutItemAt(n);
        if (!WriteThumbnailCache(item->path, (int)item->jobRecord.pixelWidth, (int)item->jobRecord.lines))
            return Fail("a display cache file was not written");
    }
    gJobRecord = currentRecord;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) return Fail("no DIB");
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    RECT sheet = {0, 0, width, height};
    if (rulers) {
        // The window's drawing starts after its rulers, counted in inches.
        WinLayRulers = 1834;
        Units = UNITS_INCHES;
        SIZE space = PreviewRulerSize(1);
        sheet.left = space.cx, sheet.top = space.cy;
        printf("rulers %d %d\narea %d %d\n", (int)space.cx, (int)space.cy, CurrImageArea[0], CurrImageArea[1]);
    }
    DrawLayout(dc, &sheet, false, false, false, nullptr);
    GdiFlush();
    if (!WriteBmp(args[0].c_str(), bits, width, height)) return Fail("cannot write the picture");
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);

    const int32_t* v = gCurrentLayout->sheetView;
    printf("sheet %d %d %d %d\n", v[0], v[1], v[2], v[3]);
    for (int n = 0; n < gCurrentLayout->itemCount; n++) {
        const LayoutItem* item = LayoutItemAt(n);
        bool cell = (item->gridFlags & GRID_PLACEHOLDER) != 0;
        if ((item->flags & ITEM_REMOVED) && !cell) continue;
        if (cell && IsGridCellOccupied(item->gridCell)) continue;
        bool scaled = (item->scaleXSet && item->scaleXSet != 10000) || (item->scaleYSet && item->scaleYSet != 10000);
        const char* colour = cell ? "green" : scaled ? "red" : n == gCurrentLayoutItem ? "blue" : "black";
        const char* pen = cell ? "green" : n == gCurrentLayoutItem ? "blue" : "black";
        const char* frame = cell || (item->flags & ITEM_CROPPED) ? "dashed" : "solid";
        const int32_t* r = item->windowRect;
        printf("window %d %s %s %s %s %d %d %d %d\n", n, cell ? "cell" : "image", colour, pen, frame, r[0], r[1], r[2],
               r[3]);
        const DisplayCacheRecord* record = (const DisplayCacheRecord*)item->displayRecord;
        if (record->bitmap) {
            BITMAP b{};
            GetObjectA(record->bitmap, sizeof b, &b);
            RECT inside{r[0] + 1, r[1] + 1, r[2] - 1, r[3] - 1};
            RECT drawn;
            ComputePreviewRect(&drawn, b.bmWidth, b.bmHeight, inside.right - inside.left, inside.bottom - inside.top, 0, 1,
                               PreviewFrame{}, RECT{0, 0, 0, 0});
            printf("thumb %d %ld %ld %ld %ld %ld %ld\n", n, inside.left, inside.top, drawn.left, drawn.top, b.bmWidth,
                   b.bmHeight);
        }
    }
    fflush(stdout);

    if (until) {
        if (!RegisterWindowClasses(gResourceInstance)) return Fail("the window classes were not registered");
        if (gScreenDpiStep <= 0) MeasureScreenResolution(nullptr); // as the program's start does
        // The saved place gives the window a client of the DIB's size.
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, FALSE,
                           WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
        LayoutSize[0] = 10, LayoutSize[1] = 10;
        LayoutSize[2] = frame.right - frame.left, LayoutSize[3] = frame.bottom - frame.top;
        gLayoutWindow = nullptr;
        if (!CreateDisplayWindow(0)) return Fail("the layout window was not created");
        HWND window = gLayoutWindow;
        // The drawing alone is compared: the rebar's controls are not.
        if (HWND rebar = PreviewRebar(window)) ShowWindow(rebar, SW_HIDE);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateWindow(window);
        if (zoomSteps > 0) {
            for (int k = 0; k < zoomSteps; k++) {
                SendMessageA(window, WM_COMMAND, CMD_PREVIEW_ZOOM_UP, 0);
                fprintf(stderr, "layoutcheck: zoom up to %d (flags %x)\n", gLayoutView.zoom, gLayoutView.flags);
            }
            UpdateWindow(window);
            SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, 0);
            SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
            UpdateWindow(window);
            printf("zoom %d offset %d %d scrollbars %d\n", gLayoutView.zoom, gLayoutView.offsetX, gLayoutView.offsetY,
                   (gLayoutView.flags & VIEW_SCROLL_BARS) ? 1 : 0);
        }
        // By class and title: other programs of the same wine server (a
        // running program's splash) have windows of this class too.
        char title[200];
        GetWindowTextA(window, title, sizeof title);
        HWND found = FindWindowA("QMARCH:DISPLAY", title);
        if (found != window) return Fail("the layout window is not found by its class");
        DWORD start = GetTickCount();
        bool named = false;
        while (GetTickCount() - start < 60000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (!named && GetTickCount() - start > 500) {
                RECT client;
                GetClientRect(found, &client);
                POINT origin{0, 0};
                ClientToScreen(found, &origin);
                printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
                fflush(stdout);
                named = true;
            }
            if (GetFileAttributesA(Win32Path(until).c_str()) != INVALID_FILE_ATTRIBUTES) break;
            Sleep(20);
        }
        DestroyWindow(window);
        gLayoutWindow = nullptr;
    }
    DestroyWindow(standIn);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "draw") == 0) return DrawCommand(argc, argv);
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
    OutputType = OUTPUT_PRINTER;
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
    OutputType = OUTPUT_TIFF;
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
