// Progress of a job: the percentage rule, the file type line, paths shortened
// to fit their line, and the information lines of the real PROGRESS dialog
// filled through the main window's requests.
#include <windows.h>
#include <catch2/catch.hpp>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include "display/Display.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/Progress.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "support/TestWindows.h"

namespace {

LRESULT CALLBACK CommandWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return DispatchMainCommand(window, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A main window whose commands go to the dispatcher, with the PROGRESS
// dialog as its child.
struct ProgressWindow {
  ProgressWindow() {
    static HWND shared = nullptr;
    if (!shared) shared = CreateTestWindow("QMTEST:PROGRESS", CommandWndProc, WS_OVERLAPPEDWINDOW, 400, 400);
    main = shared;
    ShowWindow(main, SW_SHOWNOACTIVATE);
    gMainWindow = main;
    dialog = CreateDialogParamA(gResourceInstance, "PROGRESS", main, BarDlgProc, 0);
  }
  ~ProgressWindow() {
    if (dialog) DestroyWindow(dialog);
    gMainWindow = nullptr;
  }
  std::string Line(int id) const {
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  HWND main, dialog;
};

} // namespace

TEST_CASE("the percentage of a progress step") {
  struct {
    uint32_t done, total;
    int percent;
  } cases[] = {
      {1, 3, 33},   {2, 3, 67},  {1, 200, 0}, {250, 200, 100}, {1, 2, 50}, {50000000, 100000000, 50},
      {0, 100, 0},  {5, 0, 0},   {4294967295u, 4294967295u, 100},
  };
  for (const auto& c : cases) {
    INFO(c.done << " of " << c.total);
    ProgressRequest request = {};
    request.window = (HWND)1;
    request.done = c.done;
    request.total = c.total;
    CHECK(ComputeProgressPercent(&request) == c.percent);
  }
}

TEST_CASE("the file type line names the job's type") {
  struct {
    uint32_t kind, headerFlags;
    const char* text;
  } cases[] = {
      {0x1, 0, "File type: Scitex CT"},
      {0x2, 0, "File type: CMYK TIFF"},
      {0x2, JOBHDR_LAB, "File type: L*a*b* TIFF"},
      {0x4, 0, "File type: PostScript"},
      {0x8004, 0, "File type: PDF file"},
      {JOB_TARGA, 0, "File type: RGB Targa"},
      {JOB_TARGA | 0x100, 0, "File type: Color Mapped Targa"},
      {JOB_JPEG | 0x10, 0, "File type: JPEG compressed file"},
      {JOB_PRESEPARATED_PASS | 0x4, 0, "File type: DCS file"},
      {0, 0, "File type: "},
  };
  for (const auto& c : cases) {
    JobRecord record = {};
    JobHeader header = {};
    record.kind = c.kind;
    header.flags = c.headerFlags;
    char text[128];
    FormatJobFileType(text, sizeof text, &record, &header);
    CHECK(std::string(text) == c.text);
  }
}

TEST_CASE("a path too wide for its line loses its inner folders, then its end") {
  ProgressWindow window;
  REQUIRE(window.dialog);
  HWND line = GetDlgItem(window.dialog, INFO_PATH);
  RECT client;
  GetClientRect(line, &client);
  char text[256] = "Path: C:\\customer\\orders\\2026\\december\\proofs\\very long job name for the proof.ps";
  FitPathText(text, window.dialog, INFO_PATH);
  std::string fitted = text;
  CHECK(fitted.find("...") != std::string::npos);
  CHECK(fitted.rfind("Path: C:\\", 0) == 0);
  // A control with no room at all still ends.
  SetWindowPos(line, nullptr, 0, 0, 0, 10, SWP_NOMOVE | SWP_NOZORDER);
  char tiny[256] = "Path: C:\\a\\b\\c\\file.ps";
  FitPathText(tiny, window.dialog, INFO_PATH);
  CHECK(strlen(tiny) <= strlen("Path: C:\\...\\file.ps"));
}

TEST_CASE("a path is shortened step by step until it fits its line") {
  // The line is made exactly as wide as the text wanted: every step before
  // it is wider, so the fit stops there.
  ProgressWindow window;
  REQUIRE(window.dialog);
  HWND line = GetDlgItem(window.dialog, INFO_PATH);
  auto width = [line](const char* text) {
    HDC dc = GetDC(line);
    HGDIOBJ font = SelectObject(dc, (HGDIOBJ)SendMessageA(line, WM_GETFONT, 0, 0));
    RECT needed = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, font);
    ReleaseDC(line, dc);
    return (int)(needed.right - needed.left);
  };
  RECT outer, client;
  GetWindowRect(line, &outer);
  GetClientRect(line, &client);
  int frame = (outer.right - outer.left) - (client.right - client.left);
  const char* longPath = "Path: c:\\customer\\orders\\december\\proof.ps";
  const char* longName = "File: A VERY LONG NAME.PS";
  struct {
    const char* text;
    const char* fitted;
  } cases[] = {
      {"Path: c:\\jobs", "Path: c:\\jobs"}, // fits: unchanged
      {longPath, longPath},
      {longPath, "Path: c:\\customer\\orders\\...\\proof.ps"}, // the folder before the name goes
      {longPath, "Path: c:\\customer\\...\\proof.ps"},         // then the one before it
      {longPath, "Path: c:\\...\\proof.ps"},                   // down to the first backslash
      {longPath, "Path: c:\\...\\proof..."},                   // then the end: three characters
      {longPath, "Path: c:\\...\\pr..."},                      // a dotted end loses six
      {longName, "File: A VERY LONG NAME..."},                  // no folders: the end at once
      {longName, "File: A VERY LONG N..."},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text, c.fitted);
    SetWindowPos(line, nullptr, 0, 0, width(c.fitted) + frame, client.bottom - client.top + 4, SWP_NOMOVE | SWP_NOZORDER);
    char text[256];
    lstrcpynA(text, c.text, sizeof text);
    FitPathText(text, window.dialog, INFO_PATH);
    CHECK(std::string(text) == c.fitted);
  }
  // A line the dialog does not have gives no device context: no text.
  char text[256] = "Path: c:\\jobs";
  FitPathText(text, window.dialog, 9999);
  CHECK(text[0] == '\0');
}

TEST_CASE("the information lines of the progress dialog") {
  ProgressWindow window;
  REQUIRE(window.dialog);
  JobRecord record = {};
  record.kind = 0x4;
  record.width = 8.5;
  record.height = 11;
  record.widthUnit = JOBUNIT_INCH;
  record.outputWidth = 2550;
  record.outputLines = 3300;
  record.xDpi = record.yDpi = 300;
  JobHeader header = {};
  JobPageInfo pages = {3, 1, 0};
  ProgressRequest request = {window.dialog, &header, &record, &pages, "C:\\Jobs\\Brochure\\cover.ps", "cover.ps"};
  struct {
    int line;
    const char* text;
  } cases[] = {
      {INFO_FILE, "File: COVER.PS"},
      {INFO_PATH, "Path: c:\\jobs\\brochure"},
      {INFO_FILE_TYPE, "File type: PostScript"},
      {INFO_DIMENSIONS, "Dimensions: 8.50in x 11.00in"},
      {INFO_PIXELS, "Pixels: 2550 x 3300"},
      {INFO_RESOLUTION, "Resolution: 300 x 300 ppi"},
      {INFO_PAGE, "Page: 2 of 3"},
      {INFO_HINT, "Press the <Esc> key to stop processing"},
  };
  for (const auto& c : cases) {
    INFO("line " << c.line);
    request.controlId = (int16_t)c.line;
    DispatchMainCommand(window.main, CMD_PROGRESS_JOB_INFO, (LPARAM)&request);
    CHECK(window.Line(c.line) == c.text);
  }
  pages.pageCount = 0; // a single page shows no page line
  request.controlId = INFO_PAGE;
  DispatchMainCommand(window.main, CMD_PROGRESS_JOB_INFO, (LPARAM)&request);
  CHECK(window.Line(INFO_PAGE).empty());
  // A target takes the text and the line is cleared.
  request.controlId = INFO_FILE_TYPE;
  request.targetId = INFO_PAGE;
  DispatchMainCommand(window.main, CMD_PROGRESS_JOB_INFO, (LPARAM)&request);
  CHECK(window.Line(INFO_FILE_TYPE).empty());
  CHECK(window.Line(INFO_PAGE) == "File type: PostScript");
  // A request its sender abandoned is left alone.
  request.window = nullptr;
  CHECK(SetJobInfoTexts(&request) == 0);
  // Requests without a window send nothing.
  CHECK(RequestProgressPercent(nullptr, 1, 2) == 0);
  CHECK(RequestJobInfoTexts(nullptr, &header, &record, &pages, "", "", INFO_FILE, 0, 0, nullptr) == 0);
}

TEST_CASE("progress steps draw each percentage once into the processing bar") {
  ProgressWindow window;
  DispatchMainCommand(window.main, CMD_SHOW_PROGRESS_BAR, (LPARAM) "cover.ps");
  REQUIRE(gProgressBar != nullptr);
  REQUIRE(gStatusBar == gProgressBar);
  gProgressPercent = 0;
  ProgressRequest request = {window.main};
  request.done = 1;
  request.total = 3;
  CHECK(DispatchMainCommand(window.main, CMD_PROGRESS_STEP, (LPARAM)&request) == 0); // 0 keeps the window open
  CHECK(gProgressPercent == 33);
  char text[32] = "";
  SendMessageA(gStatusBar, SB_GETTEXTA, 2, (LPARAM)text);
  CHECK(std::string(text) == "\t33%");
  request.done = 2;
  request.total = 6; // the same percentage: nothing drawn again
  SendMessageA(gStatusBar, SB_SETTEXTA, 2, (LPARAM) "unchanged");
  DispatchMainCommand(window.main, CMD_PROGRESS_STEP, (LPARAM)&request);
  SendMessageA(gStatusBar, SB_GETTEXTA, 2, (LPARAM)text);
  CHECK(std::string(text) == "unchanged");
  request.total = 0;
  CHECK(DispatchMainCommand(window.main, CMD_PROGRESS_RESET, (LPARAM)&request) == 0);
  CHECK(gProgressPercent == 33); // 0 % draws nothing and is not remembered
  DispatchMainCommand(window.main, CMD_HIDE_PROGRESS_BAR, 0);
  CHECK(gProgressBar == nullptr);
}

TEST_CASE("the processing bar's blue fill is as wide as its percentage of the pane, on a capture of the bar") {
  ProgressWindow window;
  DispatchMainCommand(window.main, CMD_SHOW_PROGRESS_BAR, (LPARAM) "cover.ps");
  REQUIRE(gStatusBar != nullptr);
  gProgressPercent = 0;
  RECT pane;
  REQUIRE(SendMessageA(gStatusBar, SB_GETRECT, 1, (LPARAM)&pane));
  int left = pane.left + 4, width = pane.right - 4 - left, height = pane.bottom - pane.top;
  int inset = ((height - std::max(height / 2, 2)) / 2) & ~1;
  int top = pane.top + inset + 1, bottom = pane.bottom - inset + 1; // rows filled: top .. bottom - 1
  REQUIRE(width > 50);
  RECT client;
  GetClientRect(gStatusBar, &client);
  // The bar's pixels as its window shows them, 32 bits a pixel, top row first.
  auto capture = [&client] {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(gStatusBar), memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> pixels((uint32_t*)bits, (uint32_t*)bits + client.right * client.bottom);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(gStatusBar, screen);
    return pixels;
  };
  const uint32_t kBlue = 0x0000FF;
  for (int percent : {1, 25, 50, 67, 99, 100}) {
    CAPTURE(percent, width);
    UpdateWindow(gStatusBar); // nothing left to paint over the fill
    ProgressRequest request = {window.main};
    request.done = (uint32_t)percent;
    request.total = 100;
    DispatchMainCommand(window.main, CMD_PROGRESS_STEP, (LPARAM)&request);
    std::vector<uint32_t> pixels = capture();
    auto blue = [&](int x, int y) { return (pixels[(size_t)y * client.right + x] & 0xFFFFFF) == kBlue; };
    // The fill's width, rounded to the nearest pixel, and one pixel more
    // (at 100 % one pixel into the right margin).
    int wanted = (width * percent + 50) / 100 + 1;
    for (int y : {top, (top + bottom) / 2, bottom - 1}) {
      CAPTURE(y);
      int run = 0;
      while (left + run < client.right && blue(left + run, y)) run++;
      CHECK(run == wanted);
      CHECK_FALSE(blue(left - 1, y));
    }
    CHECK_FALSE(blue(left, top - 1));
    CHECK_FALSE(blue(left, bottom));
  }
  DispatchMainCommand(window.main, CMD_HIDE_PROGRESS_BAR, 0);
}

TEST_CASE("a PDF file's polls step the bar until its first page begins, which reports the file read") {
  ProgressWindow window;
  DispatchMainCommand(window.main, CMD_SHOW_PROGRESS_BAR, (LPARAM) "cover.pdf");
  REQUIRE(gProgressBar != nullptr);
  gProgressPercent = 0;
  gProgressTicksOn = 1;
  gPollCount = gPollSteps = 0;
  auto pane = [] {
    char text[32] = "";
    SendMessageA(gStatusBar, SB_GETTEXTA, 2, (LPARAM)text);
    return std::string(text);
  };
  for (int i = 0; i < 399; i++) HostPollInterrupt();
  CHECK(gProgressPercent == 0); // a step every 400 polls
  HostPollInterrupt();
  CHECK(gProgressPercent == 1);
  CHECK(pane() == "\t1%");
  for (int i = 0; i < 2 * 400; i++) HostPollInterrupt();
  CHECK(gPollSteps == 3);
  CHECK(pane() == "\t3%");
  HostBeginPage(64, 16, 8, 1);
  CHECK(gProgressTicksOn == 0);
  CHECK(pane() == "\t100%");
  for (int i = 0; i < 800; i++) HostPollInterrupt(); // the page's own bands report from here
  CHECK(gProgressPercent == 100);
  CHECK(gPollSteps == 3);
  // Without the ticks on, a page start reports nothing.
  gProgressPercent = 7;
  HostBeginPage(64, 16, 8, 1);
  CHECK(gProgressPercent == 7);
  DispatchMainCommand(window.main, CMD_HIDE_PROGRESS_BAR, 0);
}

namespace {
int gAbortAnswer;   // the answer "Abort Process?" gets
UINT gAbortBoxText; // the text id of the box asked
int AnswerAbortBox(UINT textId, UINT, const char*, UINT) {
  gAbortBoxText = textId;
  return gAbortAnswer;
}
} // namespace

TEST_CASE("Cancel in the progress dialog stops the job unless the answer is No") {
  ProgressWindow window;
  REQUIRE(window.dialog);
  HWND cancel = GetDlgItem(window.dialog, IDCANCEL);
  REQUIRE(cancel);
  auto savedRecorder = gMessageBoxRecorder;
  gMessageBoxRecorder = AnswerAbortBox;
  ShowWindow(window.dialog, SW_SHOW);
  struct {
    int answer, stopped;
  } cases[] = {{IDNO, 0}, {IDYES, 1}, {IDCANCEL, 1}};
  for (const auto& c : cases) {
    INFO("answer " << c.answer);
    gStopRequested = 0;
    gAbortBoxText = 0;
    gAbortAnswer = c.answer;
    SendMessageA(cancel, BM_CLICK, 0, 0);
    CHECK(gAbortBoxText == IDS_ABORT_PROCESS);
    CHECK(gStopRequested == c.stopped);
  }
  gStopRequested = 0;
  gMessageBoxRecorder = savedRecorder;
}
