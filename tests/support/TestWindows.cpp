// Test support: windows of the tests' own classes (see TestWindows.h).
#include "support/TestWindows.h"

void RegisterTestWindowClass(const char* name, WNDPROC proc) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

HWND CreateTestWindow(const char* name, WNDPROC proc, DWORD style, int width, int height) {
  RegisterTestWindowClass(name, proc);
  return CreateWindowExA(0, name, name, style, 0, 0, width, height, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

COLORREF ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c & 0xFFFFFF;
}
