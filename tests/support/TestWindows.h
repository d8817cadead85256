// Test support: windows of the tests' own classes, on this module.
#pragma once
#include <windows.h>

// Registers the window class name with proc (registering it again is harmless).
void RegisterTestWindowClass(const char* name, WNDPROC proc);
// Registers name with proc and creates a top-level window of that class at
// 0, 0 (not shown); null when it cannot be created.
HWND CreateTestWindow(const char* name, WNDPROC proc, DWORD style, int width, int height);
