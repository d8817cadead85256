// The main window's command dispatcher. Every WM_COMMAND of the main window
// comes here; the command table gives, for each id 1..85, its handler and
// how its senders send it (posted, sent without time-out, or sent with a
// time-out). Commands whose work belongs to a subsystem this build does not
// have yet say so (a box for the operator's commands, a messages-window line
// for the requests of worker threads) instead of doing nothing.
//
// A request block passed by address in lParam belongs to the sender, which
// may stop waiting when its time-out runs out while the handler still runs:
// handlers copy the block before they do anything that can take time.
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/Progress.h"
#include "display/Display.h"
#include "shell/EnvironmentIndex.h"
#include "shell/Files.h"
#include "shell/SettingsVariables.h"
#include "shell/OwnersDeclarations.h"
#include "shell/TimeTexts.h"
#include "colour/SpotColours.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/SeparationFiles.h"
#include "resources/plovadlg.h"
#include "queue/Queue.h"
#include <stdio.h>
#include <string.h>
#include <string>

PrintRequest gPrintRequest = {};
int gFileInfoReopen = 0;
int gFileInfoReopenAfterDisplay = 0;
short gSavedOutputType = 0;
int gJobRefused = 0;
JobOutputOverride gJobOutputOverride = {};
unsigned short gHelpContext = 0;
int gHelpUsed = 0;
int gSpoolerWanted = 0;
int gEscHotKeyRegistered = 0;
WORD gLastUnavailableCommand = 0;
int gLastJobResult = 0;
int gJobsFinished = 0;
void (*gMessageLineSink)(int flags, const char* text) = nullptr;

static const int kEscHotKeyId = 0;
static const short kSaveOnly = 335;
static const int32_t kFinishNormal = 602;

static HINSTANCE TextInstance() {
  return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
}

static std::string Text(UINT id) {
  char text[256];
  if (LoadStringA(TextInstance(), id, text, sizeof text) <= 0) text[0] = 0;
  return text;
}

static bool IsWorkerRequest(const MainCommandRow* row) {
  return row->send == CMDSEND_TIMEOUT || row->send == CMDSEND_BLOCKING;
}

// ---- Handlers ------------------------------------------------------------

static LRESULT OnNotImplemented(HWND window, WORD, LPARAM) {
  ShowMessageBox(TextInstance(), window, IDS_NOT_IMPLEMENTED, IDS_CAPTION_ERROR, nullptr, MB_OK);
  return 0;
}

// The command's subsystem is not in this build: tell the operator (a box) or,
// for a worker's request, the messages window (a box would hold the worker).
static LRESULT OnNotYetAvailable(HWND window, WORD id, LPARAM) {
  gLastUnavailableCommand = id;
  const MainCommandRow* row = FindMainCommand(id);
  char number[16];
  snprintf(number, sizeof number, "%u", id);
  if (row && IsWorkerRequest(row)) {
    char line[256];
    snprintf(line, sizeof line, Text(IDS_NOTE_NOT_AVAILABLE).c_str(), (int)id);
    ShowMessageLine(0, line);
  } else {
    ShowMessageBox(TextInstance(), window, IDS_NOT_AVAILABLE_BOX, IDS_CAPTION_INFORMATION, number,
                   MB_ICONINFORMATION);
  }
  return 0;
}

// A run (print, display, conversion) is in progress: one at a time.
static bool RefuseWhileJobRuns(HWND window) {
  if (!gJobThreadRunning && !gEscHotKeyRegistered) return false;
  ShowMessageBox(TextInstance(), window, IDS_JOB_RUNNING_REFUSED, IDS_CAPTION_INFORMATION, nullptr,
                 MB_ICONINFORMATION);
  return true;
}

// The name of a conversion's output file: the job title with the extension
// of the output, in the output folder (the bitmaps folder for the display
// cache). A worker that asks only for the name of a file that is printed and
// not kept gets a temporary name.
static void NameConversionOutput(WORD id, bool workerRequest) {
  const char* extension = OutputType == OUTPUT_RTL ? "rtl" : OutputType == OUTPUT_CT ? "CT" : "tif";
  if (id == CMD_CONVERT_TO_TIFF || id == CMD_CONVERT_AS_TIFF) extension = "tif";
  if (id == CMD_CONVERT_TO_CT || id == CMD_CONVERT_AS_CT) extension = "CT";
  if ((gJobOutputOverride.flags & 3) && gLambdaPpmOutput) extension = "ppm";
  if (gDisplayMode) extension = "bmp";
  lstrcpynA(gOutputFileName, gJobFileTitle, sizeof gOutputFileName);
  lstrcpynA(gOutputFilePath, gJobFileTitle, sizeof gOutputFilePath);
  char folder[MAX_PATH];
  int found = 0;
  if (workerRequest && gDisplayMode) {
    lstrcpynA(folder, gBitmapsFolder, sizeof folder); // a template's own folder replaces the copy only
    found = ExpandFileNameTemplate(gOutputFilePath, gOutputFileName, folder, extension, TEMPLATE_SAVE_AS);
  } else if (workerRequest && SaveAndPrint == 337) {
    lstrcpynA(folder, TemporaryDirectory, sizeof folder);
    if (!GetTempFileNameA(folder, "qmc", 0, gOutputFilePath)) gOutputFilePath[0] = 0;
    lstrcpynA(gOutputFileName, GetFileNamePart(gOutputFilePath), sizeof gOutputFileName);
  } else {
    // A tile of a tiled job is named by the tile template: each tile its
    // own file.
    int32_t convert = gConvertRun;
    gConvertRun = 1;
    lstrcpynA(folder, OutputDirectory, sizeof folder);
    bool tile = gCurrentTileArea.width && gCurrentTileArea.height;
    found = ExpandFileNameTemplate(gOutputFilePath, gOutputFileName, folder, extension,
                                   tile ? TEMPLATE_TILE : TEMPLATE_OUTPUT);
    gConvertRun = convert;
  }
  if (found == TEMPLATE_NAMES_TAKEN) {
    // Every numbered name is taken: no file is overwritten, and without a
    // name the run stops (the operator's conversion starts none).
    if (!workerRequest) gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_TEMPLATE_NAMES_TAKEN, IDS_CAPTION_ERROR, 0, 0);
    gOutputFilePath[0] = 0;
  }
}

// The Convert As commands ask for the output file in the file dialog,
// starting from the name the template gave; false when cancelled. A worker
// then finds the path empty and stops the page; a FILEINFO action keeps the
// name (the window, which is not in this build, takes its item again).
static bool IsConvertAs(WORD id) { return id == CMD_CONVERT_AS || id == CMD_CONVERT_AS_TIFF || id == CMD_CONVERT_AS_CT; }

static bool AskConversionName(HWND window) {
  if (ShowFileDialog(window, gOutputFilePath, gOutputFileName, OutputDirectory, nullptr,
                     FILEDLG_CONVERT_AS | FILEDLG_CONVERT_AS_2))
    return true;
  if (gFileInfoReopen)
    gFileInfoReopen = 0;
  else
    gOutputFilePath[0] = 0;
  return false;
}

// The operator's conversion is posted as a print that converts: the run
// keeps the name chosen here and writes the file instead of printing.
static bool sConversionPosted = false;

static void GiveBackOutputType() {
  if (gSavedOutputType) OutputType = gSavedOutputType;
  gSavedOutputType = 0;
}

static LRESULT OnConvert(HWND window, WORD id, LPARAM) {
  if (gConvertRequest) {
    NameConversionOutput(id, true);
    // A display run and a print-only file take their names without asking.
    if (IsConvertAs(id) && !gDisplayMode && SaveAndPrint != 337 && gOutputFilePath[0]) AskConversionName(window);
    return 0;
  }
  if (RefuseWhileJobRuns(window)) return 0;
  if (id == CMD_CONVERT_TO_TIFF || id == CMD_CONVERT_AS_TIFF || id == CMD_CONVERT_TO_CT || id == CMD_CONVERT_AS_CT) {
    gSavedOutputType = OutputType;
    OutputType = (id == CMD_CONVERT_TO_TIFF || id == CMD_CONVERT_AS_TIFF) ? OUTPUT_TIFF : OUTPUT_CT;
  } else if (OutputType == OUTPUT_PRINTER) {
    ShowMessageBox(TextInstance(), window, IDS_CONVERT_TO_PRINTER, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return 0;
  }
  // Nothing placed: the print would ask for a job; the output type comes
  // back at once, as no run will end to give it back.
  if (!gJobFilePath[0] || CountLayoutItems(nullptr) == 0) {
    GiveBackOutputType();
    PostMessageA(window, WM_COMMAND, CMD_OPEN, 0);
    return 0;
  }
  NameConversionOutput(id, false);
  if (!gOutputFilePath[0] || (IsConvertAs(id) && !AskConversionName(window))) {
    GiveBackOutputType();
    return 0;
  }
  // The conversion runs as a print with the output type; its end gives the
  // output type back.
  sConversionPosted = true;
  PostMessageA(window, WM_COMMAND, CMD_PRINT, 0);
  return 0;
}

static void RegisterEscHotKey(HWND window) {
  if (!gEscHotKeyRegistered && RegisterHotKey(window, kEscHotKeyId, 0, VK_ESCAPE)) gEscHotKeyRegistered = 1;
}

static void UnregisterEscHotKey(HWND window) {
  if (gEscHotKeyRegistered) UnregisterHotKey(window, kEscHotKeyId);
  gEscHotKeyRegistered = 0;
}

// The run ends at once through the end-of-job bookkeeping, as a refused
// run does; a spooler waiting for this print goes on.
static void RefusePrint(HWND window) {
  if (!gSpoolerEnabled) gJobRefused = 1;
  else {
    NoteJobEnd(1, 0);
    SignalPrintRequestDone();
  }
  PostMessageA(window, WM_COMMAND, CMD_JOB_FINISHED, 0);
}

// The output profile's ink check: an output profile that does not serve the
// ink set is reported and refuses the run only with StopPrintOnError.
static bool OutputProfileServesInks(HWND window) {
  if (gCalibrationMode || gDisplayMode || !ColorBlind) return true;
  int support = CheckOutputProfileInkSupport();
  if (support == 1) return true;
  UINT id = support == 0 ? IDS_OUTPUT_PROFILE_MISSING : IDS_OUTPUT_PROFILE_CHANNELS;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  MessageBeep((UINT)-1);
  ReportJobError((uint16_t)id, IDS_CAPTION_ICC_ERROR, 1, 0);
  if (!StopPrintOnError) return true;
  std::string cancelling = "\n" + Text(IDS_CANCELLING_PRINT);
  ShowMessageBox(TextInstance(), window, id, IDS_CAPTION_ICC_ERROR, cancelling.c_str(), MB_ICONWARNING);
  return false;
}

// The pre-print checks; false refuses the run (after the checks' own
// messages). Spot separations print one image per layout.
static bool PrintChecksPass(HWND window) {
  if (CheckLabOutputProfile(nullptr)) return false;
  if (!OutputProfileServesInks(window)) return false;
  return !SpotSeparations || gDisplayMode || ValidateSpotSeparationLayout(0);
}

// Re-places every image of the job's layouts (after an image was removed or
// the layout settings changed); the grid first lets go of the shown layout's
// images.
static LRESULT OnRelayout(HWND window, WORD, LPARAM) {
  gLayoutView.flags |= LAYOUTVIEW_RELAYOUT;
  if (GridOn) ReleaseAllGridCells(gShownSavedLayout);
  RepositionLayouts(true, false);
  gLayoutView.flags &= ~LAYOUTVIEW_RELAYOUT;
  // An open File Information window shows the new places.
  if (gFileInfoWindow || gFileInfoReopen) PostMessageA(window, WM_COMMAND, CMD_FILE_INFO, 0);
  return 0;
}

// The request for the current layout item (else the last one placed); false
// after message 247 when no job is placed.
static bool FillRequestForCurrentItem(HWND window, uint32_t flags) {
  gPrintRequest = PrintRequest();
  int count = gCurrentLayout ? gCurrentLayout->itemCount : 0;
  int n = gCurrentLayoutItem >= 0 && gCurrentLayoutItem < count ? gCurrentLayoutItem : -1;
  for (int i = count - 1; n < 0 && i >= 0; i--)
    if (!(LayoutItemAt(i)->flags & ITEM_REMOVED)) n = i;
  if (!gJobFilePath[0] || n < 0) {
    ShowMessageBox(TextInstance(), window, IDS_NO_ILLUSTRATION, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return false;
  }
  LayoutItem* item = LayoutItemAt(n);
  gPrintRequest.flags = flags;
  gPrintRequest.copies = 1;
  gPrintRequest.item = item;
  gPrintRequest.header = &item->jobHeader;
  gPrintRequest.record = &item->jobRecord;
  return true;
}

// Command 2: the File Information window on the request in lParam, or on
// the current layout item; without a layout the open command instead.
static LRESULT OnFileInfo(HWND window, WORD, LPARAM lParam) {
  // Another entry's File Attributes opened meanwhile: its end reopens the window.
  if (gScaleRotDialog) return 0;
  if ((!gCurrentLayout || CountLayoutItems(nullptr) == 0) && !gLayoutWindow && !lParam) {
    PostMessageA(window, WM_COMMAND, CMD_OPEN, 0);
    return 0;
  }
  CloseFileInfoWindow();
  gFileInfoReopen = 0;
  gFileInfoReopenAfterDisplay = 0;
  if (lParam)
    ShowFileInfoWindow((PrintRequest*)lParam);
  else if (FillRequestForCurrentItem(window, PRINTREQ_SHOW))
    ShowFileInfoWindow(&gPrintRequest);
  return 0;
}

// Command 19: File Attributes on the request in lParam, or on the current
// layout item; an open File Information window closes first without its
// pending action, and opens again afterwards.
static LRESULT OnScaleRotate(HWND window, WORD, LPARAM lParam) {
  if (gFileInfoWindow) {
    gPendingFileInfoAction = 0;
    SendMessageA(gFileInfoWindow, WM_COMMAND, IDCANCEL, 0);
  }
  gSavedOutputType = 0;
  gFileInfoReopen = 1;
  PrintRequest* request = (PrintRequest*)lParam;
  if (!request) {
    if (!FillRequestForCurrentItem(window, 0)) return 0;
    request = &gPrintRequest;
  }
  ShowScaleRotDialog(request);
  if (gFileInfoReopen) PostMessageA(window, WM_COMMAND, CMD_FILE_INFO, lParam);
  return 0;
}

// Command 11: the current job file once more, as the Step and Repeat
// dialog's OK asks (its settings and the item to repeat are set), then the
// File Information window again.
static LRESULT OnAddToLayout(HWND window, WORD, LPARAM) {
  if (gJobFilePath[0]) AddFileToLayout(gJobFilePath, true, false, nullptr, 0, false, false, true, false, nullptr);
  PostMessageA(window, WM_COMMAND, CMD_FILE_INFO, 0);
  return 0;
}

// Command 14: the layout file the last layout left ("auto" in the program
// folder) opened again.
static LRESULT OnRestoreLastJob(HWND window, WORD, LPARAM) {
  char path[MAX_PATH] = "auto";
  CompleteFilePath(path, gProgramDir, "qlf", COMPLETE_EXTENSION | COMPLETE_FOLDER);
  if (FileExists(path, nullptr, nullptr))
    OpenJobFiles(window, path);
  else
    ShowMessageBox(TextInstance(), window, IDS_FILE_NOT_FOUND, IDS_CAPTION_OPENING_FILE, path, MB_ICONWARNING);
  return 0;
}

// A command handler's nonzero result closes the main window (Exit): the
// requests below answer 0 whatever their work returns.
static LRESULT OnRemoveFromLayout(HWND, WORD, LPARAM) {
  RemoveImageFromLayout(gCurrentLayoutItem);
  return 0;
}

// The layout window is drawn again from the layout (its rulers are made
// again when it paints).
static LRESULT OnRefreshLayoutWindow(HWND, WORD, LPARAM) {
  if (!gLayoutWindow || !IsWindow(gLayoutWindow)) return 0;
  for (int ruler : {3, 1})
    if (gRulerWindows[ruler] && IsWindow(gRulerWindows[ruler])) {
      DestroyWindow(gRulerWindows[ruler]);
      gRulerWindows[ruler] = nullptr;
    }
  InvalidateRect(gLayoutWindow, nullptr, TRUE);
  UpdateWindow(gLayoutWindow);
  return 0;
}

// lParam: mode x 4 + keep files x 2 + refresh (RequestClearLayout).
// (A handler's nonzero answer ends the program: the layout's answer 0.)
static LRESULT OnClearLayout(HWND, WORD, LPARAM lParam) {
  ClearLayout((int)((lParam >> 2) & 3), (lParam & 2) != 0, (lParam & 1) != 0);
  return 0;
}

// A continuous-tone photo printer takes TIFF files: a print for it is a
// save of the page as a TIFF file (its rows leave as RGB), with the output
// settings kept in the override record until the job has finished. Settings
// still kept from a run that did not give them back (saved layouts printed
// one after another) are the ones given back at the end.
static void TakeContonePrinterOutput() {
  if (!gContonePrinter) gJobOutputOverride = JobOutputOverride{};
  bool kept = (gJobOutputOverride.flags & 0x01) != 0;
  gJobOutputOverride.flags = (uint8_t)((gJobOutputOverride.flags & ~0x09) | (gContonePrinter ? 0x01 : 0));
  if (!(gJobOutputOverride.flags & 0x01)) return;
  if (CountLayoutItems(nullptr) == 1 && gLayoutRunState != 1) {
    gJobRecord.kind &= ~JOB_LAYOUT_PAGE;
    gJobOutputOverride.flags |= 0x02 | 0x08;
  } else if (OutputType == OUTPUT_TIFF) {
    gJobOutputOverride.flags |= 0x02;
  }
  if (!kept) {
    gJobOutputOverride.outputType = OutputType;
    gJobOutputOverride.saveAndPrint = SaveAndPrint;
    gJobOutputOverride.finish = (int16_t)Finish;
    if (LayoutDirect) gJobOutputOverride.flags |= 0x04;
    else gJobOutputOverride.flags &= ~0x04;
  }
  if (gLayoutRunState != 1) {
    OutputType = OUTPUT_TIFF;
    SaveAndPrint = kSaveOnly;
    LayoutDirect = 0;
    Finish = kFinishNormal;
  }
}

static void GiveBackContonePrinterOutput() {
  if (gJobOutputOverride.flags & 0x01) {
    OutputType = gJobOutputOverride.outputType;
    SaveAndPrint = gJobOutputOverride.saveAndPrint;
    LayoutDirect = (gJobOutputOverride.flags & 0x04) ? 1 : 0;
    Finish = gJobOutputOverride.finish;
  }
  gJobOutputOverride = JobOutputOverride{};
}

static LRESULT OnPrint(HWND window, WORD id, LPARAM) {
  bool converts = sConversionPosted && id == CMD_PRINT;
  sConversionPosted = false;
  if (RefuseWhileJobRuns(window)) {
    // A spooler pass waiting for this print goes on; its job is held.
    if (gSpoolerThreadRunning) {
      NoteJobEnd(0, 1);
      SignalPrintRequestDone();
    }
    return 0;
  }
  // An open File Information window is put away (its pending action kept);
  // a display brings it back once the display closes.
  if (gFileInfoWindow) SendMessageA(gFileInfoWindow, WM_COMMAND, IDCANCEL, 0);
  gFileInfoReopen = id == CMD_DISPLAY ? 1 : 0;
  // The Display command runs the job as a print does, its rows going to the
  // job display and its cache file.
  gDisplayMode = id == CMD_DISPLAY ? 1 : 0;
  gConvertRun = converts ? 1 : 0;
  gTiffPrinterJob = 0;
  gJobAntialias = 0;
  gCurrentTileArea = ImageCropBox();
  gSeparationOutputFlags &= ~(0x01 | 0x04 | 0x08);
  gStopRequested = 0;
  if (gDisplayWindow) {
    DestroyWindow(gDisplayWindow);
    gDisplayWindow = nullptr;
  }
  // A collection of named colours whose print cannot start, or whose run
  // could not record them (it would print the job), ends here.
  bool noItems = !gJobFilePath[0] || CountLayoutItems(nullptr) == 0;
  if (noItems) gDisplayMode = 0; // no run
  if (gSpotScanMode && (noItems || !CanCollectJobSpotColors())) {
    FinishSpotColorScan();
    SignalPrintRequestDone();
    return 0;
  }
  if (noItems) {
    PostMessageA(window, WM_COMMAND, CMD_OPEN, 0);
    SignalPrintRequestDone();
    return 0;
  }
  // (Taken once the print will run or be refused: the job's end gives back.)
  TakeContonePrinterOutput();
  if (!PrintChecksPass(window)) {
    RefusePrint(window);
    return 0;
  }
  RegisterEscHotKey(window);
  if (!StartJobThread(nullptr)) { // reported; the hand-shake is signalled
    UnregisterEscHotKey(window);
    GiveBackContonePrinterOutput(); // no run will end to give them back
    if (gSpotScanMode) FinishSpotColorScan();
  }
  return 0;
}

static LRESULT OnJobFinished(HWND window, WORD, LPARAM lParam) {
  bool refused = gJobRefused != 0;
  // A printed (or stopped) layout is done with: the layout window closes and
  // the next opened file starts a new layout. A conversion keeps its layout
  // unless it wrote the TIFF file a TIFF or contone printer prints.
  bool printedLayout = !gDisplayMode && !refused && gLayoutRunState != 1 &&
                       (!gConvertRun || (gJobOutputOverride.flags & 0x02) || gTiffPrinterJob);
  if (printedLayout) RequestClearLayout(1, 0, 0);
  NoteJobEnd(refused, gStopRequested != 0);
  if (!gSpoolerEnabled) {
    // The File Information window a display put away comes back when the
    // display closes; a refused run brings it back now.
    bool displaying = gDisplayMode != 0;
    gFileInfoReopenAfterDisplay = displaying && gFileInfoReopen;
    bool quiet = !refused && (!gFileInfoReopen || displaying);
    SetCurrentLayoutItem(gCurrentLayoutItem, quiet);
    if (!quiet && gFileInfoReopen) PostMessageA(window, WM_COMMAND, CMD_FILE_INFO, 0);
    gFileInfoReopen = 0;
  }
  gLastJobResult = refused ? 0 : (int)lParam;
  gJobsFinished++;
  gConvertRun = 0;
  gConvertRequest = 0;
  gDisplayMode = 0;
  if (refused) {
    SignalPrintRequestDone();
    gStopRequested = 1;
  }
  gJobRefused = 0;
  if (!gSavedLayouts) GiveBackContonePrinterOutput();
  GiveBackOutputType();
  sConversionPosted = false;
  UnregisterEscHotKey(window);
  if (gSpotScanMode) FinishSpotColorScan();
  ShowMessageLine(0, Text(IDS_JOB_SEPARATOR).c_str());
  return 0;
}

static LRESULT OnExit(HWND, WORD, LPARAM) { return 1; }

static LRESULT OnToggleSpooler(HWND window, WORD, LPARAM) {
  gSpoolerWanted = !gSpoolerEnabled;
  if (gJobThreadRunning || gSpoolerThreadRunning) {
    ShowMessageBox(TextInstance(), window, gSpoolerEnabled ? IDS_SPOOLER_WILL_STOP : IDS_SPOOLER_WILL_START,
                   IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
    return 0;
  }
  gSpoolerEnabled = gSpoolerWanted;
  if (gSpoolerEnabled)
    gSpoolerEnabled = StartSpooler() ? 1 : 0;
  else
    SwitchRipOff();
  gSpoolerWanted = gSpoolerEnabled;
  if (gDisplayWindow) {
    gFileInfoReopen = 0;
    gFileInfoReopenAfterDisplay = 0;
    DestroyWindow(gDisplayWindow);
    gDisplayWindow = nullptr;
  }
  return 0;
}

static LRESULT OnToggleLogFile(HWND, WORD, LPARAM) {
  ToggleMessageLogFile();
  return 0;
}

static LRESULT OnMessageLine(HWND window, WORD, LPARAM lParam) {
  const MessageLineRequest* request = (const MessageLineRequest*)lParam;
  if (!request || !request->text) return 0;
  // Copy first: the sender stops waiting after its time-out.
  int flags = request->flags;
  std::string text = request->text;
  if (!IsWindowVisible(window)) return 0;
  if (gMessageLineSink)
    gMessageLineSink(flags, text.c_str());
  else
    AppendMessagesText(flags, text.c_str());
  return 0;
}

static LRESULT OnOpenJobDisplay(HWND, WORD, LPARAM) {
  OpenJobDisplay();
  return 0;
}

// Sent by ResetLayout when a layout starts without a layout window: from
// then on opened files join the layout until it is printed or closed.
static LRESULT OnCreateLayoutWindow(HWND, WORD, LPARAM) {
  if (!gLayoutWindow || !IsWindow(gLayoutWindow)) CreateDisplayWindow(0);
  return 0;
}

static LRESULT OnShowDisplayPage(HWND, WORD, LPARAM) {
  ShowDisplayPage();
  return 0;
}

static LRESULT OnHideLayoutWindow(HWND, WORD, LPARAM) {
  if (gLayoutWindow) ShowWindow(gLayoutWindow, SW_HIDE);
  return 0;
}

static LRESULT OnDestroyLayoutWindow(HWND, WORD, LPARAM) {
  if (gLayoutWindow && IsWindow(gLayoutWindow)) DestroyWindow(gLayoutWindow);
  gLayoutWindow = nullptr;
  return 0;
}

static LRESULT OnShowPrinterError(HWND window, WORD, LPARAM) {
  if (gPrinterErrorDialog && IsWindow(gPrinterErrorDialog)) return 0;
  gPrinterErrorDialog = CreateDialogParamA(TextInstance(), "PRTERROR", window, PrtErrorDlgProc, 0);
  return 0;
}

static LRESULT OnClosePrinterError(HWND, WORD, LPARAM) {
  if (gPrinterErrorDialog && IsWindow(gPrinterErrorDialog)) DestroyWindow(gPrinterErrorDialog);
  gPrinterErrorDialog = nullptr;
  return 0;
}

static LRESULT OnSetDefaultPositions(HWND, WORD, LPARAM) {
  ArrangeMainPanes(1);
  return 0;
}

static LRESULT OnToggleStatusBar(HWND window, WORD, LPARAM) {
  WinStatusBar = WinStatusBar ? 0 : 1;
  if (WinStatusBar) {
    gStatusBar = CreateStatusBar(window);
  } else {
    if (gStatusBar) DestroyWindow(gStatusBar);
    gStatusBar = nullptr;
  }
  if (WinAutoSetDef) SendMessageA(window, WM_COMMAND, CMD_SET_DEFAULT_POSITIONS, 0);
  return 0;
}

static LRESULT OnToggleAutoPositions(HWND window, WORD, LPARAM) {
  WinAutoSetDef = WinAutoSetDef ? 0 : 1;
  if (WinAutoSetDef) SendMessageA(window, WM_COMMAND, CMD_SET_DEFAULT_POSITIONS, 0);
  return 0;
}

// Help topics: command id, help context.
static const struct {
  WORD id;
  unsigned short context;
} kHelpTopics[] = {
    {CMD_HELP_CONTENTS, 0},
    {CMD_HELP_PRINTER_OPTIONS, 8},
    {CMD_HELP_OUTPUT_OPTIONS, 9},
    {CMD_HELP_POSTSCRIPT_OPTIONS, 10},
    {CMD_HELP_COLOR_ADJUSTMENTS, 12},
    {CMD_HELP_FONT_MAINTENANCE, 13},
    {CMD_HELP_LINEARIZATION, 136},
    {CMD_HELP_INK_BALANCE, 14},
    {CMD_HELP_SPOOLING, 15},
    {CMD_HELP_LAYOUTS, 57},
    {CMD_HELP_MISCELLANEOUS, 72},
    {CMD_HELP_TILING_OPTIONS, 91},
    {CMD_HELP_ICC_PROFILE_OPTIONS, 134},
};

static LRESULT OnHelp(HWND, WORD id, LPARAM) {
  for (const auto& topic : kHelpTopics) {
    if (topic.id != id) continue;
    // The contents page does not become the context of the common dialogs' Help.
    if (id != CMD_HELP_CONTENTS) gHelpContext = topic.context;
    ShowHelpTopic(topic.context);
    gHelpUsed = 1;
    break;
  }
  return 0;
}

static LRESULT OnAbout(HWND window, WORD, LPARAM) {
  DialogBoxParamA(TextInstance(), "ABOUT", window, AboutDlgProc, 0);
  return 0;
}

static LRESULT OnSaveEnvironment(HWND, WORD id, LPARAM) {
  if (id == CMD_SAVE_ENVIRONMENT_AS) {
    SaveEnvironment(nullptr, 1);
    return 0;
  }
  SaveCurrentEnvironment(1);
  return 0;
}

static LRESULT OnRestoreEnvironment(HWND, WORD, LPARAM) {
  if (gEnvironmentChanged && !InhibitChangesPrompt && PromptSaveEnvironment(0) == ENV_PROMPT_CANCEL) return 0;
  RestoreEnvironment(nullptr, 0);
  return 0;
}

static LRESULT OnProgressBar(HWND window, WORD id, LPARAM lParam) {
  if (id == CMD_SHOW_PROGRESS_BAR) {
    gStatusBar = gProgressBar = ShowProcessingStatusBar(window, lParam);
  } else {
    gStatusBar = RestoreStatusBar(window);
    gProgressBar = nullptr;
  }
  return 0;
}

static LRESULT OnProgressRequest(HWND, WORD id, LPARAM lParam) {
  // A non-zero result would close the main window: the handlers' own results
  // are not passed on.
  ProgressRequest* request = (ProgressRequest*)lParam;
  if (!request) return 0;
  switch (id) {
    case CMD_PROGRESS_JOB_INFO: SetJobInfoTexts(request); break;
    case CMD_PROGRESS_RESET: ResetProgressPercent(request); break;
    default: DrawProgressPercent(request); return 0;
  }
  // A new page, copy or pass: the job name's counters move on.
  if (gProgressBar) UpdateProgressPane(gProgressBar, nullptr, &gJobPageInfo, 1);
  return 0;
}

static LRESULT OnOpen(HWND window, WORD, LPARAM) {
  OpenJobFiles(window, nullptr);
  return 0;
}

// ---- Option dialogs --------------------------------------------------------

// Commands 21-34, 61 and 85 open the option dialogs, which apply their own
// settings. (A non-zero result would end the program.)
static LRESULT OnOutputOptions(HWND, WORD, LPARAM) { return ShowOutOptsDialog(), 0; }
static LRESULT OnPostScriptOptions(HWND, WORD, LPARAM) { return ShowJawsOptsDialog(), 0; }
static LRESULT OnInkBalance(HWND, WORD, LPARAM) { return ShowRgbOptsDialog(), 0; }
static LRESULT OnMiscellaneous(HWND, WORD, LPARAM) { return ShowMiscOptsDialog(), 0; }
static LRESULT OnWindowOptions(HWND, WORD, LPARAM) { return ShowWinOptsDialog(), 0; }
static LRESULT OnSetupSpooler(HWND, WORD, LPARAM) { return ShowSpoolerDialog(), 0; }
static LRESULT OnPrinterSupport(HWND, WORD, LPARAM) { return ShowMarloSupportDialog(), 0; }
// Commands 39-41: the printer set-up sheet adds, edits or removes definitions.
static LRESULT OnPrinterSetup(HWND, WORD id, LPARAM) { return ShowPrinterSetupSheet(id), 0; }
// Command 24 opens the Printer Settings sheet; posted with PRINTER_SETTINGS_APPLY
// by the end of a run, it applies the printer settings edited meanwhile.
static LRESULT OnPrinterOptions(HWND, WORD, LPARAM lParam) {
  if (lParam == PRINTER_SETTINGS_APPLY)
    ApplyPostedPrinterSettings();
  else
    ShowPrinterSettingsSheet();
  return 0;
}

// Commands 65-69: the list changes other threads ask for (the handler works
// on its own copy of the request block).
static LRESULT OnQueueRequest(HWND, WORD id, LPARAM lParam) { return HandleQueueRequest(id, lParam), 0; }
static LRESULT OnSpotColorDefinitions(HWND, WORD, LPARAM) { return ShowSpotColorSheet(), 0; }
static LRESULT OnIccProfileOptions(HWND, WORD, LPARAM lParam) { return OnIccProfileCommand(lParam), 0; }
static LRESULT OnColorAdjustments(HWND, WORD, LPARAM) { return ShowColorAdjustmentsSheet(), 0; }
static LRESULT OnLinearizationOptions(HWND, WORD, LPARAM) { return ShowLinearizationSheet(), 0; }
// Commands 12, 22, 23 and 33: the layout option dialogs.
static LRESULT OnSetPosition(HWND, WORD, LPARAM) { return ShowChangePositionDialog(), 0; }
static LRESULT OnMultipageOptions(HWND, WORD, LPARAM) { return ShowMultipageDialog(), 0; }
static LRESULT OnLayoutOptions(HWND, WORD, LPARAM) { return ShowLayoutOptsDialog(), 0; }
static LRESULT OnTilingOptions(HWND, WORD, LPARAM lParam) {
  if (lParam == TILE_OPTIONS_RETILE)
    RetileLayoutTables();
  else
    ShowTileOptsDialog();
  return 0;
}

// ---- The table -------------------------------------------------------------

#define OWN(id, send, flags, ms, handler) {id, #id, CMDKIND_OWN, send, flags, ms, handler}
#define NOT_IMPLEMENTED(id) {id, nullptr, CMDKIND_NOT_IMPLEMENTED, CMDSEND_USER, 0, 0, nullptr}
#define NAMED_NOT_IMPLEMENTED(id) {id, #id, CMDKIND_NOT_IMPLEMENTED, CMDSEND_USER, 0, 0, nullptr}

// Columns: id, kind, how its senders send it, SMTO flags, time-out (ms), handler.
static const MainCommandRow kMainCommands[] = {
    OWN(CMD_OPEN, CMDSEND_USER, 0, 0, OnOpen),
    OWN(CMD_FILE_INFO, CMDSEND_USER, 0, 0, OnFileInfo),                // FILEINFO window
    OWN(CMD_CONVERT, CMDSEND_BLOCKING, 0, 0, OnConvert),              // workers want the output name
    OWN(CMD_CONVERT_AS, CMDSEND_BLOCKING, 0, 0, OnConvert),
    OWN(CMD_CONVERT_TO_TIFF, CMDSEND_BLOCKING, 0, 0, OnConvert),      // also sent by the page start
    OWN(CMD_CONVERT_TO_CT, CMDSEND_USER, 0, 0, OnConvert),
    NOT_IMPLEMENTED(7),
    OWN(CMD_CONVERT_AS_TIFF, CMDSEND_BLOCKING, 0, 0, OnConvert),      // page start with PromptForName
    OWN(CMD_CONVERT_AS_CT, CMDSEND_USER, 0, 0, OnConvert),
    NOT_IMPLEMENTED(10),
    OWN(CMD_ADD_TO_LAYOUT, CMDSEND_USER, 0, 0, OnAddToLayout),         // Step and Repeat's OK
    OWN(CMD_SET_POSITION, CMDSEND_USER, 0, 0, OnSetPosition),          // position dialog
    OWN(CMD_RELAYOUT, CMDSEND_BLOCKING, 0, 0, OnRelayout),             // RemoveImageFromLayout
    OWN(CMD_RESTORE_LAST_JOB, CMDSEND_USER, 0, 0, OnRestoreLastJob),   // auto.qlf
    OWN(CMD_REMOVE_FROM_LAYOUT, CMDSEND_USER, 0, 0, OnRemoveFromLayout),
    OWN(CMD_CLEAR_LAYOUT, CMDSEND_TIMEOUT, SMTO_BLOCK, 10000, OnClearLayout), // RequestClearLayout
    OWN(CMD_PRINT, CMDSEND_POST, 0, 0, OnPrint),
    OWN(CMD_DISPLAY, CMDSEND_USER, 0, 0, OnPrint),
    OWN(CMD_SCALE_ROTATE, CMDSEND_POST, 0, 0, OnScaleRotate),          // SCALEROT dialog
    OWN(CMD_EXIT, CMDSEND_USER, 0, 0, OnExit),
    OWN(CMD_OUTPUT_OPTIONS, CMDSEND_USER, 0, 0, OnOutputOptions),       // option dialogs 21-34
    OWN(CMD_MULTIPAGE_OPTIONS, CMDSEND_USER, 0, 0, OnMultipageOptions),
    OWN(CMD_LAYOUT_OPTIONS, CMDSEND_USER, 0, 0, OnLayoutOptions),
    OWN(CMD_PRINTER_OPTIONS, CMDSEND_USER, 0, 0, OnPrinterOptions),
    OWN(CMD_POSTSCRIPT_OPTIONS, CMDSEND_USER, 0, 0, OnPostScriptOptions),
    NOT_IMPLEMENTED(26),
    OWN(CMD_ICC_PROFILE_OPTIONS, CMDSEND_USER, 0, 0, OnIccProfileOptions), // also the deferred apply
    OWN(CMD_COLOR_ADJUSTMENTS, CMDSEND_USER, 0, 0, OnColorAdjustments),
    OWN(CMD_LINEARIZATION_OPTIONS, CMDSEND_USER, 0, 0, OnLinearizationOptions),
    OWN(CMD_INK_BALANCE, CMDSEND_USER, 0, 0, OnInkBalance),
    OWN(CMD_SPOT_COLOR_DEFINITIONS, CMDSEND_USER, 0, 0, OnSpotColorDefinitions),
    NAMED_NOT_IMPLEMENTED(CMD_FONT_MAINTENANCE),
    OWN(CMD_TILING_OPTIONS, CMDSEND_USER, 0, 0, OnTilingOptions),
    OWN(CMD_MISCELLANEOUS, CMDSEND_USER, 0, 0, OnMiscellaneous),
    OWN(CMD_SAVE_ENVIRONMENT, CMDSEND_USER, 0, 0, OnSaveEnvironment),
    OWN(CMD_SAVE_ENVIRONMENT_AS, CMDSEND_USER, 0, 0, OnSaveEnvironment),
    OWN(CMD_RESTORE_ENVIRONMENT, CMDSEND_USER, 0, 0, OnRestoreEnvironment),
    NOT_IMPLEMENTED(38),
    OWN(CMD_ADD_PRINTER, CMDSEND_POST, 0, 0, OnPrinterSetup),          // printer set-up sheet
    OWN(CMD_EDIT_PRINTER, CMDSEND_USER, 0, 0, OnPrinterSetup),
    OWN(CMD_REMOVE_PRINTER, CMDSEND_USER, 0, 0, OnPrinterSetup),
    OWN(CMD_SETUP_SPOOLER, CMDSEND_USER, 0, 0, OnSetupSpooler),
    OWN(CMD_TOGGLE_SPOOLER, CMDSEND_POST, 0, 0, OnToggleSpooler),
    OWN(CMD_TOGGLE_LOG_FILE, CMDSEND_USER, 0, 0, OnToggleLogFile),
    OWN(CMD_OPEN_JOB_DISPLAY, CMDSEND_TIMEOUT, SMTO_NORMAL, 1000, OnOpenJobDisplay), // display window
    OWN(CMD_SHOW_DISPLAY_PAGE, CMDSEND_TIMEOUT, SMTO_BLOCK, 5000, OnShowDisplayPage),
    OWN(CMD_JOB_FINISHED, CMDSEND_TIMEOUT, SMTO_BLOCK, 120000, OnJobFinished),
    OWN(CMD_CREATE_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000, OnCreateLayoutWindow), // layout window 48-51
    OWN(CMD_REFRESH_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000, OnRefreshLayoutWindow),
    OWN(CMD_HIDE_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000, OnHideLayoutWindow),
    OWN(CMD_DESTROY_LAYOUT_WINDOW, CMDSEND_TIMEOUT, SMTO_BLOCK, 1000, OnDestroyLayoutWindow),
    OWN(CMD_SHOW_PROGRESS_BAR, CMDSEND_TIMEOUT, SMTO_BLOCK, 2000, OnProgressBar), // progress 52-57
    OWN(CMD_PROGRESS_JOB_INFO, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnProgressRequest),
    OWN(CMD_PROGRESS_STEP, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnProgressRequest),
    OWN(CMD_PROGRESS_RESET, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnProgressRequest),
    OWN(CMD_PROGRESS_STEP_2, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnProgressRequest),
    OWN(CMD_HIDE_PROGRESS_BAR, CMDSEND_TIMEOUT, SMTO_BLOCK, 2000, OnProgressBar),
    OWN(CMD_MESSAGE_LINE, CMDSEND_TIMEOUT, SMTO_BLOCK, 5000, OnMessageLine),
    OWN(CMD_SHOW_PRINTER_ERROR, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnShowPrinterError),
    OWN(CMD_CLOSE_PRINTER_ERROR, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnClosePrinterError),
    OWN(CMD_WINDOW_OPTIONS, CMDSEND_USER, 0, 0, OnWindowOptions),
    OWN(CMD_TOGGLE_STATUS_BAR, CMDSEND_USER, 0, 0, OnToggleStatusBar),
    OWN(CMD_TOGGLE_AUTO_POSITIONS, CMDSEND_USER, 0, 0, OnToggleAutoPositions),
    OWN(CMD_SET_DEFAULT_POSITIONS, CMDSEND_USER, 0, 0, OnSetDefaultPositions),
    OWN(CMD_QUEUE_REMOVE_JOB, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnQueueRequest), // job queue 65-69
    OWN(CMD_QUEUE_ADD_JOB, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnQueueRequest),
    OWN(CMD_QUEUE_SET_STATUS, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnQueueRequest),
    OWN(CMD_QUEUE_SYNC_SELECTION, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnQueueRequest),
    OWN(CMD_QUEUE_SET_BUSY, CMDSEND_TIMEOUT, SMTO_NORMAL, 2000, OnQueueRequest),
    OWN(CMD_HELP_CONTENTS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_PRINTER_OPTIONS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_OUTPUT_OPTIONS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_POSTSCRIPT_OPTIONS, CMDSEND_USER, 0, 0, OnHelp),
    NOT_IMPLEMENTED(74),
    OWN(CMD_HELP_COLOR_ADJUSTMENTS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_FONT_MAINTENANCE, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_LINEARIZATION, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_INK_BALANCE, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_SPOOLING, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_ABOUT, CMDSEND_USER, 0, 0, OnAbout),
    OWN(CMD_HELP_LAYOUTS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_MISCELLANEOUS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_TILING_OPTIONS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_HELP_ICC_PROFILE_OPTIONS, CMDSEND_USER, 0, 0, OnHelp),
    OWN(CMD_PRINTER_SUPPORT, CMDSEND_USER, 0, 0, OnPrinterSupport),     // printer support dialog
};
static_assert(sizeof kMainCommands / sizeof kMainCommands[0] == CMD_LAST, "one row per id 1..85");

const MainCommandRow* FindMainCommand(WORD id) {
  if (id < 1 || id > CMD_LAST) return nullptr;
  return &kMainCommands[id - 1];
}

int DispatchMainCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  WORD id = LOWORD(wParam);
  const MainCommandRow* row = FindMainCommand(id);
  if (!row || !row->handler) return (int)OnNotImplemented(window, id, lParam);
  return (int)row->handler(window, id, lParam);
}

int SendMainWindowRequest(WORD id, LPARAM lParam, DWORD_PTR* result) {
  DWORD_PTR answer = 0;
  const MainCommandRow* row = FindMainCommand(id);
  int done = 0;
  if (!gMainWindow || !IsWindow(gMainWindow)) {
    done = 0;
  } else if (!row || row->send == CMDSEND_USER || row->send == CMDSEND_POST) {
    done = PostMessageA(gMainWindow, WM_COMMAND, id, lParam) ? 1 : 0;
  } else if (row->send == CMDSEND_BLOCKING) {
    answer = (DWORD_PTR)SendMessageA(gMainWindow, WM_COMMAND, id, lParam);
    done = 1;
  } else {
    done = SendMessageTimeoutA(gMainWindow, WM_COMMAND, id, lParam, row->smtoFlags, row->timeoutMs, &answer) ? 1 : 0;
  }
  if (result) *result = answer;
  return done;
}

// ---- Open, menus, About ----------------------------------------------------

int OpenJobFiles(HWND window, const char* name) {
  gJobFilePath[0] = 0;
  if (!name) {
    // The Open dialog: one path, or the folder followed by the chosen names.
    static char list[2048];
    if (!ShowFileDialog(window, list, nullptr, gLastJobFolder, nullptr,
                        FILEDLG_CONVERT_AS | FILEDLG_OPEN | FILEDLG_KEEP_FOLDER | FILEDLG_MULTI))
      return 0;
    const char* names = list + strlen(list) + 1;
    if (!*names) return OpenJobFiles(window, list);
    int opened = 0;
    for (; *names; names += strlen(names) + 1) {
      std::string path = std::string(list) + "\\" + names;
      opened |= OpenJobFiles(window, path.c_str());
    }
    return opened;
  }
  // Until the job list exists, an opened file is identified and goes
  // straight into the layout as the current job.
  gOutputFileName[0] = gOutputFilePath[0] = 0;
  char path[256];
  lstrcpynA(path, name, sizeof path);
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  if (!IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) return 0; // reported
  lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, GetFileNamePart(path), sizeof gJobFileTitle);
  // A multipage file enters with one item per page.
  JobPageInfo pages = gJobPageInfo;
  if (AddFileToLayout(path, false, false, nullptr, 0, false, false, true, false,
                      pages.pageCount > 1 ? &pages : nullptr) < 0) {
    gJobFilePath[0] = 0;
    return 0;
  }
  return 1;
}

int UpdateJobMenuItems(HWND, const char*, int) {
  // No window of this program has a menu bar.
  return 0;
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    SetWindowTextA(dialog, Text(IDS_ABOUT_TITLE).c_str());
    SetDlgItemTextA(dialog, IDC_ABOUT_PROGRAM, Text(IDS_PROGRAM_REVISION).c_str());
    for (int line = 0; line < 5; line++)
      SetDlgItemTextA(dialog, IDC_ABOUT_LINE_FIRST + line, Text(IDS_ABOUT_LINE_FIRST + line).c_str());
    SetDlgItemTextA(dialog, IDOK, Text(IDS_ABOUT_OK).c_str());
    SetFocus(GetDlgItem(dialog, IDOK));
    return FALSE;
  case WM_COMMAND:
    EndDialog(dialog, 1);
    return TRUE;
  case WM_CLOSE:
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}
