// Test support: windows of the tests' own classes, on this module.
#pragma once
#include <windows.h>
#include <string>

// Registers the window class name with proc (registering it again is harmless).
void RegisterTestWindowClass(const char* name, WNDPROC proc);
// Registers name with proc and creates a top-level window of that class at
// 0, 0 (not shown); null when it cannot be created.
HWND CreateTestWindow(const char* name, WNDPROC proc, DWORD style, int width, int height);

// Dispatches this thread's messages for about milliseconds.
void PumpFor(DWORD milliseconds);
// Pumps until done() holds, at most limit milliseconds; false on time-out.
template <typename Done> bool PumpUntilDone(Done done, DWORD limit) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit) return false;
    PumpFor(10);
  }
  return true;
}
// The colour of one client pixel, read from the window's own surface.
COLORREF ClientPixel(HWND window, int x, int y);
// What a preview window's zoom box shows: its edit field's text and the
// entry chosen (CB_GETCURSEL), as "TEXT ENTRY"; and what it shows for a
// zoom of percent: "percent%" and the entry that names it, else -1.
std::string ZoomBoxState(HWND box);
std::string ZoomBoxStateFor(int percent);
// The tip a tool bar's tool tip shows for the button of command, asked as
// the tool tip asks for it (TTM_GETTEXT, which sends TTN_GETDISPINFO through
// the bar to its owner); "" when the bar has no tool tip or no such tool.
std::string ToolTipOf(HWND bar, int command);
// For the life of one test, this thread takes no mouse message from the real
// pointer (a thread WH_MOUSE hook discards them all; posted ones never pass
// it): the pointer and the cursor position are shared by every program of
// the wineserver, and another test's pointer moves or windows would
// otherwise reach the windows a test drives with posted messages.
struct RealMouseShut {
  HHOOK hook;
  RealMouseShut();
  ~RealMouseShut();
  RealMouseShut(const RealMouseShut&) = delete;
  RealMouseShut& operator=(const RealMouseShut&) = delete;
};
