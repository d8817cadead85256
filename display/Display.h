// Services of the display preview that the shell calls: the display and ruler
// windows, the status bar, the splash window, the fit labels and the display
// cache headers.
#pragma once
#include <windows.h>

extern HWND gDisplayWindow;      // the job display window, or null
extern HWND gRulerWindows[4];    // the four ruler windows
extern int gLayoutHoverIndex;    // layout item under the mouse, -1 none
extern const char* gDisplayFitLabels[3]; // "Best Fit", "Best Fit Horiz.", "Best Fit Vert."
extern unsigned char* gBitmapHeaderBuffers; // two halves of 1248 bytes

LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The start-up picture (bitmap 5005) centred on a screen of the given size
// for six seconds; nonzero when shown.
int ShowSplashWindow(int screenWidth, int screenHeight);
void PaintSplashWindow(void);
extern HWND gSplashWindow; // the splash window, or null
// Width, height, x and y (in the fields left, top, right, bottom) of the
// display window for the job's display raster (see display/PreviewWindows.h).
void ComputeDisplayWindowRect(RECT* rect, int availableWidth, int availableHeight, int useWorkArea, int frameless);
void ResetLayoutHover();

#include "display/StatusBars.h"
#include "display/DisplayCache.h"
#include "display/PreviewWindows.h"
#include "display/PreviewView.h"
#include "display/PreviewCommands.h"
#include "display/PreviewRebar.h"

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

// ---- crop editing in the job display ----
struct ImageCropBox;
struct LayoutItem;
extern RECT gMarqueeRect;          // the marquee (or the crop box's rectangle), window coordinates
extern HRGN gSelectionRegion;      // the highlight painting is clipped to, or null
extern int gCropChanged;           // a tiled item's crop moved: its tiles are built again
extern int gZoomToMarqueeMode;     // the next drag zooms instead of drawing a marquee
extern ImageCropBox gDisplayStartCrop; // the first page's crop box when the display opened
// Marquee handle codes: 0 top-left, 1 bottom-left, 2 bottom-right,
// 3 top-right, 4 left, 5 bottom, 6 right, 7 top edge; -1 none.
extern int gHandleCode;
extern int gOnHandle;

// The job's crop box is set (width and height).
bool DisplayCropSet(void);
// The layout item the job display shows, or null.
LayoutItem* ShownDisplayItem(void);
// The marquee (window coordinates) as gJobCrop, fractions of the unrotated
// image; 0 when it gives no box (a marquee starting beyond the image leaves
// gJobCrop alone).
int SelectionToCropBox(HWND window, const RECT* marquee);
// Null drops the highlight; otherwise makes it or moves it by dx, dy and
// repaints the difference.
void InvalidateSelection(const RECT* rect, int dx, int dy, int force);
void SetZoomToMarqueeMode(HWND window, int on);
// Crop (restore 0) or Restore: the crop box is made from the marquee or
// cleared, and stored in the shown item.
int CropDisplayToMarquee(HWND window, int restore);
// Closing or stepping with a marquee and no crop box asks to save it:
// IDYES (cropped), IDNO or IDCANCEL; IDNO when there is nothing to ask.
int AskToSaveCropBox(HWND window);
// Crop to size: the crop-size dialog, started from a drawn marquee; a
// changed box is stored in the shown item (a tiled one is tiled again).
int CropDisplayToSize(HWND window);
// Leaving the first page of a multipage job whose crop box changed while
// other pages keep the box of before: asks 510 and on Yes gives them the new
// box; 1 when they took it.
int AskSameCropForPages(HWND window);
// The Tile command: refused (message 305) when another item of the file is
// tiled already; else tile editing starts on the item's tile table (the
// table it had kept for Cancel). 1 when editing.
int StartTileEditing(HWND window);
// Change Tiles while tiles are edited: the Change Tiles dialog.
int ChangeDisplayTiles(HWND window);
// Leaves tile editing with Save (save 1) or Cancel, which asks 505 when the
// item had a tiling before (Cancel there keeps editing: 0). A table of more
// than one tile makes the item tiled, else the item is untiled; its file's
// items and the layouts follow.
int EndTileEditing(HWND window, int save);
// The display goes while tiles are edited: the tiling of before stays.
void DropTileEditing(void);
// While tiles are edited: the tile under the point (each inflated by 2),
// and in edge the edge grabbed there (0 left, 1 bottom, 2 right, 3 top: the
// nearest within 6 pixels that is not on the image's border), else -1.
int HitTestTileEdges(POINT point, int* edge);
// The handle of the marquee within 6 pixels of the point, -1 none.
int HitTestMarqueeHandles(const RECT* marquee, POINT point);
// A hollow inverted rectangle, its left and top not below 0.
void DrawXorRectangle(HDC dc, const RECT& r);
// The job display's view moved by distance screen pixels on an axis (a
// scroll message): a standing marquee moves with the image, so that it stays
// on the same bitmap pixels; a crop box's rectangle is placed again by the
// next paint.
void ScrollMarqueeWithView(HWND window, int horizontal, int distance);
