// Least form of the display services that start-up needs: the status bar is
// a plain common-controls status bar; the display, ruler and splash windows
// arrive with the display code.
#include "display/Display.h"
#include "shell/MainWindow.h"
#include <commctrl.h>

HWND gDisplayWindow;
HWND gRulerWindows[4];
HWND gStatusBar;
int gLayoutHoverIndex = -1;
const char* gDisplayFitLabels[3];
unsigned char* gBitmapHeaderBuffers;

LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateStatusBar(HWND mainWindow) {
  return CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                         mainWindow, (HMENU)(INT_PTR)300, gInstance, nullptr);
}

void PositionStatusBar(HWND) {
  if (gStatusBar) SendMessageA(gStatusBar, WM_SIZE, 0, 0);
}

// The settings bar, hidden while a processing bar stands in for it.
static HWND gSettingsStatusBar;

// Least form: a plain four-pane bar in place of the settings bar.
HWND ShowProcessingStatusBar(HWND mainWindow, LPARAM title) {
  HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, mainWindow,
                             (HMENU)(INT_PTR)301, gInstance, nullptr);
  if (!bar) return gStatusBar;
  RECT client;
  GetClientRect(mainWindow, &client);
  int width = client.right - client.left;
  int edges[4] = {width * 2 / 5, width * 3 / 5, width * 7 / 10, -1};
  SendMessageA(bar, SB_SETPARTS, 4, (LPARAM)edges);
  if (title) SendMessageA(bar, SB_SETTEXTA, 0, title);
  gSettingsStatusBar = gStatusBar;
  if (gSettingsStatusBar) ShowWindow(gSettingsStatusBar, SW_HIDE);
  return bar;
}

HWND RestoreStatusBar(HWND) {
  if (gStatusBar && gStatusBar != gSettingsStatusBar) DestroyWindow(gStatusBar);
  HWND settings = gSettingsStatusBar;
  gSettingsStatusBar = nullptr;
  if (settings) ShowWindow(settings, SW_SHOW);
  return settings;
}

// Not built yet: the panes have no texts.
void UpdateStatusPane(HWND, int, const char*) {}

// Not built yet: no splash window is shown.
void ShowSplashWindow(int, int) {}

void ComputeDisplayWindowRect(RECT* rect, int, int, int, int) {
  RECT client;
  GetClientRect(gMainWindow, &client);
  rect->left = client.right;
  rect->top = client.bottom;
  rect->right = 0;
  rect->bottom = 0;
}

void ResetLayoutHover() { gLayoutHoverIndex = -1; }
