// The preview windows' commands (part of the display door, display/Display.h).
#pragma once
#include <windows.h>
#include <stdint.h>

// The zoom table's next entry up or down from a zoom (1/100 %), held within
// the table: 500, 1000, 2500, 5000, 10000, 20000, 40000, 80000, 160000.
int32_t StepZoom(int32_t zoom, int up);
// The job display's Zoom Up (up) or Zoom Down from the requested zoom, else
// the shown one; the fit bits are cleared.
void StepDisplayZoom(int up);
// Best Fit (mode 0), Best Fit Horiz. (1) or Best Fit Vert. (2): that fit's
// zoom with its fit bit set.
void FitDisplayView(int mode);
// The zoom box's typed text: a percentage of 1 to 1600 other than the shown
// one becomes the requested zoom; 0 when the text was ignored.
int ApplyTypedDisplayZoom(const char* text);
// A typed zoom box text: "400", "400%" or "400 %" of 1 to 1600, else 0.
int ParseZoomPercent(const char* text);
// The layout window's zoom box: a typed percentage becomes its zoom; 0 when
// the text was ignored.
int ApplyTypedLayoutZoom(HWND window, const char* text);
// Previous (forward 0) or Next page of a multipage job: the nearest page
// that has an item in the job's layouts and a cache file is shown (its
// layout becomes the current one); else a beep. Tile editing is saved
// first, a drawn marquee may become the crop box, and leaving the first
// page offers its crop to the other pages.
int StepDisplayPage(HWND window, int forward);
// WM_COMMAND of the job display; 1 when handled.
int HandleDisplayCommand(HWND window, WORD id);
