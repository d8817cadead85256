// Start-up and shut-down: WinMain's steps (window classes, program folder,
// main window, folder repair, colour management, placement, panes, message
// loop), the main window's WM_CREATE (application start-up: settings, lists,
// work buffers, texts, screen) and its WM_DESTROY (shut-down: lists and
// settings saved, memory and libraries released).
#include "shell/Startup.h"
#include "shell/SpoolerFile.h"
#include "shell/Help.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowInternal.h"
#include "shell/Memory.h"
#include "shell/Screen.h"
#include "shell/MediaLimits.h"
#include "shell/PendingServices.h"
#include "shell/TimeTexts.h"
#include "colour/EncipheredProfiles.h"
#include "pipeline/JobFile.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/SlugPage.h"
#include "output/Output.h"
#include "layout/Layout.h"
#include "queue/Queue.h"
#include "display/Display.h"
#include "dialogs/Dialogs.h"
#include "resources/plovadlg.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "shell/SpotColourFile.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

enum {
  kCmdAddPrinter = 39,     // opens the printer set-up sheet
  kCmdToggleSpooler = 43,  // switches the spooler (and the RIP) off
  kFailedStartup = 0xFFFF, // WM_DESTROY wParam of a start-up that ended early
  kNoSplash = 144,         // third SplashScreen value that hides the splash
};

// Kept for the code that opens the printer error dialog and arms the
// spooler timers.
DLGPROC gPrinterErrorDlgProc;
TIMERPROC gSpoolerStartTimerProc;
TIMERPROC gQueuePollTimerProc;

// The placement read from the settings file: creating the window sends
// WM_SIZE and WM_MOVE, which overwrite WindowSize before it is restored.
static short gSavedWindowSize[5];

// ---- Window classes ----

// The window classes: name, procedure, class styles, background, cursor,
// icon. The first row is the main window's; its name is made at run time.
static const struct {
  const char* name; // null: gMainWindowClass
  WNDPROC procedure;
  UINT styles;
  int background;   // system colour index + 1
  const char* cursor;
  bool icon;        // icon resource "#1"
} kWindowClasses[] = {
    {nullptr, MainWndProc, CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW,
     COLOR_MENU + 1, nullptr, true},
    {"QMARCH:MESSAGE", MessagesWndProc, CS_BYTEALIGNWINDOW, COLOR_MENU + 1, IDC_ARROW, false},
    {"QMARCH:DISPLAY", DisplayWndProc, CS_BYTEALIGNWINDOW | CS_SAVEBITS | CS_DBLCLKS, COLOR_WINDOW + 1, IDC_ARROW,
     false},
    {"QMARCH:RULER", RulerWndProc, CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNWINDOW,
     COLOR_MENU + 1, IDC_ARROW, false},
    {"QMARCH:JOBQ", JobQueueWndProc, CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNWINDOW,
     COLOR_MENU + 1, IDC_ARROW, false},
};

int RegisterWindowClasses(HINSTANCE instance) {
  snprintf(gMainWindowClass, sizeof gMainWindowClass, "PLOVA%llu",
           (unsigned long long)(UINT_PTR)instance);
  bool first = true;
  for (const auto& row : kWindowClasses) {
    WNDCLASSA windowClass = {};
    windowClass.style = row.styles;
    windowClass.lpfnWndProc = row.procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = row.icon ? LoadIconA(instance, "#1") : nullptr;
    windowClass.hCursor = row.cursor ? LoadCursorA(nullptr, row.cursor) : nullptr;
    windowClass.hbrBackground = (HBRUSH)(INT_PTR)row.background;
    windowClass.lpszClassName = row.name ? row.name : gMainWindowClass;
    if (!RegisterClassA(&windowClass) && first) return 0;
    first = false;
  }
  return 1;
}

// ---- Folder repair ----

static bool AppendText(char* out, size_t size, const char* text) {
  size_t used = strlen(out);
  if (used + strlen(text) >= size) return false;
  strcpy(out + used, text);
  return true;
}

// out = the texts one after another, cut to the buffer.
static void JoinTexts(char* out, size_t size, std::initializer_list<const char*> texts) {
  out[0] = '\0';
  size_t used = 0;
  for (const char* text : texts) {
    size_t length = strlen(text);
    if (used + length >= size) length = size - 1 - used;
    memcpy(out + used, text, length);
    used += length;
    out[used] = '\0';
  }
}

// Test seam: QM_FOLDER_FALLBACKS, when set, is a ';'-separated list of
// folders tried instead of the Windows folder's "temp" and the drive roots,
// so that tests can name a machine without any usable folder.
static int FallbackFolders(char folders[][256], int capacity) {
  int count = 0;
  char list[1024];
  DWORD length = GetEnvironmentVariableA("QM_FOLDER_FALLBACKS", list, sizeof list);
  if (length > 0 && length < sizeof list) {
    for (char* item = strtok(list, ";"); item && count < capacity; item = strtok(nullptr, ";"))
      lstrcpynA(folders[count++], item, 256);
    return count;
  }
  char windows[MAX_PATH];
  UINT got = GetWindowsDirectoryA(windows, sizeof windows);
  if (got > 0 && got < sizeof windows) JoinTexts(folders[count++], 256, {windows, "\\temp"});
  for (char drive = 'C'; drive <= 'G' && count < capacity; ++drive) {
    char root[4] = {drive, ':', '\\', '\0'};
    JoinTexts(folders[count++], 256, {root});
  }
  return count;
}

// The word of string id with its first letter upper-cased ("From").
static void LoadCapitalisedWord(UINT id, char* out, int size) {
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = '\0';
  SetFirstLetterCase(out, 1, 0);
}

int RepairFolderSetting(char* folder) {
  AddTrailingBackslash(folder);
  char oldPath[256];
  lstrcpynA(oldPath, folder, sizeof oldPath);
  if (FolderExists(folder)) return 1;

  char candidates[8][256];
  lstrcpynA(candidates[0], gProgramDir, 256);
  AppendText(candidates[0], 256, "temp");
  int count = 1 + FallbackFolders(candidates + 1, 7);
  const char* found = nullptr;
  for (int i = 0; i < count && !found; ++i)
    if (FolderExists(candidates[i])) found = candidates[i];
  if (!found) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_FOLDER_NOT_FOUND, IDS_CAPTION_ERROR, nullptr,
                   MB_ICONWARNING);
    return 0;
  }
  lstrcpynA(folder, found, 256);
  AddTrailingBackslash(folder);
  ExchangeOutOptsSettings(1);

  char from[32], to[32], extra[600];
  LoadCapitalisedWord(IDS_WORD_FROM, from, sizeof from);
  LoadCapitalisedWord(IDS_WORD_TO, to, sizeof to);
  JoinTexts(extra, sizeof extra, {"\n", from, ": ", oldPath, "\n", to, ": ", folder});
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_FOLDER_CHANGED, 0, extra, MB_ICONINFORMATION);
  return 1;
}

// ---- WM_CREATE: application start-up ----

// Run-time state and the presets that the settings file may replace.
static void ClearRunTimeState() {
  gCurrentLayoutItem = -1;
  gCurrentLayout = nullptr;
  gStepRepeat[1] = 2; // total limit
  gStepRepeat[3] = 1; // column limit
  gStepRepeat[5] = 1; // row limit
  InkLimit[0] = 0;
  InkLimit[1] = 400;
  InkLimitBlack[0] = 0;
  InkLimitBlack[1] = 5000;
  MarloK60Rotation = 0;
  memset(ListViewSize, 0, sizeof ListViewSize);
  memset(MacPrintName1, 0, sizeof MacPrintName1);
  strcpy(MacPrintName1, "remote downlevel document");
  for (char* folder : {SpotDirectory, SpoolerFile, LastSpotColorFile, SpotColorFile, SpotPath,
                       TemporaryDirectory, OutputDirectory, LastEnvFile})
    folder[0] = '\0';
  gSpotColors = nullptr;
  gSpotColorCount = 0;
  lstrcpynA(LayoutPath, gProgramDir, sizeof LayoutPath);
  SetDefaultInkChannelNames();
  gInterpreterStarted = 0;
  gCutMarkBitmapCache = CutMarkBitmapCache();
  // At program start no slot owns a cached profile, so clearing frees nothing.
  memset(gProfileSlots, 0, sizeof gProfileSlots);
  memset(MessageSize, 0, sizeof MessageSize);
  memset(LayoutSize, 0, sizeof LayoutSize);
  // One above their limits, so that a value missing from the file is noticed.
  CropMarkSize[0] = CropMarkSize[1] = 259201;
  CropDiameter = 7201;
  gWindowsPrinterAtomCount = 0;
}

// The environment named by InitialPrintSetup applies once, from the program
// folder or its "env" folder.
static void ApplyInitialPrintSetup() {
  if (InitialPrintSetup[0] == '\0') return;
  char path[MAX_PATH];
  JoinTexts(path, sizeof path, {gProgramDir, InitialPrintSetup});
  if (!FileExists(path, nullptr, nullptr)) JoinTexts(path, sizeof path, {gProgramDir, "env\\", InitialPrintSetup});
  if (FileExists(path, nullptr, nullptr)) RestoreEnvironment(path, 1);
  InitialPrintSetup[0] = '\0';
}

static void LoadSettingsAndLists() {
  gEnvironmentFileMode = 0;
  LoadOrSaveSettings(0);
  memcpy(gSavedWindowSize, WindowSize, sizeof gSavedWindowSize);
  LoadPrinterDefinitionList();
  LoadEnvironmentIndex();
  RefreshEnvironmentIndex();
  gEnvironmentChanged = 0;
  ApplyInitialPrintSetup();
  ResetJobSettings();
}

// A folder setting that names no existing folder becomes the first of the
// choices that exists (the last one is taken in any case), with a backslash.
static void SettleFolder(char* folder, std::initializer_list<const char*> choices) {
  if (!FolderExists(folder)) {
    const char* chosen = nullptr;
    for (const char* choice : choices)
      if (!chosen && FolderExists(choice)) chosen = choice;
    lstrcpynA(folder, chosen ? chosen : *(choices.end() - 1), 256);
  }
  AddTrailingBackslash(folder);
}

// Settings that need a value derived from others after reading.
static void CompleteSettings() {
  for (int32_t& size : CropMarkSize)
    if (size > 259200) size = 1800; // 36 in at most, 1/4 in by default
  if (CropDiameter > 7200) CropDiameter = 1800;
  if (OutputDirectory[0] == '\0') {
    lstrcpynA(OutputDirectory, gProgramDir, sizeof OutputDirectory);
    AddTrailingBackslash(OutputDirectory);
    AppendText(OutputDirectory, sizeof OutputDirectory, "temp");
  }
  if (TemporaryDirectory[0] == '\0') lstrcpynA(TemporaryDirectory, OutputDirectory, sizeof TemporaryDirectory);
  ExchangeMarloSettings(1);
  ExchangeRolandSettings(1);
  ExchangeQuorelSettings(1);
  if (LayoutResolution[0] <= 0) LayoutResolution[0] = 300;
  if (LayoutResolution[1] <= 0) LayoutResolution[1] = LayoutResolution[0];
  gLayoutResolutionWork[0] = LayoutResolution[0];
  gLayoutResolutionWork[1] = LayoutResolution[1];
  if (BlackOverprint && TextOverprint) TextOverprint = 0; // the first includes the second
  for (int i = 0; i < 2; ++i)
    if (TileSize[i] < 14400) TileSize[i] = CurrImageArea[i];
  if (InputCMSPath[0] == '\0') lstrcpynA(InputCMSPath, DefaultCMSInputPath, sizeof InputCMSPath);
  if (OutputCMSPath[0] == '\0') lstrcpynA(OutputCMSPath, DefaultCMSOutputPath, sizeof OutputCMSPath);
  if (LinDefaultPath[0] == '\0') JoinTexts(LinDefaultPath, sizeof LinDefaultPath, {gProgramDir, "lin"});
}

// Definition files and folders of the spooler and the spot colours.
static void CompleteFileSettings() {
  if (!FileExists(SpotColorFile, nullptr, nullptr)) {
    strcpy(SpotColorFile, "qmarch");
    CompleteFilePath(SpotColorFile, gProgramDir, gLabelText[LT_PATTERN_SPT] + 2,
                     COMPLETE_EXTENSION | COMPLETE_FOLDER);
  }
  if (FileExists(SpotColorFile, nullptr, nullptr)) LoadOrSaveSpotColorFile(SpotColorFile, 0);
  char spotFolder[256];
  JoinTexts(spotFolder, sizeof spotFolder, {gProgramDir, "spot"});
  SettleFolder(SpotPath, {spotFolder, gProgramDir});
  if (LastSpotColorFile[0]) ReduceToFileName(LastSpotColorFile, 0);
  SettleFolder(SpotDirectory, {gProgramDir});
  if (ICutPath[0] == '\0') lstrcpynA(ICutPath, OutputDirectory, sizeof ICutPath);
}

// The default inks as spot colours and the installed ink names of the chosen
// ink sets.
static void PrepareInkSets() {
  AddDefaultInkSpotColors();
  SetInkSetChannelNames(SpotColorSet);
  SetInkSetChannelNames(SpotColor7Set);
  SetInkSetChannelNames(SpotColor8Set);
  EnsureInstalledInkSpotColors(4);
}

// The spooler queues from their definition file; the job lists follow the
// queue records in one block. Without a readable file the first queue gets
// the default folders below the program folder.
static void LoadSpoolerQueues() {
  int read = SpoolerFile[0] != '\0' && LoadOrSaveSpoolerFile(SpoolerFile, SPOOLER_FILE_READ);
  gJobList = (JobList*)(void*)(gSpoolQueues + gSpoolQueueCount);
  gDoneList = (JobList*)(void*)((unsigned char*)gJobList + kJobListBytes);
  // A fresh start has no scan, flush or failure pending; the switches read
  // from the file stay.
  gSpoolQueues[0].options &= ~0x7000u;
  if (read) return;
  char folders[3][256];
  JoinTexts(folders[0], sizeof folders[0], {gProgramDir, "spooler"});
  JoinTexts(folders[1], sizeof folders[1], {folders[0], "\\", "save"});
  JoinTexts(folders[2], sizeof folders[2], {folders[0], "\\", "done"});
  const int slots[3] = {QUEUE_MONITORED_FOLDER, QUEUE_OUTPUT_FOLDER, QUEUE_DONE_FOLDER};
  for (int i = 0; i < 3; ++i) {
    CharLowerA(folders[i]);
    gSpoolQueues[0].texts[slots[i]] = AddAtomA(folders[i]);
  }
  strcpy(SpoolerFile, "qmarch");
  CompleteFilePath(SpoolerFile, gProgramDir, "spl", COMPLETE_EXTENSION | COMPLETE_FOLDER);
}

LRESULT StartApplication(HWND window) {
  gPointsPerInch = 72.0;
  gMillimetresPerPoint = 0.352778;
  gMillimetresPerInch = 25.4;
  ClearRunTimeState();
  LoadSettingsAndLists();
  CompleteSettings();
  ReadDisplayPaletteCaps(window);
  if (!AllocateWorkBuffers(gResourceInstance, window) || !InitCommonControlsLibrary() || !LoadTextTable()) {
    gStartupFailed = 1;
    return 0;
  }
  gDisplayFitLabels[0] = gLabelText[LT_BEST_FIT];
  gDisplayFitLabels[1] = gLabelText[LT_BEST_FIT_HORIZONTAL];
  gDisplayFitLabels[2] = gLabelText[LT_BEST_FIT_VERTICAL];
  gCurrentSpoolQueue = 0;
  LoadSpoolerQueues();
  CompleteFileSettings();
  PrepareInkSets();
  if (gPollInterval == 0) gPollInterval = 5;
  memset(&gJobRecord, 0, sizeof gJobRecord);
  gJobRecord.kind = 0xFFFFFFFFu; // no job yet
  gCurrentLayout = nullptr;
  MeasureScreenResolution(window);
  InitProfileCipherTable();
  RegisterPreviewDragRoutines();
  ApplyMediaWidthLimit();
  if (gPaletteDevice) BuildDisplayPalette(window);
  gSpoolerEnabled = 0;
  gCommonDialogHelpMessage = RegisterWindowMessageA("commdlg_help");
  gPrinterErrorDialog = nullptr;
  ApplyDeferredSettings(1);
  gSlugHeightPx = ComputeSlugHeight();
  gSlugFlags &= ~(SLUG_PENDING | SLUG_NONE_FOR_JOB);
  gStartupFailed = 0;
  return 0;
}

// ---- WM_DESTROY: shut-down ----

static BOOL CALLBACK DestroyChild(HWND child, LPARAM parent) {
  if (GetParent(child) == (HWND)parent) DestroyWindow(child);
  return TRUE;
}

void ShutDownApplication(HWND window, WPARAM wParam) {
  if (gBackgroundBrush) {
    DeleteObject(gBackgroundBrush);
    gBackgroundBrush = nullptr;
  }
  if (gSpoolerEnabled) SendMessageA(gMainWindow, WM_COMMAND, kCmdToggleSpooler, 0);
  SavePrinterDefinitionList();
  SaveEnvironmentIndex();
  SaveQueueDescriptors();
  if (gSpoolQueues) LoadOrSaveSpoolerFile(SpoolerFile, SPOOLER_FILE_WRITE);
  LoadOrSaveSpotColorFile(SpotColorFile, 1);
  FreeSpotColors(0);
  if (wParam != kFailedStartup) FreeWorkBuffers();
  // The panes go first: their controls belong to comctl32, and the messages
  // pane stores its rectangle in MessageSize as it is destroyed, which must
  // happen before the settings are written.
  EnumChildWindows(window, DestroyChild, (LPARAM)window);
  gStatusBar = nullptr;
  gJobQueueWindow = nullptr;
  if (gComctl32Module) {
    FreeLibrary(gComctl32Module);
    gComctl32Module = nullptr;
  }
  FreeCutMarkBitmapCache();
  gEnvironmentFileMode = 0;
  SaveWindowPlacement();
  LoadOrSaveSettings(1);
  for (int i = 0; i < gWindowsPrinterAtomCount; ++i) ReleaseAtom((ATOM)(gWindowsPrinterAtoms[i] & 0xFFFF), 0);
  gWindowsPrinterAtomCount = 0;
  CloseHelpViewer();
  FreeAllColorTransforms();
  UnloadColorManagement();
  PostQuitMessage(0);
}

// ---- WinMain's steps ----

struct ScreenArea {
  int width, height; // W and H: the screen less borders and icon height
};

static void FixProgramFolder() {
  DWORD length = GetCurrentDirectoryA(sizeof gProgramDir, gProgramDir);
  if (length == 0 || length >= sizeof gProgramDir) gProgramDir[0] = '\0';
  else AddTrailingBackslash(gProgramDir);
  lstrcpynA(gLastJobFolder, gProgramDir, sizeof gLastJobFolder);
}

static void SetFolderDefaults() {
  char profile[32], input[32], output[32], bitmaps[32];
  LoadStringA(gResourceInstance, IDS_FOLDER_PROFILE, profile, sizeof profile);
  LoadStringA(gResourceInstance, IDS_FOLDER_INPUT, input, sizeof input);
  LoadStringA(gResourceInstance, IDS_FOLDER_OUTPUT, output, sizeof output);
  LoadStringA(gResourceInstance, IDS_FOLDER_BITMAPS, bitmaps, sizeof bitmaps);
  JoinTexts(CMSSearchPath, sizeof CMSSearchPath, {gProgramDir, profile});
  JoinTexts(DefaultCMSInputPath, sizeof DefaultCMSInputPath, {CMSSearchPath, "\\", input, "\\"});
  JoinTexts(DefaultCMSOutputPath, sizeof DefaultCMSOutputPath, {CMSSearchPath, "\\", output, "\\"});
  JoinTexts(gBitmapsFolder, sizeof gBitmapsFolder, {gProgramDir, bitmaps, "\\"});
}

static void ReadWindowsVersion() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version)) {
    gIsWindowsNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    gIsWindows9x = version.dwPlatformId != 0 && version.dwPlatformId != VER_PLATFORM_WIN32_NT;
    gOsMajorVersion = (int)version.dwMajorVersion;
  } else {
    gIsWindowsNT = gIsWindows9x = 0;
  }
}

static HWND CreateMainWindow(HINSTANCE instance, const ScreenArea& screen) {
  int width = screen.width / 8 + screen.width / 2;
  int height = screen.height - GetSystemMetrics(SM_CYCAPTION);
  int x = (screen.width - width) / 2;
  int y = GetSystemMetrics(SM_CYCAPTION) / 2;
  char title[255];
  if (LoadStringA(gResourceInstance, IDS_PROGRAM_TITLE, title, sizeof title) <= 0) title[0] = '\0';
  return CreateWindowExA(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, gMainWindowClass, title, WS_OVERLAPPEDWINDOW,
                         x, y, width, height, nullptr, nullptr, instance, nullptr);
}

void RestoreWindowPlacement(const short saved[5], int screenWidth, int screenHeight) {
  WindowSize[4] = saved[4];
  if (saved[2] == 0 || saved[3] == 0) return;
  int width = saved[2] < screenWidth ? saved[2] : screenWidth;
  int height = saved[3] < screenHeight ? saved[3] : screenHeight;
  int x = saved[0], y = saved[1];
  if (x + width > screenWidth) x = screenWidth - width > 0 ? screenWidth - width : 0;
  if (y + height > screenHeight) y = screenHeight - height > 0 ? screenHeight - height : 0;
  MoveWindow(gMainWindow, x, y, width, height, FALSE);
}

static void LoadCursors(HINSTANCE instance) {
  gArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  gCrossCursor = LoadCursorA(nullptr, IDC_CROSS);
  gWaitCursor = LoadCursorA(nullptr, IDC_WAIT);
  gSizeNwseCursor = LoadCursorA(nullptr, IDC_SIZENWSE);
  gSizeNeswCursor = LoadCursorA(nullptr, IDC_SIZENESW);
  gSizeWeCursor = LoadCursorA(nullptr, IDC_SIZEWE);
  gSizeNsCursor = LoadCursorA(nullptr, IDC_SIZENS);
  gPreviewCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_PREVIEW_CURSOR));
  gQueueCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_QUEUE_CURSOR));
}

static int EndFailedStartup() {
  PostMessageA(gMainWindow, WM_DESTROY, kFailedStartup, 0);
  return 1;
}

static int RunMessageLoop(HACCEL accelerators) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // The modeless File Information window takes its keys (Tab, Enter, Esc).
    if (gFileInfoWindow && IsDialogMessageA(gFileInfoWindow, &message)) continue;
    if (!TranslateAcceleratorA(gMainWindow, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return 0;
}

int RunQuillmarch(HINSTANCE instance, LPSTR, int showCommand) {
  if (!RegisterWindowClasses(instance)) return 1;
  gMessageWindow = gDisplayWindow = gScaleRotDialog = gLayoutWindow = gJobQueueWindow = nullptr;
  for (HWND& ruler : gRulerWindows) ruler = nullptr;
  gBackgroundBrush = CreateSolidBrush(GetSysColor(COLOR_MENU));
  gInstance = gResourceInstance = instance;
  FixProgramFolder();
  SetFolderDefaults();
  ScreenArea screen;
  screen.width = GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXBORDER);
  screen.height = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICON);
  ReadWindowsVersion();
  memset(&gPrinterPorts[4], 0, 3 * sizeof gPrinterPorts[0]);

  gMainWindow = CreateMainWindow(instance, screen);
  if (!gMainWindow) return 1;
  if (gStartupFailed) return EndFailedStartup();
  if (!RepairFolderSetting(OutputDirectory) || !RepairFolderSetting(TemporaryDirectory)) return 1;
  // The check gives each folder its final backslash: the output options'
  // working copies take the folders as they now are.
  ExchangeOutOptsSettings(1);
  CheckLinearizationTargets();
  LoadTcpIpPortSettings(1);
  if (!LoadColorManagement()) return 1;
  CheckProfileSlots(-1);
  RestoreWindowPlacement(gSavedWindowSize, screen.width, screen.height);

  gStatusBar = WinStatusBar ? CreateStatusBar(gMainWindow) : nullptr;
  ShowWindow(gMainWindow, showCommand);
  if (WindowSize[4]) ShowWindow(gMainWindow, SW_SHOWMAXIMIZED);
  if (!CreateJobQueueWindow()) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_JOBQ_NOT_CREATED, IDS_CAPTION_ERROR, nullptr,
                   MB_ICONWARNING);
    return EndFailedStartup();
  }
  EvenBetterGamma[0] = EvenBetterGamma[1] = 0;
  UpdatePrinterMenuItems();
  UpdateStatusPane(gStatusBar, 3, nullptr);
  if (SplashScreen[2] != kNoSplash) ShowSplashWindow(screen.width, screen.height);
  ArrangeMainPanes(WinAutoSetDef);

  LoadCursors(instance);
  SetCursor(gWaitCursor);
  char titleLine[255];
  if (LoadStringA(gResourceInstance, IDS_PROGRAM_REVISION, titleLine, sizeof titleLine) > 0)
    ShowMessageLine(0x10, titleLine);
  gPrinterErrorDlgProc = PrtErrorDlgProc;
  gSpoolerStartTimerProc = SpoolerStartTimerProc;
  gQueuePollTimerProc = QueuePollTimerProc;
  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
  SetCursor(gArrowCursor);
  if (!gPrinterDefinitions)
    PostMessageA(gMainWindow, WM_COMMAND, kCmdAddPrinter, 0);
  StartSpooler();
  return RunMessageLoop(accelerators);
}
