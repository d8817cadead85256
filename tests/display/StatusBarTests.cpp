// The main window's status bars on a real window: the settings panes for
// each printer family, their widths on a narrow window, and the processing
// bar's job name with its page and copy counters.
#include <windows.h>
#include <catch2/catch.hpp>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include "display/Display.h"
#include "dialogs/Dialogs.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/Progress.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "support/TestWindows.h"

namespace {

// Runs the settings and processing status bars through the real command dispatcher on a shown
// window, then reads pane texts and right edges back with status bar messages. The window
// procedure passes commands to DispatchMainCommand and size changes to PositionStatusBar, so a
// SetWindowPos in a test lays the panes out again. StatusWindow publishes its window and bar in
// the program's globals, which means that one of them can live at a time. SavedPrinter holds the
// printer globals that a test overwrites and puts them back.
LRESULT CALLBACK StatusMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return DispatchMainCommand(window, wParam, lParam);
  // Size messages also arrive while the window is being shown, before a bar exists, and during
  // teardown once gStatusBar is null; they must not reach PositionStatusBar.
  if (message == WM_SIZE && gStatusBar) PositionStatusBar(window);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A shown main window of the given width, with the settings bar on it.
struct StatusWindow {
  explicit StatusWindow(int width) {
    main = CreateTestWindow("QMTEST:STATUS", StatusMainWndProc, WS_OVERLAPPEDWINDOW, width, 300);
    ShowWindow(main, SW_SHOWNOACTIVATE);
    gMainWindow = main;
    savedStatusBar = WinStatusBar;
    // Forced on so that the result does not depend on the setting left by earlier tests; the
    // destructor gives the old value back.
    WinStatusBar = 1;
    gStatusBar = CreateStatusBar(main);
    // Size messages sent before gStatusBar was set were skipped by the window procedure, so the
    // first layout has to be asked for here.
    PositionStatusBar(main);
  }
  ~StatusWindow() {
    // The global is destroyed rather than a remembered handle, because the show and hide progress
    // commands replace the bar during a test. It is cleared before the main window goes, so a late
    // size message finds no bar.
    if (gStatusBar) DestroyWindow(gStatusBar);
    gStatusBar = nullptr;
    gProgressBar = nullptr;
    WinStatusBar = savedStatusBar;
    gMainWindow = nullptr;
    DestroyWindow(main);
  }
  std::vector<int> Edges() const {
    int edges[8] = {};
    // SB_GETPARTS returns the number of parts and fills in the right edge of each, measured from
    // the left of the bar. The bars here have four or five parts, which the eight slots hold.
    int count = (int)SendMessageA(gStatusBar, SB_GETPARTS, 8, (LPARAM)edges);
    return std::vector<int>(edges, edges + count);
  }
  HWND main;
  int32_t savedStatusBar;
};

std::string PaneText(HWND bar, int pane) {
  char text[512] = "";
  // SB_GETTEXTA takes no buffer size, so a pane's text must stay under 512 characters. A leading
  // tab, which centres the text in the pane, comes back as part of the string and is therefore in
  // the expected values.
  SendMessageA(bar, SB_GETTEXTA, pane, (LPARAM)text);
  return text;
}

// The printer globals a case sets, put back afterwards.
struct SavedPrinter {
  // The member initializers take the snapshot, so the object must be constructed before a test
  // touches any of these globals.
  int32_t printer = Printer;
  int32_t rolandType = RolandType, rolandFlags = gRolandFlags, marloModel = MarloModel;
  int32_t mimakiX = gMimakiDpiX, mimakiY = gMimakiDpiY, marloX = gMarloDpiX, marloY = gMarloDpiY;
  int16_t mimakiModel = MimakiModel;
  int16_t hpModel = HPModel, hpDouble = HPDoubleWidth, quorelColors = QuorelColors;
  int32_t rolandX = gRolandDpiX, rolandY = gRolandDpiY, vln[2] = {VLNReso[0], VLNReso[1]};
  int32_t cmyk[2] = {CMYKResolution[0], CMYKResolution[1]}, quorelX = gQuorelDpiX, quorelY = gQuorelDpiY;
  uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  char name[256];
  MarloSelections marlo = gMarloSelections;
  // An array cannot be copied by a member initializer, hence the memcpy. It takes the whole 256
  // bytes, so what lies behind the terminator is restored too.
  SavedPrinter() { memcpy(name, QMPName, sizeof name); }
  ~SavedPrinter() {
    gMarloSelections = marlo;
    RolandType = rolandType, gRolandFlags = rolandFlags, MarloModel = marloModel, MimakiModel = mimakiModel;
    gMimakiDpiX = mimakiX, gMimakiDpiY = mimakiY, gMarloDpiX = marloX, gMarloDpiY = marloY;
    Printer = printer, HPModel = hpModel, HPDoubleWidth = hpDouble, QuorelColors = quorelColors;
    gRolandDpiX = rolandX, gRolandDpiY = rolandY, VLNReso[0] = vln[0], VLNReso[1] = vln[1];
    CMYKResolution[0] = cmyk[0], CMYKResolution[1] = cmyk[1], gQuorelDpiX = quorelX, gQuorelDpiY = quorelY;
    gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
    memcpy(QMPName, name, sizeof name);
  }
};

// A Marlo model with its resolution and its own black ink, microweave,
// direction and feed; the other models' selections are the opposite, so that
// a summary read from the wrong model shows.
void SetMarloModes(int32_t model, int x, int y, int black, int weave, int bidirectional, int sheet) {
  Printer = PRINTER_MARLO, MarloModel = model, gMarloDpiX = x, gMarloDpiY = y;
  for (int i = 0; i < MARLO_MODEL_COUNT; i++) {
    // Selections are stored per model at the model's code less MARLO_FIRST_MODEL; just that one
    // slot gets the values asked for.
    bool own = i == model - MARLO_FIRST_MODEL;
    gMarloSelections.modeOption[i] = own ? black : !black;
    // The other slots get 6, shown as 8 passes, unless the model under test uses 6 itself; then
    // they get 5, shown as 4. The wrong slot thus gives another pass count in either case.
    gMarloSelections.weave[i] = own ? weave : weave == 6 ? 5 : 6;
    gMarloSelections.bidirectional[i] = own ? bidirectional : !bidirectional;
    // In the expected summaries a stored 0 reads Roll and a stored 1 reads Sheet, so the parameter
    // is passed on without inversion.
    gMarloSelections.rollFed[i] = own ? sheet : !sheet;
  }
}

} // namespace

TEST_CASE("the settings bar's switch panes and printer summary for each printer family") {
  SavedPrinter saved;
  QMPName[0] = 0; // no definition: the printer globals speak
  // These three are not among SavedPrinter's members and are put back by hand after the loop.
  int16_t savedLinearize = Linearize;
  int32_t savedInkLimit = InkLimit[0], savedColorBlind = ColorBlind;
  struct Case {
    const char* name;
    // The lambdas capture nothing, which lets them convert to plain function pointers; they can
    // therefore work on globals alone.
    void (*set)();
    const char* summary;
  } cases[] = {
      {"HP 5000 in double width", [] { Printer = PRINTER_HP, HPModel = HP_5000, HPDoubleWidth = 1; },
       "HP 5000 series, 6 color, 1200x600 5000 series"},
      {"HP other", [] { Printer = PRINTER_HP, HPModel = HP_OTHER, HPDoubleWidth = 0; },
       "HP generic printer, 4 color, 600x600 "},
      {"Roland with variable dots",
       [] {
         Printer = PRINTER_ROLAND, RolandType = ROLAND_FJ500, gRolandFlags = 0x40;
         gRolandDpiX = 720, gRolandDpiY = 540;
       },
       "Roland FJ-500/400, 4 color, 720x540  (Var. dot)"},
      {"Quorel 8 inks", [] { Printer = PRINTER_QUOREL, QuorelColors = 3, gQuorelDpiX = 600, gQuorelDpiY = 300; },
       "Quorel, 8 color, 600x300 "},
      {"VLN", [] { Printer = PRINTER_VLN, VLNReso[0] = 508, VLNReso[1] = 254; }, "VLN TIFF Printer, 4 color, 508x254 "},
      {"CMYK TIFF", [] { Printer = PRINTER_CMYKTIFF, CMYKResolution[0] = 300, CMYKResolution[1] = 200; },
       "CMYK TIFF Printer, 4 color, 300x200 "},
      {"LightJet", [] { Printer = PRINTER_LIGHTJET; }, "LightJet, 3 color, 600x600 "},
      {"Mimaki", [] { Printer = PRINTER_MIMAKI, MimakiModel = 957, gMimakiDpiX = 720, gMimakiDpiY = 720; },
       "Mimaki, 4 color, 720x720 JV3-S"},
      {"Mimaki JV22", [] { Printer = PRINTER_MIMAKI, MimakiModel = 958, gMimakiDpiX = 360, gMimakiDpiY = 720; },
       "Mimaki, 4 color, 360x720 JV3-SP / JV22"},
      {"Marlo", [] { Printer = PRINTER_MARLO, MarloModel = MARLO_K50, gMarloDpiX = 1440, gMarloDpiY = 720; },
       "Marlo K50, 4 color, 1440x720 "},
      // The K60, Tundra, L40 and L45 name their black ink, passes, direction
      // and feed, from the model's own selections (index = code - 907).
      {"Marlo K60 photo black, 4 Pass, bidirectional, roll",
       [] { SetMarloModes(MARLO_K60, 1440, 720, 0, 5, 1, 0); }, "Marlo K60, 4 color PK, 1440x720, 4, Bi, Roll"},
      {"Marlo L45 matte black, 8 Pass, unidirectional, sheet",
       [] { SetMarloModes(MARLO_L45, 2880, 1440, 1, 6, 0, 1); }, "Marlo SPL45, 4 color MK, 2880x1440, 8, Uni, Sheet"},
      {"Marlo Tundra, Simple microweave: 2 passes",
       [] { SetMarloModes(MARLO_TUNDRA, 720, 720, 0, 1, 1, 1); }, "Marlo Tundra, 4 color PK, 720x720, 2, Bi, Sheet"},
      {"Marlo L40, 2 Pass", [] { SetMarloModes(MARLO_L40, 360, 360, 1, 3, 0, 0); },
       "Marlo SPL40, 4 color MK, 360x360, 2, Uni, Roll"},
  };
  // The HP and LightJet cases set no resolution of their own and expect this one. HP 5000 in
  // double width expects 1200x600, twice the 600 on the x axis.
  gOutputResolution[0] = 600, gOutputResolution[1] = 600;
  for (const Case& c : cases) {
    CAPTURE(c.name);
    c.set();
    Linearize = 1, InkLimit[0] = 0, ColorBlind = 1;
    // Created inside the loop and after c.set(), so that the bar is built from this case's globals
    // and destroyed before the next case begins.
    StatusWindow window(900);
    REQUIRE(gStatusBar != nullptr);
    CHECK(GetDlgCtrlID(gStatusBar) == 300);
    CHECK(window.Edges().size() == 5);
    CHECK(PaneText(gStatusBar, 0) == "\tLinearization  On");
    CHECK(PaneText(gStatusBar, 1) == "\tInk Limiting  Off");
    CHECK(PaneText(gStatusBar, 2) == "\tICC Correction  On");
    CHECK(PaneText(gStatusBar, 3) == std::string("\t") + c.summary);
  }
  Linearize = savedLinearize, InkLimit[0] = savedInkLimit, ColorBlind = savedColorBlind;
}

TEST_CASE("the settings panes fit a narrow main window and follow its width") {
  SavedPrinter saved;
  QMPName[0] = 0;
  // One fixed printer keeps the summary text the same, so pane widths differ through the window
  // width alone.
  Printer = PRINTER_LIGHTJET;
  StatusWindow window(1000);
  REQUIRE(gStatusBar != nullptr);
  std::vector<int> wide = window.Edges();
  REQUIRE(wide.size() == 5);
  // The first right edge equals the width of one switch pane; equal panes then end at d, 2d and
  // 3d.
  int d = wide[0];
  CHECK(wide[1] == 2 * d);
  CHECK(wide[2] == 3 * d);
  CHECK(wide[3] > wide[2]);
  // The switch panes shrink by two thirds at a time until the drive pane and
  // three switch panes fit; the printer pane takes the rest.
  SetWindowPos(window.main, nullptr, 0, 0, 150, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  // SetWindowPos delivers WM_SIZE before it returns, so the panes are already laid out for the
  // narrow window when they are measured.
  RECT client;
  GetClientRect(gStatusBar, &client);
  std::vector<int> narrow = window.Edges();
  REQUIRE(narrow.size() == 5);
  CHECK(narrow[0] < d);
  // At least one shrinking step must have happened: a pane of 90 pixels would be 60 or less.
  CHECK(narrow[0] <= d * 2 / 3);
  // The three switch panes shrink together and stay equally wide.
  CHECK(narrow[2] == 3 * narrow[0]);
  CHECK(narrow[4] - narrow[3] == wide[4] - wide[3]); // the drive pane keeps its width
  CHECK(narrow[4] <= client.right);
  // Wide again: the panes come back.
  SetWindowPos(window.main, nullptr, 0, 0, 1000, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  // This holds only if a layout starts from the full pane width and not from the width left by the
  // narrow window.
  CHECK(window.Edges() == wide);
}

TEST_CASE("the processing bar shows the job name with its page and copy counters") {
  StatusWindow window(900);
  JobPageInfo savedPages = gJobPageInfo;
  int32_t savedTotal = gCopiesTotal;
  uint16_t savedToPrint = gCopiesToPrint;
  struct Case {
    const char* name;
    // A pageCount of 0 shows no page counter. currentPage counts from 0, so 1 of 3 is shown as
    // Page 2 of 3.
    uint32_t pageCount, currentPage;
    int32_t total;
    uint16_t toPrint;
    const char* pane;
  } cases[] = {
      {"one page, one copy", 0, 0, 1, 1, "\tCOVER.PS"},
      {"page 2 of 3", 3, 1, 1, 1, "\tCOVER.PS (Page 2 of 3)"},
      {"second copy of three", 0, 0, 3, 2, "\tCOVER.PS (Copy 2 of 3)"},
      {"last page of the last copy", 4, 3, 3, 1, "\tCOVER.PS (Page 4 of 4) (Copy 3 of 3)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    gJobPageInfo.pageCount = c.pageCount, gJobPageInfo.currentPage = c.currentPage;
    // gCopiesToPrint counts down and includes the copy in hand, so the number shown is total -
    // toPrint + 1: 3 - 2 + 1 = 2 for the second copy, 3 - 1 + 1 = 3 for the last. With a total of
    // 1 the copy counter is left out.
    gCopiesTotal = c.total, gCopiesToPrint = c.toPrint;
    DispatchMainCommand(window.main, CMD_SHOW_PROGRESS_BAR, (LPARAM) "COVER.PS");
    REQUIRE(gProgressBar != nullptr);
    // Showing the processing bar puts it in the place of the settings bar, so both globals hold
    // the same handle until it is hidden.
    REQUIRE(gStatusBar == gProgressBar);
    CHECK(GetDlgCtrlID(gStatusBar) == 300);
    CHECK(window.Edges().size() == 4);
    CHECK(PaneText(gStatusBar, 0) == c.pane);
    char text[256] = "";
    // The same text, leading tab included, is also written to the caller's buffer.
    UpdateProgressPane(gProgressBar, text, &gJobPageInfo, 0);
    CHECK(std::string(text) == c.pane);
    DispatchMainCommand(window.main, CMD_HIDE_PROGRESS_BAR, 0);
    CHECK(gProgressBar == nullptr);
    REQUIRE(gStatusBar != nullptr);
    // Five parts again prove that hiding brought back the settings bar and did not merely clear
    // gProgressBar.
    CHECK(window.Edges().size() == 5);
  }
  // A page moving on while the bar is shown: the progress reset that starts
  // it brings the counter along.
  gJobPageInfo.pageCount = 3, gJobPageInfo.currentPage = 0;
  gCopiesTotal = 1, gCopiesToPrint = 1;
  DispatchMainCommand(window.main, CMD_SHOW_PROGRESS_BAR, (LPARAM) "COVER.PS");
  // Changing the global alone is not expected to redraw the pane; the reset command below has to
  // pick the new page up.
  gJobPageInfo.currentPage = 2;
  // The remaining fields are zeroed. A local is enough, because the dispatcher is called directly
  // and returns before the request goes out of scope.
  ProgressRequest request = {window.main};
  DispatchMainCommand(window.main, CMD_PROGRESS_RESET, (LPARAM)&request);
  CHECK(PaneText(gStatusBar, 0) == "\tCOVER.PS (Page 3 of 3)");
  DispatchMainCommand(window.main, CMD_HIDE_PROGRESS_BAR, 0);
  // Without a job name nothing is written.
  char text[256] = "unchanged";
  // The settings bar is back at this point. The buffer is left entirely alone, not even emptied,
  // so a caller must initialise it before the call.
  UpdateProgressPane(gStatusBar, text, &gJobPageInfo, 0);
  CHECK(std::string(text) == "unchanged");
  gJobPageInfo = savedPages, gCopiesTotal = savedTotal, gCopiesToPrint = savedToPrint;
}
