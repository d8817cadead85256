// The interpreter host. The kit's text output is gathered into lines, shown in
// the messages window and checked: an error line stops the job, and a font
// substitution stops it when FontCancel is on. Kit messages stop the job; a
// message box only appears while the spooler does not run unattended. The
// device values answer the fileband device's questions about the page.
// Each RIP pass starts its own kit instance with a private scratch folder and
// ends it with its job.
#include "pipeline/InterpreterHost.h"
#include "pipeline/FilebandDevice.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/PdfScanner.h"
#include "pipeline/Progress.h"
#include "pipeline/PsHeader.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "resources/plovadlg.h"
#include <cstdio>
#include <cstring>

int32_t gInterpreterStarted = 0;
char gInterpOutputLine[256];
int32_t gStopAfterPage = 0;
int32_t gProgressTicksOn = 0, gPollCount = 0, gPollSteps = 0;
int32_t gDeviceResolution[2];
int32_t gDevicePageSize[2];
int32_t gInterpResolution[2];
uint8_t gDeviceColorType = 0;
int32_t gBandsInline = 0;
int32_t gDeviceLastBand = 0;
int32_t gDeviceExtraValue = 0;
int32_t gDeviceOverprintMode = 0;
int32_t gPageColorManaged = 0;
int32_t gCorrectionsInHooks = 0;
int32_t gPassColorLayout = INTERP_LAYOUT_CMYK;
char gPassJobFile[256];
char gPassScratchFolder[256];
void* gInterpJobContext = nullptr;

enum { INTERRUPT_CODE = 58 };

static size_t gOutputLineLength; // characters gathered in gInterpOutputLine

// ---- text output ----

static bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; prefix++, text++)
        if (!*text || CharLowerA((LPSTR)(uintptr_t)(unsigned char)*text) != CharLowerA((LPSTR)(uintptr_t)(unsigned char)*prefix))
            return false;
    return true;
}

// The kit's notes when a font is missing and another is used instead.
static const char* const kFontSubstitutionNotes[] = {
    "using Helvetica",
    "using Courier",
    "substituting", // "Font X not found, substituting Courier"
};

static bool IsFontSubstitution(const char* line) {
    for (const char* note : kFontSubstitutionNotes)
        if (strstr(line, note)) return true;
    return false;
}

// One complete line: shown and checked, unless the job is past its last page.
static void CompleteOutputLine(void) {
    gInterpOutputLine[gOutputLineLength] = 0;
    if (!gStopAfterPage && gOutputLineLength > 0) {
        char shown[256];
        strcpy(shown, gInterpOutputLine);
        size_t n = strlen(shown);
        while (n > 0 && (shown[n - 1] == '\n' || shown[n - 1] == '\r')) shown[--n] = 0;
        if (n > 0) ShowMessageLine(0, shown);
        if (StartsWithNoCase(gInterpOutputLine, "%%[ error")) gStopRequested = 1;
        if (!gStopRequested && FontCancel && IsFontSubstitution(gInterpOutputLine)) {
            ReportJobError(IDS_INTERP_FONT_CANCEL, IDS_CAPTION_CANCELLING_JOB, 0, 0);
            gStopRequested = 1;
        }
    }
    gOutputLineLength = 0;
    gInterpOutputLine[0] = 0;
}

// Output comes in pieces of any size. Every line end completes a line; a line
// that fills the buffer is completed as it stands and the rest follows as a
// line of its own, so nothing is written past the buffer.
void HostWriteOutput(const char* buffer, int length) {
    if (!buffer) {
        gStopAfterPage = 0;
        gOutputLineLength = 0;
        gInterpOutputLine[0] = 0;
        return;
    }
    if (length == 1 && buffer[0] == 4) {
        gOutputLineLength = 0;
        gInterpOutputLine[0] = 0;
        return;
    }
    for (int i = 0; i < length; i++) {
        char c = buffer[i];
        if (c == 0) c = ' ';
        gInterpOutputLine[gOutputLineLength++] = c;
        if (c == '\n' || c == '\r' || gOutputLineLength >= sizeof gInterpOutputLine - 1) CompleteOutputLine();
    }
    gInterpOutputLine[gOutputLineLength] = 0;
}

int HostShowMessage(const char* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    size_t n = (size_t)length < sizeof gInterpOutputLine - 1 ? (size_t)length : sizeof gInterpOutputLine - 1;
    memcpy(gInterpOutputLine, buffer, n);
    gInterpOutputLine[n] = 0;
    if (!gInterpOutputLine[0]) return 0;
    ShowMessageLine(0, gInterpOutputLine);
    int button = IDOK;
    // Unattended spooling never waits on a modal box on the RIP thread.
    if (!gSpoolerThreadRunning)
        button = ShowMessageBox(gResourceInstance, gMainWindow, IDS_INTERP_MESSAGE, 0, gInterpOutputLine, MB_OK);
    gInterpOutputLine[0] = 0;
    gOutputLineLength = 0;
    gStopRequested = 1;
    return button;
}

int HostShowMessageText(const char* text) { return text ? HostShowMessage(text, (int)strlen(text)) : 0; }

// A confirmed "Abort Process?" becomes a stop here too, so that it reaches a
// job that never comes back between fed chunks or bands.
static void SendInterruptOnStop(void) {
    if (gAbortRequested) {
        gStopRequested = 1;
        gAbortRequested = 0;
    }
    if (gStopRequested && !gInterruptSent) {
        InterpRequestInterrupt(INTERRUPT_CODE);
        gStopRequested = 1;
        gInterruptSent = 1;
    }
}

void HostPollInterrupt(void) {
    SendInterruptOnStop();
    if (gProgressTicksOn && gProgressBar && gPollSteps < 100) {
        if (++gPollCount >= 400) {
            gPollSteps++;
            RequestProgressPercent(gProgressBar, (uint32_t)gPollSteps, 100);
            gPollCount = 0;
        }
    }
}

void HostPollDuringRender(void) { SendInterruptOnStop(); }

const char* HostGetInitFileName(void) { return "init.ps"; }

void HostSendInterrupt(void) { InterpRequestInterrupt(INTERRUPT_CODE); }

// ---- device values ----

static int32_t BandMemoryBytes(void) {
    int64_t bytes = ((int64_t)TotalMemory - (int64_t)VMMemory) << 20;
    if (bytes > 0x7fffffff) bytes = 0x7fffffff;
    return (int32_t)bytes;
}

// The job's scale, kept by the layout; absent until the layout lands (a weak
// reference reads as null).
extern int32_t gJobScaleX __attribute__((weak));
extern int32_t gJobScaleY __attribute__((weak));
int32_t ApplyScalePercent(int32_t value, int32_t scale) __attribute__((weak));

enum { DISPLAY_RESOLUTION_LOW = 1828, DISPLAY_RESOLUTION_MEDIUM = 1829 };

// value x scale / 10000 (scale in 1/100 %), a fraction above one half rounded up.
static int32_t ScaleResolution(int32_t value, int32_t scale) {
    if (ApplyScalePercent) return ApplyScalePercent(value, scale);
    int64_t product = (int64_t)value * scale;
    int64_t result = product / 10000, rest = product % 10000;
    if (rest > 5000) result++;
    return (int32_t)result;
}

// Resolution for the interpreter: the display's for display runs, else the
// page's own (which the job set-up fixed from the run's output resolution)
// with the job's scale applied. A result outside 1..32767 dpi keeps the
// page's resolution.
static void ComputeInterpResolution(void) {
    if (gDisplayMode) {
        int32_t r = WinDispRes == DISPLAY_RESOLUTION_LOW ? 50 : WinDispRes == DISPLAY_RESOLUTION_MEDIUM ? 100 : 150;
        gInterpResolution[0] = gInterpResolution[1] = r;
        return;
    }
    int32_t x = gDeviceResolution[0] ? gDeviceResolution[0] : (int32_t)gOutputResolution[0];
    int32_t y = gDeviceResolution[1] ? gDeviceResolution[1] : (int32_t)gOutputResolution[1];
    int32_t scaleX = &gJobScaleX ? gJobScaleX : 0, scaleY = &gJobScaleY ? gJobScaleY : 0;
    int32_t scaledX = scaleX > 0 ? ScaleResolution(x, scaleX) : x;
    int32_t scaledY = scaleY > 0 ? ScaleResolution(y, scaleY) : y;
    if (scaledX >= 1 && scaledX <= 32767 && scaledY >= 1 && scaledY <= 32767) {
        x = scaledX;
        y = scaledY;
    }
    gInterpResolution[0] = x;
    gInterpResolution[1] = y;
}

int HostGetDeviceValue(int query) {
    switch (query) {
    case 0:
    case 1: ComputeInterpResolution(); return gInterpResolution[query];
    case 2: return BandMemoryBytes();
    case 3: return gHostScreening == 0 ? 1 : 0;
    case 4: return 100;
    case 6: return 0;       // box filter
    case 9: gPageColorManaged = 0; return 0;
    case 10: return gStopRequested;
    case 11: return gDisplayMode;
    case 12: gCorrectionsInHooks = 0; return 0;
    case 13: return gDeviceExtraValue;
    case 5: case 7: case 8: case 14: case 24: case 25: case 34: case 35: case 36: case 37: case 38: return 0;
    default:
        if (query >= 26 && query <= 33) return 0; // paper tint
        return -1;
    }
}

void HostSetDeviceValue(int query, const int32_t* values) {
    switch (query) {
    case 0: gDeviceOverprintMode = values[0]; break;
    case 1: gDevicePageSize[0] = values[0]; gDevicePageSize[1] = values[1]; break;
    case 2: gDeviceResolution[0] = values[0]; gDeviceResolution[1] = values[1]; break;
    case 4: gDeviceColorType = (uint8_t)(values[0] & 0xff); if (gDeviceColorType > 11) gDeviceColorType = 8; break;
    case 5: gBandsInline = values[0]; break;
    case 6: gDeviceLastBand = values[0]; break;
    case 7: gDeviceExtraValue = values[0]; break;
    default: break;
    }
}

void HostGetFolders(int kind, char* buffer) {
    if (kind == 0) lstrcpynA(buffer, TempFile, 256);
}

// ---- starting the kit ----

static int HostCreateDeviceRequest(const char* options) { return HostCreateFilebandDevice(options) != nullptr; }

static const InterpHostProcs kHostProcs = {HostWriteOutput, HostCreateDeviceRequest, HostPollInterrupt};

// Makes the pass's scratch folder under the temporary folder.
static int CreateScratchFolder(void) {
    char base[MAX_PATH];
    if (TemporaryDirectory[0]) lstrcpynA(base, TemporaryDirectory, sizeof base - 40);
    else GetTempPathA(sizeof base - 40, base);
    size_t n = strlen(base);
    if (n && base[n - 1] != '\\' && base[n - 1] != '/') strcat(base, "\\");
    static unsigned gScratchSerial;
    for (int attempt = 0; attempt < 100; attempt++) {
        snprintf(gPassScratchFolder, sizeof gPassScratchFolder, "%sqmpass%lu_%u", base, (unsigned long)GetCurrentProcessId(),
                 ++gScratchSerial);
        if (CreateDirectoryA(gPassScratchFolder, nullptr)) return 1;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    gPassScratchFolder[0] = 0;
    return 0;
}

static void RemoveScratchFolder(void) {
    if (!gPassScratchFolder[0]) return;
    char pattern[300];
    snprintf(pattern, sizeof pattern, "%s\\*", gPassScratchFolder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            char file[600];
            snprintf(file, sizeof file, "%s\\%s", gPassScratchFolder, found.cFileName);
            DeleteFileA(file);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(gPassScratchFolder);
    gPassScratchFolder[0] = 0;
}

int HostStartInterpreter(void) {
    // The interpreter's temporary file must exist or be creatable.
    HANDLE temp = TempFile[0] ? CreateFileA(TempFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_ALWAYS, 0, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (temp == INVALID_HANDLE_VALUE) {
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_INTERP_TEMP_FILE, IDS_CAPTION_POSTSCRIPT_ERROR, TempFile,
                       MB_OK | MB_ICONWARNING);
        return 0;
    }
    CloseHandle(temp);
    for (char* c = TempFile; *c; c++)
        if (*c == '\\') *c = '/';
    if (!CreateScratchFolder()) {
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_INTERP_TEMP_FILE, IDS_CAPTION_POSTSCRIPT_ERROR,
                       TemporaryDirectory, MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (InterpInitMemory() < 0) return 0;
    InterpStartConfig config = {};
    config.colorLayout = gPassColorLayout;
    config.scratchFolder = gPassScratchFolder;
    config.jobFile = gPassJobFile[0] ? gPassJobFile : nullptr;
    if (InterpStart(&kHostProcs, &config) < 0) {
        RemoveScratchFolder();
        return 0;
    }
    return gStopRequested == 0;
}

int HostRenderSeparationFiles(const char* path, const char* fileBase, const char* jobText, int lastPage, float xDpi,
                              float yDpi, int knockOut, InterpSeparation* colours, int capacity, int* count) {
    *count = 0;
    gInterruptSent = 0;
    gOutputLineLength = 0;
    gInterpOutputLine[0] = 0;
    if (!CreateScratchFolder()) {
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_INTERP_TEMP_FILE, IDS_CAPTION_POSTSCRIPT_ERROR,
                       TemporaryDirectory, MB_OK | MB_ICONWARNING);
        return 0;
    }
    InterpSeparationFilesRun run = {};
    run.scratchFolder = gPassScratchFolder;
    run.jobFile = path;
    run.fileBase = fileBase;
    run.jobText = jobText;
    run.xDpi = xDpi;
    run.yDpi = yDpi;
    run.lastPage = lastPage;
    run.knockOut = knockOut;
    // the kit works for the pass (as a started interpreter does) while the files are rendered
    gInterpreterStarted = 1;
    int result = InterpRenderSeparationFiles(&kHostProcs, &run, colours, capacity, count);
    gInterpreterStarted = 0;
    if (result == INTERP_SEPARATION_FILES_OK && !gStopRequested) return 1;
    RemoveScratchFolder();
    if (result == INTERP_SEPARATION_FILES_FAILED && !gStopRequested)
        ReportJobError(IDS_INTERP_SEPARATION_FAILED, IDS_CAPTION_ERROR, 0, 0);
    return 0;
}

void HostRemoveSeparationFiles(void) { RemoveScratchFolder(); }

int HostInitInterpreter(void) {
    gStopAfterPage = 0;
    // A new instance has had no interrupt yet: one left from a stopped pass
    // would keep a stop request from reaching a job stopped before its first
    // page.
    gInterruptSent = 0;
    gOutputLineLength = 0;
    gInterpOutputLine[0] = 0;
    gInterpJobContext = nullptr;
    gInterpreterStarted = HostStartInterpreter();
    if (!gInterpreterStarted) return 0;
    gDeviceExtraValue = 0;
    char text[256];
    if (LoadStringA(gResourceInstance, IDS_INTERP_REVISION, text, sizeof text) > 0) ShowMessageLine(0, text);
    return 1;
}

void* HostFeed(const char* text, uint32_t length) {
    if (!gInterpreterStarted) return nullptr;
    gInterpJobContext = InterpFeedJobData(text, length);
    return gInterpJobContext;
}

int HostEndInterpreter(void* context) {
    if (!gInterpreterStarted) return 0;
    int code = InterpEndJob(context);
    // a partial line is shown too
    if (gOutputLineLength) CompleteOutputLine();
    gInterpreterStarted = 0;
    gInterpJobContext = nullptr;
    RemoveScratchFolder();
    return code == 0;
}

// ---- PDF ----

// PDF files the structure scanner cannot read (cross-reference streams,
// object streams, damaged tables) are opened by the interpreter: the page
// count, and the first page's media box cut by its crop box and turned by
// its rotation, as the scanner gives them.
int HostScanPdfFile(ByteSource*, const char* path, uint32_t* pageCount, double box[4]) {
    InterpPdfInfo info;
    if (!InterpScanPdf(path, &info) || info.pageCount < 1) return 0;
    double x0 = info.mediaBox[0] < info.mediaBox[2] ? info.mediaBox[0] : info.mediaBox[2];
    double x1 = info.mediaBox[0] < info.mediaBox[2] ? info.mediaBox[2] : info.mediaBox[0];
    double y0 = info.mediaBox[1] < info.mediaBox[3] ? info.mediaBox[1] : info.mediaBox[3];
    double y1 = info.mediaBox[1] < info.mediaBox[3] ? info.mediaBox[3] : info.mediaBox[1];
    if (info.hasCropBox) {
        const double* c = info.cropBox;
        double cx0 = c[0] < c[2] ? c[0] : c[2], cx1 = c[0] < c[2] ? c[2] : c[0];
        double cy0 = c[1] < c[3] ? c[1] : c[3], cy1 = c[1] < c[3] ? c[3] : c[1];
        // the page shows what both boxes hold; a crop box outside the media is ignored
        double ix0 = cx0 > x0 ? cx0 : x0, ix1 = cx1 < x1 ? cx1 : x1;
        double iy0 = cy0 > y0 ? cy0 : y0, iy1 = cy1 < y1 ? cy1 : y1;
        if (ix1 > ix0 && iy1 > iy0) x0 = ix0, x1 = ix1, y0 = iy0, y1 = iy1;
    }
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0) || x1 - x0 > 1e7 || y1 - y0 > 1e7) return 0;
    // The interpreter turns a page by any multiple of 90 degrees, negative ones too.
    int turn = info.rotate % 360 / 90 * 90 == info.rotate % 360 ? ((info.rotate % 360) + 360) % 360 : 0;
    const double turned[4][4] = {
        {x0, y0, x1, y1},     // 0
        {y0, -x1, y1, -x0},   // 90
        {-x1, -y1, -x0, -y0}, // 180
        {-y1, x0, -y0, x1},   // 270
    };
    for (int i = 0; i < 4; i++) box[i] = turned[turn / 90][i];
    *pageCount = (uint32_t)info.pageCount;
    return 1;
}

// The identification's PDF reader asks the interpreter through this hook.
__attribute__((used)) static const int gPdfScanInstalled = (gPdfInterpreterScan = HostScanPdfFile, 1);

// ---- PostScript ----

// A PostScript job that tells nothing of its pages is run once to count
// them; one still running after this long, or when a stop is requested,
// counts as one page.
enum { PAGE_COUNT_TIME_MS = 20000 };

static int CountStopWanted(void) { return gStopRequested != 0; }
static int HostCountPostScriptPages(const char* path) {
    return InterpCountPages(path, PAGE_COUNT_TIME_MS, CountStopWanted);
}
__attribute__((used)) static const int gPageCountInstalled = (gPostScriptPageCounter = HostCountPostScriptPages, 1);

bool HostOpenPdfFile(const char* path) {
    if (!gInterpreterStarted && !HostInitInterpreter()) {
        ReportJobError(IDS_INTERP_INIT_ERROR, IDS_CAPTION_ERROR, 1, 0);
        return false;
    }
    // The path goes in as an escaped string literal: a name with ")" or "\"
    // names a file and runs nothing.
    char literal[1100];
    if (!InterpFilePathLiteral(path, literal, sizeof literal)) return false;
    char text[1200];
    int n = snprintf(text, sizeof text, "(%s) PDFfile\r\n", literal);
    if (n <= 0 || n >= (int)sizeof text) return false;
    if (!HostFeed(text, (uint32_t)n)) return false;
    return InterpOperandTopIsFile() != 0;
}

bool HostRunPdfPage(const char* path, int page) {
    if (!HostOpenPdfFile(path)) return false;
    gPollCount = 0;
    gPollSteps = 0;
    gProgressTicksOn = 1;
    if (page < 1) page = 1;
    char text[32];
    int n = snprintf(text, sizeof text, "%d PDFpage\n", page);
    HostFeed(text, (uint32_t)n);
    // The page failed when the kit reported an error or the job was stopped.
    return !InterpJobFailed() && !gStopRequested;
}
