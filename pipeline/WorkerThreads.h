// The worker threads and their hand-offs: the job thread (one run), the RIP
// thread (one pass, the interpreter runs on it), the band thread (one band in
// flight, rendered while the interpreter prepares the next), the spooler's
// print request, the run-state flags they share and the deferred application
// of settings edited while a job ran. Threads meet through auto-reset events
// and flags; there are no locks.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <atomic>
#include "pipeline/BandBuffer.h"

// ---- run-state flags ----
extern std::atomic<int16_t> gStopRequested;   // 1: stop the job, or the job failed
extern std::atomic<int16_t> gAbortRequested;  // 1: the user confirmed "Abort Process?"
extern std::atomic<int32_t> gInterruptSent;   // the interpreter interrupt was requested for the page
extern std::atomic<int32_t> gJobThreadRunning;
extern int32_t gSpoolerThreadRunning;
extern std::atomic<int32_t> gRipPassFailed;
extern int32_t gDisplayMode;      // the run renders for the display window
extern int32_t gConvertRun;       // the run converts the job into an output file
extern int32_t gConvertRequest;   // a worker asks for an output file name; pass source
extern HWND gProgressBar;         // processing status bar while a pass runs
extern int32_t gTiffPrinterJob;   // the run is for a printer that takes TIFF files

// ---- events (0 when none exists) ----
extern HANDLE gPrintRequestDoneEvent;
extern HANDLE gRipPassDoneEvent;
extern HANDLE gBandDoneEvent;

extern DWORD gJobThreadId, gRipThreadId, gBandThreadId, gSpoolerThreadId;

// ---- band hand-off ----
struct BandThreadBlock {
    int32_t result;              // last RenderBand: 1 rendered, 0 failed
    int32_t runInline;           // 1: the next band renders on the RIP thread
    uint32_t largestLineOffset;  // largest |line offset| the band renderer left this page
    BandBuffer band;             // copy of the band being rendered
    BandBuffer* bandPointer;     // &band
};
extern BandThreadBlock gBandThreadBlock;

// The band renderer the band thread runs (RenderBand); null renders nothing
// and succeeds. Returns 1 when the band was delivered, 0 on failure.
typedef int (*BandRenderer)(BandBuffer* band, BandBuffer** bandPointer);
extern BandRenderer gBandRenderer;

// Diagnostics (ThreadMessages).
extern int32_t gRipThreadWaiting;
extern int32_t gBandEndedEarly;
extern uint32_t gBandEndTick;

// ---- run-scoped values ----
extern uint32_t gOutputResolution[2]; // output resolution of the run, dpi
extern int32_t gMaxPrintWidthPx;
extern int16_t gOutputTypeAfterJob;
extern int32_t gHostScreening;
extern int32_t gHostScreeningNormal;
extern int16_t gJobInkGroupIndex;     // 0 no seven- or eight-colour group, 1 seven, 2 eight
// A TIFF-printer run converts to TIFF; the settings it replaced come back at its end.
struct TiffPrinterSaved {
    int16_t outputType;    // OutputType as it was
    int16_t saveAndPrint;  // SaveAndPrint as it was
    uint32_t flags;        // bit 1: LayoutDirect was set
};
extern TiffPrinterSaved gTiffPrinterSaved;

// The job thread's preparation of a run (ink-set group, TIFF-printer switch,
// screening switches, ink limit, black generation and colour tables, hue
// lock, print width and the printer's resolution); RestoreRunSettings puts
// back what a TIFF-printer run replaced and clears the screening and
// fast-separation switches.
// JobThread calls both.
void PrepareJobRun(void);
void RestoreRunSettings(void);

// Test seam: make event or thread creation fail.
enum { WORKER_FAIL_EVENTS = 1, WORKER_FAIL_THREADS = 2 };
extern int32_t gWorkerFaultInjection;

// Worker threads alive and event handles open (for tests and shut-down checks).
extern std::atomic<int32_t> gWorkerThreadsAlive;
extern std::atomic<int32_t> gOpenEventCount;

// ---- operations ----
HANDLE StartJobThread(LPVOID parameter);   // non-zero when the thread runs (its handle is closed)
DWORD WINAPI JobThread(LPVOID parameter);
BOOL RunRipPasses(int source);
DWORD WINAPI RipThread(LPVOID source);
int DispatchBandToThread(BandBuffer* band);
DWORD WINAPI BandThread(LPVOID block);
HANDLE StartSpoolerThread(LPVOID parameter);
int RequestPrintFromWorker(void);
void SignalPrintRequestDone(void);
int SetJobMenuState(int jobEnded);
void ApplyDeferredSettings(int flag);
// Set when a dialog left its working copies for the end of the running job
// or spooler pass; ApplyDeferredSettings(0) clears it. A spooler pass that
// finds it clear applies nothing, so that an idle pass every few seconds
// never writes stale working copies over the active settings.
extern int gSettingsDeferred;

// The settings copy routines in the order ApplyDeferredSettings calls them;
// each entry is filled by the module that owns the routine (null: none yet).
typedef void (*SettingsExchange)(int flag);
enum DeferredExchange {
    EXCHANGE_PRINTER, EXCHANGE_NOVAJET, EXCHANGE_HP, EXCHANGE_MARLO, EXCHANGE_MIMAKI, EXCHANGE_ROLAND,
    EXCHANGE_LAMBDA, EXCHANGE_QUOREL, EXCHANGE_VLN, EXCHANGE_CMYKTIFF, EXCHANGE_MULTIPAGE, EXCHANGE_LAYOUT_OPTS,
    EXCHANGE_JAWS_OPTS, EXCHANGE_OUT_OPTS, EXCHANGE_COLOR_ADJUSTMENT, EXCHANGE_LINEARIZATION, EXCHANGE_COLOR_CURVES,
    EXCHANGE_ICC_PROFILE, EXCHANGE_RGB_OPTS, EXCHANGE_TILE_OPTS, EXCHANGE_MISC_OPTS, EXCHANGE_SPOT_COLOR,
    EXCHANGE_FONT_CANCEL,
    DEFERRED_EXCHANGE_COUNT // 23
};
extern SettingsExchange gDeferredExchanges[DEFERRED_EXCHANGE_COUNT];

// The RIP pass of one job file (the interpreted road). 1 ok, 0 failed or stopped.
int RipJobFile(char* path, char* title);

// Current job and output file of the run.
extern char gJobFilePath[256];
extern char gJobFileTitle[256];
extern char gOutputFilePath[256];
extern char gOutputFileName[256];

// 1 when a run of the current job in spot colour collection mode
// (gSpotScanMode) records the job's named colours instead of printing; 0
// when its run could not report them, and a collection then ends before its
// print starts.
int CanCollectJobSpotColors();
