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
