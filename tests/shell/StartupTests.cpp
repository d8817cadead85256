// Application start-up (the main window's WM_CREATE) and shut-down in one
// process: the settings completed after reading, the work memory and job
// lists in place, and a shut-down that releases it all.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/Startup.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/SpoolerFile.h"
#include "shell/PendingServices.h"
#include "queue/Queue.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "support/TestFiles.h"
#include "support/MessageBoxRecorder.h"
#include "support/Launcher.h"
#include "support/TestWindows.h"
#include <cstring>
#include <string>

static WNDPROC gOriginalStatusProc;
static int gControlDestroyedWithLibrary; // -1 not destroyed, 1 comctl32 still loaded, 0 already freed

static LRESULT CALLBACK WatchStatusBar(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) gControlDestroyedWithLibrary = gComctl32Module != nullptr;
  return CallWindowProcA(gOriginalStatusProc, window, message, wParam, lParam);
}

TEST_CASE("a first start completes the settings, and shut-down destroys the panes before comctl32 goes") {
  std::string folder = MakeScratchFolder("startup");
  CreateDirectoryA((folder + "spot").c_str(), nullptr);
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  gResourceInstance = gInstance = GetModuleHandleA(nullptr);
  BlackOverprint = TextOverprint = 1;
  LayoutResolution[0] = LayoutResolution[1] = 0; // nothing read from a settings file
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  gMainWindow = window;

  MessageBoxRecorder recorder;
  CHECK(StartApplication(window) == 0);
  CHECK(gStartupFailed == 0);
  CHECK(recorder.boxes.empty());

  CHECK(gPointsPerInch == 72.0);
  CHECK(gMillimetresPerPoint == 0.352778);
  CHECK(std::string(OutputDirectory) == folder + "temp");
  CHECK(std::string(TemporaryDirectory) == folder + "temp");
  CHECK(std::string(ICutPath) == folder + "temp");
  CHECK(std::string(LinDefaultPath) == folder + "lin");
  CHECK(std::string(SpoolerFile) == folder + "qmarch.spl");
  CHECK(std::string(SpotColorFile) == folder + "qmarch.spt");
  CHECK(std::string(SpotPath) == folder + "spot\\");
  CHECK(std::string(SpotDirectory) == folder);
  CHECK(TextOverprint == 0);
  CHECK(LayoutResolution[0] == 300);
  CHECK(LayoutResolution[1] == 300);
  CHECK(gPollInterval == 5);
  CHECK(gSpoolerEnabled == 0);
  CHECK((unsigned char*)gJobList == (unsigned char*)gSpoolQueues + 5 * 248);
  CHECK((unsigned char*)gDoneList == (unsigned char*)gJobList + 144384);
  CHECK(std::string(gDisplayFitLabels[1]) == "Best Fit Horiz.");
  CHECK(gComctl32Module != nullptr);
  CHECK(gScreenDpiX > 0);

  // Panes as start-up makes them: a common-controls status bar and the
  // job-queue pane; each notes whether comctl32 was still loaded as it went.
  gStatusBar = CreateStatusBar(window);
  REQUIRE(gStatusBar);
  gControlDestroyedWithLibrary = -1;
  gOriginalStatusProc = (WNDPROC)SetWindowLongPtrA(gStatusBar, GWLP_WNDPROC, (LONG_PTR)WatchStatusBar);
  ShutDownApplication(window, 0);
  CHECK(gControlDestroyedWithLibrary == 1);
  CHECK(gStatusBar == nullptr);
  CHECK(gLayoutBuffer == nullptr);
  CHECK(gTextPool == nullptr);
  CHECK(gComctl32Module == nullptr);
  MSG quit;
  CHECK(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  DestroyWindow(window);
  gMainWindow = nullptr;
}

// The presets that start-up sets before the settings file is read stand for
// keys missing from the file: the reader offers a variable's current value
// as the default text of its key. The settings store in main offers its
// load-time text instead, so these are expected to fail until it does.
TEST_CASE("presets set before reading survive keys missing from the settings file", "[!mayfail]") {
  std::string folder = MakeScratchFolder("presets");
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  gResourceInstance = gInstance = GetModuleHandleA(nullptr);
  strcpy(DefaultCMSInputPath, "C:\\in\\");
  InputCMSPath[0] = '\0';
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  gMainWindow = window;
  MessageBoxRecorder recorder;
  StartApplication(window);
  CHECK(CropMarkSize[0] == 1800); // one above the limit before reading, then the default
  CHECK(CropMarkSize[1] == 1800);
  CHECK(CropDiameter == 1800);
  CHECK(InkLimit[1] == 400);
  CHECK(InkLimitBlack[1] == 5000);
  CHECK(std::string(MacPrintName1) == "remote downlevel document");
  CHECK(std::string(LayoutPath) == folder);
  CHECK(std::string(InputCMSPath) == "C:\\in\\");
  ShutDownApplication(window, 0);
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  DestroyWindow(window);
  gMainWindow = nullptr;
}

// The messages pane stores its rectangle in MessageSize as it is destroyed.
static LRESULT CALLBACK PaneStoringSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    MessageSize[0] = 3;
    MessageSize[1] = 141;
    MessageSize[2] = 592;
    MessageSize[3] = 59;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_CASE("shut-down writes the settings after the messages pane stored its size") {
  std::string folder = MakeScratchFolder("panesize");
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  gResourceInstance = gInstance = GetModuleHandleA(nullptr);
  RegisterTestWindowClass("QMTEST:PANE", PaneStoringSize);
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  gMainWindow = window;
  MessageBoxRecorder recorder;
  StartApplication(window);
  REQUIRE(gStartupFailed == 0);
  REQUIRE(CreateWindowExA(0, "QMTEST:PANE", "", WS_CHILD, 0, 0, 10, 10, window, nullptr, gInstance, nullptr));
  ShutDownApplication(window, 0);
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  DestroyWindow(window);
  gMainWindow = nullptr;
  CHECK(ReadFileContents(folder + "qmmarlo.ini").find("MessageSize=3 141 592 59\r\n") != std::string::npos);
}

// The spot-colour file of the program folder and the default inks: read at
// start-up with the installed ink names of the chosen ink sets, written back
// (without the built-in inks) at shut-down.
TEST_CASE("start-up reads the spot colours and names the installed inks; shut-down writes the colours back") {
  std::string folder = MakeScratchFolder("spots");
  lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
  gResourceInstance = gInstance = GetModuleHandleA(nullptr);
  SpotColorSet = 822;
  const std::string file = "Spot Color File Version 1\r\n"
                           "\"Deep Blue\", 10000, 7300, 0, 200, 0, 0, 0, 0, 0, 16, 24, 140, 2150, 1830, -5960, 0\r\n";
  REQUIRE(WriteFileContents(folder + "qmarch.spt", file));
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(window);
  gMainWindow = window;
  MessageBoxRecorder recorder;
  StartApplication(window);
  REQUIRE(gStartupFailed == 0);
  CHECK(recorder.boxes.empty());
  SpotColor* blue = GetSpotColorAt(FindSpotColor("Deep Blue", 0));
  REQUIRE(blue);
  CHECK(blue->inks[1] == 7300);
  CHECK(FindSpotColor("Light Magenta", 0) >= 0);
  CHECK(gSpotColorCount == 1);
  REQUIRE(gInkChannelNames[0][4]);
  CHECK(std::string(gInkChannelNames[0][4]) == "Light Cyan");
  CHECK(std::string(InstalledInk1) == "Light Cyan");
  CHECK(gInstalledInkCounts[0] == 6);
  DeleteFileA((folder + "qmarch.spt").c_str());
  ShutDownApplication(window, 0);
  CHECK(ReadFileContents(folder + "qmarch.spt") == file);
  CHECK(gSpotColors == nullptr);
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  DestroyWindow(window);
  gMainWindow = nullptr;
}
