// Worker threads and hand-offs: the job thread runs the passes of one print or
// display run, each pass runs on its own RIP thread, and the RIP thread hands
// each rendered band to one band thread at a time. Events are unnamed and
// auto-reset; a failure to make an event or a thread ends the job with a
// message and wakes whoever waits for it. Thread handles are closed as soon as
// the thread runs: nothing waits for a thread by its handle.
#include "pipeline/WorkerThreads.h"
#include "pipeline/BandRender.h"
#include "pipeline/DcsPlatePass.h"
#include "pipeline/HostServices.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/RipPass.h"
#include "pipeline/SeparationFiles.h"
#include "colour/BandExternals.h"
#include "colour/ColourEvaluation.h"
#include "colour/InkCorrection.h"
#include "colour/JobColourTables.h"
#include "colour/LinearisationFiles.h"
#include "colour/Screening.h"
#include "layout/Layout.h"
#include "layout/LayoutJob.h"
#include "layout/RenderedPages.h"
#include "output/Output.h"
#include "shell/MediaLimits.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cstdio>
#include <cstring>

std::atomic<int16_t> gStopRequested{0};
std::atomic<int16_t> gAbortRequested{0};
std::atomic<int32_t> gInterruptSent{0};
std::atomic<int32_t> gJobThreadRunning{0};
int32_t gSpoolerThreadRunning = 0;
std::atomic<int32_t> gRipPassFailed{0};
int32_t gDisplayMode = 0;
int32_t gConvertRun = 0;
int32_t gConvertRequest = 0;
HWND gProgressBar = 0;
int32_t gTiffPrinterJob = 0;

HANDLE gPrintRequestDoneEvent = 0;
HANDLE gRipPassDoneEvent = 0;
HANDLE gBandDoneEvent = 0;
DWORD gJobThreadId = 0, gRipThreadId = 0, gBandThreadId = 0, gSpoolerThreadId = 0;

BandThreadBlock gBandThreadBlock;
BandRenderer gBandRenderer = RenderBand;

int32_t gRipThreadWaiting = 0;
int32_t gBandEndedEarly = 0;
uint32_t gBandEndTick = 0;

uint32_t gOutputResolution[2] = {300, 300};
int32_t gMaxPrintWidthPx = 0;
int16_t gOutputTypeAfterJob = 0;
int32_t gHostScreening = 0;
int32_t gHostScreeningNormal = 0;
int16_t gJobInkGroupIndex = 0;
TiffPrinterSaved gTiffPrinterSaved;

// Owned by the colour stage's ink sets and the print command; absent until
// those land (a weak reference reads as null).
#include "colour/InkChannels.h" // gActiveInkSets
extern int32_t gContonePrinter __attribute__((weak));   // the printer takes continuous-tone data

std::atomic<int32_t> gWorkerThreadsAlive{0};
std::atomic<int32_t> gOpenEventCount{0};

SettingsExchange gDeferredExchanges[DEFERRED_EXCHANGE_COUNT];

char gJobFilePath[256];
char gJobFileTitle[256];
char gOutputFilePath[256];
char gOutputFileName[256];

static DWORD gRipDelayTick; // tick count when the RIP thread began to wait for a band

// ---- events and threads ----

int32_t gWorkerFaultInjection = 0;

static int WakePageBandThread(void);
static void EndPageBandThread(void);

static HANDLE CreateRunEvent(void) {
    HANDLE event = (gWorkerFaultInjection & WORKER_FAIL_EVENTS) ? 0 : CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event) gOpenEventCount++;
    return event;
}

static void CloseRunEvent(HANDLE* event) {
    if (*event) {
        CloseHandle(*event);
        gOpenEventCount--;
    }
    *event = 0;
}

// Starts a worker thread and closes its handle at once. The thread function
// lowers gWorkerThreadsAlive as its last step.
static int StartWorker(LPTHREAD_START_ROUTINE function, LPVOID parameter, DWORD* id) {
    gWorkerThreadsAlive++;
    DWORD threadId = 0;
    HANDLE thread = (gWorkerFaultInjection & WORKER_FAIL_THREADS) ? 0
                                                                  : CreateThread(nullptr, 0, function, parameter, 0, &threadId);
    if (!thread) {
        gWorkerThreadsAlive--;
        return 0;
    }
    if (id) *id = threadId;
    CloseHandle(thread);
    return 1;
}

// A worker could not make an event or a thread: one messages-window line,
// and the job stops.
static void ReportWorkerFailure(UINT textId) {
    char text[256];
    if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) text[0] = 0;
    char number[32];
    snprintf(number, sizeof number, " (%lu)", (unsigned long)GetLastError());
    strncat(text, number, sizeof text - strlen(text) - 1);
    ShowMessageLine(MSGLINE_EMPHASISED_LINE, text);
    gStopRequested = 1;
}

static void SendDiagnosticLine(UINT textId, const char* format, long value, const char* extra) {
    char label[128], line[256];
    if (LoadStringA(gResourceInstance, textId, label, sizeof label) <= 0) label[0] = 0;
    if (format) snprintf(line, sizeof line, format, label, value, extra ? extra : "");
    else snprintf(line, sizeof line, "%s", label);
    ShowMessageLine(0, line);
}

// ---- the job thread ----

enum {
    SAVE_ONLY = 335,
    INK_SET_HEXACHROME = 823,
};

static int IsContonePrinter(void) { return &gContonePrinter && gContonePrinter; }

static int32_t gJobInkGroupKept[4]; // the run's ink groups, for its copies
static int16_t gJobInkGroupIndexKept;

void PrepareJobRun(void) {
    // The ink sets chosen for each group become the job's.
    gActiveInkSets[0] = SpotColorSet;
    gActiveInkSets[1] = SpotColor7Set;
    gActiveInkSets[2] = SpotColor8Set;
    // The printer's ink-set group, as the output mode allows it.
    QueryInkSetGroup(&gJobInkGroup[0], &gJobInkGroup[1], &gJobInkGroup[2], &gJobInkGroup[3], 1);
    // Raster files carry extra inks only through a multi-ink profile; a CT
    // file with extra inks is written as TIFF.
    if ((gJobInkGroup[0] && OutputType == OUTPUT_TIFF) || OutputType == OUTPUT_CT) {
        int channels = GetSpotProfileChannelCount(gJobInkGroup[0], gJobInkGroup[1], gJobInkGroup[2], gJobInkGroup[3]);
        gJobInkGroup[0] = channels != 0;
        if (channels && OutputType == OUTPUT_CT) {
            if (!gOutputTypeAfterJob) gOutputTypeAfterJob = OUTPUT_CT;
            OutputType = OUTPUT_TIFF;
        }
        if (gJobInkGroup[0] && gJobInkGroup[2]) gActiveInkSets[0] = INK_SET_HEXACHROME;
        gJobInkGroup[1] = gJobInkGroup[2] = 0;
    }

    // Printers that take TIFF files: the run converts.
    gTiffPrinterJob = 0;
    memset(&gTiffPrinterSaved, 0, sizeof gTiffPrinterSaved);
    if ((Printer == PRINTER_VLN || Printer == PRINTER_CMYKTIFF) && !gDisplayMode && !gConvertRun &&
        !IsContonePrinter()) {
        gConvertRun = gTiffPrinterJob = 1;
        gTiffPrinterSaved.outputType = OutputType;
        gTiffPrinterSaved.saveAndPrint = SaveAndPrint;
        gTiffPrinterSaved.flags = LayoutDirect ? 2u : 0u;
        OutputType = OUTPUT_TIFF;
        SaveAndPrint = SAVE_ONLY;
        LayoutDirect = 0;
    }

    gHostScreening = (Finish == FINISH_NORMAL || Finish == FINISH_DRAFT || Finish == FINISH_SMOOTH) && !gDisplayMode &&
                     (!gConvertRun || gTiffPrinterJob) && !IsContonePrinter();
    gHostScreeningNormal = gHostScreening && Finish == FINISH_NORMAL;
    gJobInkGroupIndex = (int16_t)(gJobInkGroup[1] ? 1 : gJobInkGroup[2] ? 2 : 0);
    memcpy(gJobInkGroupKept, gJobInkGroup, sizeof gJobInkGroupKept);
    gJobInkGroupIndexKept = gJobInkGroupIndex;

    // Total ink limit in percent (50..400) as 1/256 of one channel.
    gJobInkLimit = DeriveInkLimitLevel(InkLimit[1]);

    // The colour-adjustment block holds the InkDensity setting; until the
    // settings store binds the block's field, the run takes the setting's values.
    memcpy(gColorAdjustmentBlock.InkDensity, InkDensity, sizeof gColorAdjustmentBlock.InkDensity);
    BuildBlackGenerationTables();
    gLinStatusFlags &= ~3;
    BuildJobColorTables();
    if (LinCancelOnError && Linearize && (gLinStatusFlags & 1)) {
        // A measurement file that failed to load stops the job.
        ShowLinearizationStatus();
        ShowMessageBox(gResourceInstance, gMainWindow, IDS_LINEARIZATION_CANCEL, IDS_CAPTION_CANCELLING_JOB, nullptr,
                       MB_ICONWARNING);
        gStopRequested = 1;
    }
    if (!gStopRequested && HueLock) MakeHueLockThresholds();

    gMaxPrintWidthPx = 0;
    if (!gStopRequested && !gDisplayMode && !gConvertRun && !IsContonePrinter() && !gTiffPrinterJob) {
        int width = GetPrinterMaxWidth(gMaxPrintWidth);
        if (width) gMaxPrintWidthPx = HundredthPointsToPixels(width, (int32_t)gOutputResolution[0]);
    }
    // Printers whose model fixes the resolution.
    if (Printer == PRINTER_MARLO && gMarloDpiX > 0 && gMarloDpiY > 0) {
        gOutputResolution[0] = (uint32_t)gMarloDpiX;
        gOutputResolution[1] = (uint32_t)gMarloDpiY;
    } else if (Printer == PRINTER_VLN && VLNReso[0] > 0 && VLNReso[1] > 0) {
        gOutputResolution[0] = (uint32_t)VLNReso[0];
        gOutputResolution[1] = (uint32_t)VLNReso[1];
    } else if (Printer == PRINTER_ROLAND && gRolandDpiX > 0 && gRolandDpiY > 0) {
        gOutputResolution[0] = (uint32_t)gRolandDpiX;
        gOutputResolution[1] = (uint32_t)gRolandDpiY;
    } else if (Printer == PRINTER_MIMAKI && gMimakiDpiX > 0 && gMimakiDpiY > 0) {
        gOutputResolution[0] = (uint32_t)gMimakiDpiX;
        gOutputResolution[1] = (uint32_t)gMimakiDpiY;
    } else if (Printer == PRINTER_QUOREL && gQuorelDpiX > 0 && gQuorelDpiY > 0) {
        gOutputResolution[0] = (uint32_t)gQuorelDpiX;
        gOutputResolution[1] = (uint32_t)gQuorelDpiY;
    }
    if (!gStopRequested) SetLayoutMediaResolution(gOutputResolution[0], gOutputResolution[1], 0);
}

void RestoreRunSettings(void) {
    // The screening and fast-separation switches are the run's own: band
    // work after the run (a display, the next job's first band) must not
    // take them over.
    gHostScreening = gHostScreeningNormal = 0;
    gFastSeparationsOn = gFastSeparationsInhibited = 0;
    if (!gTiffPrinterJob) return;
    OutputType = gTiffPrinterSaved.outputType;
    SaveAndPrint = gTiffPrinterSaved.saveAndPrint;
    LayoutDirect = (gTiffPrinterSaved.flags & 2u) ? 1 : 0;
    gTiffPrinterJob = 0;
    gConvertRun = 0;
}

HANDLE StartJobThread(LPVOID parameter) {
    SetJobMenuState(0);
    if (!StartWorker(JobThread, parameter, &gJobThreadId)) {
        ReportWorkerFailure(IDS_INTERP_THREAD_FAILED);
        SetJobMenuState(1);
        SignalPrintRequestDone();
        gStopRequested = 0;
        return 0;
    }
    return (HANDLE)1;
}

// Ends a run: the main window learns the result, waiting spoolers wake up,
// the menus come back and the settings edited during the run apply.
static void EndJobRun(int result) {
    DWORD_PTR answer = 0;
    if (gMainWindow)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_JOB_FINISHED, (LPARAM)result, SMTO_BLOCK, 120000, &answer);
    if (gOutputTypeAfterJob) {
        OutputType = gOutputTypeAfterJob;
        gOutputTypeAfterJob = 0;
    }
    gStopRequested = 0;
    RestoreRunSettings();
    CloseRunEvent(&gRipPassDoneEvent);
    SignalPrintRequestDone();
    SetJobMenuState(1);
    gJobThreadRunning = 0;
    if (!gSpoolerThreadRunning) ApplyDeferredSettings(0);
}

// Whether the run prints (rather than only converts or displays), so that
// the job's further layouts follow the one just output.
static bool RunPrintsFurtherLayouts() {
    if (gStopRequested || gDisplayMode || gLayoutRunState == 1) return false;
    if (gConvertRun && !gTiffPrinterJob) return false;
    return OutputType == OUTPUT_PRINTER || SaveAndPrint != SAVE_ONLY || gTiffPrinterJob ||
           ((gJobRecord.kind & JOB_LAYOUT_PAGE) && LayoutDirect);
}

uint16_t gCopiesToPrint = 0;

// The copies after the first, each from its own pass, while the run prints
// and is not stopped; a failed or converting run prints no further copies.
// The processing bar counts them from gCopiesTotal and gCopiesToPrint.
// Each copy starts from the run's ink groups and first ink set, which a
// pass may change, and is screened from the first row of the screens like
// the first copy (the rows of a pass move the ordered dither and threshold
// counters on). A pass turns its title to capitals; each copy gets back the
// title the first copy's processing bar showed. Returns 0 when a copy's pass
// failed.
static int PrintFurtherCopies(int result, bool prints, const char* title) {
    if (!result || gConvertRun) gCopiesTotal = gCopiesToPrint = 0;
    if (!prints || gCopiesToPrint == 0) return result;
    for (--gCopiesToPrint; gCopiesToPrint > 0; --gCopiesToPrint) {
        if (gStopRequested) {
            gCopiesToPrint = 0;
            break;
        }
        if (!(gJobRecord.kind & JOB_PRINTER_READY) && gJobPageInfo.pageCount > 1) gJobPageInfo.currentPage = 0;
        memcpy(gJobInkGroup, gJobInkGroupKept, sizeof gJobInkGroupKept);
        gJobInkGroupIndex = gJobInkGroupIndexKept;
        gActiveInkSets[0] = SpotColorSet;
        ResetScreenRowCounters();
        lstrcpynA(gConvertRequest ? gOutputFileName : gJobFileTitle, title, sizeof gJobFileTitle);
        if (!RunRipPasses(gConvertRequest)) {
            gRipPassFailed = 1;
            gStopRequested = 1;
            gCopiesToPrint = 0;
            return 0;
        }
    }
    return result;
}

// What the run settles before the layout and the first pass: the ink group
// of the job, the total ink limit in 1/256 of one channel, the black
// generation and the job's colour tables.
DWORD WINAPI JobThread(LPVOID) {
    gColorBlindOffForRun = 0; // colour management starts every run as the settings say
    gRipPassDoneEvent = CreateRunEvent();
    if (!gRipPassDoneEvent) {
        // Ends like a failed run, so that nobody waits for it.
        ReportWorkerFailure(IDS_INTERP_EVENT_FAILED);
        gRipPassFailed = 1;
        gJobThreadRunning = 1;
        EndJobRun(0);
        gWorkerThreadsAlive--;
        return 0;
    }
    gOutputTypeAfterJob = 0;
    gJobThreadRunning = 1;
    PrepareJobRun();
    ResetSeparationJobState();
    BeginSeparationLayout();
    // A calibration job (the layout's one item) prints without corrections;
    // the runs after it are corrected again.
    gCalibrationMode = 0;
    int result = 1;
    // The layout prepares the run: its page is composed from its items, or
    // its one item prints from its file.
    bool layoutJob = LayoutJobPending();
    bool repeats = false;
    char title[sizeof gJobFileTitle] = ""; // the pass's title before the pass turns it to capitals
    for (;;) {
        if (!gStopRequested && layoutJob && !ProcessLayoutJob()) {
            gRipPassFailed = 1;
            result = 0;
            gStopRequested = 1;
        } else if (!gStopRequested) {
            lstrcpynA(title, gConvertRequest ? gOutputFileName : gJobFileTitle, sizeof title);
            gRipPassFailed = !RunRipPasses(gConvertRequest);
            if (gRipPassFailed) {
                result = 0;
                gStopRequested = 1;
            }
        } else {
            result = 0;
        }
        result = PrintFurtherCopies(result, RunPrintsFurtherLayouts(), title);
        if (layoutJob) FreeLayoutCompositionBuffer();
        // A print goes on with the job's further layouts, one after another.
        repeats = layoutJob && RunPrintsFurtherLayouts();
        if (!repeats || gStopRequested || LoadNextSavedLayout() <= 0) break;
    }
    if (layoutJob) FreeRenderedPageMap();
    if ((repeats || gStopRequested) && gSavedLayouts) {
        if (!gStopRequested) {
            gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
            ReportJobError(IDS_LAYOUTS_NOT_PRINTED, IDS_CAPTION_ERROR, 0, 0);
        }
        FreeSavedLayouts(nullptr);
    }
    if (EndSeparationLayout() && !PrintSeparationLayouts()) result = 0;
    gCalibrationMode = 0;
    EndJobRun(result);
    gWorkerThreadsAlive--;
    return 0;
}

BOOL RunRipPasses(int source) {
    gRipPassFailed = 0;
    do {
        if (!gRipPassDoneEvent) {
            gRipPassFailed = 1;
            break;
        }
        if (!StartWorker(RipThread, (LPVOID)(intptr_t)source, &gRipThreadId)) {
            ReportWorkerFailure(IDS_INTERP_THREAD_FAILED);
            gRipPassFailed = 1;
            break;
        }
        WaitForSingleObject(gRipPassDoneEvent, INFINITE);
    } while (!gStopRequested && (gJobRecord.kind & (JOB_PLATE_FILES | JOB_PRESEPARATED_PASS)));
    // Stopped before a plate job's pass: its plate files go with the job.
    if (gStopRequested) EndDcsPlateJob(0);
    return gRipPassFailed == 0;
}

DWORD WINAPI RipThread(LPVOID sourceParameter) {
    int source = (int)(intptr_t)sourceParameter;
    char* path = source ? gOutputFilePath : gJobFilePath;
    char* title = source ? gOutputFileName : gJobFileTitle;
    DWORD_PTR answer = 0;
    int hadProgressBar = gProgressBar != 0;
    if (!gProgressBar && gMainWindow)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_SHOW_PROGRESS_BAR, (LPARAM)title, SMTO_BLOCK, 2000, &answer);
    CharUpperA(path);
    CharUpperA(title);
    // A failed pass of a plate job leaves no plate pass to come (the passes
    // repeat while the job's kind names plate files).
    if (!RipJobFile(path, title)) {
        gRipPassFailed = 1;
        gJobRecord.kind &= ~JOB_PLATE_FILES;
    }
    EndPageBandThread(); // a pass that ended in the middle of a page
    if (gProgressBar && !(gJobRecord.kind & JOB_PRESEPARATED_PASS) && gMainWindow && !hadProgressBar)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_HIDE_PROGRESS_BAR, 0, SMTO_BLOCK, 2000, &answer);
    if (gDisplayMode && gMainWindow)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_SHOW_DISPLAY_PAGE, 0, SMTO_BLOCK, 5000, &answer);
    if (gRipPassDoneEvent) SetEvent(gRipPassDoneEvent);
    gWorkerThreadsAlive--;
    return 0;
}

// ---- band hand-off ----

int DispatchBandToThread(BandBuffer* band) {
    char delay[64] = "";
    if (ThreadMessages) {
        if (gBandEndedEarly && band) {
            char elapsed[32];
            FormatElapsedTime(elapsed, gBandEndTick, 0, 0);
            char label[64];
            if (LoadStringA(gResourceInstance, IDS_INTERP_RIP_DELAY, label, sizeof label) <= 0) label[0] = 0;
            snprintf(delay, sizeof delay, "%s = %s", label, elapsed);
            gBandEndedEarly = 0;
        }
        if (band) SendDiagnosticLine(IDS_INTERP_SUSPEND_RIP, "%s = %ld. %s", band->firstLine, delay);
        else SendDiagnosticLine(IDS_INTERP_WAIT_LAST_BAND, nullptr, 0, nullptr);
        gRipDelayTick = GetTickCount();
        gRipThreadWaiting = 1;
    }
    if (gBandDoneEvent) {
        WaitForSingleObject(gBandDoneEvent, INFINITE);
        CloseRunEvent(&gBandDoneEvent);
    }
    if (ThreadMessages) {
        char elapsed[32];
        FormatElapsedTime(elapsed, gRipDelayTick, 0, 0);
        char label[64], line[128];
        if (LoadStringA(gResourceInstance, band ? IDS_INTERP_RIP_RUNNING : IDS_INTERP_LAST_BAND_DONE, label,
                        sizeof label) <= 0)
            label[0] = 0;
        snprintf(line, sizeof line, "%s = %s", label, elapsed);
        ShowMessageLine(0, line);
        gRipThreadWaiting = 0;
    }
    if (!band) {
        EndPageBandThread();
        return 1;
    }
    if (gBandThreadBlock.result == 0) return 0;
    // A stop that came while we waited: the band is not rendered.
    if (gStopRequested) return 0;
    if (!gBandThreadBlock.runInline) {
        gBandDoneEvent = CreateRunEvent();
        if (!gBandDoneEvent) {
            ReportWorkerFailure(IDS_INTERP_EVENT_FAILED);
            return 0;
        }
    }
    band->carried = gBandThreadBlock.band.carried;
    gBandThreadBlock.band = *band;
    gBandThreadBlock.bandPointer = &gBandThreadBlock.band;
    gBandThreadBlock.band.firstLine += (int32_t)gBandThreadBlock.largestLineOffset;
    gBandThreadBlock.band.lineOffset = -(int32_t)gBandThreadBlock.largestLineOffset;
    if (gBandThreadBlock.runInline) {
        gWorkerThreadsAlive++;
        BandThread(&gBandThreadBlock);
        return 1;
    }
    if (!WakePageBandThread()) {
        ReportWorkerFailure(IDS_INTERP_THREAD_FAILED);
        CloseRunEvent(&gBandDoneEvent);
        gBandThreadBlock.result = 0;
        return 0;
    }
    return 1;
}

// Renders the band in the block and sets the band event: one band of the
// band thread, or of the RIP thread itself for inline bands.
static int32_t RenderHandedBand(BandThreadBlock* block) {
    AddPendingBandNoise(&block->band);
    block->result = gBandRenderer ? gBandRenderer(&block->band, &block->bandPointer) : 1;
    int32_t offset = block->band.lineOffset < 0 ? -block->band.lineOffset : block->band.lineOffset;
    if ((uint32_t)offset > block->largestLineOffset) block->largestLineOffset = (uint32_t)offset;
    int32_t result = block->result;
    int runInline = block->runInline;
    if (ThreadMessages && !gRipThreadWaiting) {
        gBandEndedEarly = 1;
        gBandEndTick = GetTickCount();
    }
    if (!runInline && gBandDoneEvent) SetEvent(gBandDoneEvent);
    return result;
}

DWORD WINAPI BandThread(LPVOID blockParameter) {
    int32_t result = RenderHandedBand((BandThreadBlock*)blockParameter);
    gWorkerThreadsAlive--;
    return (DWORD)result;
}

// The band thread of a page: it starts with the page's first band handed
// to it, renders every band it is woken for, one at a time, and ends with
// the page (DispatchBandToThread(null)) or at the latest with the pass.
// Starting a thread for every band would cost more than rendering a band
// of a few rows.
static HANDLE sBandThread = 0;     // the page's band thread (none: 0)
static HANDLE sBandThreadWake = 0; // auto-reset: a band is in gBandThreadBlock, or the thread is to end
static std::atomic<int> sBandThreadQuit{0};

static DWORD WINAPI PageBandThread(LPVOID) {
    for (;;) {
        WaitForSingleObject(sBandThreadWake, INFINITE);
        if (sBandThreadQuit.load()) break;
        RenderHandedBand(&gBandThreadBlock);
    }
    gWorkerThreadsAlive--;
    return 0;
}

// Hands the band in gBandThreadBlock to the page's band thread, which is
// started first when the page has none; 0 when it cannot start.
static int WakePageBandThread(void) {
    if (!sBandThread) {
        sBandThreadWake = CreateRunEvent();
        if (!sBandThreadWake) return 0;
        sBandThreadQuit = 0;
        gWorkerThreadsAlive++;
        DWORD threadId = 0;
        sBandThread = (gWorkerFaultInjection & WORKER_FAIL_THREADS)
                          ? 0
                          : CreateThread(nullptr, 0, PageBandThread, nullptr, 0, &threadId);
        if (!sBandThread) {
            gWorkerThreadsAlive--;
            CloseRunEvent(&sBandThreadWake);
            return 0;
        }
        gBandThreadId = threadId;
    }
    SetEvent(sBandThreadWake);
    return 1;
}

// Ends the page's band thread once the band it renders (if any) is done.
static void EndPageBandThread(void) {
    if (!sBandThread) return;
    sBandThreadQuit = 1;
    SetEvent(sBandThreadWake);
    WaitForSingleObject(sBandThread, INFINITE);
    CloseHandle(sBandThread);
    sBandThread = 0;
    CloseRunEvent(&sBandThreadWake);
}

// ---- spooler print requests ----

HANDLE StartSpoolerThread(LPVOID parameter) {
    if (!StartWorker(SpoolerThread, parameter, &gSpoolerThreadId)) {
        ReportWorkerFailure(IDS_INTERP_THREAD_FAILED);
        return 0;
    }
    return (HANDLE)1;
}

int RequestPrintFromWorker(void) {
    gPrintRequestDoneEvent = CreateRunEvent();
    if (!gPrintRequestDoneEvent) {
        ReportWorkerFailure(IDS_INTERP_EVENT_FAILED);
        gStopRequested = 1;
        return 0;
    }
    if (!gMainWindow || !PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINT, 0)) {
        // Nobody will answer: do not wait for ever.
        CloseRunEvent(&gPrintRequestDoneEvent);
        gStopRequested = 1;
        return 0;
    }
    WaitForSingleObject(gPrintRequestDoneEvent, INFINITE);
    CloseRunEvent(&gPrintRequestDoneEvent);
    return 1;
}

void SignalPrintRequestDone(void) {
    if (gPrintRequestDoneEvent) SetEvent(gPrintRequestDoneEvent);
}

// ---- menus and deferred settings ----

// Command ids greyed while a run is in progress (CMD_SAVE_ENVIRONMENT, 35,
// is handled apart).
static const UINT kJobMenuCommands[] = {
    1,  // open
    2,  // file information
    5,  // convert to TIFF
    6,  // convert to CT
    8,  // convert as TIFF
    9,  // convert as CT
    19, // scale and rotate
    17, // print
    18, // display
    37, // restore environment
    36, // save environment as
};

int SetJobMenuState(int jobEnded) {
    HMENU menu = gMainWindow ? GetMenu(gMainWindow) : 0;
    if (!menu) return 0;
    UINT state = MF_BYCOMMAND | (jobEnded ? MF_ENABLED : MF_GRAYED);
    for (UINT command : kJobMenuCommands) EnableMenuItem(menu, command, state);
    if (!jobEnded) EnableMenuItem(menu, 35, MF_BYCOMMAND | MF_GRAYED);
    return 1;
}

int gSettingsDeferred;

void ApplyDeferredSettings(int flag) {
    if (!flag) gSettingsDeferred = 0;
    for (SettingsExchange exchange : gDeferredExchanges)
        if (exchange) exchange(flag);
    if (gSpoolerWanted != gSpoolerEnabled && gMainWindow) PostMessageA(gMainWindow, WM_COMMAND, CMD_TOGGLE_SPOOLER, 0);
}
