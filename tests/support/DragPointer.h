// The drag's pointer seams held for one test: the pointer position a drag
// reads (to go on autoscrolling) is held at a point of a window, and where a
// drag puts the pointer is recorded, so that the shared screen's real
// pointer, which reaches the windows of tests beside this one, stays where it
// is. When it goes, the seams are given back and a drag still running is
// released.
#pragma once
#include <windows.h>
#include "display/Display.h"
#include "support/TestWindows.h"

struct HeldDragPointer {
  static POINT& At() {
    static POINT at;
    return at;
  }
  static POINT& Placed() {
    static POINT placed;
    return placed;
  }
  static BOOL WINAPI HeldAt(POINT* p) { return *p = At(), TRUE; }
  static BOOL WINAPI Place(int x, int y) { return Placed() = POINT{x, y}, TRUE; }
  HWND window;
  // Held at point (window coordinates).
  HeldDragPointer(HWND w, POINT point) : window(w) {
    At() = point;
    ClientToScreen(window, &At());
    Placed() = POINT{-1, -1};
    gDragPointerPosition = HeldAt;
    gDragPointerPlace = Place;
  }
  ~HeldDragPointer() {
    gDragPointerPosition = GetCursorPos;
    gDragPointerPlace = SetCursorPos;
    if (gDragInProgress) PostMessageA(window, WM_LBUTTONUP, 0, 0);
    PumpUntilDone([] { return !gDragInProgress; }, 5000);
  }
};
