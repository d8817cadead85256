// Test support: windows of the tests' own classes (see TestWindows.h).
#include "support/TestWindows.h"
#include <commctrl.h>

void RegisterTestWindowClass(const char* name, WNDPROC proc) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  // Registering a name again fails and leaves the first proc in force, so tests that need
  // different procs need different names.
  RegisterClassA(&windowClass);
}

HWND CreateTestWindow(const char* name, WNDPROC proc, DWORD style, int width, int height) {
  RegisterTestWindowClass(name, proc);
  return CreateWindowExA(0, name, name, style, 0, 0, width, height, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  // At least one round runs, even for 0 milliseconds. The unsigned difference stays right when the
  // tick count wraps.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

static LRESULT CALLBACK DiscardRealMouse(int code, WPARAM wParam, LPARAM lParam) {
  // The hook contract requires negative codes to be passed on unhandled.
  if (code < 0) return CallNextHookEx(nullptr, code, wParam, lParam);
  return 1; // HC_ACTION and HC_NOREMOVE alike: the message is skipped
}

// The hook covers only the creating thread, which is why no module handle is needed.
RealMouseShut::RealMouseShut() : hook(SetWindowsHookExA(WH_MOUSE, DiscardRealMouse, nullptr, GetCurrentThreadId())) {}

RealMouseShut::~RealMouseShut() {
  if (hook) UnhookWindowsHookEx(hook);
}

COLORREF ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c & 0xFFFFFF;
}

std::string ZoomBoxState(HWND box) {
  char text[32] = "";
  HWND field = (HWND)SendMessageA(box, CBEM_GETEDITCONTROL, 0, 0);
  SendMessageA(field, WM_GETTEXT, sizeof text, (LPARAM)text);
  return std::string(text) + " " + std::to_string((int)SendMessageA(box, CB_GETCURSEL, 0, 0));
}

// For example, 200 is at index 3 of the table and gives "200% 6", while 300 is not in it and gives
// "300% -1".
std::string ZoomBoxStateFor(int percent) {
  static const int kEntries[] = {25, 50, 100, 200, 400, 800, 1600}; // after the three fits
  int entry = -1;
  for (int k = 0; k < 7; ++k)
    if (kEntries[k] == percent) entry = k + 3;
  return std::to_string(percent) + "% " + std::to_string(entry);
}

std::string ToolTipOf(HWND bar, int command) {
  HWND tips = (HWND)SendMessageA(bar, TB_GETTOOLTIPS, 0, 0);
  if (!tips) return "";
  char text[512] = "";
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // The bar's window and the command id together identify the tool; for an unknown one text keeps
  // its empty start value.
  tool.hwnd = bar;
  tool.uId = (UINT_PTR)command;
  tool.lpszText = text;
  SendMessageA(tips, TTM_GETTEXTA, sizeof text, (LPARAM)&tool);
  return text;
}
