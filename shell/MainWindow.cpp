// The main window procedure and its handlers (commands, closing, moving and
// sizing, the Esc hot key, menu loops, painting), the pane layout, the window
// placement, and ShowMessageBox, the string-table message box of every
// subsystem. Start-up (WM_CREATE) and shut-down (WM_DESTROY) are in Startup.cpp.
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/PendingServices.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "queue/Queue.h"
#include "shell/MainWindowInternal.h"
#include "resources/plovadlg.h"
#include <cstring>
#include <cstdio>

HWND gMainWindow;
HINSTANCE gInstance;
HINSTANCE gResourceInstance;
char gProgramDir[256];
char gLastJobFolder[256];
char gBitmapsFolder[128];
int gIsWindowsNT;
int gIsWindows9x;
int gOsMajorVersion;
HBRUSH gBackgroundBrush;
int gStartupFailed;
HCURSOR gArrowCursor, gCrossCursor, gWaitCursor;
HCURSOR gSizeNwseCursor, gSizeNeswCursor, gSizeWeCursor, gSizeNsCursor;
HCURSOR gPreviewCursor;
HCURSOR gQueueCursor;
double gMillimetresPerInch; // the other two unit factors live with the unit conversions
char gMainWindowClass[32];
UINT gCommonDialogHelpMessage;
int (*gMessageBoxRecorder)(UINT textId, UINT captionId, const char* extraText, UINT type);

// ---- ShowMessageBox ----

// Room for the extra text beside the loaded text: paths and error texts are
// shown whole rather than cut at 255 characters.
enum { kMessageTextMax = 254, kCaptionMax = 38, kExtraTextMax = 1024 };

// The button a box answers with when nobody can press one: its default
// (first) button.
static int DefaultButton(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL: return IDOK;
  case MB_ABORTRETRYIGNORE: return IDABORT;
  case MB_YESNOCANCEL: return IDYES;
  case MB_YESNO: return IDYES;
  case MB_RETRYCANCEL: return IDRETRY;
  default: return IDOK;
  }
}

// Test seam: with the environment variable QM_MESSAGEBOX_LOG naming a file,
// every box is appended to that file as one line "textId<TAB>captionId<TAB>
// type<TAB>extra text" (line breaks of the extra text written as "\n") and
// answered with its default button instead of being shown. Returns 0 when
// the variable is not set.
static int LogMessageBox(UINT textId, UINT captionId, const char* extraText, UINT type) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("QM_MESSAGEBOX_LOG", path, sizeof path);
  if (length == 0 || length >= sizeof path) return 0;
  char line[kExtraTextMax * 2 + 64];
  int used = snprintf(line, sizeof line, "%u\t%u\t%u\t", textId, captionId, type);
  for (const char* c = extraText ? extraText : ""; *c && used < (int)sizeof line - 4; ++c) {
    if (*c == '\n') { line[used++] = '\\'; line[used++] = 'n'; }
    else if (*c != '\r') line[used++] = *c;
  }
  line[used++] = '\r';
  line[used++] = '\n';
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, line, used, &written, nullptr);
    CloseHandle(file);
  }
  return DefaultButton(type);
}

int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId,
                   const char* extraText, UINT type) {
  textId &= 0xFFFF;
  captionId &= 0xFFFF;
  type &= 0xFFFF;
  if (gMessageBoxRecorder) return gMessageBoxRecorder(textId, captionId, extraText, type);
  if (int answer = LogMessageBox(textId, captionId, extraText, type)) return answer;

  char text[kMessageTextMax + 1 + kExtraTextMax];
  char caption[kCaptionMax + 1];
  if (LoadStringA(instance, textId, text, kMessageTextMax + 1) <= 0) text[0] = '\0';
  if (captionId == 0 || LoadStringA(instance, captionId, caption, sizeof caption) <= 0)
    caption[0] = '\0';
  if (extraText && *extraText) {
    size_t used = strlen(text);
    lstrcpynA(text + used, extraText, (int)(sizeof text - used));
  }
  return MessageBoxA(owner, text, caption[0] ? caption : nullptr, type);
}

// ---- Request blocks of worker threads ----

// A worker that sends a request with SendMessageTimeoutA stops waiting when
// the time runs out, even while the handler runs, and its block (on its
// stack) is then gone. The handler therefore works on a copy taken before
// anything that could wait. Rows: command id, how its block is copied.
enum {
  kCmdShowProgressBar = 52, // lParam: name of the file being processed
  kCmdMessageLine = 58,     // lParam: MessageLineRequest
};

static LPARAM CopyMessageLineRequest(LPARAM lParam, RequestBlockCopy* copy) {
  const MessageLineRequest* request = (const MessageLineRequest*)lParam;
  copy->messageLine.flags = request->flags;
  lstrcpynA(copy->text, request->text ? request->text : "", sizeof copy->text);
  copy->messageLine.text = copy->text;
  return (LPARAM)&copy->messageLine;
}

static LPARAM CopyTextRequest(LPARAM lParam, RequestBlockCopy* copy) {
  lstrcpynA(copy->text, (const char*)lParam, sizeof copy->text);
  return (LPARAM)copy->text;
}

static const struct {
  UINT command;                                      // low word of wParam
  LPARAM (*copy)(LPARAM lParam, RequestBlockCopy* copy); // makes the copy, returns its address
} kRequestBlockCopies[] = {
    {kCmdMessageLine, CopyMessageLineRequest}, // MessageLineRequest and its text
    {kCmdShowProgressBar, CopyTextRequest}, // name of the file being processed
};

LPARAM TakeRequestBlock(WPARAM wParam, LPARAM lParam, RequestBlockCopy* copy) {
  if (!lParam) return lParam;
  for (const auto& row : kRequestBlockCopies)
    if (row.command == LOWORD(wParam)) return row.copy(lParam, copy);
  return lParam;
}

// ---- Window procedure ----

static LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  RequestBlockCopy copy;
  lParam = TakeRequestBlock(wParam, lParam, &copy);
  if (DispatchMainCommand(window, wParam, lParam)) SendMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

static LRESULT OnClose(HWND window) {
  if (gEnvironmentChanged && !InhibitChangesPrompt) PromptSaveEnvironment(1);
  DestroyWindow(window);
  return 0;
}

// WM_MOVE and WM_SIZE with SIZE_RESTORED: remember the normal rectangle and
// carry the display and layout windows along.
static void FollowMainWindow(HWND window, bool moved) {
  RECT rect;
  GetWindowRect(window, &rect);
  int dx = rect.left - WindowSize[0];
  int dy = rect.top - WindowSize[1];
  WindowSize[0] = (short)rect.left;
  WindowSize[1] = (short)rect.top;
  WindowSize[2] = (short)(rect.right - rect.left);
  WindowSize[3] = (short)(rect.bottom - rect.top);
  if (gDisplayWindow && IsWindowVisible(gDisplayWindow)) {
    RECT place;  // width, height, x, y in this order
    ComputeDisplayWindowRect(&place, 0, 0, 1, 0);
    MoveWindow(gDisplayWindow, place.right, place.bottom, place.left, place.top, TRUE);
  }
  if (gLayoutWindow && IsWindowVisible(gLayoutWindow)) {
    if (moved) {
      LayoutSize[0] = (short)(LayoutSize[0] + dx);
      LayoutSize[1] = (short)(LayoutSize[1] + dy);
    } else {
      int excessX = LayoutSize[0] + LayoutSize[2] - WindowSize[2];
      if (excessX > 0) LayoutSize[0] = (short)(LayoutSize[0] - excessX);
      int excessY = LayoutSize[1] + LayoutSize[3] - WindowSize[3];
      if (excessY > 0) LayoutSize[1] = (short)(LayoutSize[1] - excessY);
    }
    MoveWindow(gLayoutWindow, LayoutSize[0], LayoutSize[1], LayoutSize[2], LayoutSize[3], TRUE);
  }
}

static LRESULT OnMove(HWND window) {
  FollowMainWindow(window, true);
  return 1;
}

static LRESULT OnSize(HWND window, WPARAM kind) {
  LRESULT result = 0;
  if (kind == SIZE_RESTORED) {
    FollowMainWindow(window, false);
    result = 1;
  }
  if (gStatusBar) PositionStatusBar(window);
  if (!gSuppressPaneLayout) {
    int width = 0, top = 0;
    GetJobQueuePaneSize(gJobQueueWindow, &width, &top, 1);
    if (gMessageWindow && SpoolerMessageWindow)
      MoveWindow(gMessageWindow, 0, top, width, MessageSize[3], TRUE);
  }
  return result;
}

static LRESULT OnHotKey() {
  if (ShowMessageBox(gResourceInstance, gMainWindow, IDS_ABORT_PROCESS, IDS_CAPTION_CANCELLING_JOB,
                     nullptr, MB_YESNO) == IDYES)
    gAbortRequested = 1;
  return 0;
}

static LRESULT OnMouseMove() {
  if (gLayoutWindow && gLayoutHoverIndex != -1) ResetLayoutHover();
  return 0;
}

static LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  return 0;
}

static LRESULT OnCommonDialogHelp() {
  ShowHelpTopic(gHelpContext);
  gHelpUsed = 1;
  return 0;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CREATE: return StartApplication(window);
  case WM_COMMAND: return OnCommand(window, wParam, lParam);
  case WM_CLOSE: return OnClose(window);
  case WM_MOVE: return OnMove(window);
  case WM_SIZE: return OnSize(window, wParam);
  case WM_HOTKEY: return OnHotKey();
  case WM_ENTERMENULOOP: SetMenuFilterHook(1); return 0;
  case WM_EXITMENULOOP: SetMenuFilterHook(0); return 0;
  case WM_MOUSEMOVE: return OnMouseMove();
  case WM_TIMER: KillTimer(window, wParam); return 0;
  case WM_PAINT: return OnPaint(window);
  case WM_DESTROY: ShutDownApplication(window, wParam); return 0;
  default:
    if (gCommonDialogHelpMessage && message == gCommonDialogHelpMessage) return OnCommonDialogHelp();
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---- Placement and panes ----

void SaveWindowPlacement() {
  WINDOWPLACEMENT placement;
  placement.length = sizeof placement;
  if (!GetWindowPlacement(gMainWindow, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  WindowSize[0] = (short)normal.left;
  WindowSize[1] = (short)normal.top;
  WindowSize[2] = (short)(normal.right - normal.left);
  WindowSize[3] = (short)(normal.bottom - normal.top);
  WindowSize[4] = placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0;
}

void ArrangeMainPanes(int reset) {
  RECT queue = {0, 0, 0, 0};
  if (gJobQueueWindow) {
    GetWindowRect(gJobQueueWindow, &queue);
    MapWindowPoints(HWND_DESKTOP, gMainWindow, (POINT*)&queue, 2);
  }
  RECT client;
  GetClientRect(gMainWindow, &client);
  if (gStatusBar) {
    RECT bar;
    GetWindowRect(gStatusBar, &bar);
    MapWindowPoints(HWND_DESKTOP, gMainWindow, (POINT*)&bar, 2);
    client.bottom = bar.top;
  }
  int width = client.right - client.left;
  int defaultHeight = (queue.bottom - queue.top) / 4;
  MessageSize[0] = 0;
  MessageSize[1] = (short)queue.bottom;
  MessageSize[2] = (short)width;
  if (reset || width <= 0 || MessageSize[3] <= 0) {
    MessageSize[3] = (short)defaultHeight;
    if (gMessageWindow)
      MoveWindow(gMessageWindow, MessageSize[0], MessageSize[1], MessageSize[2], MessageSize[3], TRUE);
  }
}
