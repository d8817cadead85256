// Services of the display preview that the shell calls: the display and ruler
// windows, the status bar, the splash window, the fit labels and the display
// cache headers.
#pragma once
#include <windows.h>

extern HWND gDisplayWindow;      // the job display window, or null
extern HWND gRulerWindows[4];    // the four ruler windows
extern HWND gStatusBar;          // the main status bar, or null
extern int gLayoutHoverIndex;    // layout item under the mouse, -1 none
extern const char* gDisplayFitLabels[3]; // "Best Fit", "Best Fit Horiz.", "Best Fit Vert."
extern unsigned char* gBitmapHeaderBuffers; // two halves of 1248 bytes

LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateStatusBar(HWND mainWindow);
void PositionStatusBar(HWND mainWindow);
void UpdateStatusPane(HWND statusBar, int pane, const char* text);
// While a job runs a processing status bar (four panes: title, percentage
// bar, percentage, activity) stands in for the settings bar; the result is
// the bar now shown.
HWND ShowProcessingStatusBar(HWND mainWindow, LPARAM title);
HWND RestoreStatusBar(HWND mainWindow);
// The start-up picture (bitmap 5005) centred on a screen of the given size
// for six seconds; nonzero when shown.
int ShowSplashWindow(int screenWidth, int screenHeight);
void PaintSplashWindow(void);
extern HWND gSplashWindow; // the splash window, or null
// Width, height, x and y (in the fields left, top, right, bottom) of the
// display window for the job's display raster (see display/PreviewWindows.h).
void ComputeDisplayWindowRect(RECT* rect, int availableWidth, int availableHeight, int useWorkArea, int frameless);
void ResetLayoutHover();

#include "display/DisplayCache.h"
#include "display/PreviewWindows.h"
#include "display/PreviewView.h"
#include "display/PreviewCommands.h"

// ---- Mouse editing in the preview windows ----
// Sources: 1 the layout window, 4 a curve graph control, 8 the job display.
// The curve graph's and the layout window's branches are built; the job
// display's answers 0 until it lands.

extern int gDragInProgress;   // a press has captured the mouse
extern int gDragDelayPassed;  // TIMER_DRAG_DELAY has fired: the drag moves things
extern POINT gDragPoint;      // last mouse point, or the dragged curve point
extern int gRightButtonDrag;  // the press was made with the right button
extern int gTileEditMode;     // the job display's tiles are being edited

// 1 when a drag was armed (a beep when the press is refused).
int BeginPreviewDrag(HWND window, WPARAM keys, LPARAM position, int source);
// 1 when the move was handled.
int TrackPreviewDrag(HWND window, WPARAM keys, LPARAM position, int source);
// 0 when no drag was armed; for the curve graph 1 after a real drag.
int EndPreviewDrag(HWND window, WPARAM keys, LPARAM position, int source);
// For the layout window (source 1) the first item of the current layout
// whose window rectangle holds the point (removed items and grid cells
// skipped), or index when it is an item's; -1 none.
int HitTestPreviewItem(HWND window, int x, int y, int index, int source);
// Hands the curve graph control the routines above (start-up).
void RegisterPreviewDragRoutines();
